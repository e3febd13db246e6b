// The wizard window driven offscreen: the start sequence, the intro and
// discovery pages on the demo network, Back and Cancel at each point, the
// network-interface check and the exit.
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "outside/flash/flash_services.h"
#include "platform/app.h"

#include <QComboBox>
#include <QTest>

namespace wizardtest {
namespace {

using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedModals;

constexpr int DemoDeviceCount = 11;  // the application devices of the demo site

TEST_F(WizardTest, StartSequenceEntersTheIntroThenEnablesNextAndSettingsOneTickLater) {
  window->Show();
  EXPECT_EQ(window->windowTitle(), "Palix Flash Download Wizard");
  EXPECT_EQ(window->visiblePage(), 0);
  EXPECT_EQ(window->mousePointer(), IFDWizard::Hourglass);
  for (int b : {frmWizard::Back, frmWizard::Next, frmWizard::Help, frmWizard::Cancel, frmWizard::Finish,
                frmWizard::Settings})
    EXPECT_FALSE(Enabled(b)) << b;

  clock->RunFor(1000);  // first tick: Step 0
  EXPECT_EQ(wizardStateMgr->WizardState(), CFDWizardStateMgr::Intro);
  EXPECT_EQ(stateMgr->ProgramState(), ps::Ready);
  EXPECT_TRUE(Enabled(frmWizard::Help));
  EXPECT_TRUE(Enabled(frmWizard::Cancel));
  EXPECT_FALSE(Enabled(frmWizard::Next));
  EXPECT_FALSE(Enabled(frmWizard::Settings));
  EXPECT_TRUE(window->button(frmWizard::Next)->isDefault());
  EXPECT_EQ(window->mousePointer(), IFDWizard::DefaultPointer);
  EXPECT_EQ(MHelp::HelpFile(), platform::ProgramFolder() + "/help/PalixPlexa5.chm");

  clock->RunFor(1000);  // second tick
  EXPECT_TRUE(Enabled(frmWizard::Next));
  EXPECT_TRUE(Enabled(frmWizard::Settings));
  EXPECT_FALSE(window->tmrStartApp.Enabled());
  EXPECT_TRUE(wizardStateMgr->Step0IsValid());
  EXPECT_FALSE(window->button(frmWizard::Download)->isVisible() && window->isVisible());
}

TEST_F(WizardTest, DiscoversTheDemoNetworkAndReportsEachStepAndTheDeviceCount) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  EXPECT_EQ(window->visiblePage(), 1);
  EXPECT_EQ(wizardStateMgr->WizardState(), CFDWizardStateMgr::Discover);
  const QStringList lines = StatusLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), "Initializing...");
  for (const char* line : {"Starting link services...", "Link services started.", "Searching for servers...",
                           "No server found.", "Discovering on domain ZL...", "Link discovery complete."})
    EXPECT_TRUE(lines.contains(line)) << line << "\n" << lines.join("\n").toStdString();
  EXPECT_EQ(lines.last(), QString::number(DemoDeviceCount) + " devices found.") << lines.join("\n").toStdString();
  // The order of the steps.
  EXPECT_LT(lines.indexOf("Link services started."), lines.indexOf("Searching for servers..."));
  EXPECT_LT(lines.indexOf("No server found."), lines.indexOf("Discovering on domain ZL..."));
  // Discovery enables the way on; Settings too.
  EXPECT_TRUE(Enabled(frmWizard::Next));
  EXPECT_TRUE(Enabled(frmWizard::Back));
  EXPECT_TRUE(Enabled(frmWizard::Settings));
  EXPECT_FALSE(window->tmrDiscoveryComplete().Enabled());
}

TEST_F(WizardTest, BackFromDiscoveryRunsTheIntroAgainAndNextReturnsLaterByTheTimer) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  Click(frmWizard::Back);
  EXPECT_EQ(window->visiblePage(), 0);
  EXPECT_EQ(wizardStateMgr->WizardState(), CFDWizardStateMgr::Intro);
  EXPECT_EQ(wizardStateMgr->WizardPreviousState(), CFDWizardStateMgr::Discover);
  EXPECT_EQ(stateMgr->ProgramState(), ps::Ready);  // 5, then 0, 1, 2
  EXPECT_FALSE(Enabled(frmWizard::Next));
  EXPECT_FALSE(Enabled(frmWizard::Settings));
  clock->RunFor(1000);
  EXPECT_TRUE(Enabled(frmWizard::Next));
  EXPECT_TRUE(Enabled(frmWizard::Settings));
  // A second discovery runs from the start again.
  ASSERT_TRUE(Discover());
  EXPECT_EQ(StatusLines().first(), "Initializing...");
  EXPECT_EQ(StatusLines().last(), QString::number(DemoDeviceCount) + " devices found.");
}

TEST_F(WizardTest, NextOnDiscoveryShowsTheImagePageAndBackKeepsTheDiscovery) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  const QStringList before = StatusLines();
  Click(frmWizard::Next);
  EXPECT_EQ(window->visiblePage(), 2);
  EXPECT_EQ(wizardStateMgr->WizardState(), CFDWizardStateMgr::Image);
  // No image set can be chosen yet: Next stays off, Back leads back.
  EXPECT_FALSE(Enabled(frmWizard::Next));
  EXPECT_TRUE(Enabled(frmWizard::Back));
  EXPECT_FALSE(Enabled(frmWizard::Settings));
  Click(frmWizard::Back);
  EXPECT_EQ(window->visiblePage(), 1);
  EXPECT_EQ(wizardStateMgr->WizardPreviousState(), CFDWizardStateMgr::Image);
  EXPECT_EQ(StatusLines(), before);  // not searched or discovered again
  EXPECT_EQ(stateMgr->ProgramState(), ps::DiscoveryComplete);
  EXPECT_TRUE(window->button(frmWizard::Next)->isDefault());
}

TEST_F(WizardTest, CancelAtEachPointEndsInOrderWithoutAMessage) {
  struct Case {
    const char* name;
    std::function<void(WizardTest&)> reach;
  };
  const Case cases[] = {
      {"intro", [](WizardTest& t) { t.StartAndEnable(); } },
      {"during discovery",
       [](WizardTest& t) {
         t.StartAndEnable();
         t.Click(frmWizard::Next);
         ASSERT_EQ(t.stateMgr->ProgramState(), ps::Discovering);
       }},
      {"after discovery", [](WizardTest& t) { t.StartAndEnable(); ASSERT_TRUE(t.Discover()); }},
      {"image page",
       [](WizardTest& t) {
         t.StartAndEnable();
         ASSERT_TRUE(t.Discover());
         t.Click(frmWizard::Next);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ScriptedBoxes boxes;  // no box may come
    c.reach(*this);
    QStringList states;
    auto sub = stateMgr->LinkStatus.subscribe([&](QString& s) { states << s; });
    Click(frmWizard::Cancel);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(window->unloaded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(StatusLines().last(), "Wizard terminating...");
    EXPECT_EQ(stateMgr->ProgramState(), ps::Uninitialized);
    EXPECT_EQ(FSServicesGlobal::FSServices(), nullptr);  // the flash services are ended
    EXPECT_FALSE(window->tmrDiscoveryComplete().Enabled());
    EXPECT_FALSE(wizardStateMgr->listening());
    EXPECT_EQ(LinkServicesApp::Global().CurrentLink() != nullptr && LinkServicesApp::Global().CurrentLink()->isOpen(),
              false);
    // Nothing runs on after the end.
    clock->RunFor(300000);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(stateMgr->ProgramState(), ps::Uninitialized);
  }
}

TEST_F(WizardTest, ExitWaitsBeforeEnding) {
  StartAndEnable();
  const auto before = clock->elapsedMs();
  Click(frmWizard::Cancel);
  EXPECT_GE(clock->elapsedMs() - before, 1500);
  EXPECT_EQ(ended, 1);
}

TEST_F(WizardTest, ABackOrNextWhileOneIsRunningIsIgnored) {
  StartAndEnable();
  int nested = 0;
  auto sub = stateMgr->LinkStatus.subscribe([&](QString&) {
    if (nested++ == 0) {
      window->cmdFDWizard_Click(frmWizard::Back);
      window->cmdFDWizard_Click(frmWizard::Next);
    }
  });
  ASSERT_TRUE(Discover());
  EXPECT_EQ(wizardStateMgr->WizardState(), CFDWizardStateMgr::Discover);
  EXPECT_EQ(window->visiblePage(), 1);
}

TEST_F(WizardTest, AnInterfaceThatDoesNotOpenBringsTheErrorDialogAndRetryWithAnotherSucceeds) {
  LonTalkSettings().setNetworkInterface("lon1");  // lower case: never a LonWorks interface
  StartAndEnable();
  ScriptedModals modals;
  QStringList offered;
  modals.onNext([&](QWidget* w) {
    auto* dialog = qobject_cast<frmNIError*>(w);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return 0;
    EXPECT_EQ(dialog->windowTitle(), "Network Interface Error");
    for (int i = 0; i < dialog->cboNetworkInterface->count(); ++i) offered << dialog->cboNetworkInterface->itemText(i);
    dialog->cboNetworkInterface->setCurrentIndex(dialog->cboNetworkInterface->findText("LON2"));
    dialog->cmdNIError[1]->click();  // Retry
    return 0;
  });
  ASSERT_TRUE(Discover());
  EXPECT_EQ(offered, (QStringList{"LON1", "LON2", "PIPE"}));  // the driver list, PIPE included
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON2");
  EXPECT_EQ(StatusLines().last(), QString::number(DemoDeviceCount) + " devices found.");
}

TEST_F(WizardTest, ClosingTheErrorDialogEndsTheWizardWithABlankReason) {
  LonTalkSettings().setNetworkInterface("LON7");  // not installed
  StartAndEnable();
  ScriptedModals modals;
  modals.onNext([](QWidget* w) {
    qobject_cast<frmNIError*>(w)->cmdNIError[0]->click();  // Close
    return 0;
  });
  ScriptedBoxes boxes;
  boxes.expect("Palix Flash Download Wizard", "  The wizard will now shut down.")
      .icon(platform::mb::Critical)
      .answer(platform::mr::OK);
  Click(frmWizard::Next);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(stateMgr->ProgramState(), ps::Uninitialized);
  EXPECT_EQ(boxes.remaining(), 0);
}

TEST_F(WizardTest, HelpAndF1OpenTheContextOfThePage) {
  StartAndEnable();
  Click(frmWizard::Help);
  window->Form_KeyDown(112);
  ASSERT_TRUE(Discover());
  window->activateWindow();
  QTest::keyClick(window->lstS1StatusList, Qt::Key_F1);
  const QString file = platform::ProgramFolder() + "/help/PalixPlexa5.chm";
  const auto requests = platform::HelpRequests();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0].helpFile, file);
  EXPECT_EQ(requests[0].context, 300);
  EXPECT_EQ(requests[1].context, 300);
  EXPECT_EQ(requests[2].context, 310);
  // Back to the intro: the same full path.
  Click(frmWizard::Back);
  clock->RunFor(1000);
  Click(frmWizard::Help);
  EXPECT_EQ(platform::HelpRequests().last().helpFile, file);
  EXPECT_EQ(platform::HelpRequests().last().context, 300);
}

TEST(WizardHelp, ContextOfEachWizardState) {
  EXPECT_EQ(MHelp::WizardHelpContext(0, 0), 300);
  EXPECT_EQ(MHelp::WizardHelpContext(1, 0), 310);
  EXPECT_EQ(MHelp::WizardHelpContext(2, 0), 320);
  EXPECT_EQ(MHelp::WizardHelpContext(3, 3), 340);
  EXPECT_EQ(MHelp::WizardHelpContext(3, 4), 330);
  EXPECT_EQ(MHelp::WizardHelpContext(4, 0), 350);
  EXPECT_EQ(MHelp::WizardHelpContext(5, 0), 360);
  EXPECT_EQ(MHelp::WizardHelpContext(6, 0), 0);
}

TEST_F(WizardTest, AServerOnTheLinkEndsTheWizard) {
  struct Case {
    bool permanent;
    int text;
    bool connectAfter;
  };
  for (const Case c : {Case{false, 3458, false}, Case{true, 3472, true}}) {
    SCOPED_TRACE(c.permanent ? "permanent" : "not permanent");
    TearDown();
    SetUp();
    StartAndEnable();
    ScriptedBoxes boxes;
    boxes.expect("Palix Flash Download Wizard", fdw::Res(c.text)).icon(platform::mb::Exclamation);
    bool bConnect = true;
    bool bPermanent = c.permanent;
    stateMgr->ServerFoundConnect.raise(bConnect, bPermanent);
    EXPECT_EQ(bConnect, c.connectAfter);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Enabled(frmWizard::Cancel));
  }
}

TEST_F(WizardTest, StatusLinesAppearOnlyOnTheDiscoveryPageAndAtTheExit) {
  StartAndEnable();
  wizardStateMgr->AddWizardStatusLine("on the intro");
  EXPECT_TRUE(StatusLines().isEmpty());
  ASSERT_TRUE(Discover());
  Click(frmWizard::Next);
  const int lines = window->lstS1StatusList->count();
  wizardStateMgr->AddWizardStatusLine("on the image page");
  EXPECT_EQ(window->lstS1StatusList->count(), lines);
}

TEST_F(WizardTest, TheEnginesTerminationRequestShowsItsReason) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  ScriptedBoxes boxes;
  boxes.expect("Palix Flash Download Wizard", "Link lost. The wizard will now shut down.").icon(platform::mb::Critical);
  bool bError = true;
  QString sMsg = "Link lost.";
  stateMgr->TerminateApplication.raise(bError, sMsg);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(stateMgr->ProgramState(), ps::Uninitialized);
}

}  // namespace
}  // namespace wizardtest
