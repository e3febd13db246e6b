// The flash services and the link on a simulated network: start and stop,
// failures with their numbers and descriptions, the link's exit requests.
#include "flashwizard/engine/NIErrorDialog.h"
#include "flashwizard/engine/tests/engine_fixture.h"
#include "outside/flash/flash_services.h"
#include "outside/link/link_manager.h"
#include "platform/error.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"

using flashsvc::FSServicesGlobal;
using helpers::LonTalkSettings;
using linksvc::LinkManager;

using namespace fdwtest;
using platform::testing::ScriptedBoxes;

namespace {

// One VAV description, reused by every test here.
const QByteArray kOneDevice = Vav("05C1A2000101", "D0000101", "VAV-101");

// Builds a network fault block that makes the named operation fail with number 1234 and the text
// "Service broke".
QByteArray Failing(const char* operation) {
  return QByteArray(R"({"failures": {")") + operation + R"(": {"number": 1234, "description": "Service broke"}}})";
}

struct Failure {
  long number = 0;
  QString description;
  // Stays Uninitialized only until FailureOf reads the manager's state after the call.
  FDProgramState stateAfter = FDProgramState::Uninitialized;
};

// Runs fn and catches only platform::Error; when nothing is thrown, number stays 0 and description
// stays empty, and the state after the call is read in both cases.
template <typename Fn>
Failure FailureOf(CFDStateMgr& mgr, Fn&& fn) {
  Failure f;
  try {
    fn();
  } catch (const platform::Error& e) {
    f.number = e.number();
    f.description = e.description();
  }
  f.stateAfter = mgr.ProgramState();
  return f;
}

// Dialog that records its calls into a shared log and answers Retry as told.
class FakeNIErrorDialog : public NIErrorDialog {
 public:
  FakeNIErrorDialog(bool retry, QStringList* log) : retry_(retry), log_(log) {}
  // Logs whether a link manager was passed, so a test can check that the dialog received the open
  // link.
  void InitLink(const std::shared_ptr<LinkManager>& oLinkManager) override {
    *log_ << (oLinkManager ? "InitLink(link manager)" : "InitLink(nothing)");
  }
  void ShowModal() override { *log_ << "ShowModal"; }
  bool m_RetryClicked() const override { return retry_; }

 private:
  bool retry_;
  QStringList* log_;
};

class LinkTest : public EngineTest {
 protected:
  // Installs wizard parts whose dialog factory builds FakeNIErrorDialog, so dialogs made after
  // this call log into dialogLog and answer retry.
  void AnswerNIError(bool retry) {
    MMain::WizardParts parts;
    parts.createNIErrorDialog = [this, retry] { return std::make_unique<FakeNIErrorDialog>(retry, &dialogLog); };
    MMain::SetWizardParts(parts);
  }
  // Raises AppExitRequired on the flash services' listener directly, as the link would, with the
  // given reason.
  void RaiseExit(long reason) {
    auto listener = FSServicesGlobal::FSServices()->LinkManagerListener();
    listener->AppExitRequired.raise(1L, QString("exit"), reason);
  }
  QStringList dialogLog;
};

}  // namespace

TEST_F(LinkTest, OpeningAndClosingTheLink) {
  UseNetwork(Description(kOneDevice));
  OpenLink();
  // Opening the link leaves state 7, three status lines, and exactly one handler hooked on
  // LinkStatus.
  EXPECT_EQ(stateMgr->ProgramState(), State(7));
  EXPECT_EQ(lines, (QStringList{"Starting link services...", "Link services started.", "Searching for servers..."}));
  auto link = CurrentLinkManager();
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->isOpen());
  auto listener = FSServicesGlobal::FSServices()->LinkManagerListener();
  EXPECT_EQ(listener->LinkStatus.listenerCount(), 1u);

  // Opening again keeps the link services and does not hook the events twice.
  stateMgr->InitLink();
  EXPECT_EQ(CurrentLinkManager(), link);
  EXPECT_EQ(listener->LinkStatus.listenerCount(), 1u);

  // State 5 closes the link; the manager ends in state 6, and the LinkStatus hook is removed.
  stateMgr->StateChange(State(5));
  EXPECT_EQ(stateMgr->ProgramState(), State(6));
  EXPECT_FALSE(CurrentLinkManager());  // TermLink(False) stops the link services too
  EXPECT_EQ(listener->LinkStatus.listenerCount(), 0u);
}

TEST_F(LinkTest, ServiceFailuresCarryTheirNumberAndOperation) {
  struct Case {
    const char* fault;
    std::function<void(CFDStateMgr&)> run;
    long number;
    QString description;
  };
  // Each case injects one failure and drives the manager to the call that meets it: Init and Term
  // errors keep 1234 and prefix the method name, link open and ready failures become "InitLink -
  // failed" with 1234, while StopLinkServices and the discovery steps report 1103 and 1102.
  const std::vector<Case> cases = {
      {"FSServices.Init", [](CFDStateMgr& m) { m.StateChange(State(1)); }, 1234,
       "CFDStateMgr.InitFSServices - Service broke"},
      {"FSServices.Term",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.StateChange(State(0));
       },
       1234, "CFDStateMgr.TermFSServices - Service broke"},
      {"FNServices.Init",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.InitFNServices();
       },
       1234, "CFDStateMgr.InitFNServices - Service broke"},
      {"FNServices.Term",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.InitFNServices();
         m.TermFNServices();
       },
       1234, "CFDStateMgr.TermFNServices - Service broke"},
      {"LinkManager.Open",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.StateChange(State(3));
       },
       1234, "CFDStateMgr.InitLink - failed"},
      {"LinkManager.IsReady",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.StateChange(State(3));
       },
       1234, "CFDStateMgr.InitLink - failed"},
      {"FSServices.StopLinkServices",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.StateChange(State(3));
         m.StateChange(State(5));
       },
       1103, "CFDStateMgr.TermLink - failed"},
      {"LinkManager.StartDiscovery",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.StateChange(State(3));
         m.StateChange(State(9));
       },
       1102, "CFDStateMgr.DiscoverLink - failed"},
      {"FlashHostDownload.Setup",
       [](CFDStateMgr& m) {
         m.StateChange(State(1));
         m.StateChange(State(3));
         m.StateChange(State(9));
       },
       1102, "CFDStateMgr.DiscoverLink - failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // TearDown and SetUp give each case a new state manager, since each failure leaves the old one
    // in state -1.
    TearDown();
    SetUp();
    UseNetwork(Description(kOneDevice, Failing(c.fault)));
    const Failure f = FailureOf(*stateMgr, [&] { c.run(*stateMgr); });
    EXPECT_EQ(f.number, c.number);
    EXPECT_EQ(f.description, c.description);
    EXPECT_EQ(f.stateAfter, State(-1));
  }
}

// A FindServers error passes through as raised: number 1234, the bare text, no method prefix, and
// the state stays 7.
TEST_F(LinkTest, TheSearchForServersHasNoHandlerOfItsOwn) {
  UseNetwork(Description(kOneDevice, Failing("LinkManager.FindServers")));
  stateMgr->StateChange(State(1));
  stateMgr->StateChange(State(3));
  const Failure f = FailureOf(*stateMgr, [&] { stateMgr->StateChange(State(7)); });
  EXPECT_EQ(f.number, 1234);
  EXPECT_EQ(f.description, "Service broke");
  EXPECT_EQ(f.stateAfter, State(7));
}

TEST_F(LinkTest, AServerOnTheInterfaceIsSupported) {
  UseNetwork(Description(kOneDevice));
  LonTalkSettings().setNetworkInterface("LON3");
  stateMgr->StateChange(State(1));
  stateMgr->StateChange(State(3));
  stateMgr->StateChange(State(7));
  // With LON3 the search for servers moves on to state 8 and sets the link's server mode to 1.
  EXPECT_EQ(stateMgr->ProgramState(), State(8));
  long serverMode = 0;
  CurrentLinkManager()->ServerMode(serverMode);
  EXPECT_EQ(serverMode, 1);
}

TEST_F(LinkTest, AServerThatAppearsIsAnsweredByTheListener) {
  UseNetwork(Description(kOneDevice, R"({"serverAppears": true, "serverPermanent": true})"));
  QList<bool> asked;
  auto connect = stateMgr->ServerFoundConnect.subscribe([&](bool& bConnect, bool& bPermanent) {
    asked << bPermanent;
    bConnect = true;
  });
  stateMgr->StateChange(State(1));
  stateMgr->StateChange(State(3));
  stateMgr->StateChange(State(7));
  // The simulated server appears during these 5000 ms; the subscriber is asked once, with
  // bPermanent true, and its bConnect answer sets the server mode.
  clock->RunFor(5000);
  EXPECT_EQ(asked, QList<bool>{true});
  long serverMode = 0;
  CurrentLinkManager()->ServerMode(serverMode);
  EXPECT_EQ(serverMode, 1);  // the answer went back to the link
}

TEST_F(LinkTest, NeuronServicesNeedTheFlashServices) {
  UseNetwork(Description(kOneDevice));
  // Without the flash services from state 1, InitFNServices fails with 1050, names the missing
  // FSServices object, and leaves state -1.
  const Failure f = FailureOf(*stateMgr, [&] { stateMgr->InitFNServices(); });
  EXPECT_EQ(f.number, 1050);
  EXPECT_EQ(f.description, "CFDStateMgr.InitFNServices - invalid object FSServices");
  EXPECT_EQ(f.stateAfter, State(-1));
}

TEST_F(LinkTest, AnInterfaceThatDoesNotOpenAsksForTheNetworkInterfaceDialog) {
  UseNetwork(Description(kOneDevice));
  // LON2 does not open: the dialog receives the link manager and is shown, and Close ends the
  // wizard without an error, with exit reason 2 and state 33.
  LonTalkSettings().setNetworkInterface("LON2");
  AnswerNIError(false);  // Close
  stateMgr->StateChange(State(1));
  stateMgr->StateChange(State(3));
  // Advances the simulated clock until a termination is recorded or 10000 ms pass.
  clock->RunUntil([this] { return !terminations.isEmpty(); }, 10000);
  EXPECT_EQ(dialogLog, (QStringList{"InitLink(link manager)", "ShowModal"}));
  EXPECT_EQ(terminations, QStringList{"no error: "});
  EXPECT_EQ(stateMgr->AppExitReason(), 2);
  EXPECT_EQ(stateMgr->ProgramState(), State(33));
}

TEST_F(LinkTest, RetryInTheNetworkInterfaceDialogOpensTheLinkAgain) {
  UseNetwork(Description(kOneDevice));
  stateMgr->StateChange(State(1));
  stateMgr->StateChange(State(3));
  // Retry answers exit reason 2 by opening the link again: no termination, state back to 4, and
  // exit reason reset to -1.
  AnswerNIError(true);
  RaiseExit(2);
  EXPECT_EQ(dialogLog, (QStringList{"InitLink(link manager)", "ShowModal"}));
  EXPECT_TRUE(terminations.isEmpty());
  EXPECT_EQ(stateMgr->ProgramState(), State(4));
  EXPECT_EQ(stateMgr->AppExitReason(), -1);
  EXPECT_TRUE(CurrentLinkManager()->isOpen());
}

TEST_F(LinkTest, AMissingInterfaceEndsTheWizardWithTheHelpBox) {
  UseNetwork(Description(kOneDevice));
  LonTalkSettings().setNetworkInterface("LON9");
  stateMgr->StateChange(State(1));
  // The box must point at this file in the folder provider's help folder, with help context 210.
  const QString helpFile = FSServicesGlobal::FSServices()->FolderProvider()->HelpFolder() + "/PalixPlexa5.chm";
  ScriptedBoxes boxes;
  boxes
      .expect("Palix Flash Download Wizard",
              "The wizard is unable to locate and run the network interface needed for communicating with devices. "
              "Click the Help button and follow the instructions to re-establish network communications.")
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Critical)
      .help(helpFile, 210);
  // The box is scripted before state 3, because opening the link is the step that shows it.
  stateMgr->StateChange(State(3));
  clock->RunUntil([this] { return !terminations.isEmpty(); }, 10000);
  EXPECT_EQ(boxes.remaining(), 0);
  EXPECT_EQ(wizardStateMgr->statusLines, QStringList{"Wizard terminating..."});
  EXPECT_EQ(terminations, QStringList{"no error: "});
  EXPECT_EQ(stateMgr->AppExitReason(), 4);
}

TEST_F(LinkTest, ExitRequestsByReason) {
  UseNetwork(Description(kOneDevice));
  stateMgr->StateChange(State(1));
  stateMgr->StateChange(State(3));
  // Reason 8 changes nothing.
  RaiseExit(8);
  EXPECT_TRUE(terminations.isEmpty());
  EXPECT_EQ(stateMgr->ProgramState(), State(4));
  // Any other reason ends the program; from state -1 as an error.
  stateMgr->SetProgramState(State(-1));
  // Reason 6 from state -1 is recorded as an error termination and stored as the exit reason.
  RaiseExit(6);
  EXPECT_EQ(terminations, QStringList{"error: "});
  EXPECT_EQ(stateMgr->AppExitReason(), 6);
  // Once shutting down, a further request changes nothing.
  stateMgr->SetProgramState(State(32));
  // Neither a second termination nor the new reason is taken: the count stays 1 and the reason
  // stays 6.
  RaiseExit(5);
  EXPECT_EQ(terminations.size(), 1);
  EXPECT_EQ(stateMgr->AppExitReason(), 6);
}

// Each listener event is passed on to the state manager's event of the same name, and by-reference
// arguments carry the subscribers' answers back.
TEST_F(LinkTest, ServerEventsAreRelayed) {
  UseNetwork(Description(kOneDevice));
  stateMgr->StateChange(State(1));
  stateMgr->StateChange(State(3));
  auto listener = FSServicesGlobal::FSServices()->LinkManagerListener();
  auto connect =
      stateMgr->ServerFoundConnect.subscribe([](bool& bConnect, bool& bPermanent) { bConnect = bPermanent; });
  bool bConnect = false, bPermanent = true;
  listener->ServerFoundConnect.raise(bConnect, bPermanent);
  EXPECT_TRUE(bConnect);  // the listener's answer goes back to the link

  QList<bool> waits;
  auto wait = stateMgr->WaitForServerInstall.subscribe([&](bool& bWait) { waits << bWait; });
  listener->WaitForServerInstall.raise(true);
  EXPECT_EQ(waits, QList<bool>{true});

  bool bSupport = false;
  // SupportServerConnection is answered true and moves the state to 8.
  listener->SupportServerConnection.raise(bSupport);
  EXPECT_TRUE(bSupport);
  EXPECT_EQ(stateMgr->ProgramState(), State(8));
  EXPECT_EQ(lines.size(), 2);  // no status line for the server found this way
}
