/*
 * Starts and stops the processes behind a private desktop. start() checks that every tool is
 * installed before launching anything, starts Xvfb and reads the display number it prints, then
 * starts a dbus-daemon on a socket in the temporary folder with no display in its environment.
 * Only after that does it add the display to the environment stored for programs, and it can go on
 * to start openbox. Each exit reports Skipped or Failed with its reason through why. stop() ends
 * whichever processes run, in reverse order of start.
 */
#include "platform/testing/private_desktop.h"

#include <QStandardPaths>

namespace platform::testing {

namespace {

// Stores text in why when why is not null and returns started, so each early exit fits on one
// line.
PrivateDesktop::Started Said(PrivateDesktop::Started started, QString* why, const QString& text) {
  if (why) *why = text;
  return started;
}

}  // namespace

// Loops because one ready-read can bring only part of a line. Each wait gets the full ms, so a
// line that trickles in can take longer than ms in all.
QByteArray ReadLine(QProcess& process, int ms) {
  while (!process.canReadLine())
    if (!process.waitForReadyRead(ms)) return QByteArray();
  return process.readLine().trimmed();
}

// Every tool is checked first, so a missing one gives Skipped before any process has started.
PrivateDesktop::Started PrivateDesktop::start(const QString& screen, QString* why, Parts parts) {
  QStringList tools{QStringLiteral("Xvfb"), QStringLiteral("dbus-daemon")};
  if (parts == Parts::WithWindowManager) tools << QStringLiteral("openbox");
  for (const QString& tool : tools)
    if (QStandardPaths::findExecutable(tool).isEmpty())
      return Said(Started::Skipped, why, tool + QStringLiteral(" is not installed"));
  if (!folder_.isValid()) return Said(Started::Failed, why, QStringLiteral("no temporary folder"));
  // -displayfd 1 lets Xvfb pick a free display and write its number on standard output once it is
  // ready. The screen gets depth 24 appended: "1280x1024" becomes "1280x1024x24".
  xvfb_.start(QStringLiteral("Xvfb"),
              {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen + QStringLiteral("x24")});
  const QByteArray display = ReadLine(xvfb_);
  if (display.isEmpty()) return Said(Started::Failed, why, QStringLiteral("no virtual X server"));

  // The bus and what it starts on demand (the accessibility bus) see no
  // display, as a desktop's session bus started before its X session.
  sessionAddress_ = "unix:path=" + folder_.filePath(QStringLiteral("session"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress_);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
  session_.setProcessEnvironment(env);
  // --print-address=1 prints the address once the bus listens, so reading that line waits until it
  // is ready. --nofork keeps the daemon as this QProcess, which stop() can end.
  session_.start(QStringLiteral("dbus-daemon"),
                 {"--session", "--nofork", "--print-address=1", "--address=" + sessionAddress_});
  if (ReadLine(session_).isEmpty()) return Said(Started::Failed, why, QStringLiteral("no session bus"));

  // A display line of "99" becomes ":99". It is added only after the bus started, so only programs
  // see it.
  env.insert(QStringLiteral("DISPLAY"), ":" + QString::fromLatin1(display));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  program_ = env;
  return parts == Parts::WithWindowManager ? startWindowManager(why) : Started::Yes;
}

// Checks openbox again because it can be called on its own. It uses program_, which start() fills.
PrivateDesktop::Started PrivateDesktop::startWindowManager(QString* why) {
  if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
    return Said(Started::Skipped, why, QStringLiteral("openbox is not installed"));
  QProcessEnvironment env = program_;
  // Pointing HOME and XDG_CONFIG_HOME at the desktop folder keeps openbox away from the user's own
  // configuration.
  env.insert(QStringLiteral("HOME"), folder_.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
  windowManager_.setProcessEnvironment(env);
  windowManager_.setProcessChannelMode(QProcess::MergedChannels);
  // Its start-up command runs once it manages the screen.
  windowManager_.start(QStringLiteral("openbox"), {"--sm-disable", "--startup", "echo managing"});
  // Merged channels let the startup echo's "managing" come through ReadLine among openbox's other
  // messages. Other lines are skipped until it arrives or the output falls silent.
  QByteArray line;
  do line = ReadLine(windowManager_);
  while (!line.isEmpty() && line != "managing");
  if (line != "managing") return Said(Started::Failed, why, QStringLiteral("the window manager did not start"));
  return Started::Yes;
}

QStringList PrivateDesktop::settings() const {
  // "WAYLAND_DISPLAY=" with no value clears the child's Wayland display. The others read, for
  // example, "DISPLAY=:99".
  QStringList settings{QStringLiteral("WAYLAND_DISPLAY=")};
  for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
    settings << QString::fromLatin1(name) + '=' + program_.value(QString::fromLatin1(name));
  return settings;
}

void PrivateDesktop::stop() {
  // Processes not running are skipped, so a partly started desktop, or a second call from the
  // destructor, is harmless. Each process gets 10 seconds after terminate before kill, and the
  // last wait reaps it.
  for (QProcess* process : {&windowManager_, &session_, &xvfb_}) {
    if (process->state() == QProcess::NotRunning) continue;
    process->terminate();
    if (!process->waitForFinished(10000)) process->kill();
    process->waitForFinished();
  }
}

}  // namespace platform::testing
