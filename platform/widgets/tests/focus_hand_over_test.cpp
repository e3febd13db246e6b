// The focus kept in the program while its only window gives way to the next,
// on a private desktop of the test's own: a virtual X server and a session
// bus, a real window manager (but for one test), another program's window
// ("Bystander") and the program, each a process of its own. A window manager
// sends the focus back to the other program when the program's only window
// hides; the hand-over keeps it.
#include "platform/testing/private_desktop.h"

#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

using platform::testing::PrivateDesktop;
using platform::testing::ReadLine;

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

// Asks a peer to quit and waits for it; false (the test fails) where it had
// to be ended or did not end cleanly (a crash, a leak the sanitizers found).
bool End(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return true;
  process.write("quit\n");
  const bool quit = process.waitForFinished(5000);
  if (!quit) {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
  }
  process.waitForFinished();
  return quit && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class FocusHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("openbox").isEmpty()) GTEST_SKIP() << "openbox is not installed";
    QString why;
    switch (desktop_.start("800x600", &why)) {
      case PrivateDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
      case PrivateDesktop::Started::Failed: FAIL() << why.toStdString();
      case PrivateDesktop::Started::Yes: break;
    }
    env_ = desktop_.environment();
    env_.insert("HOME", desktop_.folder());
    env_.insert("XDG_CONFIG_HOME", desktop_.folder());
    env_.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    env_.remove("QT_ACCESSIBILITY");
  }

  // The window manager, and another program's window that has the focus.
  void startDesktop() {
    QString why;
    managed_ = true;
    ASSERT_EQ(desktop_.startWindowManager(&why), PrivateDesktop::Started::Yes) << why.toStdString();
    start(bystander_, {"bystander"});
    ASSERT_TRUE(ReadUntil(bystander_, "focus Bystander")) << "the other program never had the focus";
  }

  void TearDown() override {
    EXPECT_TRUE(End(program_)) << "the program did not end cleanly";
    EXPECT_TRUE(End(bystander_)) << "the other program did not end cleanly";
    desktop_.stop();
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
    if (!managed_) startDesktop();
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

  PrivateDesktop desktop_;
  bool managed_ = false;  // the window manager and the other program started
  QProcessEnvironment env_;
  QProcess bystander_, program_;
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
    EXPECT_TRUE(End(program_)) << "the program did not end cleanly";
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
