#include "platform/controls/reader_keys.h"

#include "platform/boundary.h"
#include "platform/process_state.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWindow>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace controls {

namespace {

// The reader's bus (the accessibility bridge's connection), and where a key
// is asked of the reader: the registry's device event controller, which
// passes it on to every reader that listens for keys and answers whether one
// took it.
const QString kReaderBus = QStringLiteral("a11y");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kControllerPath = QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
const QString kControllerInterface = QStringLiteral("org.a11y.atspi.DeviceEventController");
const QString kNotifyListenersSync = QStringLiteral("NotifyListenersSync");

ReaderKeyQuestion g_question;

bool ReaderListens() { return g_question || (QAccessible::isActive() && QDBusConnection(kReaderBus).isConnected()); }

// The name a reader is given for a key that types no text of its own, as
// the accessibility layer gives it (a reader's key echo says it); a key of
// the keypad by its keypad name where it has one.
struct KeyName {
  int key;
  const char* name;
  const char* keypadName;
};
constexpr KeyName kKeyNames[] = {
    {Qt::Key_Tab, "Tab", nullptr},
    {Qt::Key_Backtab, "Backtab", nullptr},
    {Qt::Key_Control, "Control_L", nullptr},
    {Qt::Key_Left, "Left", "KP_Left"},
    {Qt::Key_Right, "Right", "KP_Right"},
    {Qt::Key_Up, "Up", "KP_Up"},
    {Qt::Key_Down, "Down", "KP_Down"},
    {Qt::Key_Enter, "Return", nullptr},
    {Qt::Key_Return, "Return", nullptr},
    {Qt::Key_Backspace, "BackSpace", nullptr},
    {Qt::Key_Delete, "Delete", nullptr},
    {Qt::Key_PageUp, "Page_Up", "KP_Page_Up"},
    {Qt::Key_PageDown, "Page_Down", "KP_Page_Down"},
    {Qt::Key_Home, "Home", "KP_Home"},
    {Qt::Key_End, "End", "KP_End"},
    {Qt::Key_Clear, nullptr, "KP_Begin"},  // the keypad's 5
    {Qt::Key_Escape, "Escape", nullptr},
    {Qt::Key_Space, "space", nullptr},
    {Qt::Key_CapsLock, "Caps_Lock", nullptr},
    {Qt::Key_NumLock, "Num_Lock", nullptr},
    {Qt::Key_Insert, "Insert", nullptr},
};

QString ReaderTextOf(const QKeyEvent& key) {
  const bool keypad = key.modifiers().testFlag(Qt::KeypadModifier);
  for (const KeyName& named : kKeyNames) {
    if (named.key != key.key()) continue;
    if (keypad && named.keypadName) return QString::fromLatin1(named.keypadName);
    if (named.name) return QString::fromLatin1(named.name);
  }
  return key.text();
}

// The reader's modifier bits (shift, shift lock, control, alt, meta); a
// modifier's own key does not count it.
qint32 ReaderModifiersOf(const QKeyEvent& key) {
  constexpr quint32 kLockMask = 0x2;  // the window system's caps lock
  const Qt::KeyboardModifiers held = key.modifiers();
  qint32 bits = 0;
  if (held.testFlag(Qt::ShiftModifier) && key.key() != Qt::Key_Shift) bits |= 1 << 0;
  if (key.nativeModifiers() & kLockMask) bits |= 1 << 1;
  if (held.testFlag(Qt::ControlModifier) && key.key() != Qt::Key_Control) bits |= 1 << 2;
  if (held.testFlag(Qt::AltModifier) && key.key() != Qt::Key_Alt) bits |= 1 << 3;
  if (held.testFlag(Qt::MetaModifier) && key.key() != Qt::Key_Meta) bits |= 1 << 4;
  return bits;
}

// The key as the registry reads it: (type, key symbol, key code, modifiers,
// time, text, whether it is text), "(uiiiisb)", the registry's first
// reading of it.
QDBusArgument ReaderEventOf(const QKeyEvent& key) {
  const QString text = ReaderTextOf(key);
  QDBusArgument event;
  event.beginStructure();
  event << static_cast<quint32>(key.type() == QEvent::KeyPress ? 0 : 1) << static_cast<qint32>(key.nativeVirtualKey())
        << static_cast<qint32>(key.nativeScanCode()) << ReaderModifiersOf(key)
        << static_cast<qint32>(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())) << text << !text.isEmpty();
  event.endStructure();
  return event;
}

ReaderAnswer AnswerOf(const QDBusPendingCall& call) {
  if (!call.isError()) return call.reply().arguments().value(0).toBool() ? ReaderAnswer::Takes : ReaderAnswer::Leaves;
  // The question reached no reader: no registry on the bus (none there, or
  // one that could not be started), or none that takes it.
  const QString name = call.error().name();
  if (name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")) ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
    return ReaderAnswer::Leaves;
  switch (call.error().type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::InvalidArgs:
    case QDBusError::InvalidSignature: return ReaderAnswer::Leaves;
    // No answer in time (NoReply), the bus gone: the reader may have it.
    default: return ReaderAnswer::NoAnswer;
  }
}

struct WaitingKey {
  quint64 number = 0;
  std::unique_ptr<QKeyEvent> key;
  QPointer<QWindow> window;  // the one it was pressed in
  std::optional<ReaderAnswer> answer;
};

class ReaderKeys;
ReaderKeys* g_keys = nullptr;

bool BeforeEveryEvent(void** call);

// The keys from the window system, from the moment each comes until the
// reader has answered it and every key before it.
class ReaderKeys : public QObject {
 public:
  explicit ReaderKeys(QObject* parent) : QObject(parent) {
    g_keys = this;
    QInternal::registerCallback(QInternal::EventNotifyCallback, &BeforeEveryEvent);
  }
  ~ReaderKeys() override {
    QInternal::unregisterCallback(QInternal::EventNotifyCallback, &BeforeEveryEvent);
    if (g_keys == this) g_keys = nullptr;
  }
  ReaderKeys(const ReaderKeys&) = delete;
  ReaderKeys& operator=(const ReaderKeys&) = delete;

  // Whether the key, on its way to window, waits for the reader; a key
  // that does not goes on untouched.
  bool take(QWindow* window, const QKeyEvent& key) {
    const bool listens = ReaderListens();
    if (!listens && waiting_.empty()) return false;
    const quint64 number = ++last_;
    waiting_.push_back({number, std::unique_ptr<QKeyEvent>(key.clone()), window, std::nullopt});
    if (!listens) answered(number, ReaderAnswer::Leaves);
    else ask(key, number);
    return true;
  }

  bool waiting() const { return !waiting_.empty(); }
  void forget() { waiting_.clear(); }

 private:
  void ask(const QKeyEvent& key, quint64 number) {
    auto answer = [keys = QPointer<ReaderKeys>(this), number](ReaderAnswer said) {
      if (keys) keys->answered(number, said);
    };
    if (g_question) {
      g_question(key, answer);
      return;
    }
    QDBusMessage question =
        QDBusMessage::createMethodCall(kRegistry, kControllerPath, kControllerInterface, kNotifyListenersSync);
    question << QVariant::fromValue(ReaderEventOf(key));
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection(kReaderBus).asyncCall(question, kReaderKeyAnswerMs), this);
    platform::boundary::Connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, answer] {
      watcher->deleteLater();
      answer(AnswerOf(*watcher));
    });
  }

  void answered(quint64 number, ReaderAnswer said) {
    for (WaitingKey& waiting : waiting_)
      if (waiting.number == number && !waiting.answer) waiting.answer = said;
    deliverAnswered();
  }

  // Gives the program the keys answered, up to the first one still waiting.
  // A key taken off before it goes: the program's handling of it may run a
  // modal loop, in which the keys after it are answered and go on.
  void deliverAnswered() {
    while (!waiting_.empty() && waiting_.front().answer) {
      WaitingKey next = std::move(waiting_.front());
      waiting_.pop_front();
      if (*next.answer != ReaderAnswer::Leaves) continue;
      QWindow* to = QGuiApplication::focusWindow();
      if (!to) to = next.window;
      if (to) QCoreApplication::sendEvent(to, next.key.get());
    }
  }

  std::deque<WaitingKey> waiting_;
  quint64 last_ = 0;
};

// Runs before every event any object is sent, ahead of every filter: a key
// from the window system comes to its window first, where it is taken.
bool BeforeEveryEvent(void** call) {
  auto* event = static_cast<QEvent*>(call[1]);
  if (!event || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !event->spontaneous())
    return false;
  auto* receiver = static_cast<QObject*>(call[0]);
  const QCoreApplication* application = QCoreApplication::instance();
  if (!receiver || !receiver->isWindowType() || !application || QThread::currentThread() != application->thread() ||
      !g_keys)
    return false;
  if (!g_keys->take(static_cast<QWindow*>(receiver), *static_cast<QKeyEvent*>(event))) return false;
  *static_cast<bool*>(call[2]) = true;
  return true;
}

const platform::state::Registration kReaderKeysState(
    "keys waiting for the reader", platform::state::Kind::Reset,
    [] { return static_cast<bool>(g_question) || (g_keys && g_keys->waiting()); },
    [] {
      g_question = nullptr;
      if (g_keys) g_keys->forget();
    });

}  // namespace

void KeysGoToTheReaderFirst() {
  if (QCoreApplication* application = QCoreApplication::instance(); application && !g_keys) new ReaderKeys(application);
}

void SetReaderKeyQuestion(ReaderKeyQuestion ask) { g_question = std::move(ask); }

}  // namespace controls
