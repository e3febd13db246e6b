/*
 * Tests MMain's start-up in both modes: with the /Full switch it builds the state, log and wizard
 * objects, runs the message loop once and releases them in a fixed order; in the other cases shown
 * it only shows a launcher error box. The fixture installs wizard parts whose factories keep weak
 * pointers to what they make and log each destruction into released. The message loop captures
 * MMain::FDStateMgr, so each destruction can tell whether the state manager was still alive.
 * ScriptedBoxes checks each message box's title, text, buttons and icon, and remaining() counts
 * the boxes that never appeared.
 */
#include "common/tests/startup_fixture.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/engine/tests/fakes.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/windowdir.h"

#include <QFile>
#include <gtest/gtest.h>

using fdwtest::FakeWizard;
using fdwtest::FakeWizardStateMgr;
using platform::testing::ScriptedBoxes;

namespace {

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    fdw::UseFDWStringTable();
    MMain::WizardParts parts;
    parts.createWizardStateMgr = [this] {
      auto w = std::make_shared<FakeWizardStateMgr>();
      wizardStateMgr = w;
      // The labels record whether the state manager was already gone: the wizard state manager
      // should die before it, the wizard after it.
      w->onDestroy = [this] {
        released << (stateMgr.expired() ? "wizard state manager (late)" : "wizard state manager");
      };
      return w;
    };
    parts.createWizard = [this] {
      auto w = std::make_shared<FakeWizard>();
      wizard = w;
      w->onDestroy = [this] { released << (stateMgr.expired() ? "wizard" : "wizard (early)"); };
      return w;
    };
    parts.runMessageLoop = [this] {
      ++loops;
      // Captured inside the loop, because MMain::FDStateMgr is cleared once Main returns.
      stateMgr = MMain::FDStateMgr();
      duringLoop();
    };
    MMain::SetWizardParts(parts);
  }
  std::function<void()> duringLoop = [] {};
  std::weak_ptr<FakeWizardStateMgr> wizardStateMgr;
  std::weak_ptr<FakeWizard> wizard;
  std::weak_ptr<CFDStateMgr> stateMgr;
  QStringList released;
  int loops = 0;
};

}  // namespace

TEST_F(StartUp, WithoutTheSwitchTheMainMenuIsStartedOrItsFailureShown) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  const commontest::ScopedProgramFolder programDir(folder);
  struct Case {
    const char* commandLine;
    bool menuFileThere;  // a file that cannot run
    QString text;
  };
  // A missing file gives the "could not find" text; a file that exists but cannot run gives "could
  // not launch" with error 70 and its description.
  const Case cases[] = {
      {"foo /FULL", false,
       "The Palix Service Tool application launcher could not find the following file: \n\n     " + folder + "/Palix"},
      {"", true,
       "The Palix Service Tool application launcher could not launch the selected application: \n\n     " + folder +
           "/Palix\n\nError: 70     Permission denied    \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    if (c.menuFileThere) {
      QFile notExecutable(folder + "/Palix");
      ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    }
    platform::SetCommandLine(c.commandLine);
    ScriptedBoxes boxes;
    boxes.expect("Error Launching Product", c.text).buttons(platform::mb::OKOnly).icon(0);
    MMain::Main();
    // In neither case is the message loop entered.
    EXPECT_EQ(loops, 0);
    EXPECT_EQ(boxes.remaining(), 0);
  }
}

TEST_F(StartUp, WithTheSwitchTheWizardRunsAndTheObjectsAreReleasedInOrder) {
  platform::SetCommandLine("/Full");
  duringLoop = [this] {
    ASSERT_TRUE(MMain::FDStateMgr());
    ASSERT_TRUE(MMain::FDLogMgr());
    ASSERT_EQ(MMain::FDWizard(), wizard.lock());
    ASSERT_EQ(MMain::FDWizardStateMgr(), wizardStateMgr.lock());
    EXPECT_EQ(wizardStateMgr.lock()->inits, 1);
    EXPECT_EQ(wizardStateMgr.lock()->initWith.lock(), MMain::FDStateMgr());
    EXPECT_EQ(wizard.lock()->shown, 1);
    // The application window for the main menu's running-tool check, and the wizard window.
    auto app = platform::windows::FindByTitle("PalixFDW");
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->className.startsWith("Thunder"));
    EXPECT_TRUE(app->className.contains("Main"));
    auto window = platform::windows::FindByTitle("Palix Flash Download Wizard");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->className.contains("Main"));
  };
  ScriptedBoxes boxes;  // no box
  MMain::Main();
  EXPECT_EQ(loops, 1);
  // The wizard state manager was released while the state manager was alive, and the wizard after
  // it was gone.
  EXPECT_EQ(released, (QStringList{"wizard state manager", "wizard"}));
  EXPECT_FALSE(MMain::FDStateMgr());
  EXPECT_FALSE(MMain::FDWizard());
  EXPECT_FALSE(MMain::FDWizardStateMgr());
  EXPECT_TRUE(MMain::FDLogMgr());  // kept until the process ends
  EXPECT_FALSE(platform::windows::FindByTitle("PalixFDW"));
  EXPECT_FALSE(platform::windows::FindByTitle("Palix Flash Download Wizard"));
}

TEST_F(StartUp, AStartUpErrorShowsTheShutDownBox) {
  // Nothing is left from another test: the log manager of an earlier run is
  // process-wide state that the tests' main resets.
  EXPECT_FALSE(MMain::FDLogMgr());
  MMain::WizardParts parts;
  parts.createWizardStateMgr = [] { return std::make_shared<FakeWizardStateMgr>(); };
  // The wizard factory raises, so StartWizard shows the error's number and text followed by the
  // shut-down sentence, never enters the loop, and clears the state manager.
  parts.createWizard = []() -> std::shared_ptr<IFDWizard> { platform::Raise(1234, "The window could not be made"); };
  parts.runMessageLoop = [this] { ++loops; };
  MMain::SetWizardParts(parts);
  ScriptedBoxes boxes;
  boxes
      .expect("Palix Flash Download Wizard", "Error 1234: The window could not be made  The wizard will now shut down.")
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Critical);
  MMain::StartWizard();
  EXPECT_EQ(loops, 0);
  EXPECT_EQ(boxes.remaining(), 0);
  EXPECT_FALSE(MMain::FDStateMgr());
  EXPECT_EQ(platform::boundary::ExitStatus(), 1) << "a failed start ends with 1";
}
