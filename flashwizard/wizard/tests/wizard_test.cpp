// The wizard window driven offscreen: the start sequence, the intro and
// discovery pages on the demo network, Back and Cancel at each point, the
// network-interface check and the exit.
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "outside/flash/flash_services.h"
#include "platform/app.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTest>

using flashsvc::FSServicesGlobal;
using helpers::LonTalkSettings;
using linksvc::LinkServicesApp;

namespace wizardtest {
namespace {

using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedModals;

// The discovery tests compare the last status line with this count followed by " devices found.",
// so with 11 the expected line is "11 devices found."
constexpr int DemoDeviceCount = 11;  // the application devices of the demo site

// The start runs on the fixture's clock. Show leaves every button off under an hourglass. The
// first 1000 ms enter the intro with only Help and Cancel enabled. The second 1000 ms enable Next
// and Settings and stop the start timer.
TEST_F(WizardTest, StartSequenceEntersTheIntroThenEnablesNextAndSettingsOneTickLater) {
  window->Show();
  EXPECT_EQ(window->windowTitle(), "Palix Flash Download Wizard");
  EXPECT_EQ(window->visiblePage(), 0);
  // The window is shown but no tick has run, so no state has been entered: the pointer stays the
  // hourglass and none of the six buttons can be pressed.
  EXPECT_EQ(window->mousePointer(), MousePointer::Hourglass);
  for (WizardCmd b :
       {WizardCmd::Back, WizardCmd::Next, WizardCmd::Help, WizardCmd::Cancel, WizardCmd::Finish, WizardCmd::Settings})
    EXPECT_FALSE(Enabled(b)) << b;

  clock->RunFor(1000);  // first tick: Step 0
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Intro);
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Ready);
  EXPECT_TRUE(Enabled(WizardCmd::Help));
  EXPECT_TRUE(Enabled(WizardCmd::Cancel));
  EXPECT_FALSE(Enabled(WizardCmd::Next));
  EXPECT_FALSE(Enabled(WizardCmd::Settings));
  // Next is already the default button while disabled, so once enabled it takes Enter from any
  // control that is not a button; the Enter test relies on this.
  EXPECT_TRUE(window->button(WizardCmd::Next)->isDefault());
  EXPECT_EQ(window->mousePointer(), MousePointer::Default);
  // The help file is looked for under the program folder, and the help tests expect this same full
  // path in their boxes and requests.
  EXPECT_EQ(MHelp::HelpFile(), platform::ProgramFolder() + "/help/PalixPlexa5.chm");

  clock->RunFor(1000);  // second tick
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  EXPECT_TRUE(Enabled(WizardCmd::Settings));
  // With the start timer stopped after the second tick, the start sequence cannot run again on
  // later ticks.
  EXPECT_FALSE(window->tmrStartApp.Enabled());
  EXPECT_TRUE(wizardStateMgr->Step0IsValid());
  // Written as "not both visible", the check holds whether or not the window is shown, and fails
  // only if Download shows on the visible intro.
  EXPECT_FALSE(window->button(WizardCmd::Download)->isVisible() && window->isVisible());
}

// Discover, a fixture helper, runs the discovery page to its end. The page's status list then
// holds each step's line and ends with the device count.
TEST_F(WizardTest, DiscoversTheDemoNetworkAndReportsEachStepAndTheDeviceCount) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  EXPECT_EQ(window->visiblePage(), 1);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Discover);
  const QStringList lines = StatusLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), "Initializing...");
  // Each line is only looked for, since other lines may come between them; the order of two pairs
  // is checked below, and a failure prints the whole list.
  for (const char* line : {"Starting link services...", "Link services started.", "Searching for servers...",
                           "No server found.", "Discovering on domain ZL...", "Link discovery complete."})
    EXPECT_TRUE(lines.contains(line)) << line << "\n" << lines.join("\n").toStdString();
  EXPECT_EQ(lines.last(), QString::number(DemoDeviceCount) + " devices found.") << lines.join("\n").toStdString();
  // The last line is the current one, shown and not marked.
  wizard::StatusList* list = window->lstS1StatusList;
  // The last row is current but no row is selected, and the last row lies inside the viewport, so
  // the list has scrolled to it.
  EXPECT_EQ(list->currentRow(), list->count() - 1);
  EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->item(list->count() - 1)->index())));
  // The order of the steps.
  EXPECT_LT(lines.indexOf("Link services started."), lines.indexOf("Searching for servers..."));
  EXPECT_LT(lines.indexOf("No server found."), lines.indexOf("Discovering on domain ZL..."));
  // Discovery enables the way on; Settings too.
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  EXPECT_TRUE(Enabled(WizardCmd::Back));
  EXPECT_TRUE(Enabled(WizardCmd::Settings));
  // The discovery-complete timer is off once discovery ends, so it cannot signal the end a second
  // time.
  EXPECT_FALSE(window->tmrDiscoveryComplete().Enabled());
}

// Back from discovery enters the intro again, where Next and Settings stay off for one tick as at
// the start; a later discovery starts its list over.
TEST_F(WizardTest, BackFromDiscoveryRunsTheIntroAgainAndNextReturnsLaterByTheTimer) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  Click(WizardCmd::Back);
  EXPECT_EQ(window->visiblePage(), 0);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Intro);
  EXPECT_EQ(wizardStateMgr->WizardPreviousState(), FDWizardState::Discover);
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Ready);  // 5, then 0, 1, 2
  // As in the start sequence, the intro's way on stays closed until one more 1000 ms tick passes.
  EXPECT_FALSE(Enabled(WizardCmd::Next));
  EXPECT_FALSE(Enabled(WizardCmd::Settings));
  clock->RunFor(1000);
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  EXPECT_TRUE(Enabled(WizardCmd::Settings));
  // A second discovery runs from the start again.
  ASSERT_TRUE(Discover());
  // The second discovery's list begins with "Initializing..." again, so the first run's lines were
  // cleared rather than added to.
  EXPECT_EQ(StatusLines().value(0), "Initializing...");
  EXPECT_EQ(LastStatusLine(), QString::number(DemoDeviceCount) + " devices found.");
}

// Going to the image page and back must not discover again: the status lines must equal those
// taken before Next, and the program state must stay DiscoveryComplete.
TEST_F(WizardTest, NextOnDiscoveryShowsTheImagePageAndBackKeepsTheDiscovery) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  const QStringList before = StatusLines();
  Click(WizardCmd::Next);
  EXPECT_EQ(window->visiblePage(), 2);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  // The demo's first image set is chosen; Back leads back.
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  EXPECT_TRUE(Enabled(WizardCmd::Back));
  // Settings is enabled on the intro and discovery pages, but not on the image page.
  EXPECT_FALSE(Enabled(WizardCmd::Settings));
  Click(WizardCmd::Back);
  EXPECT_EQ(window->visiblePage(), 1);
  EXPECT_EQ(wizardStateMgr->WizardPreviousState(), FDWizardState::Image);
  EXPECT_EQ(StatusLines(), before);  // not searched or discovered again
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::DiscoveryComplete);
  EXPECT_TRUE(window->button(WizardCmd::Next)->isDefault());
}

// Each case reaches one point of the wizard and then presses Cancel. Every case must end the
// wizard exactly once, with status 0, no box, no open link and no timer left to start anything.
TEST_F(WizardTest, CancelAtEachPointEndsInOrderWithoutAMessage) {
  struct Case {
    const char* name;
    std::function<void(WizardTest&)> reach;
  };
  const Case cases[] = {
      {"intro", [](WizardTest& t) { t.StartAndEnable(); }},
      {"during discovery",
       [](WizardTest& t) {
         t.StartAndEnable();
         t.Click(WizardCmd::Next);
         ASSERT_EQ(t.stateMgr->ProgramState(), FDProgramState::Discovering);
       }},
      {"after discovery",
       [](WizardTest& t) {
         t.StartAndEnable();
         ASSERT_TRUE(t.Discover());
       }},
      {"image page",
       [](WizardTest& t) {
         t.StartAndEnable();
         ASSERT_TRUE(t.Discover());
         t.Click(WizardCmd::Next);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown and SetUp give each case a fresh fixture inside one test; gtest's own SetUp before
    // the test and TearDown after it bracket the first and last cases.
    TearDown();
    SetUp();
    ScriptedBoxes boxes;  // no box may come
    c.reach(*this);
    QStringList states;
    auto sub = stateMgr->LinkStatus.subscribe([&](QString& s) { states << s; });
    Click(WizardCmd::Cancel);
    // ended counts the wizard's ends and endStatus holds the last end's status; a Cancel is an end
    // without an error, so the status is 0.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endStatus, 0);
    EXPECT_TRUE(window->unloaded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(LastStatusLine(), "Wizard terminating...");
    EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Uninitialized);
    EXPECT_EQ(FSServicesGlobal::FSServices(), nullptr);  // the flash services are ended
    EXPECT_FALSE(window->tmrDiscoveryComplete().Enabled());
    EXPECT_FALSE(wizardStateMgr->listening());
    // Either no link is current or the current link is closed.
    EXPECT_EQ(LinkServicesApp::Global().CurrentLink() != nullptr && LinkServicesApp::Global().CurrentLink()->isOpen(),
              false);
    // Nothing runs on after the end.
    clock->RunFor(300000);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Uninitialized);
  }
}

// Cancel does not end the wizard at once: at least 1500 ms of the fixture's clock must pass within
// the click before ended counts the end.
TEST_F(WizardTest, ExitWaitsBeforeEnding) {
  StartAndEnable();
  const auto before = clock->elapsedMs();
  Click(WizardCmd::Cancel);
  EXPECT_GE(clock->elapsedMs() - before, 1500);
  EXPECT_EQ(ended, 1);
}

// The window asks for no close box; a close that comes all the same (a window
// manager that gives one) is Cancel where Cancel is there, nothing elsewhere.
TEST_F(WizardTest, TheWindowHasNoCloseBoxAndACloseIsCancelOnlyWhereCancelIsEnabled) {
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
  // Asking for none of close, minimise and maximise, an X11 window gets all
  // three: it asks for maximising, which its fixed size keeps from it.
  EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());

  ScriptedBoxes boxes;  // Cancel asks nothing, nor does a refused close
  window->Show();       // loaded, Cancel disabled until the intro is entered
  ASSERT_FALSE(Enabled(WizardCmd::Cancel));
  // QWidget::close returns false when the close is refused. With Cancel still disabled, nothing
  // ends and the window stays up.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(window->isVisible());

  // Two ticks, as in the start sequence, enter the intro and enable Cancel; the close is then
  // taken as Cancel and ends the wizard.
  clock->RunFor(2000);
  ASSERT_TRUE(Enabled(WizardCmd::Cancel));
  window->close();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(window->unloaded());
  EXPECT_EQ(LastStatusLine(), "Wizard terminating...");
}

// Back and Next are sent straight to the click handler from inside the first status line of a
// discovery, past the buttons' enabled state. The run must still end as a plain discovery does.
TEST_F(WizardTest, ABackOrNextWhileOneIsRunningIsIgnored) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  // A plain discovery runs first only to record its status lines, and then the fixture is rebuilt
  // for the run under test.
  const QStringList plain = StatusLines();
  TearDown();
  SetUp();

  StartAndEnable();
  int nested = 0;
  int discoveries = 0;
  auto sub = stateMgr->LinkStatus.subscribe([&](QString& line) {
    if (line.startsWith("Discovering on domain")) ++discoveries;
    // Only the first status line sends the two clicks; nested stops any later line, including one
    // the clicks cause, from sending more.
    if (nested++ == 0) {
      window->cmdFDWizard_Click(WizardCmd::Back);
      window->cmdFDWizard_Click(WizardCmd::Next);
    }
  });
  ASSERT_TRUE(Discover());
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Discover);
  EXPECT_EQ(window->visiblePage(), 1);
  EXPECT_EQ(StatusLines(), plain);
  // A single "Discovering on domain" line shows that Next started no second discovery, and the
  // equal lines show that Back did not return to the intro.
  EXPECT_EQ(discoveries, 1);
}

// Next starts a pause before Step 1. A Cancel scheduled 500 ms later falls inside that pause, and
// the wizard must end without entering the step.
TEST_F(WizardTest, ACancelDuringThePauseBeforeAStepEndsTheWizardAndTheStepIsNotEntered) {
  LonTalkSettings().setNetworkInterface("LON7");  // an entry of Step 1 would show the interface dialog
  StartAndEnable();
  clock->schedule(500, [this] { Click(WizardCmd::Cancel); });
  Click(WizardCmd::Next);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(window->unloaded());
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Uninitialized);
  // The wizard state is Exit, not Discover, so Step 1 was never entered.
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Exit);
  clock->RunFor(10000);
  EXPECT_EQ(ended, 1);
}

// Enter presses the focused button, or the default button when a control that is not a button has
// the focus.
TEST_F(WizardTest, EnterOnAFocusedButtonPressesThatButton) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  window->activateWindow();
  // The default button takes Enter when no button has the focus.
  window->lstS1StatusList->setFocus();
  QTest::keyClick(window->lstS1StatusList, Qt::Key_Return);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  // Back with the focus: Back, not the default Next.
  ASSERT_TRUE(window->button(WizardCmd::Next)->isDefault());
  window->button(WizardCmd::Back)->setFocus();
  QTest::keyClick(window->button(WizardCmd::Back), Qt::Key_Return);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Discover);
  // Cancel with the focus: the wizard ends.
  ScriptedBoxes boxes;
  window->button(WizardCmd::Cancel)->setFocus();
  // Key_Enter here and Key_Return above both press the focused button. The empty ScriptedBoxes
  // makes any box shown on Cancel fail the test.
  QTest::keyClick(window->button(WizardCmd::Cancel), Qt::Key_Enter);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Exit);
}

// The scripted modal handler acts as the user of the interface dialog. It records the interfaces
// offered, picks LON2 and presses Retry, after which discovery must run to its end.
TEST_F(WizardTest, AnInterfaceThatDoesNotOpenBringsTheErrorDialogAndRetryWithAnotherSucceeds) {
  LonTalkSettings().setNetworkInterface("lon1");  // lower case: never a LonWorks interface
  StartAndEnable();
  ScriptedModals modals;
  QStringList offered;
  modals.onNext([&](QWidget* w) {
    auto* dialog = qobject_cast<frmNIError*>(w);
    EXPECT_NE(dialog, nullptr);
    // The failed expectation is already recorded, and returning keeps a null dialog from being
    // used below.
    if (!dialog) return 0;
    EXPECT_EQ(dialog->windowTitle(), "Network Interface Error");
    for (int i = 0; i < dialog->cboNetworkInterface->count(); ++i) offered << dialog->cboNetworkInterface->itemText(i);
    dialog->cboNetworkInterface->setCurrentIndex(dialog->cboNetworkInterface->findText("LON2"));
    dialog->cmdNIError[1]->click();  // Retry
    return 0;
  });
  ASSERT_TRUE(Discover());
  // The setting "lon1" is not among the offered names, which are all upper case, so the dialog
  // comes.
  EXPECT_EQ(offered, (QStringList{"LON1", "LON2", "PIPE"}));  // the driver list, PIPE included
  // The interface chosen in the dialog is written back to the settings.
  EXPECT_EQ(LonTalkSettings().NetworkInterface(), "LON2");
  EXPECT_EQ(LastStatusLine(), QString::number(DemoDeviceCount) + " devices found.");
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
  // The box text has only blanks before the fixed sentence, in the place where a reason would
  // stand.
  boxes.expect("Palix Flash Download Wizard", "  The wizard will now shut down.")
      .icon(platform::mb::Critical)
      .answer(platform::mr::OK);
  Click(WizardCmd::Next);
  EXPECT_EQ(ended, 1);
  // Status 1 marks an end on an error, unlike Cancel's 0.
  EXPECT_EQ(endStatus, 1);
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Uninitialized);
  EXPECT_EQ(boxes.remaining(), 0);
}

// A network description that cannot be read fails the intro: the wizard
// says so and ends with 1, as every shut-down on an error does.
TEST_F(WizardTest, ANetworkDescriptionCutShortShutsTheWizardDownWithStatus1) {
  // The first half of the demo description is written to a temporary file, and PALIX_NETWORK
  // points at that file for the start.
  QFile demo(lonsim::Network::DemoDescriptionPath());
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  const QByteArray whole = demo.readAll();
  const QString cut = platform::testing::MakeTempFolder("network") + "/cut.json";
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(whole.left(whole.size() / 2));
  file.close();
  const QByteArray saved = qgetenv("PALIX_NETWORK");
  qputenv("PALIX_NETWORK", QFile::encodeName(cut));
  // The current network is cleared so that the start does not go on with a description read
  // earlier.
  lonsim::Network::SetCurrent(nullptr);
  {
    ScriptedBoxes boxes;
    // Only the start of the box text is compared; the error details that follow it are not.
    boxes.expectStartingWith(Title, "CFDWizardStateMgr.FDWSIntro - Error: 321 - ").icon(platform::mb::Critical);
    Start();
    EXPECT_EQ(boxes.remaining(), 0);
  }
  qputenv("PALIX_NETWORK", saved);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(endStatus, 1);
  EXPECT_TRUE(window->unloaded());
}

// The missing-help box names the path as it is: a "!" or "?" of the path
// takes neither mark's place.
TEST(WizardHelp, MarksInTheHelpPathStayInThePathAndTheTopicKeepsItsPlace) {
  // This test runs without the WizardTest fixture, so it installs the wizard's string table
  // itself.
  fdw::UseFDWStringTable();
  for (const QString path : {"/opt/Pal!x/help/PalixPlexa5.chm", "/srv/wer?/hilfe!/PalixPlexa5.chm"}) {
    SCOPED_TRACE(path.toStdString());
    ScriptedBoxes boxes;
    boxes.expect(Title, "No help can be shown, as this help file is not installed:\n\n" + path + "\n\nHelp topic: 310")
        .icon(platform::mb::Exclamation);
    platform::ShowHelp(path, 310);
    EXPECT_EQ(boxes.remaining(), 0);
  }
}

// The four help requests expect four boxes in order: Help and the key handler on the intro, F1 on
// the discovery page, then Help after Back on the intro.
TEST_F(WizardTest, HelpAndF1OpenTheContextOfThePage) {
  const QString file = platform::ProgramFolder() + "/help/PalixPlexa5.chm";
  // No help file is installed (none ships): each request says so, naming the
  // file looked for and the page's topic.
  ScriptedBoxes boxes;
  for (int context : {300, 300, 310, 300})
    boxes
        .expect("Palix Flash Download Wizard", "No help can be shown, as this help file is not installed:\n\n" + file +
                                                   "\n\nHelp topic: " + QString::number(context))
        .icon(platform::mb::Exclamation)
        .answer(platform::mr::OK);
  StartAndEnable();
  Click(WizardCmd::Help);
  // The form's key handler is called directly with code 112. Its request carries the intro's topic
  // 300, like the Help click before it.
  window->Form_KeyDown(112);
  ASSERT_TRUE(Discover());
  window->activateWindow();
  QTest::keyClick(window->lstS1StatusList, Qt::Key_F1);
  const auto requests = platform::HelpRequests();
  // platform::HelpRequests keeps every request made, so these three are the requests from the
  // intro and the discovery page.
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0].helpFile, file);
  EXPECT_EQ(requests[0].context, 300);
  EXPECT_EQ(requests[1].context, 300);
  EXPECT_EQ(requests[2].context, 310);
  // Back to the intro: the same full path.
  Click(WizardCmd::Back);
  // One tick after Back re-enables the intro's buttons, as in the Back test, before Help is
  // pressed.
  clock->RunFor(1000);
  Click(WizardCmd::Help);
  EXPECT_EQ(platform::HelpRequests().last().helpFile, file);
  EXPECT_EQ(platform::HelpRequests().last().context, 300);
  EXPECT_EQ(boxes.remaining(), 0);
}

// Each wizard state has its own topic. Only state 3's topic depends on the second argument (3
// gives 340, 4 gives 330), and state 6 gives 0.
TEST(WizardHelp, ContextOfEachWizardState) {
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{0}, 0), 300);
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{1}, 0), 310);
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{2}, 0), 320);
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{3}, 3), 340);
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{3}, 4), 330);
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{4}, 0), 350);
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{5}, 0), 360);
  EXPECT_EQ(MHelp::WizardHelpContext(FDWizardState{6}, 0), 0);
}

// A server found on the link ends the wizard with a box whose text depends on whether the server
// is permanent. The connect flag, passed by reference, comes back false for a non-permanent server
// and stays true for a permanent one.
TEST_F(WizardTest, AServerOnTheLinkEndsTheWizard) {
  struct Case {
    bool permanent;
    const char* text;
    bool connectAfter;
  };
  const Case cases[] = {
      {false,
       "The wizard has detected another Palix service tool on the link. To run the wizard, you must shut down all "
       "other Palix service tools on the link. The wizard will now shut down.",
       false},
      {true,
       "The wizard has detected a network server on the link. To run the wizard, you must shut down all other "
       "servers on the link. The wizard will now shut down.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.permanent ? "permanent" : "not permanent");
    TearDown();
    SetUp();
    StartAndEnable();
    ScriptedBoxes boxes;
    boxes.expect("Palix Flash Download Wizard", c.text).icon(platform::mb::Exclamation);
    bool bConnect = true;
    bool bPermanent = c.permanent;
    stateMgr->ServerFoundConnect.raise(bConnect, bPermanent);
    EXPECT_EQ(bConnect, c.connectAfter);
    EXPECT_EQ(ended, 1);
    // Once the wizard has ended, Cancel is disabled on the window.
    EXPECT_FALSE(Enabled(WizardCmd::Cancel));
  }
}

// Lines reach the status list only on the discovery page: the intro shows none, and the image page
// adds none.
TEST_F(WizardTest, StatusLinesAppearOnlyOnTheDiscoveryPageAndAtTheExit) {
  StartAndEnable();
  wizardStateMgr->AddWizardStatusLine("on the intro");
  EXPECT_TRUE(StatusLines().isEmpty());
  ASSERT_TRUE(Discover());
  Click(WizardCmd::Next);
  const int lines = window->lstS1StatusList->count();
  wizardStateMgr->AddWizardStatusLine("on the image page");
  EXPECT_EQ(window->lstS1StatusList->count(), lines);
}

// After 300 lines the list must show its last line without selecting it. The keys and a click must
// then move through and mark lines as in any list.
TEST_F(WizardTest, ALongStatusListShowsItsLastLine) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  wizard::StatusList* list = window->lstS1StatusList;
  list->setFocus();
  for (int i = 1; i <= 300; ++i) wizardStateMgr->AddWizardStatusLine(QString("Adding device VAV-%1...").arg(i));
  // 100 ms of the clock pass before the checks, so any work left from the 300 additions runs
  // first.
  clock->RunFor(100);
  EXPECT_EQ(LastStatusLine(), "Adding device VAV-300...");
  EXPECT_EQ(list->currentRow(), list->count() - 1);
  EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
  const QRect last = list->visualRect(list->item(list->count() - 1)->index());
  EXPECT_TRUE(list->viewport()->rect().contains(last));
  EXPECT_EQ(list->indexAt(last.center()).row(), list->count() - 1);
  // The first row lies wholly outside the viewport, so the list has actually scrolled.
  EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(list->item(0)->index())));
  // The keys move through the lines; a click marks one.
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->item(0)->index())));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  // A click marks exactly one row, whereas the additions mark none.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->item(2)->index()).center());
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
  QTest::keyClick(list, Qt::Key_End);
  // Pending events are processed so the scroll bar reflects the End key.
  platform::DoEvents();
  EXPECT_TRUE(list->verticalScrollBar()->isVisible());
  EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
  const QString folder = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
  if (!folder.isEmpty()) window->grab().save(folder + "/page1-long-list.png");
}

// The engine's termination request shows its reason, followed by the shutdown sentence, in a
// critical box, and ends the wizard with status 1.
TEST_F(WizardTest, TheEnginesTerminationRequestShowsItsReason) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  ScriptedBoxes boxes;
  boxes.expect("Palix Flash Download Wizard", "Link lost. The wizard will now shut down.").icon(platform::mb::Critical);
  bool bError = true;
  QString sMsg = "Link lost.";
  stateMgr->TerminateApplication.raise(bError, sMsg);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(endStatus, 1);
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Uninitialized);
}

}  // namespace
}  // namespace wizardtest

namespace wizardtest {
namespace {

// A program state manager whose flash services end the program as they start.
class EndsWhileInitialising : public CFDStateMgr {
 public:
  // The program state goes to ShuttingDown inside the call that starts the flash services.
  void InitFSServices() override { StateChange(FDProgramState::ShuttingDown, "Services gone."); }
};

// The state manager is replaced before Start and wired into the objects and the wizard state
// manager. The intro's request then ends the wizard while the intro step is still running.
TEST_F(WizardTest, AStepGoesNoFurtherOnceTheWizardShutDownInsideOneOfItsRequests) {
  stateMgr = std::make_shared<EndsWhileInitialising>();
  MMain::InstallObjects(stateMgr, wizardStateMgr, std::make_shared<CFDLogMgr>(), window);
  wizardStateMgr->Init(stateMgr);
  ScriptedBoxes boxes;  // an end without an error shows no box
  Start();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(wizardStateMgr->shutDown());
  // The intro asked for nothing after the end (Ready would follow) and did
  // not enable its buttons on a window that is gone.
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Uninitialized);
  // Help and Cancel stay disabled and the pointer stays the hourglass, whereas a completed intro
  // enables them and sets the default pointer.
  EXPECT_FALSE(Enabled(WizardCmd::Help));
  EXPECT_FALSE(Enabled(WizardCmd::Cancel));
  EXPECT_EQ(window->mousePointer(), MousePointer::Hourglass);
}

}  // namespace
}  // namespace wizardtest
