#pragma once
// Scripted modal windows for window tests (the widget side of
// platform/testing/scripted_boxes.h):
//
//   platform::testing::ScriptedModals modals;
//   modals.onNext([](QWidget* window) { return 1; });
//   codeUnderTest();  // its next ShowModal runs the handler
#include "platform/msgbox.h"

#include <deque>
#include <functional>

namespace platform::testing {

// Scripted modal windows: each ShowModal runs the next queued handler with
// the window and returns its result. A modal show with no handler left fails
// the test (naming the window's class and title) and returns 0; handlers
// never used fail the test when the ScriptedModals ends.
class ScriptedModals {
 public:
  using Handler = std::function<int(QWidget* window)>;

  ScriptedModals();
  ~ScriptedModals();
  ScriptedModals(const ScriptedModals&) = delete;
  ScriptedModals& operator=(const ScriptedModals&) = delete;

  ScriptedModals& onNext(Handler handler);
  int remaining() const { return static_cast<int>(handlers_.size()); }

 private:
  int respond(QWidget* window);

  std::deque<Handler> handlers_;
  ModalResponder previous_;
};

}  // namespace platform::testing
