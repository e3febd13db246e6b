// The focus kept in the program while its only window gives way to the next,
// on a private desktop of the test's own: a virtual X server, a real window
// manager (but for one test), another program's window ("Bystander") and the
// program, each a process of its own. A window manager sends the focus back
// to the other program when the program's only window hides; the hand-over
// keeps it.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray ReadLine(QProcess& process, int ms = 20000) {
  while (!process.canReadLine())
    if (!process.waitForReadyRead(ms)) return QByteArray();
  return process.readLine().trimmed();
}

// Reads lines until one is the line looked for; false when the process
// falls silent first (for ms).
bool ReadUntil(QProcess& process, const QByteArray& wanted, QByteArray* seen = nullptr, int ms = 20000) {
  for (;;) {
    const QByteArray line = ReadLine(process, ms);
    if (line.isEmpty()) return false;
    if (seen) *seen += line + "; ";
    if (line == wanted) return true;
  }
}

void End(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.write("quit\n");
  if (!process.waitForFinished(5000)) {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
  }
  process.waitForFinished();
}

class FocusHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(folder_.isValid());
    xvfb_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
    const QByteArray display = ReadLine(xvfb_);
    ASSERT_FALSE(display.isEmpty()) << "no virtual X server";

    env_ = QProcessEnvironment::systemEnvironment();
    env_.remove("WAYLAND_DISPLAY");
    env_.remove("DBUS_SESSION_BUS_ADDRESS");
    env_.insert("DISPLAY", ":" + QString::fromLatin1(display));
    env_.insert("HOME", folder_.path());
    env_.insert("XDG_CONFIG_HOME", folder_.path());
    env_.insert("XDG_RUNTIME_DIR", folder_.path());
    env_.insert("QT_QPA_PLATFORM", "xcb");
    env_.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    env_.remove("QT_ACCESSIBILITY");
  }

  // The window manager, and another program's window that has the focus.
  void startDesktop() {
    // Its start-up command runs once it manages the screen.
    windowManager_.setProcessEnvironment(env_);
    windowManager_.start("openbox", {"--sm-disable", "--startup", "echo managing"});
    ASSERT_TRUE(ReadUntil(windowManager_, "managing")) << "the window manager did not start";

    start(bystander_, {"bystander"});
    ASSERT_TRUE(ReadUntil(bystander_, "focus Bystander")) << "the other program never had the focus";
  }

  void TearDown() override {
    End(program_);
    End(bystander_);
    for (QProcess* process : {&windowManager_, &xvfb_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(10000)) process->kill();
      process->waitForFinished();
    }
  }

  void start(QProcess& process, const QStringList& arguments) {
    process.setProcessEnvironment(env_);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(PALIX_FOCUS_PEER, arguments);
  }

  static void tell(QProcess& process, const QByteArray& command) {
    process.write(command + "\n");
    process.waitForBytesWritten(5000);
  }

  // How often the other program got the focus since it was last asked.
  int bystanderFocused() {
    tell(bystander_, "count");
    for (;;) {
      const QByteArray line = ReadLine(bystander_);
      if (line.isEmpty()) return -1;
      if (line.startsWith("focused ")) return line.mid(8).toInt();
    }
  }

  // Starts the program, whose start dialog takes the focus from the other
  // program, then gives each command and waits for the window it brings to
  // have the focus. Returns how often the other program had it in between.
  int focusedElsewhereThrough(const std::vector<std::pair<QByteArray, QByteArray>>& steps, bool plain = false) {
    if (windowManager_.state() == QProcess::NotRunning) startDesktop();
    if (HasFatalFailure()) return -1;
    start(program_, plain ? QStringList{"program", "plain"} : QStringList{"program"});
    EXPECT_TRUE(ReadUntil(program_, "started")) << "the program's start dialog never had the focus";
    (void)bystanderFocused();
    for (const auto& [command, next] : steps) {
      tell(program_, command);
      QByteArray seen;
      EXPECT_TRUE(ReadUntil(program_, "focus " + next, &seen))
          << "after \"" << command.constData() << "\": " << seen.constData();
    }
    return bystanderFocused();
  }

  QTemporaryDir folder_;
  QProcessEnvironment env_;
  QProcess xvfb_, windowManager_, bystander_, program_;
};

TEST_F(FocusHandOverTest, TheFocusStaysInTheProgramFromItsOnlyWindowToTheNext) {
  const struct {
    const char* name;
    std::vector<std::pair<QByteArray, QByteArray>> steps;
  } cases[] = {
      {"a dialog to the next", {{"next dialog", "B"}}},
      {"a dialog to the main window", {{"next main", "Main"}}},
      {"a dialog to a box and the box to a dialog", {{"next box", "Box"}, {"press", "B"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(focusedElsewhereThrough(c.steps), 0);
    End(program_);
  }
}

// A dialog closed over the main window, which stays shown: the window
// manager gives the keys back to the main window, and no holder takes them
// in between (it would keep them, the main window's focus given up, and the
// keys would land nowhere until a click).
TEST_F(FocusHandOverTest, ADialogClosedOverTheShownMainWindowLeavesTheKeysOnTheMainWindow) {
  EXPECT_EQ(focusedElsewhereThrough({{"next main", "Main"}, {"dialog over", "C"}}), 0);
  if (HasFailure()) return;
  // On a loaded machine this window manager now and then gives the keys to
  // none of the windows as a dialog goes (a click brings them back): no
  // matter of the program's, which then shows the dialog again, up to three
  // times. A holder takes them before the dialog hides, every time.
  bool backOnMain = false;
  for (int time = 0; time < 3 && !backOnMain && !HasFailure(); ++time) {
    QByteArray seen;
    if (time > 0) {
      tell(program_, "dialog over");
      ASSERT_TRUE(ReadUntil(program_, "focus C", &seen)) << seen.constData();
    }
    tell(program_, "close over");
    backOnMain = ReadUntil(program_, "focus Main", &seen, 5000);
    EXPECT_FALSE(seen.contains("focus -")) << "the keys went to the holder: " << seen.constData();
  }
  EXPECT_TRUE(backOnMain);
  EXPECT_EQ(bystanderFocused(), 0);
}

// Where no window manager gives the next window the focus, the holder gives
// it (else the keyboard would stay with the holder).
TEST_F(FocusHandOverTest, WithNoWindowManagerTheNextWindowStillGetsTheFocus) {
  start(program_, {"program"});
  ASSERT_TRUE(ReadUntil(program_, "started"));
  tell(program_, "next main");
  QByteArray seen;
  EXPECT_TRUE(ReadUntil(program_, "focus Main", &seen)) << seen.constData();
}

// What the hand-over is for: without it this desktop gives the focus to the
// other program between the two windows.
TEST_F(FocusHandOverTest, WithoutTheHandOverTheFocusGoesToTheOtherProgramInBetween) {
  EXPECT_GE(focusedElsewhereThrough({{"next dialog", "B"}}, /*plain=*/true), 1);
}

}  // namespace
