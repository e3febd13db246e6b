/*
 * Drives the flash download wizard's steps against the program state manager. WizardStateChange
 * stores the step, direction and previous step, then runs that step's entry work, which requests
 * program states and posts progress as status lines on the discovery page. The listeners attached
 * in Init turn the manager's events into message boxes, status lines and shutdown. Each call that
 * can end the wizard returns a Flow read from shutDown_, so a caller stops as soon as
 * ShutDownWizard has run. ShutDownWizard acts at most once: it shows any error, takes the engine
 * back down, unloads the window and ends the program.
 */
#include "flashwizard/wizard/CFDWizardStateMgr.h"

#include "common/windows/event_boundary.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/engine/fdw_errors.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/flash_services.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/clock.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <optional>
#include <QPushButton>

using flashsvc::FSServicesGlobal;
using helpers::LonTalkSettings;

namespace {

// Raises ObjectRequired when MMain has no state manager, so callers always get a reference.
CFDStateMgr& stateMgr() {
  auto mgr = MMain::FDStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectRequired, "Object required");
  return *mgr;
}

QPushButton* button(WizardCmd index) { return wizard::RequireWizardWindow()->button(index); }

}  // namespace

CFDWizardStateMgr::CFDWizardStateMgr() = default;
CFDWizardStateMgr::~CFDWizardStateMgr() = default;

// Earlier subscriptions are cleared first, so a repeated Init replaces them instead of adding
// more. A null manager leaves the wizard with no listeners.
void CFDWizardStateMgr::Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) {
  m_oFDStateMgrListener.clear();
  if (!oFDStateMgr) return;
  using common::boundary::Subscribe;
  m_oFDStateMgrListener.push_back(Subscribe(oFDStateMgr->WaitForServerInstall, [this](bool& bWait) {
    m_oFDStateMgrListener_WaitForServerInstall(bWait);
  }));
  m_oFDStateMgrListener.push_back(Subscribe(oFDStateMgr->ServerFoundConnect, [this](bool& bConnect, bool& bPermanent) {
    m_oFDStateMgrListener_ServerFoundConnect(bConnect, bPermanent);
  }));
  m_oFDStateMgrListener.push_back(Subscribe(oFDStateMgr->TerminateApplication, [this](bool& bError, QString& sMsg) {
    m_oFDStateMgrListener_TerminateApplication(bError, sMsg);
  }));
  m_oFDStateMgrListener.push_back(
      Subscribe(oFDStateMgr->LinkStatus, [this](QString& sMsg) { m_oFDStateMgrListener_LinkStatus(sMsg); }));
}

// The fields are set before the switch because the entry work reads them. FDWSIntro checks the
// direction, and AddWizardStatusLine checks the state.
void CFDWizardStateMgr::WizardStateChange(FDWizardState eFDWizardState, FDWizardDirection eFDWDirection,
                                          FDWizardState ePreviousStep) {
  m_eWizardState = eFDWizardState;
  m_ePreviousState = ePreviousStep;
  m_eWizardDirection = eFDWDirection;
  switch (eFDWizardState) {
    case FDWizardState::Intro: FDWSIntro(); break;
    case FDWizardState::Discover: EnterDiscoverStep(); break;
    case FDWizardState::Image: EnterImageStep(); break;
    case FDWizardState::Targets: (void)EnterTargetsStep(); break;
    case FDWizardState::Confirm: EnterConfirmStep(); break;
    case FDWizardState::Download: EnterDownloadStep(); break;
    case FDWizardState::Exit: CloseWizard(); break;
    default: break;
  }
}

// Valid once the wizard window exists and its start timer is off.
bool CFDWizardStateMgr::Step0IsValid() const {
  auto frm = wizard::WizardWindow();
  return frm && !frm->tmrStartApp.Enabled();
}

// --- Calls that may end the wizard ------------------------------------------------

Flow CFDWizardStateMgr::requestState(FDProgramState state) {
  // A state change can fire TerminateApplication, whose handler shuts the wizard down, so flow is
  // read only after the call returns.
  stateMgr().StateChange(state, QString());
  return flow();
}

// Stops at the first request that ends the wizard; the later states are not requested.
Flow CFDWizardStateMgr::requestStates(std::initializer_list<FDProgramState> states) {
  for (FDProgramState state : states)
    if (requestState(state) == Flow::Ended) return Flow::Ended;
  return Flow::GoOn;
}

// Handling pending events can run a handler that shuts the wizard down.
Flow CFDWizardStateMgr::pump() {
  platform::DoEvents();
  return flow();
}

Flow CFDWizardStateMgr::pause(int ms) {
  platform::Sleep(ms);
  return flow();
}

// --- Step 0 ---------------------------------------------------------------------

void CFDWizardStateMgr::FDWSIntro() {
  // All buttons stay disabled while the engine is reset to Ready. Coming back from step 1, the
  // link is shut down first. An error is held until the buttons are enabled again, then reported
  // with its number, description and string 3112.
  auto frm = wizard::RequireWizardWindow();
  std::optional<platform::Error> failure;
  try {
    frm->button(WizardCmd::Next)->setDefault(false);
    for (WizardCmd i : {WizardCmd::Next, WizardCmd::Back, WizardCmd::Download, WizardCmd::Help, WizardCmd::Cancel,
                        WizardCmd::Finish, WizardCmd::Settings})
      frm->button(i)->setEnabled(false);
    frm->setMousePointer(MousePointer::Hourglass);
    if (m_eWizardDirection == FDWizardDirection::Back && requestState(FDProgramState::ShuttingDownLink) == Flow::Ended)
      return;
    if (requestStates({FDProgramState::Uninitialized, FDProgramState::Initializing, FDProgramState::Ready}) ==
        Flow::Ended)
      return;
    MHelp::SetHelpFilePath();
  } catch (const platform::Error&) {
    failure = platform::CurrentError();
  }
  // If a state request ended the wizard, the window is left as it is.
  if (flow() == Flow::Ended) return;
  frm->button(WizardCmd::Next)->setDefault(true);
  frm->button(WizardCmd::Help)->setEnabled(true);
  frm->button(WizardCmd::Cancel)->setEnabled(true);
  frm->setMousePointer(MousePointer::Default);
  if (failure) {
    const QString text = "CFDWizardStateMgr.FDWSIntro - Error: " + QString::number(failure->number()) + " - " +
                         failure->description() + fdw::Res(3112);
    ShutDownWizard(true, text);
  }
}

// --- Step 1 ---------------------------------------------------------------------

Flow CFDWizardStateMgr::checkNetworkInterface() {
  // Loops until the interface name starts with LON and its driver opens. Each failure shows the
  // interface error dialog, and Retry checks again. Any other close requests Error and shuts down
  // with a blank message.
  auto frm = wizard::RequireWizardWindow();
  for (;;) {
    const QString name = LonTalkSettings().NetworkInterface();
    if (name.left(3) == QLatin1String("LON") && FlashCommon::CanOpenNetworkDriver(name)) return Flow::GoOn;
    bool retry = false;
    {
      // The dialog is scoped so it is unloaded and destroyed before flow is read.
      frmNIError dialog(frm.get());
      dialog.InitLink(nullptr);
      dialog.ShowModal();
      retry = dialog.m_RetryClicked();
      dialog.Unload();
    }
    if (flow() == Flow::Ended) return Flow::Ended;
    if (!retry) {
      if (requestState(FDProgramState::Error) == Flow::Ended) return Flow::Ended;
      ShutDownWizard(true, QStringLiteral(" "));
      return Flow::Ended;
    }
  }
}

void CFDWizardStateMgr::EnterDiscoverStep() {
  auto frm = wizard::RequireWizardWindow();
  // Coming back from the image page keeps the discovery result and only puts focus on Next.
  if (m_eWizardDirection == FDWizardDirection::Back && m_ePreviousState == FDWizardState::Image) {
    frm->button(WizardCmd::Next)->setDefault(true);
    frm->button(WizardCmd::Next)->setFocus();
    return;
  }
  try {
    frm->lstS1StatusList->clear();
    frm->button(WizardCmd::Next)->setDefault(false);
    for (WizardCmd i : {WizardCmd::Next, WizardCmd::Back, WizardCmd::Settings}) frm->button(i)->setEnabled(false);
    frm->button(WizardCmd::Download)->setVisible(false);
    frm->button(WizardCmd::Download)->setEnabled(false);
    if (frm->button(WizardCmd::Help)->isEnabled()) frm->button(WizardCmd::Help)->setFocus();
    frm->setMousePointer(MousePointer::ArrowHourglass);
    AddWizardStatusLine(fdw::Res(3404));

    // The configured interface must be a LonWorks interface whose driver opens.
    if (checkNetworkInterface() == Flow::Ended) return;
    // Handles pending events, then waits one second before the link is started.
    if (pump() == Flow::Ended || pause(1000) == Flow::Ended) return;
    if (requestState(FDProgramState::StartingLink) == Flow::Ended) return;
    if (FDDiscover() == Flow::Ended) return;
  } catch (const platform::Error&) {
    // If the wizard already ended, nothing more happens. Otherwise Error is requested, a failure
    // of that request is ignored, and the wizard shuts down with string 3314.
    if (flow() == Flow::Ended) return;
    try {
      if (requestState(FDProgramState::Error) == Flow::Ended) return;
    } catch (const platform::Error&) {
    }
    if (flow() == Flow::Ended) return;
    ShutDownWizard(true, fdw::Res(3314));
  }
}

// Searches for servers and returns quietly when the search left the program shutting down.
// Otherwise it reads the link manager's server mode, posting 3422 for non-zero and 3427 for zero.
// Unless discovery is complete, failed or back at Ready, it then waits two seconds and requests
// Discovering.
Flow CFDWizardStateMgr::FDDiscover() {
  try {
    if (pump() == Flow::Ended) return Flow::Ended;
    if (requestState(FDProgramState::SearchingServers) == Flow::Ended) return Flow::Ended;
    const FDProgramState state = stateMgr().ProgramState();
    if (state == FDProgramState::ShuttingDown || state == FDProgramState::LinkShutDown) return Flow::GoOn;
    long mode = 0;
    auto services = FSServicesGlobal::FSServices();
    auto link = services ? services->LinkManager() : nullptr;
    // No link manager to ask is a failure of the search, not "no server".
    if (!link) platform::Raise(platform::err::ObjectNotSet);
    link->ServerMode(mode);
    AddWizardStatusLine(fdw::Res(mode != 0 ? 3422 : 3427));
    const FDProgramState now = stateMgr().ProgramState();
    if (now != FDProgramState::DiscoveryComplete && now != FDProgramState::Error && now != FDProgramState::Ready) {
      if (pause(2000) == Flow::Ended || pump() == Flow::Ended) return Flow::Ended;
      return requestState(FDProgramState::Discovering);
    }
    return Flow::GoOn;
  } catch (const platform::Error&) {
    // Captured before the Error request, so the DiscoveryFailed raised carries the original
    // description.
    const platform::Error e = platform::CurrentError();
    if (flow() == Flow::Ended) return Flow::Ended;
    try {
      stateMgr().StateChange(FDProgramState::Error, QString());
    } catch (const platform::Error&) {
    }
    platform::Raise(fdw::err::DiscoveryFailed, "CFDWizardStateMgr.FDDiscover - " + e.description());
  }
}

// --- Exit -------------------------------------------------------------------------

void CFDWizardStateMgr::CloseWizard() {
  // Ignored after shutdown. Otherwise it stops the discovery timer, disables buttons, posts 3313
  // and waits 1.5 seconds before a shutdown without error.
  if (shutDown_) return;
  auto frm = wizard::RequireWizardWindow();
  frm->tmrDiscoveryComplete().setEnabled(false);
  frm->setMousePointer(MousePointer::Hourglass);
  for (WizardCmd i : {WizardCmd::Back, WizardCmd::Next, WizardCmd::Help, WizardCmd::Cancel, WizardCmd::Finish})
    frm->button(i)->setEnabled(false);
  frm->button(WizardCmd::Finish)->setDefault(false);
  AddWizardStatusLine(fdw::Res(3313));
  if (pause(1500) == Flow::Ended) return;
  ShutDownWizard(false, QString());
}

void CFDWizardStateMgr::ShutDownWizard(bool bError, QString sMsg) {
  // Set first, so handlers and nested calls that reach here during the box or the release return
  // at once.
  if (shutDown_) return;
  shutDown_ = true;
  if (bError) {
    // The message gets string 3301 appended and shows in a critical box titled with string 101.
    sMsg += fdw::Res(3301);
    platform::MsgBox(sMsg, platform::mb::OKOnly + platform::mb::Critical, fdw::Res(101));
    AddWizardStatusLine(fdw::Res(3313));
  }
  try {
    ReleaseWizardObjects();
  } catch (const platform::Error&) {
    // The program ends whatever the services answer.
  }
  if (auto frm = wizard::WizardWindow()) frm->Unload();
  // The program exits with 1 after an error and 0 otherwise.
  wizard::EndProgram(bError ? 1 : 0);
}

void CFDWizardStateMgr::ReleaseWizardObjects() {
  auto mgr = MMain::FDStateMgr();
  if (mgr) {
    // The link is shut down only from a state beyond StartingLink; the manager then goes back to
    // Uninitialized.
    if (mgr->ProgramState() > FDProgramState::StartingLink)
      mgr->StateChange(FDProgramState::ShuttingDownLink, QString());
    // A Neuron-image run leaves the Neuron-download services up for the
    // wizard's later reads; the exit ends them with the other flash services.
    if (flashsvc::FNServicesGlobal::FNServices()) mgr->TermFNServices();
    mgr->StateChange(FDProgramState::Uninitialized, QString());
  }
  // Dropped only after the state requests, so events those requests raise still reach the
  // handlers.
  m_oFDStateMgrListener.clear();
}

// --- Events of the program state manager -------------------------------------------

void CFDWizardStateMgr::m_oFDStateMgrListener_WaitForServerInstall(bool& /*bWait*/) {
  if (shutDown_) return;
  button(WizardCmd::Cancel)->setEnabled(false);
  platform::MsgBox(fdw::Res(3472), platform::mb::OKOnly + platform::mb::Exclamation, fdw::Res(101));
  CloseWizard();
}

// For a permanent server bConnect keeps its value and 3472 is shown. Otherwise bConnect is set
// false and 3458 is shown. Both cases close the wizard.
void CFDWizardStateMgr::m_oFDStateMgrListener_ServerFoundConnect(bool& bConnect, bool& bPermanent) {
  if (shutDown_) return;
  button(WizardCmd::Cancel)->setEnabled(false);
  QString text;
  if (bPermanent) {
    text = fdw::Res(3472);
  } else {
    bConnect = false;
    text = fdw::Res(3458);
  }
  platform::MsgBox(text, platform::mb::OKOnly + platform::mb::Exclamation, fdw::Res(101));
  CloseWizard();
}

// The message is posted as a line first, even when empty. An error with no message and exit reason
// 6 then receives string 3356.
void CFDWizardStateMgr::m_oFDStateMgrListener_TerminateApplication(bool& bError, QString& sMsg) {
  if (shutDown_) return;
  AddWizardStatusLine(sMsg);
  auto mgr = MMain::FDStateMgr();
  if (sMsg.isEmpty() && bError && mgr && mgr->AppExitReason() == 6) sMsg = fdw::Res(3356);
  ShutDownWizard(bError, sMsg);
}

void CFDWizardStateMgr::m_oFDStateMgrListener_LinkStatus(QString& sMsg) { AddWizardStatusLine(sMsg); }

void CFDWizardStateMgr::AddWizardStatusLine(const QString& sMsg) {
  // Lines are shown only on the discovery and exit steps and are dropped on any other step.
  if (m_eWizardState != FDWizardState::Discover && m_eWizardState != FDWizardState::Exit) return;
  auto frm = wizard::WizardWindow();
  if (!frm || frm->unloaded()) return;
  // The line shows with the window's next paint, not by a paint of its own.
  wizard::StatusList* list = frm->lstS1StatusList;
  list->addItem(sMsg);
  // Selects the newest line, the last row.
  list->setCurrentRow(list->count() - 1);
}
