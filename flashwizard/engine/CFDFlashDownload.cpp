#include "flashwizard/engine/CFDFlashDownload.h"

#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/CFHDownload.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/engine/fd_wizard_state_mgr.h"
#include "flashwizard/engine/fdw_errors.h"
#include "flashwizard/engine/saved_configuration.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/flash_services.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "platform/error.h"

using flashsvc::DeviceCollection;
using flashsvc::DownloadDeviceInfo;
using flashsvc::DownloadStep;
using flashsvc::FNServicesGlobal;
using flashsvc::FSServicesGlobal;

namespace {

std::shared_ptr<flashsvc::FNServices> neuronServices() {
  auto fn = FNServicesGlobal::FNServices();
  if (!fn) platform::Raise(platform::err::ObjectNotSet);
  return fn;
}

bool takesPart(const std::shared_ptr<DownloadDeviceInfo>& record, DownloadStep step) {
  const auto device = record ? record->DownloadDevice() : nullptr;
  return device && device->StepRequired(step);
}

// Whether the reconnect can no longer complete in this state: an error, the
// discovery's time-out, a cancel, or the end of the program.
bool reconnectGivenUp(FDProgramState state) {
  switch (state) {
    case FDProgramState::Error:
    case FDProgramState::DiscoveryTimeout:
    case FDProgramState::Terminating:
    case FDProgramState::Terminated:
    case FDProgramState::ShuttingDown:
    case FDProgramState::ShutDown: return true;
    default: return false;
  }
}

}  // namespace

CFDFlashDownload::CFDFlashDownload() = default;

CFDFlashDownload::~CFDFlashDownload() { releaseHostDownload(); }

CFDStateMgr& CFDFlashDownload::stateMgr() {
  auto mgr = MMain::FDStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectNotSet);
  return *mgr;
}

long CFDFlashDownload::serverMode() {
  auto link = CurrentLinkManager();
  if (!link) platform::Raise(platform::err::ObjectNotSet);
  long mode = 0;
  link->ServerMode(mode);
  return mode;
}

void CFDFlashDownload::disableS5Cancel() {
  if (auto wizard = MMain::FDWizard()) wizard->setS5CancelEnabled(false);
}

int CFDFlashDownload::imageKind() const {
  if (!imageSet_) platform::Raise(platform::err::ObjectNotSet);
  return imageSet_->ImageKind();
}

void CFDFlashDownload::Init(const std::shared_ptr<DeviceCollection>& oDevicesToDownload,
                            const std::shared_ptr<flashsvc::ImageFilesInfo>& oImageFilesInfo,
                            const std::shared_ptr<flashsvc::ImgFileInfo>& oIImgFileInfo) {
  devicesDownloaded_.reset();
  devicesToDownload_ = oDevicesToDownload;
  imageSet_ = oImageFilesInfo;
  imgInfo_ = oIImgFileInfo;
  imageProgramId_ = imageSet_ ? imageSet_->ProgramID() : QString();
}

std::shared_ptr<DeviceCollection> CFDFlashDownload::DevicesToRemove() { return stateMgr().LinkDevicesToRemove(); }
std::shared_ptr<DeviceCollection> CFDFlashDownload::DevicesRemoved() { return stateMgr().LinkDevicesRemoved(); }
std::shared_ptr<DeviceCollection> CFDFlashDownload::DevicesToAdd() { return stateMgr().LinkDevicesToAdd(); }
std::shared_ptr<DeviceCollection> CFDFlashDownload::DevicesAdded() { return stateMgr().LinkDevicesAdded(); }

CFDFlashDownload::Devices CFDFlashDownload::stepList(const Devices& candidates, DownloadStep step) {
  auto list = std::make_shared<DeviceCollection>();
  if (candidates)
    for (const auto& record : *candidates)
      if (takesPart(record, step)) list->Add(record->NeuronID(), record);
  return list;
}

void CFDFlashDownload::announce(DownloadStep step, const Devices& list) {
  InitS5DwnldSeqStatus.raise(step, imageKind(), static_cast<short>(list->Count()));
}

void CFDFlashDownload::ExecState(DownloadStep eDownloadSeqState) {
  IFDFlashDownload& self = *this;
  switch (eDownloadSeqState) {
    case DownloadStep::SaveConfig: self.SaveConfig(); break;
    case DownloadStep::RemoveDevice: self.RemoveDevice(); break;
    case DownloadStep::NeuronDownload: self.NeuronDownload(); break;
    case DownloadStep::AddDevice: self.AddDevice(); break;
    case DownloadStep::HostDownload: self.HostDownload(); break;
    case DownloadStep::RemoveAddDevice: self.RemoveAddDevice(); break;
    case DownloadStep::RestoreConfig: self.RestoreConfig(); break;
    default: break;
  }
}

// --- Steps 1, 2, 4, 6 and 7 -------------------------------------------------------

void CFDFlashDownload::SaveConfig() {
  if (!devicesToDownload_) return;
  const Devices list = stepList(devicesToDownload_, DownloadStep::SaveConfig);
  if (list->Count() == 0) return;
  announce(DownloadStep::SaveConfig, list);
  neuronServices()->DownloadManager()->SaveConfiguration(list, list->Count());
  if (list->Count() == 1) disableS5Cancel();
}

void CFDFlashDownload::RemoveDevice() {
  // Without a device list there is nothing to remove.
  const Devices list = stepList(devicesToDownload_, DownloadStep::RemoveDevice);
  if (list->Count() == 0) return;
  removalAsked_ = true;
  announce(DownloadStep::RemoveDevice, list);
  (void)stateMgr().RemoveDevicesFromLink(list);
  if (list->Count() == 1) disableS5Cancel();
}

void CFDFlashDownload::AddDevice() {
  const int kind = imageKind();
  Devices candidates = devicesToDownload_;
  if (serverMode() != 0 && kind != 1 && kind != 3) candidates = stateMgr().LinkDevicesRemoved();
  // A missing list adds nothing, as an empty one.
  const Devices list = stepList(candidates, DownloadStep::AddDevice);
  if (list->Count() == 0) return;
  announce(DownloadStep::AddDevice, list);
  (void)stateMgr().AddDevicesToLink(list, imageProgramId_);
  copyDeviceIDs(list);
}

void CFDFlashDownload::RemoveAddDevice() {
  IFDFlashDownload& self = *this;
  self.RemoveDevice();
  self.AddDevice();
}

void CFDFlashDownload::RestoreConfig() {
  if (!devicesToDownload_) return;
  const auto added = stateMgr().LinkDevicesAdded();
  auto kept = std::make_shared<DeviceCollection>();
  for (const auto& record : *devicesToDownload_) {
    try {
      // A device that left the link and rejoined is restored when it is back;
      // any other when the latest transfer took it.
      const bool rejoined = takesPart(record, DownloadStep::RemoveAddDevice) ||
                            takesPart(record, DownloadStep::AddDevice);
      const Devices where = rejoined ? added : devicesDownloaded_;
      if (where && where->Contains(record->NeuronID()) && where->Item(record->NeuronID()))
        kept->Add(record->NeuronID(), record);
    } catch (const std::exception&) {
    }
  }
  // A device that needs no restore of its own (it was emptied by a download
  // broken off earlier) gets the configuration that download saved.
  auto list = std::make_shared<DeviceCollection>();
  for (const auto& record : *kept)
    if (takesPart(record, DownloadStep::RestoreConfig) || fdw::RestorePending(record->NeuronID()))
      list->Add(record->NeuronID(), record);
  if (list->Count() == 0) return;
  announce(DownloadStep::RestoreConfig, list);
  neuronServices()->ConfigManager()->RestoreConfiguration(list, list->Count());
}

void CFDFlashDownload::stampProgramID(const Devices& from) {
  if (!from) return;
  for (const auto& record : *from) {
    for (const Devices& list : {devicesToDownload_, devicesDownloaded_}) {
      try {
        if (list && list->Contains(record->NeuronID())) list->Item(record->NeuronID())->setProgramID(imageProgramId_);
      } catch (const std::exception&) {
      }
    }
  }
}

void CFDFlashDownload::copyDeviceIDs(const Devices& from) {
  if (!from) return;
  for (const auto& record : *from) {
    for (const Devices& list : {devicesToDownload_, devicesDownloaded_}) {
      try {
        if (list && list->Contains(record->NeuronID())) list->Item(record->NeuronID())->setDeviceID(record->DeviceID());
      } catch (const std::exception&) {
      }
    }
  }
}

// --- Step 3 ---------------------------------------------------------------------

void CFDFlashDownload::NeuronDownload() {
  CFDStateMgr& mgr = stateMgr();
  const bool throughServer = serverMode() == 1;
  devicesDownloaded_.reset();
  // The devices the removal took off the link. Only when no device had to
  // leave the link are all of them transferred: a device that refused to
  // leave is never loaded while it is still on the link.
  const Devices list = removalAsked_ ? mgr.LinkDevicesRemoved() : devicesToDownload_;
  if (!list || list->Count() == 0) return;
  announce(DownloadStep::NeuronDownload, list);
  if (list->Count() == 1) disableS5Cancel();
  mgr.TermLink(true);
  const auto fn = neuronServices();
  try {
    fn->DownloadManager()->DownloadImage(list, true);
  } catch (const std::exception&) {
    // The transfer service failed: the link is opened again, so that the
    // run can put its devices back, and the error goes on to the run.
    const platform::Error e = fdw::CurrentEngineError();
    try {
      mgr.InitLink();
    } catch (const std::exception&) {
    }
    throw e;
  }
  devicesDownloaded_ = fn->DownloadManager()->Devices();
  stampProgramID(devicesDownloaded_);
  mgr.InitLink();
  if (!throughServer) return;
  mgr.RaiseDownloadStatus(fdw::Res(6944));
  if (!ReconnectToServer()) platform::Raise(fdw::err::ReconnectFailed, fdw::Res(imageKind() == 1 ? 6945 : 6946));
}

// The link is back when the discovery through the server has gathered the
// link's devices again: the link manager reports the end of that discovery
// (or discovery completes, state 11). The poll gives up when that can no
// longer happen (an error, the time-out, a cancel, the end of the program)
// or at its own limit. The discovery timer, which the end of the discovery
// switches on, is off again afterwards: it tests a discovery of the
// Discover step, not this one.
bool CFDFlashDownload::ReconnectToServer() {
  bool back = false;
  try {
    CFDStateMgr& mgr = stateMgr();
    platform::DoEvents();
    // No reset here: the discovery below renews the device lists itself.
    mgr.SearchForServers(true);
    if (serverMode() == 1) {
      platform::Sleep(kReconnectSettleMs);
      platform::DoEvents();
      bool gathered = false;
      auto fs = FSServicesGlobal::FSServices();
      auto listener = fs ? fs->LinkManagerListener() : nullptr;
      if (!listener) platform::Raise(platform::err::ObjectNotSet);
      const platform::Subscription watch = listener->LinkDiscovered.subscribe([&gathered](bool) { gathered = true; });
      bool serverFound = true;
      int mode = 2;
      mgr.DiscoverLink(serverFound, mode);
      for (int elapsed = 0;; elapsed += kReconnectPollMs) {
        const FDProgramState state = mgr.ProgramState();
        if (gathered || state == FDProgramState::DiscoveryComplete) {
          back = !reconnectGivenUp(state);
          break;
        }
        if (reconnectGivenUp(state) || elapsed >= kReconnectLimitMs) break;
        platform::DoEvents();
        platform::Sleep(kReconnectPollMs);
      }
    }
  } catch (const std::exception&) {
    back = false;
  }
  if (auto wizard = MMain::FDWizard()) wizard->tmrDiscoveryComplete().setEnabled(false);
  return back;
}

// --- Step 5 ---------------------------------------------------------------------

void CFDFlashDownload::releaseHostDownload() {
  hostEvents_.clear();
  m_oFHDownload.reset();
}

void CFDFlashDownload::StopHostDownload() {
  if (!m_oFHDownload) return;
  try {
    m_oFHDownload->TerminateDownload();
  } catch (const std::exception&) {
  }
  releaseHostDownload();
}

void CFDFlashDownload::HostDownload() {
  CFDStateMgr& mgr = stateMgr();
  const int kind = imageKind();
  Devices list;
  if (kind == 2) {
    list = devicesToDownload_;
  } else if (serverMode() != 0) {
    list = mgr.LinkDevicesAdded();
  } else {
    // The devices back on the link that the Neuron transfer took.
    try {
      const auto added = mgr.LinkDevicesAdded();
      auto both = std::make_shared<DeviceCollection>();
      if (added && devicesDownloaded_)
        for (const auto& record : *added)
          if (devicesDownloaded_->Contains(record->NeuronID())) both->Add(record->NeuronID(), record);
      if (both->Count() > 0) list = both;
    } catch (const std::exception&) {
    }
  }
  devicesDownloaded_.reset();
  // No device to transfer, whether the list is missing or empty, ends the
  // step here, so that the run goes on to its summary.
  if (!list || list->Count() == 0) {
    releaseHostDownload();
    FlashHostDownloadNotRequired.raise();
    return;
  }
  DownloadStep first = DownloadStep::HostDownload;
  try {
    if (kind != 3)
      for (const auto& record : *list)
        if (takesPart(record, DownloadStep::SaveConfig)) first = DownloadStep::SaveConfig;
  } catch (const std::exception&) {
  }
  InitS5DwnldSeqStatus.raise(first, kind, static_cast<short>(list->Count()));

  releaseHostDownload();
  const auto host = std::make_shared<CFHDownload>();
  m_oFHDownload = host;
  hostEvents_.push_back(host->HostDevicesDownloaded.subscribe(
      platform::WhileAlive(weak_from_this(), [](CFDFlashDownload& self, const Devices& devices, bool complete) {
        self.m_oFHDownload_HostDevicesDownloaded(devices, complete);
      })));
  (void)host->Init(CurrentLinkManager(), list, imageSet_, imgInfo_);
  FlashHostDownloadListenters.raise(host, host->FHFlashDownload());
  host->Download();
  if (m_oFHDownload && m_oFHDownload->FHFlashDownload() &&
      m_oFHDownload->FHFlashDownload()->Status() == flashsvc::HostPhase::Stopped)
    mgr.SetProgramState(FDProgramState::Terminated);
}

void CFDFlashDownload::m_oFHDownload_HostDevicesDownloaded(const Devices& oDevicesDownloaded, bool bDownloadComplete) {
  const auto self = shared_from_this();
  devicesDownloaded_ = oDevicesDownloaded;
  stampProgramID(devicesDownloaded_);
  copyDeviceIDs(oDevicesDownloaded);
  if (!bDownloadComplete) return;
  if (imageKind() == 2) {
    if (auto current = stateMgr().FDFlashDownload()) {
      current->DevicesToDownload(devicesDownloaded_);
      if (auto kept = current->DevicesToDownload())
        if (auto wizardStateMgr = MMain::FDWizardStateMgr()) wizardStateMgr->UncheckTargetsNotIn(kept);
    }
  }
  releaseHostDownload();
}

// --- Cancel ---------------------------------------------------------------------

void CFDFlashDownload::TerminateDownload(FDProgramState ePreviousState) {
  try {
    const int kind = imageKind();
    const int previous = fdw::Number(ePreviousState);
    auto in = [previous](std::initializer_list<int> states) {
      for (int s : states)
        if (s == previous) return true;
      return false;
    };
    if ((kind == 1 && in({1, 2, 14, 16, 21})) || (kind == 3 && in({14, 21}))) {
      neuronServices()->DownloadManager()->Cancel();
    } else if ((kind == 3 && in({16, 22, 23})) || (kind == 2 && in({14, 16, 22, 23}))) {
      if (!m_oFHDownload) platform::Raise(platform::err::ObjectNotSet);
      m_oFHDownload->TerminateDownload();
    }
  } catch (const std::exception&) {
    // Nothing running to stop.
  }
}
