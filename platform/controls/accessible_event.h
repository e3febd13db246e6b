#pragma once
// The one way the controls and windows send an event of their own to a
// screen reader (a notice, the focus moved on to an item): to the
// accessibility layer, which passes it on while a reader listens, or, while
// a test listens, to the test instead (the layer passes nothing on where no
// reader is, as in the tests).
#include <functional>

class QAccessibleEvent;

namespace controls {

void SendAccessibleEvent(QAccessibleEvent& event);

// nullptr: back to the layer.
using AccessibleEventListener = std::function<void(QAccessibleEvent&)>;
void SetAccessibleEventListener(AccessibleEventListener listener);

}  // namespace controls
