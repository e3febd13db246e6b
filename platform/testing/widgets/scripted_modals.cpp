/*
 * Installs, for this object's lifetime, a modal responder that hands each shown modal window to
 * the next queued handler and returns its result. An unscripted show fails the test; handlers left
 * at destruction fail it after the earlier responder is put back.
 */
#include "platform/testing/widgets/scripted_modals.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace platform::testing {

ScriptedModals::ScriptedModals() : previous_(SetModalResponder([this](QWidget* window) { return respond(window); })) {}

ScriptedModals::~ScriptedModals() {
  SetModalResponder(std::move(previous_));
  if (!handlers_.empty()) ADD_FAILURE() << handlers_.size() << " expected modal window(s) were never shown";
}

ScriptedModals& ScriptedModals::onNext(Handler handler) {
  handlers_.push_back(std::move(handler));
  return *this;
}

int ScriptedModals::respond(QWidget* window) {
  if (handlers_.empty()) {
    ADD_FAILURE() << "Unexpected modal window: class " << window->metaObject()->className() << ", title \""
                  << window->windowTitle().toStdString() << "\"";
    return 0;
  }
  // The handler is popped before it runs, so a handler that itself shows a modal gets the next one
  // in the queue, not itself.
  Handler handler = std::move(handlers_.front());
  handlers_.pop_front();
  return handler(window);
}

}  // namespace platform::testing
