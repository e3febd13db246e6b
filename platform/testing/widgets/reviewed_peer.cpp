/*
 * Drives a peer program by lines on its standard input and output while it listens on the
 * accessibility bus for focus gains. start registers for the focus events before it launches the
 * program, and reads the bus name from the program's ready line. reviewAfter sends a command and
 * waits for its answer and the focus events queued behind it. It then reviews from the path that
 * last gained focus.
 */
#include "platform/testing/widgets/reviewed_peer.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QTest>

namespace platform::testing {

ReviewedPeer::~ReviewedPeer() {
  if (program_.state() != QProcess::NotRunning) {
    program_.write("quit\n");
    // The program is asked to quit and is killed after 10 s, so it ends before the desktop stops.
    if (!program_.waitForFinished(10000)) program_.kill();
    program_.waitForFinished();
  }
  desktop_.stop();
}

ReaderDesktop::Started ReviewedPeer::start(const QString& program, int scale, const QString& name, QString* why) {
  const ReaderDesktop::Started started = desktop_.start("1280x1024", name, why);
  if (started != ReaderDesktop::Started::Yes) return started;
  for (const char* event : {"focus:", "object:state-changed:focused"}) {
    const QDBusMessage registered =
        reader().call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                     "org.a11y.atspi.Registry", "RegisterEvent")
                          << QString::fromLatin1(event),
                      QDBus::Block, 20000);
    if (registered.type() != QDBusMessage::ReplyMessage) {
      *why = registered.errorMessage();
      return ReaderDesktop::Started::Failed;
    }
  }
  // An empty service and path match StateChanged from any sender.
  if (!reader().connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", this,
                        SLOT(stateChanged(QDBusMessage)))) {
    *why = QStringLiteral("no focus events to follow");
    return ReaderDesktop::Started::Failed;
  }
  QProcessEnvironment env = desktop_.programEnvironment();
  env.insert("QT_SCALE_FACTOR", QString::number(scale));
  program_.setProcessEnvironment(env);
  program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program_.start(program);
  ready_ = next("ready");
  // If the wait gives no ready line (silence or an early end), the name is empty.
  service_ = QString::fromLatin1(ready_.split(' ').value(1));
  if (service_.isEmpty()) {
    *why = QStringLiteral("the program never stood on the bus");
    return ReaderDesktop::Started::Failed;
  }
  return ReaderDesktop::Started::Yes;
}

QByteArray ReviewedPeer::next(const QByteArray& word) {
  for (;;) {
    // qWaitFor runs the event loop while it waits, so bus signals still reach stateChanged.
    if (!QTest::qWaitFor([&] { return program_.canReadLine() || program_.state() == QProcess::NotRunning; }, 60000) ||
        !program_.canReadLine())
      return {};
    const QByteArray line = program_.readLine().trimmed();
    // Lines with a different first word are dropped. With the word "focus", "focus tree" is
    // returned but "focused" is not.
    if (line.split(' ').value(0) == word) return line;
  }
}

void ReviewedPeer::tell(const QByteArray& command) {
  program_.write(command + "\n");
  program_.waitForBytesWritten(5000);
}

Review ReviewedPeer::reviewAfter(const QByteArray& command, const QByteArray& answer, const QString& windowPath) {
  const int before = told_;
  tell(command);
  if (next(answer).isEmpty()) return {};
  // Answered after every event the program sent before it.
  review_detail::Reader(reader(), service_).states(windowPath);
  (void)QTest::qWaitFor([&] { return told_ > before; }, 20000);
  QCoreApplication::processEvents();
  return ReviewAt(reader(), service_, windowPath, focus_);
}

void ReviewedPeer::stateChanged(const QDBusMessage& message) {
  // Only gains count (detail1 of 1). A loss would otherwise overwrite the focused path.
  if (message.arguments().value(0).toString() != QLatin1String("focused") || message.arguments().value(1).toInt() != 1)
    return;
  focus_ = message.path();
  ++told_;
}

}  // namespace platform::testing
