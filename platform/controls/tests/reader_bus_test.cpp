// A screen reader's calls over a real accessibility bus to a program that
// sleeps on the real clock: a question is answered as it comes, an action
// waits for the sleep to end; and what the program tells a reader where one
// listens (offscreen Qt tells nothing). The program is a second process on a private
// desktop of the test's own: a virtual X server and a session bus, on which
// the accessibility bus is started as a desktop starts it.
#include "platform/testing/widgets/reader_desktop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <map>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray ReadLine(QProcess& process) {
  while (!process.canReadLine())
    if (!process.waitForReadyRead(20000)) return QByteArray();
  return process.readLine().trimmed();
}

// The time in a line "<word> <t>" of the peer's.
qint64 TimeIn(const QByteArray& line) { return line.split(' ').value(1).toLongLong(); }

// The monotonic clock's milliseconds, as the peer tells them.
qint64 Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class ReaderBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    switch (desktop_.start("640x480", "reader test", &why)) {
      case platform::testing::ReaderDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Failed: FAIL() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Yes: break;
    }
    reader_ = &desktop_.reader();

    peer_.setProcessEnvironment(desktop_.programEnvironment());
    peer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer_.start(PALIX_READER_PEER);
    const QList<QByteArray> ready = ReadLine(peer_).split(' ');
    ASSERT_EQ(ready.value(0), "ready");
    name_ = QString::fromLatin1(ready.value(1));
    button_ = QString::fromLatin1(ready.value(2));
  }

  void TearDown() override {
    if (peer_.state() != QProcess::NotRunning) {
      peer_.write("quit\n");
      if (!peer_.waitForFinished(10000)) peer_.kill();
      peer_.waitForFinished();
    }
    desktop_.stop();
  }

  QDBusMessage call(const QString& interface, const QString& member, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(name_, button_, interface, member);
    message.setArguments(arguments);
    return message;
  }

  std::string buttonName() {
    const QDBusMessage reply =
        reader_->call(call("org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "Name"}),
                      QDBus::Block, 10000);
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString().toStdString();
  }

  void tell(const QByteArray& command) {
    peer_.write(command + "\n");
    peer_.waitForBytesWritten(5000);
  }

  platform::testing::ReaderDesktop desktop_;
  QProcess peer_;
  QDBusConnection* reader_ = nullptr;  // the desktop's
  QString name_, button_;
};

// The sleeps are long and the bounds halfway through them: a question
// answered as it comes is answered in some milliseconds, some hundreds on a
// machine loaded past its cores, and one answered only as the sleep ends is
// answered thousands later; neither comes near the bound.
constexpr qint64 kSleepMs = 4000;
constexpr qint64 kAnsweredWithinMs = kSleepMs / 2;

TEST_F(ReaderBusTest, AQuestionDuringASleepIsAnsweredAsItComes) {
  tell("sleep " + QByteArray::number(kSleepMs));
  const QByteArray sleeping = ReadLine(peer_);
  ASSERT_TRUE(sleeping.startsWith("sleeping")) << sleeping.constData();
  const qint64 began = TimeIn(sleeping);
  // Asked 20 ms into the sleep.
  QEventLoop wait;
  QTimer::singleShot(std::max<qint64>(0, began + 20 - Now()), Qt::PreciseTimer, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_EQ(buttonName(), "Press");
  const qint64 answered = Now();
  const QByteArray slept = ReadLine(peer_);
  ASSERT_TRUE(slept.startsWith("slept")) << slept.constData();
  EXPECT_GE(TimeIn(slept) - began, kSleepMs) << "the sleep ends on time";
  EXPECT_LT(answered - began, kAnsweredWithinMs)
      << "answered " << answered - began << " ms into a " << kSleepMs << " ms sleep";
  EXPECT_LT(answered, TimeIn(slept)) << "answered only as the sleep ended";
}

// A reader or a test tool pressing a button while the program sleeps: the
// press runs after the sleep, once.
TEST_F(ReaderBusTest, AnActionAskedDuringASleepRunsAfterItOnce) {
  const QDBusMessage action = reader_->call(call("org.a11y.atspi.Action", "GetName", {0}), QDBus::Block, 5000);
  ASSERT_EQ(action.arguments().value(0).toString().toStdString(), "Press");
  tell("sleep " + QByteArray::number(kSleepMs));
  const QByteArray sleeping = ReadLine(peer_);
  ASSERT_TRUE(sleeping.startsWith("sleeping")) << sleeping.constData();
  QDBusPendingReply<bool> pressed = reader_->asyncCall(call("org.a11y.atspi.Action", "DoAction", {0}), 20000);
  // A question after it is still answered during the sleep.
  EXPECT_EQ(buttonName(), "Press");
  const qint64 answered = Now() - TimeIn(sleeping);
  EXPECT_LT(answered, kAnsweredWithinMs) << "answered " << answered << " ms into a " << kSleepMs << " ms sleep";

  qint64 slept = -1;
  std::map<QByteArray, QList<qint64>> seen;
  for (;;) {
    const QByteArray line = ReadLine(peer_);
    ASSERT_FALSE(line.isEmpty()) << "the peer fell silent";
    const QByteArray word = line.split(' ').value(0);
    if (word == "slept") slept = TimeIn(line);
    else seen[word].append(TimeIn(line));
    if (word == "clicked") break;
  }
  pressed.waitForFinished();
  EXPECT_FALSE(pressed.isError()) << qPrintable(pressed.error().message());
  tell("quit");
  ASSERT_TRUE(peer_.waitForFinished(10000));
  for (const QByteArray& line : peer_.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) seen[line.split(' ').value(0)].append(TimeIn(line));
  ASSERT_GE(slept, 0) << "the sleep never ended";
  for (const char* word : {"pressed", "clicked"}) {
    ASSERT_EQ(seen[word].size(), 1) << word;
    EXPECT_GE(seen[word].front(), slept) << word << " during the sleep";
  }
}

// A call without the arguments the bridge reads is refused, and the program
// goes on answering (the bridge reads them without counting: one short of
// them ended the program).
TEST_F(ReaderBusTest, ACallWithoutTheArgumentsTheBridgeReadsIsRefusedAndTheProgramGoesOn) {
  const QDBusMessage calls[] = {
      call("org.freedesktop.DBus.Properties", "GetAll", {"org.a11y.atspi.Accessible"}),
      call("org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible"}),
      call("org.a11y.atspi.Accessible", "GetChildAtIndex"),
      call("org.a11y.atspi.Action", "DoAction", {"Press"}),
  };
  // The first call of all is one of them.
  for (const QDBusMessage& refused : calls) {
    SCOPED_TRACE(qPrintable(refused.member()));
    const QDBusMessage reply = reader_->call(refused, QDBus::Block, 5000);
    EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs")
        << qPrintable(reply.errorMessage());
    EXPECT_EQ(buttonName(), "Press");
  }
  // A call that carries them is answered.
  const QDBusMessage child =
      reader_->call(call("org.a11y.atspi.Accessible", "GetChildAtIndex", {0}), QDBus::Block, 5000);
  EXPECT_EQ(child.type(), QDBusMessage::ReplyMessage) << qPrintable(child.errorMessage());
  EXPECT_EQ(peer_.state(), QProcess::Running);
}

// A grid's current cell set from code while the keys are elsewhere tells no
// focus to the reader; with the keys in the grid it does.
TEST_F(ReaderBusTest, AGridsCurrentCellSetFromCodeElsewhereTellsNoFocus) {
  tell("grid");
  const QList<QByteArray> told = ReadLine(peer_).split(' ');
  ASSERT_EQ(told.value(0), "grid");
  EXPECT_EQ(told.value(2).toInt(), 0) << "focus told while the keys are elsewhere";
  EXPECT_GT(told.value(4).toInt(), 0) << "no focus told with the keys in the grid: the reader hears nothing here";
}

// A window given its caption out of sight is named by it as it shows: the
// name set while it was hidden never reached the reader, which read the
// Paste Special progress window as a bare "dialog".
TEST_F(ReaderBusTest, AWindowShownTellsTheNameItWasGivenOutOfSight) {
  tell("titled");
  const QByteArray told = ReadLine(peer_);
  EXPECT_EQ(told.toStdString(), "titled shown,named=Pasting...");
}

// A value committed in a grid's cell editor is heard by its cell alone as
// the keys come back: the grid's own focus told first made a reader take the
// cell for a new row and read the row's other cells before it ("938." "251.").
TEST_F(ReaderBusTest, AValueCommittedInAGridIsHeardByItsCellAlone) {
  tell("committed");
  EXPECT_EQ(ReadLine(peer_).toStdString(), "committed c 251");
}

// Typing into a cell the keys are on (a grid's, a table's given the layer's
// cells, as the builder's values are) is heard as that cell going on: the
// editor the first character opens tells no focus and no name, only the
// text typed; a reader told the editor as a new focus spoke the cell's name
// again after the second character, over the echoes of the others. Return
// after it tells the committed cell alone, Escape the cell, also left empty
// (told the row's first text, a reader took it for the cell).
TEST_F(ReaderBusTest, TypingIntoACellTellsTheTextAloneAfterTheCell) {
  struct Case {
    const char* command;
    const char* after;
    const char* text;
  };
  for (const Case& c : {Case{"typed grid Return", "c2", "251"}, Case{"typed grid Escape", "c2", ""},
                        Case{"typed table Return", "c1", "251"}}) {
    SCOPED_TRACE(c.command);
    tell(c.command);
    const QList<QByteArray> told = ReadLine(peer_).split(' ');
    ASSERT_EQ(told.value(0), "typed");
    const QByteArray typing = told.value(1);
    EXPECT_FALSE(typing.contains('f')) << "a focus told while typing: " << typing.constData();
    EXPECT_FALSE(typing.contains('n')) << "a name told while typing: " << typing.constData();
    EXPECT_TRUE(typing.contains('t')) << "no text told while typing: " << typing.constData();
    EXPECT_EQ(told.value(2).toStdString(), c.after);
    EXPECT_EQ(told.value(3).toStdString(), std::string("text=") + c.text);
  }
}

// A text box entered by Tab tells the reader its focus before its caret and
// its selection, every kind of box, a grid's cell editor made and filled
// before it shows among them: a reader took a box's caret told first
// for the focus and said nothing of the box, nor of its caption ever after,
// or spoke its selection before its caption and then again. Its caret keys
// and its selection are told after; the selection it drops as Tab leaves it
// is not ("Text unselected" before the next box's name).
TEST_F(ReaderBusTest, ATextBoxEnteredTellsItsFocusBeforeItsCaretAndSelection) {
  tell("entered");
  QList<QByteArray> told = ReadLine(peer_).split(' ');
  ASSERT_EQ(told.takeFirst(), "entered");
  ASSERT_EQ(told.size(), 6);
  for (const QByteArray& box : told) {
    const QByteArray what = box.split('=').value(0);
    const QList<QByteArray> phases = box.split('=').value(1).split('|');
    ASSERT_EQ(phases.size(), 2) << box.constData();
    const QByteArray& in = phases[0];
    SCOPED_TRACE(box.constData());
    EXPECT_TRUE(in.startsWith('f')) << "the focus first, then the caret and selection";
    EXPECT_EQ(in.count('f'), 1);
    EXPECT_TRUE(in.mid(1).contains('c')) << "no caret key heard";
    EXPECT_TRUE(in.mid(1).contains('s')) << "no selection heard";
    EXPECT_EQ(phases[1].toStdString(), "") << "the box left told its caret or selection";
  }
}

// The text calls a reader makes as the caret moves (after a word move: the
// word at the old and the new offset), at the start, the middle and the end
// of every kind of text box, at every boundary a reader names: each answered
// at once with a piece of the box's text, and the program answers after.
// Asked at the end of a line edit's text, the layer's own answer never came
// back; the calls' own timeout ends the wait for it.
TEST_F(ReaderBusTest, EveryTextBoxAnswersTheTextCallsAtEveryBoundaryAndOffset) {
  tell("texts");
  QList<QByteArray> told = ReadLine(peer_).split(' ');
  ASSERT_EQ(told.takeFirst(), "texts");
  ASSERT_EQ(told.size(), 6);
  const auto text = [&](const QString& path, const QString& member, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(name_, path, "org.a11y.atspi.Text", member);
    message.setArguments(arguments);
    const qint64 asked = Now();
    const QDBusMessage reply = reader_->call(message, QDBus::Block, 5000);
    EXPECT_LT(Now() - asked, kAnsweredWithinMs) << qPrintable(member);
    return reply;
  };
  for (const QByteArray& box : told) {
    const QString what = QString::fromLatin1(box.split('=').value(0));
    const QString path = QString::fromLatin1(box.split('=').value(1));
    SCOPED_TRACE(qPrintable(what));
    ASSERT_TRUE(path.startsWith('/')) << "no cell editor open";
    const QString whole = text(path, "GetText", {0, -1}).arguments().value(0).toString();
    ASSERT_FALSE(whole.isEmpty());
    const int length = static_cast<int>(whole.size());
    // The boundaries a reader names: a character, a word's start and end, a
    // sentence's, a line's.
    for (uint boundary = 0; boundary <= 6; ++boundary) {
      for (const int offset : {0, length / 2, length}) {
        for (const char* member : {"GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"}) {
          SCOPED_TRACE(testing::Message() << member << " boundary " << boundary << " offset " << offset);
          const QDBusMessage reply = text(path, member, {offset, boundary});
          ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
          const QString piece = reply.arguments().value(0).toString();
          const int start = reply.arguments().value(1).toInt();
          const int end = reply.arguments().value(2).toInt();
          // No piece there: empty, at -1 or in the text.
          if (start == -1 && end == -1) {
            EXPECT_EQ(piece, QString());
            continue;
          }
          ASSERT_TRUE(0 <= start && start <= end && end <= length) << start << " " << end;
          EXPECT_EQ(piece, whole.mid(start, end - start));
        }
      }
    }
    // The line at the end of a box of one line is the whole line.
    if (!whole.contains('\n')) {
      EXPECT_EQ(text(path, "GetTextAtOffset", {length, 5u}).arguments().value(0).toString(), whole);
    }
  }
  EXPECT_EQ(buttonName(), "Press");
}

// --- keys: the reader answers late ---------------------------------------------

// One reader's listener for the registry's events.
struct EventListener {
  QString bus;
  QString event;
};

}  // namespace

Q_DECLARE_METATYPE(EventListener)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const EventListener& listener) {
  argument.beginStructure();
  argument << listener.bus << listener.event;
  argument.endStructure();
  return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, EventListener& listener) {
  argument.beginStructure();
  argument >> listener.bus >> listener.event;
  argument.endStructure();
  return argument;
}

// A key as the registry was asked of it.
struct AskedKey {
  QString signature;
  uint type = 0;  // 0 pressed, 1 released
  int symbol = 0;
  int code = 0;
  int modifiers = 0;
  QString text;
  bool isText = false;
};

// Key symbols of the window system.
constexpr int kKeypadEnter = 0xff8d;
constexpr int kKeypadMinus = 0xffad;
constexpr int kX = 'x';
constexpr int kY = 'y';

// The registry, with a reader behind it that answers late: a program asks
// it of each key, and it answers at once for a reader that leaves the key
// (false), after the reader has answered the next key it leaves for one it
// takes (true: its where-am-I, Enter on the keypad), with no answer in time
// for one the reader sat on (the bus's NoReply) and as a bus with no registry
// for one it never heard of (ServiceUnknown). It tells every program that a
// reader listens for the registry's events, so that the accessibility layer
// asks of every key.
class ReaderAtTheRegistry : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (message.member() == QLatin1String("GetRegisteredEvents")) {
      const QList<EventListener> listeners = {{QStringLiteral(":1.1"), QStringLiteral("object:state-changed:focused")}};
      bus.send(message.createReply(QVariant::fromValue(listeners)));
      return true;
    }
    if (message.member() != QLatin1String("NotifyListenersSync")) return false;
    AskedKey key;
    key.signature = message.signature();
    const QDBusArgument event = message.arguments().value(0).value<QDBusArgument>();
    event.beginStructure();
    event >> key.type >> key.symbol >> key.code >> key.modifiers;
    int time = 0;
    event >> time >> key.text >> key.isText;
    event.endStructure();
    QMutexLocker lock(&mutex_);
    asked_.push_back(key);
    switch (key.symbol) {
      case kKeypadEnter: held_.push_back(message); break;
      case kKeypadMinus:
        bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), "no answer"));
        break;
      case kY:
        bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), "no registry"));
        break;
      default:
        bus.send(message.createReply(false));
        for (const QDBusMessage& held : held_) bus.send(held.createReply(true));
        held_.clear();
    }
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<AskedKey> asked() const {
    QMutexLocker lock(&mutex_);
    return asked_;
  }

 private:
  mutable QMutex mutex_;
  std::vector<AskedKey> asked_;
  std::vector<QDBusMessage> held_;
};

class ReaderKeysOverTheBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    QString why;
    switch (desktop_.start("640x480", "reader keys test", &why)) {
      case platform::testing::ReaderDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Failed: FAIL() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Yes: break;
    }
    qDBusRegisterMetaType<EventListener>();
    qDBusRegisterMetaType<QList<EventListener>>();
    // The registry's place, taken before any program asks for the registry
    // (which the bus would start).
    QDBusConnection& reader = desktop_.reader();
    ASSERT_TRUE(reader.registerVirtualObject("/org/a11y/atspi/registry", &registry_, QDBusConnection::SubPath));
    ASSERT_TRUE(reader.registerService("org.a11y.atspi.Registry")) << qPrintable(reader.lastError().message());
    // Registered before it moves: it answers on a thread of its own while
    // the test waits for the program.
    registry_.moveToThread(&thread_);
    thread_.start();

    peer_.setProcessEnvironment(desktop_.programEnvironment());
    peer_.start(PALIX_READER_PEER);
    ASSERT_EQ(ReadLine(peer_).split(' ').value(0), "ready");
  }

  void TearDown() override {
    if (peer_.state() != QProcess::NotRunning) {
      peer_.write("quit\n");
      if (!peer_.waitForFinished(10000)) peer_.kill();
      peer_.waitForFinished();
    }
    if (thread_.isRunning()) {
      desktop_.reader().unregisterObject("/org/a11y/atspi/registry", QDBusConnection::UnregisterTree);
      thread_.quit();
      thread_.wait();
    }
    desktop_.stop();
  }

  platform::testing::ReaderDesktop desktop_;
  ReaderAtTheRegistry registry_;
  QThread thread_;
  QProcess peer_;
};

// The reader's where-am-I (Enter on the keypad twice) among the
// technician's keys, with a reader that answers it after the key typed
// next: the program gets the keys the reader leaves, in order, and never the
// reader's own; each key is asked of the reader once. The layer's own wait
// of 100 ms gave the program every key the reader answered late (and the
// answers to the wrong keys where they came out of order), and said so on
// the program's error output.
TEST_F(ReaderKeysOverTheBusTest, AKeyTheReaderAnswersLateIsTheReadersAlone) {
  peer_.write("keys\n");
  ASSERT_EQ(ReadLine(peer_), "keys");
  QProcess xdotool;
  xdotool.setProcessEnvironment(desktop_.programEnvironment());
  xdotool.start("xdotool", {"key", "KP_Enter", "KP_Enter", "x", "KP_Subtract", "y"});
  ASSERT_TRUE(xdotool.waitForFinished(20000));
  ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().constData();

  // Until the last key has come, or the program falls silent.
  QStringList got;
  for (QByteArray line = ReadLine(peer_); !line.isEmpty(); line = ReadLine(peer_)) {
    got << QString::fromLatin1(line);
    if (line == "key release Y") break;
  }
  EXPECT_EQ(got.join(", ").toStdString(), "key press X, key release X, key press Y, key release Y");

  const std::vector<AskedKey> asked = registry_.asked();
  const int symbols[] = {kKeypadEnter, kKeypadEnter, kX, kKeypadMinus, kY};
  ASSERT_EQ(asked.size(), 2 * std::size(symbols)) << "a key asked twice, or not at all";
  for (size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(asked[i].signature.toStdString(), "(uiiiisb)");
    EXPECT_EQ(asked[i].type, i % 2) << "a press, then its release";
    EXPECT_EQ(asked[i].symbol, symbols[i / 2]);
    EXPECT_GT(asked[i].code, 0);
    EXPECT_EQ(asked[i].modifiers, 0);
  }
  EXPECT_EQ(asked[0].text.toStdString(), "Return");
  EXPECT_EQ(asked[4].text.toStdString(), "x");
  EXPECT_TRUE(asked[4].isText);

  peer_.write("quit\n");
  ASSERT_TRUE(peer_.waitForFinished(10000));
  EXPECT_FALSE(peer_.readAllStandardError().contains("keyEventError"));
}

}  // namespace
