#pragma once
// A private desktop for a test that starts a program on a real display: a
// virtual X server, a session bus of the desktop's own and, where the test
// asks for one, a window manager. A program started with environment() draws
// on that server and reaches that bus, never the bus of whoever runs the
// tests nor one it would start for itself: a shell with no session bus (a
// terminal over SSH, a server, a CI runner) runs the test as a desktop does.
// The programs started on it end before it does.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace platform::testing {

// The next line a process writes, trimmed; empty when it falls silent (for
// ms) or ends first.
QByteArray ReadLine(QProcess& process, int ms = 20000);

class PrivateDesktop {
 public:
  PrivateDesktop() = default;
  ~PrivateDesktop() { stop(); }
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  enum class Started { Yes, Skipped, Failed };
  enum class Parts { XAndBus, WithWindowManager };
  // Starts the X server with a screen of size ("1280x1024") and the session
  // bus, and the window manager where parts says so. Skipped (why says what
  // is missing) where the machine lacks one of them, Failed (why says which)
  // where one would not start.
  Started start(const QString& screen, QString* why, Parts parts = Parts::XAndBus);
  // Starts the window manager on a desktop started without it.
  Started startWindowManager(QString* why);

  // What a program on the desktop runs with: the desktop's display, session
  // bus and runtime folder, the xcb platform, no Wayland display.
  const QProcessEnvironment& environment() const { return program_; }
  // The same, as "NAME=value" settings added to a child's environment
  // (RunOwnTests).
  QStringList settings() const;
  // The session bus's address and the desktop's own folder (its runtime
  // folder, the window manager's home).
  const QString& sessionAddress() const { return sessionAddress_; }
  QString folder() const { return folder_.path(); }

  // Ends the desktop (also when it only partly started), the window manager
  // first and the X server last.
  void stop();

 private:
  QTemporaryDir folder_;
  QProcess xvfb_, session_, windowManager_;
  QString sessionAddress_;
  QProcessEnvironment program_;
};

}  // namespace platform::testing
