#include "flashwizard/wizard/CFDWizardStateMgr.h"

#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/StringTable.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/flash_services.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/clock.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QListWidget>
#include <optional>
#include <QPushButton>

namespace {

std::shared_ptr<frmWizard> window() {
  auto frm = wizard::WizardWindow();
  if (!frm) platform::Raise(platform::err::ObjectRequired, "Object required");
  return frm;
}

CFDStateMgr& stateMgr() {
  auto mgr = MMain::FDStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectRequired, "Object required");
  return *mgr;
}

QPushButton* button(int index) { return window()->button(index); }

void pump() { platform::DoEvents(); }

}  // namespace

CFDWizardStateMgr::CFDWizardStateMgr() = default;
CFDWizardStateMgr::~CFDWizardStateMgr() = default;

void CFDWizardStateMgr::Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) {
  m_oFDStateMgrListener.clear();
  if (!oFDStateMgr) return;
  m_oFDStateMgrListener.push_back(
      oFDStateMgr->WaitForServerInstall.subscribe([this](bool& bWait) { m_oFDStateMgrListener_WaitForServerInstall(bWait); }));
  m_oFDStateMgrListener.push_back(oFDStateMgr->ServerFoundConnect.subscribe(
      [this](bool& bConnect, bool& bPermanent) { m_oFDStateMgrListener_ServerFoundConnect(bConnect, bPermanent); }));
  m_oFDStateMgrListener.push_back(oFDStateMgr->TerminateApplication.subscribe(
      [this](bool& bError, QString& sMsg) { m_oFDStateMgrListener_TerminateApplication(bError, sMsg); }));
  m_oFDStateMgrListener.push_back(
      oFDStateMgr->LinkStatus.subscribe([this](QString& sMsg) { m_oFDStateMgrListener_LinkStatus(sMsg); }));
}

void CFDWizardStateMgr::WizardStateChange(int eFDWizardState, int eFDWDirection, int ePreviousStep) {
  m_eWizardState = eFDWizardState;
  m_ePreviousState = ePreviousStep;
  m_eWizardDirection = eFDWDirection;
  switch (eFDWizardState) {
    case Intro: FDWSIntro(); break;
    case Discover: EnterDiscoverStep(); break;
    case Image: EnterImageStep(); break;
    case Exit: CloseWizard(); break;
    default: break;  // the target, confirmation and download pages bring their own entries
  }
}

bool CFDWizardStateMgr::Step0IsValid() const {
  auto frm = wizard::WizardWindow();
  return frm && !frm->tmrStartApp.Enabled();
}

controls::ListView* CFDWizardStateMgr::Step3ListView() const {
  auto frm = wizard::WizardWindow();
  if (!frm) return nullptr;
  return Step3Frame() == 3 ? frm->lvwS3HTargetDevicesList : frm->lvwS3NHTargetDevicesList;
}

bool CFDWizardStateMgr::Step3EnableNext() const {
  controls::ListView* list = Step3ListView();
  if (!list) return false;
  for (int row = 0; row < list->count(); ++row)
    if (list->checked(row)) return true;
  return false;
}

// A state request that ends the program (an event handler may shut the
// wizard down inside it) stops the step that made it.
void CFDWizardStateMgr::requestState(int state) { stateMgr().StateChange(state, QString()); }

// --- Step 0 ---------------------------------------------------------------------

void CFDWizardStateMgr::FDWSIntro() {
  auto frm = window();
  std::optional<platform::Error> failure;
  try {
    frm->button(frmWizard::Next)->setDefault(false);
    for (int i : {frmWizard::Next, frmWizard::Back, frmWizard::Download, frmWizard::Help, frmWizard::Cancel,
                  frmWizard::Finish, frmWizard::Settings})
      frm->button(i)->setEnabled(false);
    frm->setMousePointer(IFDWizard::Hourglass);
    if (m_eWizardDirection == frmWizard::DirBack) requestState(ps::ShuttingDownLink);
    if (shutDown_) return;
    requestState(ps::Uninitialized);
    if (shutDown_) return;
    requestState(ps::Initializing);
    if (shutDown_) return;
    requestState(ps::Ready);
    if (shutDown_) return;
    MHelp::SetHelpFilePath();
  } catch (const platform::Error& e) {
    failure = e;
  }
  if (shutDown_) return;
  frm->button(frmWizard::Next)->setDefault(true);
  frm->button(frmWizard::Help)->setEnabled(true);
  frm->button(frmWizard::Cancel)->setEnabled(true);
  frm->setMousePointer(IFDWizard::DefaultPointer);
  if (failure) {
    const QString text = "CFDWizardStateMgr.FDWSIntro - Error: " + QString::number(failure->number()) + " - " +
                         failure->description() + fdw::Res(3112);
    ShutDownWizard(true, text);
  }
}

// --- Step 1 ---------------------------------------------------------------------

void CFDWizardStateMgr::EnterDiscoverStep() {
  auto frm = window();
  if (m_eWizardDirection == frmWizard::DirBack && m_ePreviousState == Image) {
    frm->button(frmWizard::Next)->setDefault(true);
    frm->button(frmWizard::Next)->setFocus();
    return;
  }
  try {
    frm->lstS1StatusList->clear();
    frm->button(frmWizard::Next)->setDefault(false);
    for (int i : {frmWizard::Next, frmWizard::Back, frmWizard::Settings}) frm->button(i)->setEnabled(false);
    frm->button(frmWizard::Download)->setVisible(false);
    frm->button(frmWizard::Download)->setEnabled(false);
    if (frm->button(frmWizard::Help)->isEnabled()) frm->button(frmWizard::Help)->setFocus();
    frm->setMousePointer(frmWizard::ArrowHourglass);
    AddWizardStatusLine(fdw::Res(3404));

    // The configured interface must be a LonWorks interface whose driver opens.
    for (;;) {
      const QString name = LonTalkSettings().NetworkInterface();
      if (name.left(3) == QLatin1String("LON") && FlashCommon::CanOpenNetworkDriver(name)) break;
      bool retry = false;
      {
        frmNIError dialog(frm.get());
        dialog.InitLink(nullptr);
        dialog.ShowModal();
        retry = dialog.m_RetryClicked();
        dialog.Unload();
      }
      if (shutDown_) return;
      if (!retry) {
        requestState(ps::Error);
        if (shutDown_) return;
        ShutDownWizard(true, QStringLiteral(" "));
        return;
      }
    }

    pump();
    platform::Sleep(1000);
    if (shutDown_) return;
    requestState(ps::StartingLink);
    if (shutDown_) return;
    FDDiscover();
  } catch (const platform::Error&) {
    if (shutDown_) return;
    try {
      requestState(ps::Error);
    } catch (const platform::Error&) {
    }
    if (shutDown_) return;
    ShutDownWizard(true, fdw::Res(3314));
  }
}

void CFDWizardStateMgr::FDDiscover() {
  try {
    pump();
    if (shutDown_) return;
    requestState(ps::SearchingServers);
    if (shutDown_) return;
    const int state = stateMgr().ProgramState();
    if (state == ps::ShuttingDown || state == ps::LinkShutDown) return;
    long mode = 0;
    auto services = FSServicesGlobal::FSServices();
    auto link = services ? services->LinkManager() : nullptr;
    // No link manager to ask is a failure of the search, not "no server".
    if (!link) platform::Raise(91, "Object variable or With block variable not set");
    link->ServerMode(mode);
    AddWizardStatusLine(fdw::Res(mode != 0 ? 3422 : 3427));
    const int now = stateMgr().ProgramState();
    if (now != ps::DiscoveryComplete && now != ps::Error && now != ps::Ready) {
      platform::Sleep(2000);
      pump();
      if (shutDown_) return;
      requestState(ps::Discovering);
    }
  } catch (const platform::Error& e) {
    if (shutDown_) return;
    try {
      stateMgr().StateChange(ps::Error, QString());
    } catch (const platform::Error&) {
    }
    platform::Raise(1102, "CFDWizardStateMgr.FDDiscover - " + e.description());
  }
}

// --- Step 2 (the image page comes with image selection) -------------------------

void CFDWizardStateMgr::EnterImageStep() {
  // No image set can be chosen yet: the page stays until Back or Cancel.
  auto frm = window();
  frm->button(frmWizard::Next)->setEnabled(false);
  frm->button(frmWizard::Back)->setEnabled(true);
  frm->button(frmWizard::Back)->setDefault(true);
}

// --- Exit -------------------------------------------------------------------------

void CFDWizardStateMgr::CloseWizard() {
  if (shutDown_) return;
  auto frm = window();
  frm->tmrDiscoveryComplete().setEnabled(false);
  frm->setMousePointer(IFDWizard::Hourglass);
  for (int i : {frmWizard::Back, frmWizard::Next, frmWizard::Help, frmWizard::Cancel, frmWizard::Finish})
    frm->button(i)->setEnabled(false);
  frm->button(frmWizard::Finish)->setDefault(false);
  AddWizardStatusLine(fdw::Res(3313));
  platform::Sleep(1500);
  ShutDownWizard(false, QString());
}

void CFDWizardStateMgr::ShutDownWizard(bool bError, QString sMsg) {
  if (shutDown_) return;
  shutDown_ = true;
  if (bError) {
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
  wizard::EndProgram();
}

void CFDWizardStateMgr::ReleaseWizardObjects() {
  auto mgr = MMain::FDStateMgr();
  if (mgr) {
    if (mgr->ProgramState() > ps::StartingLink) mgr->StateChange(ps::ShuttingDownLink, QString());
    mgr->StateChange(ps::Uninitialized, QString());
  }
  m_oFDStateMgrListener.clear();
}

// --- Events of the program state manager -------------------------------------------

void CFDWizardStateMgr::m_oFDStateMgrListener_WaitForServerInstall(bool& /*bWait*/) {
  if (shutDown_) return;
  button(frmWizard::Cancel)->setEnabled(false);
  platform::MsgBox(fdw::Res(3472), platform::mb::OKOnly + platform::mb::Exclamation, fdw::Res(101));
  CloseWizard();
}

void CFDWizardStateMgr::m_oFDStateMgrListener_ServerFoundConnect(bool& bConnect, bool& bPermanent) {
  if (shutDown_) return;
  button(frmWizard::Cancel)->setEnabled(false);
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

void CFDWizardStateMgr::m_oFDStateMgrListener_TerminateApplication(bool& bError, QString& sMsg) {
  if (shutDown_) return;
  AddWizardStatusLine(sMsg);
  auto mgr = MMain::FDStateMgr();
  if (sMsg.isEmpty() && bError && mgr && mgr->AppExitReason() == 6) sMsg = fdw::Res(3356);
  ShutDownWizard(bError, sMsg);
}

void CFDWizardStateMgr::m_oFDStateMgrListener_LinkStatus(QString& sMsg) { AddWizardStatusLine(sMsg); }

void CFDWizardStateMgr::AddWizardStatusLine(const QString& sMsg) {
  if (m_eWizardState != Discover && m_eWizardState != Exit) return;
  auto frm = wizard::WizardWindow();
  if (!frm || frm->unloaded()) return;
  QListWidget* list = frm->lstS1StatusList;
  list->addItem(sMsg);
  list->setCurrentRow(list->count() - 1);
  list->currentItem()->setSelected(false);
  list->repaint();
}
