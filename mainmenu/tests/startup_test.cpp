// Start-up of the menu: the argument split, the normal start with one menu at
// a time, and restart mode against a stand-in full LonTalk service tool.
#include "mainmenu/FPalixMain.h"
#include "mainmenu/frmRestart.h"
#include "mainmenu/MPalixMain.h"
#include "mainmenu/tests/standins.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/scripted_modals.h"
#include "platform/windowdir.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using helpers::LonTalkSettings;

namespace {

using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedModals;

template <typename T>
int CountWindows() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<T*>(w) ? 1 : 0;
  return n;
}

TEST(MenuStartup, SplitsTheArgumentAtEverySlash) {
  struct Case {
    const char* text;
    QStringList elements;
  };
  const Case cases[] = {
      {"", {}},
      {"word", {"word"}},
      {"/word", {"", "word"}},
      {"/", {"", ""}},
      {"a/ b /c", {"a", " b ", "c"}},
      {"x//y/", {"x", "", "y", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(MPalixMain::SplitArguments(c.text), c.elements) << c.text;
}

TEST(MenuStartup, ShowsTheMenuModallyAndForgetsItAfterwards) {
  // No menu is left from another test (the tests' main clears the reference).
  EXPECT_EQ(MPalixMain::g_frmMainMenu, nullptr);
  MPalixMain::UseStrings();
  ScriptedModals modals;
  FPalixMain* shown = nullptr;
  modals.onNext([&](QWidget* window) {
    shown = qobject_cast<FPalixMain*>(window);
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(MPalixMain::g_frmMainMenu, shown);
    EXPECT_TRUE(platform::windows::FindByTitle("Palix Service Tool").has_value());
    const auto app = platform::windows::FindByTitle("PalixMain");
    EXPECT_TRUE(app.has_value() && app->className == "ThunderRT6Main");
    if (shown) shown->cmdExit->click();
    return 0;
  });
  platform::SetCommandLine(QString());
  EXPECT_EQ(MPalixMain::Main(), 0);
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(MPalixMain::g_frmMainMenu, nullptr);
  EXPECT_EQ(CountWindows<FPalixMain>(), 0);
  EXPECT_FALSE(platform::windows::FindByTitle("Palix Service Tool").has_value());
}

// Starts the menu program with no argument while this process runs and
// expects it to end by itself (a menu it showed would keep it running).
void ExpectASecondStartToEnd() {
  QProcess second;
  QEventLoop loop;
  QObject::connect(&second, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  second.start(QStringLiteral(PALIX_MENU_PATH), {});
  ASSERT_TRUE(second.waitForStarted(20000));
  loop.exec();
  ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second menu did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
}

TEST(MenuStartup, ASecondStartBringsTheRunningMenuToTheFront) {
  // This process stands for the running menu.
  ASSERT_FALSE(platform::PrevInstance("Palix"));
  int fronted = 0;
  const platform::WindowRegistration menu("Palix Service Tool", "ThunderRT6FormDC", [&](bool) { ++fronted; });
  ExpectASecondStartToEnd();
  EXPECT_EQ(fronted, 1);
}

TEST(MenuStartup, ARunningRestartAlsoCountsAsARunningCopy) {
  MPalixMain::UseStrings();
  {
    // Restart mode in this process (it gives up at once: nothing to pass on).
    platform::ScopedVirtualClock clock;
    ScriptedBoxes boxes;
    boxes.expect("", "Error 5: Invalid procedure call or argument: the restart argument \"word\" has no \"/\"");
    platform::SetCommandLine(QStringLiteral("word"));
    EXPECT_EQ(MPalixMain::Main(), 1);
  }
  // No menu window to bring to the front: the second start ends all the same.
  ExpectASecondStartToEnd();
}

class MenuRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    MPalixMain::UseStrings();
    folder_ = platform::testing::MakeTempFolder(QStringLiteral("servicetool"));
  }
  QString folder_;
};

TEST_F(MenuRestart, EndsTheToolWaitsAndStartsItAgainWithTheTextBetweenTheSlashes) {
  standins::ServiceToolLock lock;
  const QString tool = standins::Place(folder_, "PalixPlexa5");
  const QString other = standins::Place(folder_, "PalixPlexa50");
  LonTalkSettings().setServiceToolFolder(folder_);

  struct Case {
    const char* argument;
    const char* passed;
  };
  for (const Case& c :
       {Case{"/word", "/word"}, Case{"before/ two words /after/more", "/ two words "}, Case{"/", "/"}}) {
    SCOPED_TRACE(c.argument);
    QProcess running;
    running.start(tool, {});
    ASSERT_TRUE(running.waitForStarted(20000));
    QProcess spared;
    spared.start(other, {});
    ASSERT_TRUE(spared.waitForStarted(20000));

    platform::ScopedVirtualClock clock;
    ScriptedBoxes boxes;  // none expected
    // Runs in the one message pass after the stop, while the notice shows.
    bool pumped = false;
    clock->schedule(MPalixMain::kRestartFirstWaitMs, [&] {
      pumped = true;
      EXPECT_EQ(clock->elapsedMs(), 2000);
      const auto notices = QApplication::topLevelWidgets();
      const auto it = std::find_if(notices.begin(), notices.end(),
                                   [](QWidget* w) { return qobject_cast<frmRestart*>(w) && w->isVisible(); });
      ASSERT_NE(it, notices.end());
      EXPECT_EQ(qobject_cast<frmRestart*>(*it)->LblRestart->text(), "Restarting Palix...");
      EXPECT_TRUE(qobject_cast<frmRestart*>(*it)->LblRestart->font().bold());
      for (qint64 pid : standins::Running(folder_, "PalixPlexa5")) EXPECT_EQ(pid, running.processId());
    });
    bool latePump = false;
    const platform::CallbackId late = clock->schedule(MPalixMain::kRestartFirstWaitMs + 1, [&] { latePump = true; });

    platform::SetCommandLine(QString::fromLatin1(c.argument));
    EXPECT_EQ(MPalixMain::Main(), 0);
    EXPECT_EQ(clock->elapsedMs(), 17000);
    EXPECT_TRUE(pumped);
    EXPECT_FALSE(latePump) << "the waits let messages through";
    clock->cancel(late);

    // The running copy was ended; a program whose name only begins alike was not.
    // (The message pass may already have seen it end.)
    EXPECT_TRUE(running.state() == QProcess::NotRunning || running.waitForFinished(20000));
    EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(spared.state(), QProcess::Running);

    QList<qint64> restarted = standins::Running(folder_, "PalixPlexa5");
    restarted.removeAll(running.processId());
    ASSERT_EQ(restarted.size(), 1);
    EXPECT_EQ(standins::ArgumentsOf(restarted.first()), QStringList{QString::fromLatin1(c.passed)});
    standins::Kill(restarted.first());
    spared.kill();
    spared.waitForFinished(20000);

    EXPECT_EQ(CountWindows<FPalixMain>(), 0);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<frmRestart*>(w)) {
        EXPECT_FALSE(w->isVisible());
      }
    }
  }
}

TEST_F(MenuRestart, LeavesTheToolAloneWhenItCouldNotStartItAgain) {
  const QString program = folder_ + "/PalixPlexa5";
  struct Case {
    const char* name;
    QString argument;
    std::function<QString()> prepare;  // returns the folder to set
    QString text;
  };
  const QString missing = folder_ + "/missing";
  const Case cases[] = {
      {"no slash", "word", [&] { return folder_; },
       "Error 5: Invalid procedure call or argument: the restart argument \"word\" has no \"/\""},
      {"no folder set", "/word", [] { return QString(); },
       "Error 76: Path not found: no folder is set for the LonTalk service tool"},
      {"folder missing", "/word", [&] { return missing; }, "Error 76: Path not found: " + missing},
      {"program missing", "/word", [&] { return folder_; }, "Error 53: File not found: " + program},
      {"program not runnable", "/word",
       [&] {
         QFile f(program);
         f.open(QIODevice::WriteOnly);
         f.write("not a program\n");
         return folder_;
       },
       "Error 70: Permission denied: " + program},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LonTalkSettings().setServiceToolFolder(c.prepare());
    platform::ScopedVirtualClock clock;
    ScriptedBoxes boxes;
    boxes.expect("", c.text).buttons(platform::mb::OKOnly).icon(platform::mb::Critical);
    platform::SetCommandLine(c.argument);
    EXPECT_EQ(MPalixMain::Main(), 1);
    // Nothing was stopped: the stop comes with the notice, after the first wait.
    EXPECT_EQ(clock->elapsedMs(), 0);
    EXPECT_EQ(CountWindows<frmRestart>(), 0);
  }
}

}  // namespace
