#include "platform/controls/accessible_event.h"

#include "platform/process_state.h"

#include <QAccessible>

namespace controls {

namespace {

AccessibleEventListener g_listener;
const platform::state::Registration kListenerState(
    "accessible event listener", platform::state::Kind::Reset, [] { return static_cast<bool>(g_listener); },
    [] { g_listener = nullptr; });

}  // namespace

void SendAccessibleEvent(QAccessibleEvent& event) {
  if (g_listener) g_listener(event);
  else QAccessible::updateAccessibility(&event);
}

void SetAccessibleEventListener(AccessibleEventListener listener) { g_listener = std::move(listener); }

}  // namespace controls
