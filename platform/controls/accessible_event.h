#pragma once
// The one way the controls and windows send an event of their own to a
// screen reader (a notice, the focus moved on to an item): to the
// accessibility layer, which passes it on while a reader listens, or, while
// a test listens, to the test instead (the layer passes nothing on where no
// reader is, as in the tests).
//
// The events Qt's own widgets send pass one filter on their way to the
// reader: nothing about a window not shown (a window made and filled out of
// sight, as the balancing tool makes its air-balancing window for every box
// chosen, would otherwise flood the reader with names it cannot see), save
// an object's hiding or going, which the reader needs to forget it. A
// progress bar's value changes are told by the layer itself, as the bar
// holds its value when it is told (a reader asks the bar for its value as it
// comes to the event): an end of the bar once the bar has stood at it for
// two seconds (a bar filled at once and started again at 0 tells neither),
// a value between its ends at most once every two seconds, and none in the
// same turn of the event loop as it was set.
#include <functional>

class QAccessibleEvent;
class QTabWidget;
class QWidget;

namespace controls {

// While the real clock sleeps, the program answers a screen reader's
// questions as they come and nothing else (platform::SetAnsweredWhileSleeping):
// an action asked over the bus (a button pressed, a text set, the focus
// taken) waits until the sleep ends. Set as the application object is made;
// again after a test's reset. It gives the text boxes their interface too
// (platform/controls/accessible_text.h), and sends every key to a reader
// first (platform/controls/reader_keys.h).
void AnswerReaderWhileSleeping();

// An event naming a child (an item) that its object's interface cannot give
// is not sent: the layer reads such a child past the end of the interface's
// children, which ends the program where a reader listens.
void SendAccessibleEvent(QAccessibleEvent& event);

// nullptr: back to the layer.
using AccessibleEventListener = std::function<void(QAccessibleEvent&)>;
void SetAccessibleEventListener(AccessibleEventListener listener);

// Whether an event of Qt's own widgets reaches the reader. A progress bar's
// value change does not: it is noted on the bar, and the bar's value told
// when due (above), to the listener too.
bool ReachesReader(QAccessibleEvent& event);
// Whether the keys are coming back to the view from a cell editor of its own
// (a value committed with Return, or Escape), as the view's focus-in is
// delivered; only where a reader listens.
bool KeysComeBackFromItsEditor(const QWidget* view);
// While set, the events of Qt's own widgets that reach the reader go to the
// listener instead (a test's); nullptr: back to the layer.
void SetQtAccessibleEventListener(AccessibleEventListener listener);

// Enables or disables the widget as one: a reader is told the widget's own
// change, not the one Qt passes down to each of its controls (a state event
// for every control, some hundreds for a main window disabled behind a
// wait, which floods the reader and pushes out the notice that follows).
void SetEnabledAsOne(QWidget* widget, bool enabled);
// The same for a tab and its page (a page enabled as a move in a tree
// brings it forward would otherwise tell each of its controls' change).
void SetTabEnabledAsOne(QTabWidget* tabs, int index, bool enabled);

// While one lives, what Qt's own text boxes tell of their texts (a text
// replaced, the caret moved) reaches a reader only from the box that has
// the focus. A step that fills boxes beside the control the reader follows
// (a move in the balancing tool's device tree fills the Equipment tab)
// would send three events a box, which a reader does not speak and which
// keep it from the next move; it reads a box's text when it comes to it.
class TextsOfTheFocusOnly {
 public:
  TextsOfTheFocusOnly();
  ~TextsOfTheFocusOnly();
  TextsOfTheFocusOnly(const TextsOfTheFocusOnly&) = delete;
  TextsOfTheFocusOnly& operator=(const TextsOfTheFocusOnly&) = delete;
};

// While one lives, the caret and selection the box's new text moves (a step
// of its up-down control written into it) are not told a reader: the
// value's change says the step, and a reader told the caret moved reads the
// box again, told the selection dropped says "Text unselected".
class StepWritten {
 public:
  explicit StepWritten(const QWidget* box);
  ~StepWritten();
  StepWritten(const StepWritten&) = delete;
  StepWritten& operator=(const StepWritten&) = delete;

 private:
  const QWidget* before_;
};

// While one lives, a focus that Qt's own widgets move is told a reader only
// as the last one ends, where the focus stands then: a step that says what
// it did (a page's heading) after its button has given up the keys is heard
// first, and the control the keys went to after it.
class FocusToldLater {
 public:
  FocusToldLater();
  ~FocusToldLater();
  FocusToldLater(const FocusToldLater&) = delete;
  FocusToldLater& operator=(const FocusToldLater&) = delete;
};

}  // namespace controls
