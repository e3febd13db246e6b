#pragma once
// The wizard on the demo network: a virtual clock, PalixFDW's strings, the
// engine's program state manager, the wizard's state manager and window
// reached through the start-up accessors, and the program's end recorded
// in place of leaving the message loop.
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/StringTable.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

namespace wizardtest {

class WizardTest : public ::testing::Test {
 public:
  void SetUp() override {
    fdw::UseFDWStringTable();
    LonTalkSettings settings;
    settings.setNetworkInterface("LON1");
    settings.setDomainID("");
    lonsim::Network::SetCurrent(nullptr);  // the demo site
    platform::ClearHelpRequests();
    MHelp::ResetHelpFile();
    wizard::ResetProgramEnded();
    ended = 0;
    wizard::SetEndProgramHandler([this] { ++ended; });
    stateMgr = std::make_shared<CFDStateMgr>();
    wizardStateMgr = std::make_shared<CFDWizardStateMgr>();
    window = std::make_shared<frmWizard>();
    MMain::InstallObjects(stateMgr, wizardStateMgr, std::make_shared<CFDLogMgr>(), window);
    wizardStateMgr->Init(stateMgr);
  }

  void TearDown() override {
    if (!wizard::ProgramEnded()) {
      // A test that did not leave the wizard shuts the services down itself.
      try {
        if (stateMgr->ProgramState() > ps::StartingLink) stateMgr->StateChange(ps::ShuttingDownLink);
        stateMgr->StateChange(ps::Uninitialized);
      } catch (const std::exception&) {
      }
    }
    MMain::InstallObjects(nullptr, nullptr, nullptr, nullptr);
    window.reset();
    wizardStateMgr.reset();
    stateMgr.reset();
    wizard::SetEndProgramHandler(nullptr);
    wizard::ResetProgramEnded();
    lonsim::Network::SetCurrent(nullptr);
  }

  // The window's load and its first start-timer tick: Step 0.
  void Start() {
    window->Show();
    clock->RunFor(1000);
  }
  // ... and the second tick, which enables Next and Settings.
  void StartAndEnable() {
    Start();
    clock->RunFor(1000);
  }
  void Click(int index) { window->button(index)->click(); }
  bool Enabled(int index) const { return window->button(index)->isEnabled(); }

  // Next on Step 0 and the discovery on the demo network until it completes.
  bool Discover(std::int64_t limitMs = 600000) {
    Click(frmWizard::Next);
    return clock->RunUntil([this] { return stateMgr->ProgramState() == ps::DiscoveryComplete || ended > 0; },
                           limitMs);
  }

  QStringList StatusLines() const {
    QStringList lines;
    for (int i = 0; i < window->lstS1StatusList->count(); ++i) lines << window->lstS1StatusList->item(i)->text();
    return lines;
  }

  platform::ScopedVirtualClock clock;
  // Any box a test did not expect fails it (and is answered at once).
  platform::testing::ScriptedBoxes unexpectedBoxes;
  platform::testing::ScriptedModals unexpectedModals;
  std::shared_ptr<CFDStateMgr> stateMgr;
  std::shared_ptr<CFDWizardStateMgr> wizardStateMgr;
  std::shared_ptr<frmWizard> window;
  int ended = 0;
};

}  // namespace wizardtest
