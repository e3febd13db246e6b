// The wizard heard over a real accessibility bus, by a listener registered
// for the focus events as a screen reader registers: the wizard is a second
// process (the peer, started as PalixFDW starts it, on the real clock and
// the demo network) on a private desktop of the test's own, a virtual X
// server and a session bus, on which the accessibility bus is started as a
// desktop starts it. Where a reader listened, the keys reaching the
// discovery page's status list ended the wizard (its focus event named a
// line the list's interface could not give).
#include "platform/testing/widgets/reader_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <map>
#include <gtest/gtest.h>

namespace {

// The objects a listener was told took the focus, in order.
class FocusHeard : public QObject {
  Q_OBJECT

 public:
  struct Told {
    QString sender;
    QString path;
  };
  QList<Told> told;

 public slots:
  void stateChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.value(0).toString() == QLatin1String("focused") && arguments.value(1).toInt() == 1)
      told << Told{message.service(), message.path()};
  }
};

// Program states of the wizard's engine (fdw_types.h).
constexpr int kDiscovering = 9;
constexpr int kDiscoveryComplete = 11;

class WizardReaderBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    switch (desktop_.start("1280x1024", "wizard reader test", &why)) {
      case platform::testing::ReaderDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Failed: FAIL() << why.toStdString();
      case platform::testing::ReaderDesktop::Started::Yes: break;
    }
    reader_ = &desktop_.reader();

    // A listener, as a screen reader is: registered for the focus events
    // before the program comes, which asks which events are listened for.
    for (const char* event : {"focus:", "object:state-changed:focused"}) {
      const QDBusMessage registered =
          reader_->call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                       "org.a11y.atspi.Registry", "RegisterEvent")
                            << QString::fromLatin1(event),
                        QDBus::Block, 20000);
      ASSERT_EQ(registered.type(), QDBusMessage::ReplyMessage)
          << event << ": " << qPrintable(registered.errorMessage());
    }
    ASSERT_TRUE(reader_->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", &heard_,
                                 SLOT(stateChanged(QDBusMessage))));

    peer_.setProcessEnvironment(desktop_.programEnvironment());
    peer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer_.start(PALIX_WIZARD_READER_PEER, {"/FULL"});
    const QByteArray ready = next("ready", 60000);
    ASSERT_FALSE(ready.isEmpty()) << "the wizard never stood on the bus";
    name_ = QString::fromLatin1(ready.split(' ').value(1));
  }

  void TearDown() override {
    if (peer_.state() != QProcess::NotRunning) {
      peer_.write("quit\n");
      if (!peer_.waitForFinished(10000)) peer_.kill();
      peer_.waitForFinished();
    }
    desktop_.stop();
  }

  // Waits for a whole line of the process, the test's own events (the bus's
  // news) running meanwhile.
  static bool waitForLine(QProcess& process, int ms) {
    return QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, ms) &&
           process.canReadLine();
  }

  // The peer's next line that starts with the word; the lines before it are
  // kept (a status line as it comes). Empty when the peer falls silent or ends.
  QByteArray next(const QByteArray& word, int ms = 30000) {
    for (;;) {
      if (!waitForLine(peer_, ms)) return {};
      const QByteArray line = peer_.readLine().trimmed();
      const QByteArray first = line.split(' ').value(0);
      if (first == "line") {
        const QList<QByteArray> words = line.split(' ');
        lines_[words.value(1).toInt()] = QString::fromUtf8(line.mid(5 + words.value(1).size()).trimmed());
      }
      if (first == word) return line;
    }
  }

  void tell(const QByteArray& command) {
    peer_.write(command + "\n");
    peer_.waitForBytesWritten(5000);
  }

  struct Keyed {
    QString focus;
    int state = -1;
    int currentRow = -1;
  };
  // A key pressed on the control that has the keys; where they are then.
  Keyed press(const QByteArray& key) {
    tell("key " + key);
    const QList<QByteArray> words = next("keyed").split(' ');
    return {QString::fromLatin1(words.value(1)), words.value(2, "-1").toInt(), words.value(3, "-1").toInt()};
  }

  // Shift+Tab, from the control after the one that has the keys, until the
  // discovery list has them; where they were as it took them.
  Keyed backTabToTheList() {
    Keyed keyed = press("tab");
    for (int i = 0; i < 12 && keyed.focus != "lstS1StatusList" && !keyed.focus.isEmpty(); ++i) keyed = press("backtab");
    return keyed;
  }

  QString ask(const QString& path, const QString& interface, const QString& member, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(name_, path, interface, member);
    call.setArguments(arguments);
    const QDBusMessage reply = reader_->call(call, QDBus::Block, 30000);
    const QVariant answer = reply.arguments().value(0);
    return answer.canConvert<QDBusVariant>() ? answer.value<QDBusVariant>().variant().toString() : answer.toString();
  }
  QString nameOf(const QString& path) {
    return ask(path, "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "Name"});
  }
  QString roleOf(const QString& path) { return ask(path, "org.a11y.atspi.Accessible", "GetRoleName", {}); }

  // Waits for the reader to be told that a line of the list has the focus
  // (after the list itself): the line's name, empty when none comes.
  QString lineFocused(qsizetype from, int ms) {
    QString heard;
    (void)QTest::qWaitFor(
        [&] {
          for (qsizetype i = from; i < heard_.told.size() && heard.isEmpty(); ++i) {
            const FocusHeard::Told& told = heard_.told.at(i);
            if (told.sender == name_ && roleOf(told.path) == QLatin1String("list item")) heard = nameOf(told.path);
          }
          from = heard_.told.size();
          return !heard.isEmpty() || peer_.state() == QProcess::NotRunning;
        },
        ms);
    return heard;
  }

  // Whether the wizard still answers, and runs; the lines it told before
  // its answer are kept.
  bool stillRunning() {
    if (peer_.state() != QProcess::Running) return false;
    tell("ping");
    return !next("pong", 30000).isEmpty();
  }

  struct Reached {
    Keyed keyed;    // where the keys were as the list took them
    QString heard;  // the line the reader was told has the focus
    bool running = false;
  };
  // The keys brought to the list and the line heard. A line the wizard adds
  // between the keys and the list's telling moves the list on to it, and the
  // list then tells no line (the new one is announced as it comes): the keys
  // leave the list and come back. Keys pressed as the discovery ends may meet
  // the page as it changes its buttons: they go round again, a few times at
  // most.
  Reached reachTheList() {
    Reached reached;
    for (int attempt = 0; attempt < 4; ++attempt) {
      const qsizetype told = heard_.told.size();
      const std::size_t lines = lines_.size();
      reached.keyed = backTabToTheList();
      if (reached.keyed.focus.isEmpty()) break;
      if (reached.keyed.focus != QLatin1String("lstS1StatusList")) {
        if (!stillRunning()) break;
        continue;
      }
      reached.heard = lineFocused(told, 30000);
      reached.running = stillRunning();
      if (!reached.heard.isEmpty() || !reached.running || lines_.size() == lines) break;
    }
    return reached;
  }

  platform::testing::ReaderDesktop desktop_;
  QProcess peer_;
  QDBusConnection* reader_ = nullptr;  // the desktop's
  FocusHeard heard_;
  QString name_;
  std::map<int, QString> lines_;  // the discovery list's lines, by row, as the peer told them
};

// A technician's keys: on the discovery page, Tab, then Shift+Tab until the
// status list has the keys; during the discovery, as it waits for the
// devices' answers, and again after it. The wizard's own timed work is held
// from the discovery's first line until the keys have been heard there, so
// the keys meet the discovery under way however slow the machine.
TEST_F(WizardReaderBusTest, TheDiscoveryListTakesTheKeysDuringAndAfterTheDiscoveryAndItsLineIsHeard) {
  tell("hold Discovering on domain");
  ASSERT_FALSE(next("holding").isEmpty()) << "the wizard's state manager was not there to hold";
  tell("next");
  ASSERT_FALSE(next("held", 120000).isEmpty()) << "the discovery did not start";
  const auto seen = [&](const QString& start) {
    for (const auto& [row, text] : lines_)
      if (text.startsWith(start)) return true;
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        next("line", 100);
        return seen("Discovering on domain") || peer_.state() == QProcess::NotRunning;
      },
      60000))
      << "the discovery's line never came to the list";

  const Reached during = reachTheList();
  ASSERT_EQ(during.keyed.focus.toStdString(), "lstS1StatusList") << "the keys never reached the discovery list";
  EXPECT_EQ(during.keyed.state, kDiscovering);
  ASSERT_TRUE(during.running) << "the wizard ended as the keys reached its discovery list, status " << peer_.exitCode();
  ASSERT_GE(during.keyed.currentRow, 0);
  EXPECT_EQ(during.heard.toStdString(), lines_[during.keyed.currentRow].toStdString());

  // After the discovery: its last line.
  tell("release");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        next("line", 100);
        return seen("11 devices found.") || peer_.state() == QProcess::NotRunning;
      },
      120000))
      << "the discovery did not end";
  ASSERT_EQ(peer_.state(), QProcess::Running);
  const Reached after = reachTheList();
  ASSERT_EQ(after.keyed.focus.toStdString(), "lstS1StatusList");
  EXPECT_EQ(after.keyed.state, kDiscoveryComplete);
  ASSERT_TRUE(after.running) << "the wizard ended as the keys reached its discovery list, status " << peer_.exitCode();
  EXPECT_EQ(after.heard.toStdString(), "11 devices found.");
  EXPECT_EQ(lines_.rbegin()->second.toStdString(), "11 devices found.");
}

}  // namespace

#include "reader_bus_test.moc"
