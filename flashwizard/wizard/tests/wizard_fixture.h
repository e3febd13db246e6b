#pragma once
// The wizard on the demo network: a virtual clock, PalixFDW's strings, the
// engine's program state manager, the wizard's state manager and window
// reached through the start-up accessors, and the program's end recorded
// in place of leaving the message loop.
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/image_catalog.h"
#include "outside/flash/tests/image_fixture.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/scripted_modals.h"

#include "platform/controls/list_view.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <functional>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

namespace wizardtest {

// The wizard's message-box title, and the text of the demo site's device
// that does not answer (VAV-104).
inline constexpr const char* Title = "Palix Flash Download Wizard";
inline constexpr const char* Silent =
    "Device VAV-104 (Neuron ID 05-C1-A2-00-01-04) did not answer the wizard. Check that the device is powered and "
    "connected to the link, then try again.";
// The same text for another device, by name and formatted Neuron ID.
inline QString SilentDevice(const QString& name, const QString& neuronId) {
  return "Device " + name + " (Neuron ID " + neuronId +
         ") did not answer the wizard. Check that the device is powered and connected to the link, then try again.";
}

class WizardTest : public ::testing::Test {
 public:
  void SetUp() override {
    helpers::LonTalkSettings settings;
    settings.setNetworkInterface("LON1");
    settings.setDomainID("");
    // The image folder is remembered between runs: every test starts on the demo's.
    flashsvc::ImageFileCatalog().setImageFolder(flashsvc::ImageFileCatalog::DefaultImageFolder());
    platform::ClearHelpRequests();
    ended = 0;
    endStatus = -1;
    wizard::SetEndProgramHandler([this](int status) {
      ++ended;
      endStatus = status;
    });
    // Every test starts on the demo site as delivered, held in memory: what
    // a download changes is not written back.
    QFile demo(lonsim::Network::DemoDescriptionPath());
    if (demo.open(QIODevice::ReadOnly)) lonsim::Network::SetCurrent(lonsim::Network::FromBytes(demo.readAll(), "demo"));
    stateMgr = std::make_shared<CFDStateMgr>();
    wizardStateMgr = std::make_shared<CFDWizardStateMgr>();
    window = std::make_shared<frmWizard>();
    MMain::InstallObjects(stateMgr, wizardStateMgr, std::make_shared<CFDLogMgr>(), window);
    wizardStateMgr->Init(stateMgr);
  }

  void TearDown() override {
    // A test that did not leave the wizard leaves it now, through the wizard's
    // own exit, which shuts the link and the flash services down.
    if (!wizardStateMgr->shutDown()) {
      platform::testing::ScriptedBoxes noBoxes;
      wizardStateMgr->CloseWizard();
    }
    MMain::InstallObjects(nullptr, nullptr, nullptr, nullptr);
    window.reset();
    wizardStateMgr.reset();
    stateMgr.reset();
    // The demo site the wizard ran on.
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
  void Click(WizardCmd index) { window->button(index)->click(); }
  bool Enabled(WizardCmd index) const { return window->button(index)->isEnabled(); }

  // Next on Step 0 and the discovery on the demo network until it completes.
  bool Discover(std::int64_t limitMs = 600000) {
    Click(WizardCmd::Next);
    return clock->RunUntil(
        [this] { return stateMgr->ProgramState() == FDProgramState::DiscoveryComplete || ended > 0; }, limitMs);
  }

  // The image page, after a discovery of the demo site.
  bool ToImagePage() {
    StartAndEnable();
    if (!Discover()) return false;
    Click(WizardCmd::Next);
    return wizardStateMgr->WizardState() == FDWizardState::Image;
  }

  // Discovery, then the image set on the image page, then Next to the targets.
  void ToTargets(const QString& entry, const std::function<void(platform::testing::ScriptedBoxes&)>& expectBoxes = {}) {
    ASSERT_TRUE(ToImagePage());
    window->cboS2Files->setCurrentIndex(window->cboS2Files->findText(entry));
    platform::testing::ScriptedBoxes boxes;
    if (expectBoxes) expectBoxes(boxes);
    Click(WizardCmd::Next);
    ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  }
  // The image folder: the demo's sets and another maker's image, "RS20-16"
  // (program ID 8000010A12030402), which the demo site's RS-20 runs.
  static void UseAnotherMakersImage() {
    const QString folder = platform::testing::MakeTempFolder("images");
    flashtest::WriteDemoSets(folder);
    flashtest::Write(folder, "RS20-16.xif", flashtest::Xif("8000010A12030402", "RS-20", "RS-20 Room Sensor", "1.6"));
    flashtest::Write(folder, "RS20-16.nxe",
                     flashtest::Nxe("8000010A12030402", "RS-20", "RS-20 Room Sensor", "1.6", 2048));
    flashsvc::ImageFileCatalog().setImageFolder(folder);
  }
  controls::ListView* H() const { return window->lvwS3HTargetDevicesList; }
  controls::ListView* NH() const { return window->lvwS3NHTargetDevicesList; }
  // The technician ticks a row.
  static void Tick(controls::ListView* list, int row) { list->topLevelItem(row)->setCheckState(0, Qt::Checked); }
  static lonsim::Device* Device(const QString& neuronId) { return lonsim::Network::Current()->editDevice(neuronId); }

  QStringList StatusLines() const {
    QStringList lines;
    for (int i = 0; i < window->lstS1StatusList->count(); ++i) lines << window->lstS1StatusList->item(i)->text();
    return lines;
  }

  // The last status line; empty when there is none (a wizard that ended early).
  QString LastStatusLine() const {
    const QStringList lines = StatusLines();
    return lines.isEmpty() ? QString() : lines.last();
  }

  platform::ScopedVirtualClock clock;
  // Any box a test did not expect fails it (and is answered at once).
  platform::testing::ScriptedBoxes unexpectedBoxes;
  platform::testing::ScriptedModals unexpectedModals;
  std::shared_ptr<CFDStateMgr> stateMgr;
  std::shared_ptr<CFDWizardStateMgr> wizardStateMgr;
  std::shared_ptr<frmWizard> window;
  int ended = 0;
  int endStatus = -1;  // the status the program ended with; -1 while it runs
};

}  // namespace wizardtest
