#pragma once
// A private desktop for a test that hears a program as a screen reader
// does: a virtual X server and a session bus of the test's own, on which the
// accessibility bus is started as a desktop starts it, and the reader's
// connection to that bus. The program under test is started with
// programEnvironment(); it ends before the desktop does.
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace platform::testing {

class ReaderDesktop {
 public:
  ReaderDesktop() = default;
  ~ReaderDesktop() { stop(); }
  ReaderDesktop(const ReaderDesktop&) = delete;
  ReaderDesktop& operator=(const ReaderDesktop&) = delete;

  enum class Started { Yes, Skipped, Failed };
  // Starts the desktop with a screen of size ("1280x1024"); the reader's
  // connection is named name. Skipped (why says what is missing) where the
  // machine lacks a part of it, Failed (why says which) where one would not start.
  Started start(const QString& screen, const QString& name, QString* why) {
    for (const char* tool : {"Xvfb", "dbus-daemon"})
      if (QStandardPaths::findExecutable(tool).isEmpty())
        return said(Started::Skipped, why, tool + QStringLiteral(" is not installed"));
    if (!folder_.isValid()) return said(Started::Failed, why, QStringLiteral("no temporary folder"));
    xvfb_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen + QStringLiteral("x24")});
    const QByteArray display = ReadLine(xvfb_);
    if (display.isEmpty()) return said(Started::Failed, why, QStringLiteral("no virtual X server"));

    // The session bus starts the accessibility bus when it is first asked for it.
    const QString sessionAddress = "unix:path=" + folder_.filePath("session");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
    env.insert("XDG_RUNTIME_DIR", folder_.path());
    session_.setProcessEnvironment(env);
    session_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=" + sessionAddress});
    if (ReadLine(session_).isEmpty()) return said(Started::Failed, why, QStringLiteral("no session bus"));
    QString readerAddress;
    {
      const QString sessionName = name + QStringLiteral(" session");
      QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, sessionName);
      const QDBusMessage reply =
          session.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                       QDBus::Block, 20000);
      QDBusConnection::disconnectFromBus(sessionName);
      if (reply.errorName() == "org.freedesktop.DBus.Error.ServiceUnknown")
        return said(Started::Skipped, why,
                    QStringLiteral("no accessibility bus to start (at-spi2-core is not installed)"));
      readerAddress = reply.arguments().value(0).toString();
      if (readerAddress.isEmpty()) return said(Started::Failed, why, reply.errorMessage());
    }
    name_ = name;
    reader_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(readerAddress, name));
    if (!reader_->isConnected())
      return said(Started::Failed, why, QStringLiteral("no connection to the accessibility bus"));

    env.insert("DISPLAY", ":" + QString::fromLatin1(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QT_ACCESSIBILITY", "1");
    program_ = env;
    return Started::Yes;
  }

  // What the program under test runs with: the desktop's display and buses,
  // its accessibility on.
  const QProcessEnvironment& programEnvironment() const { return program_; }
  // The reader's connection to the accessibility bus.
  QDBusConnection& reader() const { return *reader_; }

  // Ends the desktop (also when it only partly started).
  void stop() {
    if (reader_) {
      reader_.reset();
      QDBusConnection::disconnectFromBus(name_);
    }
    for (QProcess* process : {&session_, &xvfb_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(10000)) process->kill();
      process->waitForFinished();
    }
  }

 private:
  static QByteArray ReadLine(QProcess& process) {
    while (!process.canReadLine())
      if (!process.waitForReadyRead(20000)) return QByteArray();
    return process.readLine().trimmed();
  }
  static Started said(Started started, QString* why, const QString& text) {
    if (why) *why = text;
    return started;
  }

  QTemporaryDir folder_;
  QProcess xvfb_, session_;
  QString name_;
  std::unique_ptr<QDBusConnection> reader_;
  QProcessEnvironment program_;
};

}  // namespace platform::testing
