#include "platform/controls/accessible_event.h"

#include "platform/clock.h"
#include "platform/process_state.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <cstdint>

namespace controls {

namespace {

AccessibleEventListener g_listener;
AccessibleEventListener g_qtListener;
const platform::state::Registration kListenerState(
    "accessible event listener", platform::state::Kind::Reset,
    [] { return static_cast<bool>(g_listener) || static_cast<bool>(g_qtListener); },
    [] {
      g_listener = nullptr;
      g_qtListener = nullptr;
    });

// The widget being enabled or disabled as one (SetEnabledAsOne), for the
// length of the call.
const QWidget* g_enablingAsOne = nullptr;
const platform::state::Registration kEnablingState(
    "widget enabled as one", platform::state::Kind::Reset, [] { return g_enablingAsOne != nullptr; },
    [] { g_enablingAsOne = nullptr; });

// How many TextsOfTheFocusOnly live.
int g_textsOfTheFocusOnly = 0;
const platform::state::Registration kTextsState(
    "texts of the focus only", platform::state::Kind::Reset, [] { return g_textsOfTheFocusOnly != 0; },
    [] { g_textsOfTheFocusOnly = 0; });

bool IsTextChange(QAccessible::Event type) {
  switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged: return true;
    default: return false;
  }
}

// The widget an event is about: its object, or the widget holding the item
// it is about.
const QWidget* WidgetOf(QAccessibleEvent& event) {
  if (auto* widget = qobject_cast<QWidget*>(event.object())) return widget;
  QAccessibleInterface* face = event.accessibleInterface();
  for (QAccessibleInterface* up = face ? face->parent() : nullptr; up; up = up->parent())
    if (auto* widget = qobject_cast<QWidget*>(up->object())) return widget;
  return nullptr;
}

// A progress bar tells a change of its value when it reaches an end, or when
// kValueToldEveryMs have passed since the last one it told: a reader speaks a
// bar's value only every few seconds anyway, and a download's steady steps
// queued so many events that it dropped the status lines that follow. The
// moment of the last one told is kept on the bar.
constexpr std::int64_t kValueToldEveryMs = 5000;
constexpr char kValueToldAtMs[] = "palixValueToldAtMs";

bool ValueChangeTold(QAccessibleEvent& event) {
  QObject* bar = event.object();
  QAccessibleInterface* face = event.accessibleInterface();
  if (!bar || event.child() >= 0 || !face || face->role() != QAccessible::ProgressBar) return true;
  const std::int64_t now = platform::CurrentClock().elapsedMs();
  bool atEnd = true;
  if (QAccessibleValueInterface* value = face->valueInterface()) {
    const QVariant current = value->currentValue();
    atEnd = current == value->minimumValue() || current == value->maximumValue();
  }
  const QVariant toldAt = bar->property(kValueToldAtMs);
  // A clock that went back (another test's) counts as the interval passed.
  const bool due = !toldAt.isValid() || now - toldAt.toLongLong() >= kValueToldEveryMs || now < toldAt.toLongLong();
  if (!atEnd && !due) return false;
  bar->setProperty(kValueToldAtMs, QVariant::fromValue<qlonglong>(now));
  return true;
}

// Qt's events come here (the layer's own update handler) and go on to the
// layer when they pass; the handler steps aside while one is passed on.
void FilterQtEvent(QAccessibleEvent* event);

void PassOn(QAccessibleEvent* event) {
  if (g_qtListener) {
    g_qtListener(*event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&FilterQtEvent);
}

void FilterQtEvent(QAccessibleEvent* event) {
  if (ReachesReader(*event)) PassOn(event);
}

[[maybe_unused]] const bool kFilterInstalled = [] {
  QAccessible::installUpdateHandler(&FilterQtEvent);
  return true;
}();

// A screen reader's questions (a name, a state, the children of a window)
// come over the accessibility bus and wait in the event queue as calls for
// the one bus object that answers them for every window. The watcher finds
// that object as its first call goes by; while the real clock sleeps (a
// device asked, a pause the design gives), its calls and only those are
// answered. The object is the accessibility bridge's own, known by its
// class's name: any other call waits for the event loop, as before.
class ReaderQuestions : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!answerer_ && event->type() == QEvent::MetaCall &&
        qstrcmp(watched->metaObject()->className(), "AtSpiAdaptor") == 0)
      answerer_ = watched;
    return false;
  }

  // Whether a reader is there to answer, on this thread.
  bool answer() const {
    if (!answerer_ || QThread::currentThread() != thread()) return false;
    QCoreApplication::sendPostedEvents(answerer_, QEvent::MetaCall);
    return true;
  }

 private:
  QPointer<QObject> answerer_;
};

QPointer<ReaderQuestions> g_readerQuestions;

void WatchReaderQuestions() { AnswerReaderWhileSleeping(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchReaderQuestions)

void AnswerReaderWhileSleeping() {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  if (!g_readerQuestions) {
    g_readerQuestions = new ReaderQuestions(application);
    application->installEventFilter(g_readerQuestions);
  }
  platform::SetAnsweredWhileSleeping([watcher = g_readerQuestions] { return watcher && watcher->answer(); });
}

void SendAccessibleEvent(QAccessibleEvent& event) {
  if (g_listener) g_listener(event);
  else QAccessible::updateAccessibility(&event);
}

void SetAccessibleEventListener(AccessibleEventListener listener) { g_listener = std::move(listener); }

bool ReachesReader(QAccessibleEvent& event) {
  switch (event.type()) {
    // Going and hiding are told whatever the window, so that a reader that
    // knew the object forgets it; the object may be half taken apart.
    case QAccessible::ObjectDestroyed:
    case QAccessible::ObjectHide: return true;
    // The layer has applied a table's model change to the table before the
    // event comes here (it must not be applied twice), and the bridge
    // passes nothing of it on: a reader asks the cells afresh.
    case QAccessible::TableModelChanged: return false;
    default: break;
  }
  const QWidget* widget = WidgetOf(event);
  if (widget && !widget->window()->isVisible()) return false;
  if (g_textsOfTheFocusOnly > 0 && widget && IsTextChange(event.type()) && !widget->hasFocus()) return false;
  if (g_enablingAsOne && widget && event.type() == QAccessible::StateChanged && widget != g_enablingAsOne &&
      g_enablingAsOne->isAncestorOf(widget)) {
    QAccessible::State enabledOnly;
    enabledOnly.disabled = true;
    if (static_cast<QAccessibleStateChangeEvent&>(event).changedStates() == enabledOnly) return false;
  }
  return event.type() != QAccessible::ValueChanged || ValueChangeTold(event);
}

void SetQtAccessibleEventListener(AccessibleEventListener listener) { g_qtListener = std::move(listener); }

TextsOfTheFocusOnly::TextsOfTheFocusOnly() { ++g_textsOfTheFocusOnly; }
TextsOfTheFocusOnly::~TextsOfTheFocusOnly() {
  if (g_textsOfTheFocusOnly > 0) --g_textsOfTheFocusOnly;
}

void SetEnabledAsOne(QWidget* widget, bool enabled) {
  const QScopedValueRollback<const QWidget*> asOne(g_enablingAsOne, widget);
  widget->setEnabled(enabled);
}

}  // namespace controls
