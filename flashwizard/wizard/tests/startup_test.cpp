// PalixFDW's start-up with the wizard's own parts: the switch opens the
// wizard window, which discovers the demo network and ends through its exit.
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/wizard/wizard_parts.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/lonsim/network.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/clock.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/scripted_boxes.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using helpers::LonTalkSettings;

namespace {

TEST(PalixFDWWizard, TheSwitchOpensTheWizardWhichDiscoversTheDemoNetworkAndEnds) {
  platform::ScopedVirtualClock clock;
  platform::testing::ScriptedBoxes noBoxes;
  LonTalkSettings().setNetworkInterface("LON1");

  bool shown = false;
  bool discovered = false;
  QString lastLine;
  MMain::WizardParts parts = wizard::WizardParts();
  parts.runMessageLoop = [&] {
    auto window = wizard::WizardWindow();
    ASSERT_NE(window, nullptr);
    shown = window->isVisible() && window->windowTitle() == "Palix Flash Download Wizard";
    clock->RunFor(2000);  // the intro, then Next is enabled
    window->button(WizardCmd::Next)->click();
    discovered = clock->RunUntil(
        [] { return MMain::FDStateMgr() && MMain::FDStateMgr()->ProgramState() == FDProgramState::DiscoveryComplete; },
        600000);
    // A wizard that ended early (an unexpected box) has no lines to read.
    const int lines = window->lstS1StatusList->count();
    lastLine = lines > 0 ? window->lstS1StatusList->item(lines - 1)->text() : QString();
    window->button(WizardCmd::Cancel)->click();
  };
  MMain::SetWizardParts(parts);
  platform::SetCommandLine("/FULL");
  MMain::Main();

  EXPECT_TRUE(shown);
  EXPECT_TRUE(discovered);
  EXPECT_EQ(lastLine, "11 devices found.");
  EXPECT_TRUE(platform::boundary::ProgramEnded());
  EXPECT_EQ(platform::boundary::ExitStatus(), 0);
  EXPECT_EQ(MMain::FDWizard(), nullptr);  // start-up released its objects
  // The demo site the wizard ran on.
  lonsim::Network::SetCurrent(nullptr);
}

// Without a settings store it can read the wizard knows no network
// interface: it says so, naming the file, and ends with 1 before any window.
TEST(PalixFDWWizard, AnUnreadableSettingsStoreIsToldAndEndsTheWizardWithStatus1) {
  const QString file = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  ASSERT_FALSE(file.isEmpty());
  LonTalkSettings().setNetworkInterface("LON1");
  MMain::SetWizardParts(wizard::WizardParts());
  platform::SetCommandLine("/FULL");
  platform::testing::ScriptedBoxes boxes;
  boxes
      .expect("Palix Flash Download Wizard",
              "Error 75: Path/File access error: the registry file " + file +
                  " cannot be read (Permission denied). It is left as it is, and no "
                  "setting is saved until it can be read. The wizard will now shut down.")
      .icon(platform::mb::Critical);
  QFile::setPermissions(file, QFileDevice::Permissions());
  {
    platform::testing::PermissionsChecked rights;
    MMain::Main();
  }
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(MMain::FDWizard(), nullptr);
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
}

}  // namespace
