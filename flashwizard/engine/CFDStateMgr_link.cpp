// The flash services and the link: starting and stopping them, hooking the
// link's events, searching for servers, and the link's exit requests.
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/engine/fd_wizard_state_mgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/ni_error_dialog.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/flash_services.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "flashwizard/engine/fdw_errors.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <optional>

using flashsvc::FNServicesGlobal;
using flashsvc::FSServices;
using flashsvc::FSServicesGlobal;
using linksvc::LinkManager;
using linksvc::LinkManagerListener;

namespace {

// ClassName is the prefix of every description raised again here, e.g. "CFDStateMgr.InitFSServices
// - <description>" or "CFDStateMgr.InitLink - failed".
constexpr const char* ClassName = "CFDStateMgr";

// Sets state -1 and raises the error again with "CFDStateMgr.<operation> - " before its description.
[[noreturn]] void failService(CFDStateMgr& mgr, const char* operation, long number, const QString& description) {
  // The state is set first because Raise does not return, so it is the last chance to record Error
  // before the exception leaves.
  mgr.StateChange(FDProgramState::Error, QString());
  platform::Raise(number, QString("%1.%2 - %3").arg(ClassName, operation, description));
}

// Runs fn and returns at once when it succeeds. Any std::exception is turned into the engine's
// current error inside the catch and raised again outside it, with the operation name as prefix.
// Exceptions not derived from std::exception pass through untouched.
template <typename Fn>
void runService(CFDStateMgr& mgr, const char* operation, Fn&& fn) {
  std::optional<platform::Error> failure;
  try {
    fn();
    return;
  } catch (const std::exception&) {
    failure = fdw::CurrentEngineError();
  }
  // failure is always set here, because the try block returns on success.
  failService(mgr, operation, failure->number(), failure->description());
}

}  // namespace

// Null when the flash services are not running. An exception from FSServices() reaches the caller:
// InitLink ignores it and SearchForServers does not.
std::shared_ptr<LinkManager> CurrentLinkManager() {
  auto fs = FSServicesGlobal::FSServices();
  return fs ? fs->LinkManager() : nullptr;
}

void CFDStateMgr::InitFSServices() {
  runService(*this, "InitFSServices", [] { FSServicesGlobal::Init(); });
}

void CFDStateMgr::TermFSServices() {
  runService(*this, "TermFSServices", [] { FSServicesGlobal::Term(); });
}

// FN services are built on the FS services, so InitFSServices must run first. Without it the raise
// inside the lambda comes back out as the NoFlashServices number, prefixed
// "CFDStateMgr.InitFNServices - ".
void CFDStateMgr::InitFNServices() {
  runService(*this, "InitFNServices", [] {
    auto fs = FSServicesGlobal::FSServices();
    if (!fs) platform::Raise(fdw::err::NoFlashServices, fdw::err::NoFlashServicesText);
    FNServicesGlobal::Init(fs);
  });
}

void CFDStateMgr::TermFNServices() {
  runService(*this, "TermFNServices", [] { FNServicesGlobal::Term(); });
}

// Stores the listener and subscribes one forwarding lambda to each of its ten events. The lambdas
// capture this, so unhookListener must run before this object goes away. The function appends
// without clearing listenerEvents_, so it relies on callers to hook only once; InitLink does so
// only when no listener is stored. A null listener stores nothing and subscribes nothing.
void CFDStateMgr::hookListener(std::shared_ptr<LinkManagerListener> listener) {
  m_oLinkManagerListener = std::move(listener);
  if (!m_oLinkManagerListener) return;
  LinkManagerListener& l = *m_oLinkManagerListener;
  listenerEvents_.push_back(l.DiscoveryRequested.subscribe(
      [this](long server, const QString& path) { m_oLinkManagerListener_DiscoveryRequested(server, path); }));
  listenerEvents_.push_back(
      l.LinkDiscovered.subscribe([this](bool passive) { m_oLinkManagerListener_LinkDiscovered(passive); }));
  listenerEvents_.push_back(l.LinkStatus.subscribe(
      [this](long level, const QString& status) { m_oLinkManagerListener_LinkStatus(level, status); }));
  listenerEvents_.push_back(l.AppExitRequired.subscribe([this](long level, const QString& description, long reason) {
    m_oLinkManagerListener_AppExitRequired(level, description, reason);
  }));
  listenerEvents_.push_back(l.DeviceRemovedFromLink.subscribe(
      [this](const QString& nid, const QString& pid, const QString& did, const QString& name) {
        m_oLinkManagerListener_DeviceRemovedFromLink(nid, pid, did, name);
      }));
  listenerEvents_.push_back(l.DeviceAddedToLink.subscribe(
      [this](const QString& nid, const QString& pid, const QString& did, const QString& name) {
        m_oLinkManagerListener_DeviceAddedToLink(nid, pid, did, name);
      }));
  listenerEvents_.push_back(l.OnDeviceModified.subscribe(
      [this](const QString& nid, const QString& pid, const QString& did, const QString& name) {
        m_oLinkManagerListener_OnDeviceModified(nid, pid, did, name);
      }));
  // Both flags are passed by reference, so the answers the handlers write reach the link.
  listenerEvents_.push_back(l.ServerFoundConnect.subscribe(
      [this](bool& bConnect, bool& bPermanent) { m_oLinkManagerListener_ServerFoundConnect(bConnect, bPermanent); }));
  listenerEvents_.push_back(l.SupportServerConnection.subscribe(
      [this](bool& bSupport) { m_oLinkManagerListener_SupportServerConnection(bSupport); }));
  listenerEvents_.push_back(
      l.WaitForServerInstall.subscribe([this](bool bWait) { m_oLinkManagerListener_WaitForServerInstall(bWait); }));
}

void CFDStateMgr::unhookListener() {
  // The subscriptions are dropped first, so forwarding ends while the listener they point into
  // still exists.
  listenerEvents_.clear();
  m_oLinkManagerListener.reset();
}

void CFDStateMgr::InitLink() {
  // Start the link services when there is no link manager yet (failures here
  // show in the opening below).
  std::shared_ptr<LinkManager> running;
  // A failing query counts as no link manager and leads to an attempt to start the services.
  try {
    running = CurrentLinkManager();
  } catch (const std::exception&) {
  }
  // The services are started only when no link manager exists, so a retry through AppExitRequired
  // does not start them again.
  if (!running) {
    try {
      if (auto fs = FSServicesGlobal::FSServices()) fs->StartLinkServices();
    } catch (const std::exception&) {
    }
  }
  std::shared_ptr<FSServices> fs;
  std::optional<platform::Error> failure;
  try {
    fs = FSServicesGlobal::FSServices();
    if (!fs) platform::Raise(platform::err::ObjectNotSet);
    // The listener is hooked before Open, so events raised while the link opens already reach the
    // handlers. A listener that is already stored is kept, so a retry does not subscribe a second
    // time.
    if (!m_oLinkManagerListener) hookListener(fs->LinkManagerListener());
    auto link = fs->LinkManager();
    if (!link) platform::Raise(platform::err::ObjectNotSet);
    link->Open(0);
    bool ready = false;
    link->IsReady(ready);
    return;
  } catch (const std::exception&) {
    failure = fdw::CurrentEngineError();
  }
  // Unlike runService, this drops the underlying description and keeps only its number.
  StateChange(FDProgramState::Error, QString());
  platform::Raise(failure->number(), QString("%1.InitLink - failed").arg(ClassName));
}

// With bKeepCollections false, the device collections and the discovery count are reset, the
// activity clock restarts and the discovery timer is switched off, all before the link is checked.
// So a missing link manager raises ObjectNotSet after the reset has already happened.
void CFDStateMgr::SearchForServers(bool bKeepCollections) {
  if (!bKeepCollections) {
    ResetDeviceCollections();
    discoveredCount_ = 0;
    lastActivity_ = platform::NowSeconds();
    switchDiscoveryTimer(false);
  }
  auto link = CurrentLinkManager();
  if (!link) platform::Raise(platform::err::ObjectNotSet);
  link->FindServers(false);
}

// The order is: drop m_PkDas, unhook so no link events arrive during shutdown, close the FN
// services only on a full shutdown, then stop the link services. The first std::exception skips
// the remaining steps and becomes LinkShutDownFailed after the Error state is set.
void CFDStateMgr::TermLink(bool bFull) {
  try {
    m_PkDas.reset();
    unhookListener();
    if (bFull) {
      if (auto fn = FNServicesGlobal::FNServices()) fn->Close();
    }
    if (auto fs = FSServicesGlobal::FSServices()) fs->StopLinkServices();
  } catch (const std::exception&) {
    StateChange(FDProgramState::Error, QString());
    platform::Raise(fdw::err::LinkShutDownFailed, fdw::err::TermLinkFailedText);
  }
}

// Only reason 2 can set retry. Reason 8 returns after that with no state change. For any other
// reason, while not already shutting down, the exit reason is recorded and the ShuttingDown change
// is raised unless retry was chosen. Reason 4 first sets ShuttingDown itself, shows a critical
// message with a help file in the help folder, and adds a wizard status line. Its state test ran
// before that, so the shutdown below still follows.
void CFDStateMgr::m_oLinkManagerListener_AppExitRequired(long /*eStatusLevel*/, const QString& /*sStatusDescription*/,
                                                         long eExitReason) {
  bool retry = false;
  if (eExitReason == 2) {
    // The network interface failed: the technician may choose another and retry.
    if (auto dialog = MMain::CreateNIErrorDialog()) {
      dialog->InitLink(CurrentLinkManager());
      dialog->ShowModal();
      retry = dialog->m_RetryClicked();
    }
  }
  if (eExitReason == 8) return;
  if (m_eProgramState != FDProgramState::ShuttingDown) {
    if (eExitReason == 4) {
      SetProgramState(FDProgramState::ShuttingDown);
      QString helpFolder;
      if (auto fs = FSServicesGlobal::FSServices()) {
        if (auto folders = fs->FolderProvider()) helpFolder = folders->HelpFolder();
      }
      platform::MsgBox(fdw::Res(3627), platform::mb::OKOnly + platform::mb::Critical, fdw::Res(101),
                       helpFolder + fdw::Res(3120) + "PalixPlexa5.chm", 210);
      if (auto wizardStateMgr = MMain::FDWizardStateMgr()) wizardStateMgr->AddWizardStatusLine(fdw::Res(3313));
    }
    if (!retry) {
      exitReason_ = static_cast<int>(eExitReason);
      StateChange(FDProgramState::ShuttingDown, QString());
    }
  }
  // A retry opens the link again even when the state was already ShuttingDown.
  if (retry) InitLink();
}

void CFDStateMgr::m_oLinkManagerListener_WaitForServerInstall(bool bWait) { WaitForServerInstall.raise(bWait); }

// Every server connection is accepted, and the program state moves to ServerFound.
void CFDStateMgr::m_oLinkManagerListener_SupportServerConnection(bool& bSupport) {
  bSupport = true;
  SetProgramState(FDProgramState::ServerFound);
}

// Subscribers of ServerFoundConnect decide both flags; the listener reads them after the raise
// returns.
void CFDStateMgr::m_oLinkManagerListener_ServerFoundConnect(bool& bConnect, bool& bPermanent) {
  ServerFoundConnect.raise(bConnect, bPermanent);
}

void CFDStateMgr::m_oLinkManagerListener_DiscoveryRequested(long /*eRSC_ServerClass*/, const QString& /*sServerPath*/) {
}
