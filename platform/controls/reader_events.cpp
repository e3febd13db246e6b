/*
 * Passes the controls' own accessibility events to the reader bridge, and also records each
 * event's type and interface in the ReaderEvents object that is listening, for tests to query.
 */
#include "platform/controls/reader_events.h"

#include "platform/process_state.h"

namespace controls {

namespace {

ReaderEvents* g_listening = nullptr;
const platform::state::Registration kListeningState(
    "reader events listened to", platform::state::Kind::MustEnd, [] { return g_listening != nullptr; },
    [] { g_listening = nullptr; });

}  // namespace

void TellReader(QAccessibleEvent& event) {
  if (g_listening) g_listening->events.push_back({event.type(), event.accessibleInterface()});
  QAccessible::updateAccessibility(&event);
}

ReaderEvents::ReaderEvents() { g_listening = this; }

ReaderEvents::~ReaderEvents() {
  // When an older recorder ends, a newer one that took its place keeps listening.
  if (g_listening == this) g_listening = nullptr;
}

std::vector<ReaderEvents::Heard> ReaderEvents::of(QAccessible::Event type) const {
  std::vector<Heard> found;
  for (const Heard& h : events)
    if (h.type == type) found.push_back(h);
  return found;
}

}  // namespace controls
