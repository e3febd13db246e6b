#include "platform/controls/accessible_event.h"

#include "platform/controls/accessible_text.h"
#include "platform/controls/announcement.h"
#include "platform/controls/list_view_accessible.h"
#include "platform/controls/reader_keys.h"
#include "platform/controls/reader_review.h"

#include "platform/clock.h"
#include "platform/process_state.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTabWidget>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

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

// The box whose text a step writes (StepWritten), for the length of the write.
const QWidget* g_stepWritten = nullptr;
const platform::state::Registration kStepState(
    "box a step writes", platform::state::Kind::Reset, [] { return g_stepWritten != nullptr; },
    [] { g_stepWritten = nullptr; });

// How many TextsOfTheFocusOnly live.
int g_textsOfTheFocusOnly = 0;
const platform::state::Registration kTextsState(
    "texts of the focus only", platform::state::Kind::Reset, [] { return g_textsOfTheFocusOnly != 0; },
    [] { g_textsOfTheFocusOnly = 0; });

// How many FocusToldLater live, and whether a focus was held meanwhile.
int g_focusToldLater = 0;
bool g_focusHeld = false;
const platform::state::Registration kFocusToldLaterState(
    "focus told later", platform::state::Kind::Reset, [] { return g_focusToldLater != 0 || g_focusHeld; },
    [] {
      g_focusToldLater = 0;
      g_focusHeld = false;
    });

// The widgets Qt is moving the focus between, from the moment each is told
// (its focus-out or focus-in event) until the layer has told a reader the
// focus (its focus event). A text box tells its caret and selection as it
// is told, before the layer tells the focus: a reader takes the first for
// the focus, says nothing of the box and ignores the focus after it (the
// caption was never said); or it speaks the box's selection first ("212
// selected"), then the box and its selection again; and the box left says
// its selection dropped ("Text unselected") before the next box is named.
QPointer<QWidget> g_focusComing;
QPointer<QWidget> g_focusLeaving;
const platform::state::Registration kFocusMovingState(
    "focus moving", platform::state::Kind::Reset, [] { return !g_focusComing.isNull() || !g_focusLeaving.isNull(); },
    [] {
      g_focusComing = nullptr;
      g_focusLeaving = nullptr;
    });

bool IsCaretOrSelection(QAccessible::Event type) {
  return type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged;
}

bool IsOrHolds(const QWidget* holder, const QWidget* widget) {
  return holder && (widget == holder || holder->isAncestorOf(widget));
}

// Whether the event is a caret's or a selection's of a widget the focus is
// moving to or from (or of its own box: a spin box's, a combo box's), before
// the focus is told. Such an event says nothing the focus does not: a reader
// reads the caret and selection of the box it comes to with its focus.
bool WhileTheFocusMoves(QAccessibleEvent& event, const QWidget* widget) {
  return widget && IsCaretOrSelection(event.type()) &&
         (IsOrHolds(g_focusComing, widget) || IsOrHolds(g_focusLeaving, widget));
}

// Notes the widgets the focus moves between as they are told, and forgets
// them once the focus is told or with the next turn of the event loop,
// where no focus event has come by then (a menu's focus is told otherwise).
class FocusMoveWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool in = event->type() == QEvent::FocusIn;
    // Where no reader listens, nothing is told it to put in order.
    if ((!in && event->type() != QEvent::FocusOut) || !watched->isWidgetType() || !QAccessible::isActive())
      return false;
    QPointer<QWidget>& moving = in ? g_focusComing : g_focusLeaving;
    moving = static_cast<QWidget*>(watched);
    QMetaObject::invokeMethod(
        this,
        [&moving, noted = moving] {
          if (moving == noted) moving = nullptr;
        },
        Qt::QueuedConnection);
    return false;
  }
};

// Whether the key types a character (no command key held with it).
bool TypesACharacter(const QKeyEvent& key) {
  if ((key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) return false;
  const QString typed = key.text();
  return !typed.isEmpty() && typed.at(0).isPrint();
}

// A character a text box refuses (a box as long as it may be, with nothing
// selected to type over) is echoed by a reader as the key goes down, before
// the box has it: the reader is told what the box holds after it, by its
// name ("Tens 4"), so the refused character is not taken for typed.
class RefusedKeyWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || box->isReadOnly() || !box->isEnabled() || !box->hasFocus() || box->hasSelectedText() ||
        box->text().size() < box->maxLength())
      return false;
    if (!TypesACharacter(*static_cast<QKeyEvent*>(event))) return false;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    speech::Announce(box, name.isEmpty() ? box->text() : name + QLatin1Char(' ') + box->text());
    return false;
  }
};

// The view a character is being typed into, from its key's coming until the
// next turn of the event loop: a view opens its current cell's editor on the
// first character typed into it and hands it the keys as the key is
// delivered.
QPointer<QAbstractItemView> g_typedInto;
const platform::state::Registration kTypedIntoState(
    "view typed into", platform::state::Kind::Reset, [] { return !g_typedInto.isNull(); },
    [] { g_typedInto = nullptr; });

class TypingWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !QAccessible::isActive()) return false;
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    g_typedInto = view && view->hasFocus() && TypesACharacter(*static_cast<QKeyEvent*>(event)) ? view : nullptr;
    if (g_typedInto)
      QMetaObject::invokeMethod(
          this,
          [noted = g_typedInto] {
            if (g_typedInto == noted) g_typedInto = nullptr;
          },
          Qt::QueuedConnection);
    return false;
  }
};

// Whether the focus the editor takes is its cell's going on: the keys were
// on the view's current cell, which a reader was told as they came there,
// and the first character typed into it opened the cell's text editor in
// its place, where the editor stands in the cell for a reader (the
// layer's own cells: CellHoldingEditor). Told a new focus, a reader spoke
// the cell's name again, late, over the echoes of the characters after it;
// not told one, it follows the editor by its text, whose parent is the
// cell it follows (its caret and text changes move its focus there
// unsaid).
bool EditorOpenedByTypingInItsCell(const QWidget* editor) {
  const QAbstractItemView* view = g_typedInto;
  if (!view || g_focusLeaving != view || !qobject_cast<const QLineEdit*>(editor) || !view->isAncestorOf(editor))
    return false;
  const QModelIndex current = view->currentIndex();
  return current.isValid() && view->indexWidget(current) == editor && CellHoldingEditor(view, current);
}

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

// Whether the event is about its object itself or about a child the
// object's interface gives. The layer asks the interface for the child the
// event names, and a scroll area's reads past the end of its children
// (Qt's own interface of a view that has none of its own): where a reader
// listens, an event naming a child beyond them ends the program.
bool NamesWhatItsObjectGives(QAccessibleEvent& event) {
  const int child = event.child();
  if (child < 0 || !event.object()) return true;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(event.object());
  return face && face->isValid() && child < face->childCount() && face->child(child) != nullptr;
}

// The bridge's object on the reader's bus, and that bus's connection.
const QString kBridgePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kReaderBus = QStringLiteral("a11y");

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
  if (QAccessible::isActive()) TellVisibleWithShowing(*event, QDBusConnection(kReaderBus));
}

// A progress bar's value reaches a reader as the bar holds it, told by the
// layer itself from the next turn of the event loop on, never as Qt sends
// it: a reader asks the bar for its value when it comes to the event, some
// way behind it, and speaks a full bar whenever it reads one. An end of the
// bar (empty or full) is told once the bar has stood at it for kEndStandsMs,
// and until then a reader reads the value told last (the bar's minimum
// where none was): a download fills its bar at once as it prepares a step
// and starts it again at 0 for the step, which a reader took for the
// download done before any transfer. A value between the ends is told at
// most once every kValueToldEveryMs (each of a download's steady steps told
// queued so many events that a reader dropped the status lines that
// follow; a reader speaks a bar only every ten seconds or so on its own, and
// a value told at a longer interval is one it may have spoken already), and
// no value twice in a row. What was told, when, the moment the value last
// changed and the moment of the next tell are kept on the bar.
constexpr std::int64_t kValueToldEveryMs = 2000;
constexpr std::int64_t kEndStandsMs = 2000;
constexpr char kValueTold[] = "palixValueTold";
constexpr char kValueToldAtMs[] = "palixValueToldAtMs";
constexpr char kValueSetAtMs[] = "palixValueSetAtMs";
constexpr char kValueTellDueMs[] = "palixValueTellDueMs";

std::int64_t Now() { return platform::CurrentClock().elapsedMs(); }

bool AtAnEnd(const QProgressBar& bar) { return bar.value() == bar.minimum() || bar.value() == bar.maximum(); }

// When the bar's value reached an end it has not yet stood at for
// kEndStandsMs (a clock that went back, another test's, counts as the time
// passed); none where it stood there or is not at an end.
std::optional<std::int64_t> EndReachedAtMs(const QProgressBar& bar, std::int64_t now) {
  const QVariant setAt = bar.property(kValueSetAtMs);
  if (!AtAnEnd(bar) || !setAt.isValid() || now < setAt.toLongLong() || now - setAt.toLongLong() >= kEndStandsMs)
    return std::nullopt;
  return setAt.toLongLong();
}

int ValueForReader(const QProgressBar& bar) {
  if (!EndReachedAtMs(bar, Now())) return bar.value();
  const QVariant told = bar.property(kValueTold);
  return told.isValid() ? told.toInt() : bar.minimum();
}

// When the bar's value as it stands is to be told: now, later, or never (the
// value told last).
std::optional<std::int64_t> ValueTellDue(const QProgressBar& bar, std::int64_t now) {
  const QVariant told = bar.property(kValueTold);
  if (told.isValid() && told.toInt() == bar.value()) return std::nullopt;
  if (const std::optional<std::int64_t> reached = EndReachedAtMs(bar, now)) return *reached + kEndStandsMs;
  if (AtAnEnd(bar)) return now;
  const QVariant toldAt = bar.property(kValueToldAtMs);
  if (!toldAt.isValid() || now < toldAt.toLongLong()) return now;
  return std::max<std::int64_t>(now, toldAt.toLongLong() + kValueToldEveryMs);
}

void TellValueWhenDue(const QPointer<QProgressBar>& bar, std::int64_t dueMs);

void ScheduleValueTell(QProgressBar& bar, std::int64_t dueMs, std::int64_t now) {
  bar.setProperty(kValueTellDueMs, QVariant::fromValue<qlonglong>(dueMs));
  platform::CurrentClock().schedule(static_cast<int>(dueMs - now),
                                    [bar = QPointer<QProgressBar>(&bar), dueMs] { TellValueWhenDue(bar, dueMs); });
}

// Tells the bar's value, or puts the tell off to when it is due. A tell that
// a later change brought forward has no more to do.
void TellValueWhenDue(const QPointer<QProgressBar>& bar, std::int64_t dueMs) {
  if (!bar || bar->property(kValueTellDueMs) != QVariant::fromValue<qlonglong>(dueMs)) return;
  bar->setProperty(kValueTellDueMs, QVariant());
  if (!bar->isVisible()) return;
  const std::int64_t now = Now();
  const std::optional<std::int64_t> due = ValueTellDue(*bar, now);
  if (!due) return;
  if (*due > now) {
    ScheduleValueTell(*bar, *due, now);
    return;
  }
  bar->setProperty(kValueTold, bar->value());
  bar->setProperty(kValueToldAtMs, QVariant::fromValue<qlonglong>(now));
  QAccessibleValueChangeEvent told(bar, bar->value());
  PassOn(&told);
}

// Qt's own event of a bar's change goes no further: the change is noted on
// the bar, and its value told when due.
bool ValueChangeTold(QAccessibleEvent& event) {
  auto* bar = qobject_cast<QProgressBar*>(event.object());
  if (!bar || event.child() >= 0) return true;
  const std::int64_t now = Now();
  bar->setProperty(kValueSetAtMs, QVariant::fromValue<qlonglong>(now));
  const std::optional<std::int64_t> due = ValueTellDue(*bar, now);
  const QVariant pending = bar->property(kValueTellDueMs);
  // A tell long overdue was lost with its clock (another test's).
  if (due && (!pending.isValid() || pending.toLongLong() < now || *due < pending.toLongLong()))
    ScheduleValueTell(*bar, *due, now);
  return false;
}

// A progress bar as a reader reads it: the value ValueForReader gives, and
// as its text that value's percent, as the bar writes it.
class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ProgressBarAccessible(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text type) const override {
    const QProgressBar& bar = *static_cast<const QProgressBar*>(widget());
    if (type != QAccessible::Value) return QAccessibleWidget::text(type);
    const int value = ValueForReader(bar);
    if (bar.maximum() <= bar.minimum() || value < bar.minimum()) return {};
    const qint64 percent = (qint64(value) - bar.minimum()) * 100 / (qint64(bar.maximum()) - bar.minimum());
    return QStringLiteral("%1%").arg(percent);
  }
  QVariant currentValue() const override { return ValueForReader(*static_cast<const QProgressBar*>(widget())); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return static_cast<const QProgressBar*>(widget())->maximum(); }
  QVariant minimumValue() const override { return static_cast<const QProgressBar*>(widget())->minimum(); }
  QVariant minimumStepSize() const override { return 0; }
};

QAccessibleInterface* ProgressBarFactory(const QString&, QObject* object) {
  auto* bar = qobject_cast<QProgressBar*>(object);
  return bar ? new ProgressBarAccessible(bar) : nullptr;
}

void InstallProgressBarAccessibility() {
  QAccessible::removeFactory(&ProgressBarFactory);
  QAccessible::installFactory(&ProgressBarFactory);
}

// A window's name set while it was out of sight (a dialog that takes its
// caption as it loads, a progress window that takes its own as it shows)
// never reached a reader, whose cache keeps the name from before: a window
// shown tells its name after it, so the reader names it by its caption, not
// as a bare "dialog".
void TellNameOfWindowShown(QAccessibleEvent& event) {
  auto* window = qobject_cast<QWidget*>(event.object());
  if (event.type() != QAccessible::ObjectShow || event.child() >= 0 || !window || !window->isWindow()) return;
  QAccessibleInterface* face = event.accessibleInterface();
  if (!face || !face->isValid() || face->text(QAccessible::Name).isEmpty()) return;
  QAccessibleEvent named(window, QAccessible::NameChanged);
  PassOn(&named);
}

void FilterQtEvent(QAccessibleEvent* event) {
  if (!ReachesReader(*event)) return;
  PassOn(event);
  TellNameOfWindowShown(*event);
}

[[maybe_unused]] const bool kFilterInstalled = [] {
  QAccessible::installUpdateHandler(&FilterQtEvent);
  return true;
}();

// A screen reader's calls (a question: a name, a state, the children of a
// window; or an action: a button pressed, a text set, the focus taken) come
// over the accessibility bus to the one bus object that answers them for
// every window, the accessibility bridge's own, known by its class's name.
// The watcher finds that object as a reader comes (or as the object's first
// call goes by) and from then on takes the calls on a thread of its own as
// the bus delivers them: a question goes to the watcher, and wakes a sleep
// under way to answer it; any other call waits for the event loop, as every
// call did before, so that nothing of the program runs while the real clock
// sleeps (a device asked, a pause the design gives). Where the bridge cannot
// be taken over (it is not where the bus should have it) its calls all wait
// for the event loop.

// Whether a call only asks, and may be answered while the program sleeps.
bool OnlyAsks(const QDBusMessage& call) {
  const QString member = call.member();
  if (call.interface() == QLatin1String("org.freedesktop.DBus.Properties"))
    return member == QLatin1String("Get") || member == QLatin1String("GetAll");
  static const QStringList kAsking = {"Contains",      "Introspect",       "IsChildSelected",
                                      "IsRowSelected", "IsColumnSelected", "IsSelected"};
  return member.startsWith(QLatin1String("Get")) || kAsking.contains(member);
}

// A call the bridge left unanswered gets the bus's own answer.
void AnswerUnhandled(const QDBusVirtualObject& bridge, const QDBusMessage& call, const QDBusConnection& bus) {
  if (call.member() == QLatin1String("Introspect")) {
    bus.send(call.createReply(QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection "
                                             "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/"
                                             "introspect.dtd\">\n<node>\n") +
                              bridge.introspect(call.path()) + QStringLiteral("</node>\n")));
    return;
  }
  bus.send(call.createErrorReply(QDBusError::UnknownMethod,
                                 QStringLiteral("No such method '%1' in interface '%2' at object path '%3'")
                                     .arg(call.member(), call.interface(), call.path())));
}

// The arguments the bridge's methods take, "interface.method" to their
// signature, as its own description of an object gives them (the same for
// every object that has the interface); on the main thread.
QHash<QString, QString>& DeclaredArguments() {
  static QHash<QString, QString> declared;
  return declared;
}

void ReadDeclaredArguments(const QString& interfaces) {
  QXmlStreamReader xml(QStringLiteral("<node>") + interfaces + QStringLiteral("</node>"));
  QString interface, method, signature;
  while (!xml.atEnd()) {
    xml.readNext();
    const auto name = xml.name();
    if (xml.isStartElement() && name == QLatin1String("interface")) {
      interface = xml.attributes().value(QLatin1String("name")).toString();
    } else if (xml.isStartElement() && name == QLatin1String("method")) {
      method = xml.attributes().value(QLatin1String("name")).toString();
      signature.clear();
    } else if (xml.isStartElement() && name == QLatin1String("arg") && !method.isEmpty() &&
               xml.attributes().value(QLatin1String("direction")) != QLatin1String("out")) {
      signature += xml.attributes().value(QLatin1String("type"));
    } else if (xml.isEndElement() && name == QLatin1String("method")) {
      DeclaredArguments().insert(interface + QLatin1Char('.') + method, signature);
      method.clear();
    }
  }
}

// Whether a call carries the arguments the bridge reads. The bridge reads
// them without counting, and a call short of them (a property call without
// its names, a child asked for without its index) ends the program.
bool CarriesWhatTheBridgeReads(const QDBusVirtualObject& bridge, const QDBusMessage& call) {
  const QString interface = call.interface();
  const QString member = call.member();
  if (interface == QLatin1String("org.freedesktop.DBus.Properties"))
    return (member == QLatin1String("Get") && call.signature() == QLatin1String("ss")) ||
           (member == QLatin1String("Set") && call.signature() == QLatin1String("ssv"));
  const QString key = interface + QLatin1Char('.') + member;
  auto declared = DeclaredArguments().constFind(key);
  if (declared == DeclaredArguments().constEnd() && !interface.isEmpty()) {
    ReadDeclaredArguments(bridge.introspect(call.path()));
    declared = DeclaredArguments().constFind(key);
  }
  return declared == DeclaredArguments().constEnd() || *declared == call.signature();
}

void Deliver(const QPointer<QDBusVirtualObject>& bridge, const QDBusMessage& call, const QDBusConnection& bus) {
  if (!bridge) {
    bus.send(
        call.createErrorReply(QDBusError::UnknownObject, QStringLiteral("No such object path '%1'").arg(call.path())));
    return;
  }
  if (!CarriesWhatTheBridgeReads(*bridge, call)) {
    bus.send(
        call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Wrong arguments for %1.%2 (signature '%3')")
                                                           .arg(call.interface(), call.member(), call.signature())));
    return;
  }
  // A place is answered in the screen's pixels, which the bridge does not give.
  if (AnswerPlaceCall(call, bus)) return;
  if (!bridge->handleMessage(call, bus)) AnswerUnhandled(*bridge, call, bus);
}

// Stands at the bridge's path on the bus and lives on a thread of its own,
// where the bus delivers each call as it comes.
class BridgeCalls : public QDBusVirtualObject {
 public:
  BridgeCalls(QDBusVirtualObject* bridge, QObject* questions, QObject* others)
      : bridge_(bridge), questions_(questions), others_(others) {}

  bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
    const bool asks = OnlyAsks(call);
    QMetaObject::invokeMethod(
        asks ? questions_ : others_, [bridge = bridge_, call, bus] { Deliver(bridge, call, bus); },
        Qt::QueuedConnection);
    if (asks) platform::WakeToAnswer();
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

 private:
  const QPointer<QDBusVirtualObject> bridge_;
  QObject* const questions_;
  QObject* const others_;
};

class ReaderQuestions : public QObject, public QAccessible::ActivationObserver {
 public:
  explicit ReaderQuestions(QObject* parent) : QObject(parent), others_(new QObject(this)) {
    QAccessible::installActivationObserver(this);
  }

  ~ReaderQuestions() override {
    QAccessible::removeActivationObserver(this);
    if (!calls_) return;
    QDBusConnection bus(kReaderBus);
    if (bus.isConnected() && bus.objectRegisteredAt(kBridgePath) == calls_) {
      bus.unregisterObject(kBridgePath);
      if (auto* bridge = qobject_cast<QDBusVirtualObject*>(bridge_.data()))
        bus.registerVirtualObject(kBridgePath, bridge, QDBusConnection::SubPath);
    }
    thread_.quit();
    thread_.wait();
    delete calls_;
  }

  // A reader has come: the bridge stands on the bus once the layer has
  // finished with the news, before any call of the reader's.
  void accessibilityActiveChanged(bool active) override {
    if (active) {
      InstallTextAccessibility();
      InstallWindowAccessibility();
      InstallProgressBarAccessibility();
    }
    if (!active || bridge_) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          QDBusConnection bus(kReaderBus);
          if (!bridge_ && bus.isConnected()) takeOver(bus.objectRegisteredAt(kBridgePath));
        },
        Qt::QueuedConnection);
  }

  // Else the bridge is found as its first call goes by. A widget's event
  // comes once the application object stands, its widgets' accessibility
  // factory installed: the text boxes' goes before it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!bridge_ && event->type() == QEvent::MetaCall) takeOver(watched);
    if (!textsInstalled_ && watched->isWidgetType()) {
      textsInstalled_ = true;
      InstallTextAccessibility();
      InstallWindowAccessibility();
      InstallProgressBarAccessibility();
    }
    return false;
  }

  // Answers the questions that wait, on this thread.
  void answer() {
    if (QThread::currentThread() == thread()) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }

 private:
  // Puts the calls' own object at the bridge's path.
  void takeOver(QObject* found) {
    auto* bridge = qobject_cast<QDBusVirtualObject*>(found);
    if (!bridge || qstrcmp(bridge->metaObject()->className(), "AtSpiAdaptor") != 0) return;
    bridge_ = bridge;
    QDBusConnection bus(kReaderBus);
    if (!bus.isConnected() || bus.objectRegisteredAt(kBridgePath) != bridge) return;
    // Registered before it moves: the bus gives it a child of its own here.
    auto* calls = new BridgeCalls(bridge, this, others_);
    bus.unregisterObject(kBridgePath);
    if (!bus.registerVirtualObject(kBridgePath, calls, QDBusConnection::SubPath)) {
      bus.registerVirtualObject(kBridgePath, bridge, QDBusConnection::SubPath);
      delete calls;
      return;
    }
    thread_.setObjectName(QStringLiteral("reader calls"));
    calls->moveToThread(&thread_);
    thread_.start();
    calls_ = calls;
  }

  QPointer<QObject> bridge_;
  bool textsInstalled_ = false;
  QObject* const others_;  // the calls that wait for the event loop
  QThread thread_;
  BridgeCalls* calls_ = nullptr;
};

QPointer<ReaderQuestions> g_readerQuestions;
QPointer<FocusMoveWatch> g_focusMoveWatch;
QPointer<RefusedKeyWatch> g_refusedKeyWatch;
QPointer<TypingWatch> g_typingWatch;

void WatchReaderQuestions() { AnswerReaderWhileSleeping(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchReaderQuestions)

void AnswerReaderWhileSleeping() {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  InstallTextAccessibility();
  InstallWindowAccessibility();
  InstallProgressBarAccessibility();
  KeysGoToTheReaderFirst();
  if (!g_readerQuestions) {
    g_readerQuestions = new ReaderQuestions(application);
    application->installEventFilter(g_readerQuestions);
  }
  if (!g_focusMoveWatch) {
    g_focusMoveWatch = new FocusMoveWatch(application);
    application->installEventFilter(g_focusMoveWatch);
  }
  if (!g_refusedKeyWatch) {
    g_refusedKeyWatch = new RefusedKeyWatch(application);
    application->installEventFilter(g_refusedKeyWatch);
  }
  if (!g_typingWatch) {
    g_typingWatch = new TypingWatch(application);
    application->installEventFilter(g_typingWatch);
  }
  platform::SetAnsweredWhileSleeping([watcher = g_readerQuestions] {
    if (watcher) watcher->answer();
  });
}

void SendAccessibleEvent(QAccessibleEvent& event) {
  // Asked only where the event goes anywhere: the layer passes nothing on
  // while no reader listens, and the interfaces are not made for nothing.
  if ((g_listener || QAccessible::isActive()) && !NamesWhatItsObjectGives(event)) return;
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
  // A box out of sight (a cell editor made and filled before it shows and
  // takes the keys) says nothing of its text: a reader took its caret for
  // the focus and never named the box. It reads the text as the box comes.
  if (widget && IsTextChange(event.type()) && !widget->isVisible()) return false;
  if (g_focusToldLater > 0 && event.type() == QAccessible::Focus) {
    g_focusHeld = true;
    return false;
  }
  if (WhileTheFocusMoves(event, widget)) return false;
  // The keys back in a view from its own cell editor (a value committed with
  // Return, or Escape): the view tells its current cell right after, where
  // the editor stood. The view's own focus told first made a reader take the
  // cell for a new row and read the row's other cells before it.
  if (event.type() == QAccessible::Focus && event.child() < 0 && KeysComeBackFromItsEditor(widget) &&
      AnnouncesCurrentOnFocus(qobject_cast<const QAbstractItemView*>(widget))) {
    g_focusComing = nullptr;
    g_focusLeaving = nullptr;
    return false;
  }
  if (event.type() == QAccessible::Focus && widget && widget == g_focusComing) {
    const bool cellGoesOn = event.child() < 0 && EditorOpenedByTypingInItsCell(widget);
    g_focusComing = nullptr;
    g_focusLeaving = nullptr;
    if (cellGoesOn) return false;
  }
  if (g_textsOfTheFocusOnly > 0 && widget && IsTextChange(event.type()) && !widget->hasFocus()) return false;
  if (g_enablingAsOne && widget && event.type() == QAccessible::StateChanged && widget != g_enablingAsOne &&
      g_enablingAsOne->isAncestorOf(widget)) {
    QAccessible::State enabledOnly;
    enabledOnly.disabled = true;
    if (static_cast<QAccessibleStateChangeEvent&>(event).changedStates() == enabledOnly) return false;
  }
  if ((event.type() == QAccessible::TextCaretMoved || event.type() == QAccessible::TextSelectionChanged) && widget &&
      widget == g_stepWritten)
    return false;
  return event.type() != QAccessible::ValueChanged || ValueChangeTold(event);
}

void SetQtAccessibleEventListener(AccessibleEventListener listener) { g_qtListener = std::move(listener); }

bool KeysComeBackFromItsEditor(const QWidget* view) {
  return view && g_focusComing == view && g_focusLeaving && view->isAncestorOf(g_focusLeaving);
}

TextsOfTheFocusOnly::TextsOfTheFocusOnly() { ++g_textsOfTheFocusOnly; }
TextsOfTheFocusOnly::~TextsOfTheFocusOnly() {
  if (g_textsOfTheFocusOnly > 0) --g_textsOfTheFocusOnly;
}

void SetEnabledAsOne(QWidget* widget, bool enabled) {
  const QScopedValueRollback<const QWidget*> asOne(g_enablingAsOne, widget);
  widget->setEnabled(enabled);
}

FocusToldLater::FocusToldLater() { ++g_focusToldLater; }
FocusToldLater::~FocusToldLater() {
  if (g_focusToldLater == 0 || --g_focusToldLater > 0 || !std::exchange(g_focusHeld, false)) return;
  if (QWidget* focus = QApplication::focusWidget(); focus && focus->window()->isVisible()) {
    // Through the layer's own handler, as Qt's focus event came.
    QAccessibleEvent told(focus, QAccessible::Focus);
    FilterQtEvent(&told);
  }
}

StepWritten::StepWritten(const QWidget* box) : before_(g_stepWritten) { g_stepWritten = box; }
StepWritten::~StepWritten() { g_stepWritten = before_; }

void SetTabEnabledAsOne(QTabWidget* tabs, int index, bool enabled) {
  const QScopedValueRollback<const QWidget*> asOne(g_enablingAsOne, tabs->widget(index));
  tabs->setTabEnabled(index, enabled);
}

}  // namespace controls
