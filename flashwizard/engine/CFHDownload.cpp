/*
 * Transfers a host image to a list of devices, one link device at a time. Init matches the list
 * against the link's live devices and indexes them by position from 1. Each Download moves to the
 * next position and builds a fresh flash-host component through SetupComponents. The component's
 * events come back to handlers that map phases to download steps, raise this object's events, and
 * either move on through NextDevice or end through EndHostDownload, which drops every reference.
 * Because it uses shared_from_this and weak_from_this, the object must be owned by a shared_ptr,
 * and handlers hold a strong reference while they run.
 */
#include "flashwizard/engine/CFHDownload.h"

#include "flashwizard/engine/CFDStateMgr.h"
#include "outside/flash/download_records.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/flash_services.h"
#include "outside/link/link_manager.h"
#include "platform/error.h"

using flashsvc::DownloadStep;
using flashsvc::FlashErrorCode;
using flashsvc::HostPhase;
using flashsvc::StepStatusCode;

CFHDownload::CFHDownload() = default;

CFHDownload::~CFHDownload() { release(); }

// Maps phase values to steps: 1–2 → SaveConfig, 8 → RemoveDevice, 9 → AddDevice, 10–13 →
// RestoreConfig, 16 → RemoveAddDevice. Anything else, e.g. 14, maps to HostDownload.
DownloadStep CFHDownload::StatusStep(HostPhase iValue) {
  switch (flashsvc::toInt(iValue)) {
    case 1:
    case 2: return DownloadStep::SaveConfig;
    case 8: return DownloadStep::RemoveDevice;
    case 9: return DownloadStep::AddDevice;
    case 10:
    case 11:
    case 12:
    case 13: return DownloadStep::RestoreConfig;
    case 16: return DownloadStep::RemoveAddDevice;
    default: return DownloadStep::HostDownload;
  }
}

// Example: the list holds A and C and the live devices are A, B, C in that order. Then the keyed
// collection is {A, C} and the indexed one is {"1": A, "2": C}. A device whose calls throw is
// skipped. An exception returns false, and fields assigned before it stay set.
bool CFHDownload::Init(const std::shared_ptr<linksvc::LinkManager>& oIOwsLinkManager,
                       const std::shared_ptr<flashsvc::DeviceCollection>& oDevicesToDownload,
                       const std::shared_ptr<flashsvc::ImageFilesInfo>& oIImageFilesInfo,
                       const std::shared_ptr<flashsvc::ImgFileInfo>& oIImgFileInfo) {
  try {
    linkManager_ = oIOwsLinkManager;
    if (!linkManager_) platform::Raise(platform::err::ObjectNotSet);
    linkNetwork_ = linkManager_->LinkSession()->Network();
    devicesToDownload_ = oDevicesToDownload;
    linkDevices_.reset();
    indexedLinkDevices_.reset();
    // A null or empty list, or no matches, leaves both collections null, so every position later
    // finds no device.
    if (devicesToDownload_ && devicesToDownload_->Count() > 0) {
      const auto live = linkManager_->GetDevices(0);
      if (live && live->Count() > 0) {
        auto keyed = std::make_shared<LinkDevices>();
        auto indexed = std::make_shared<LinkDevices>();
        for (const std::shared_ptr<linksvc::LinkDevice>& device : *live) {
          try {
            if (!devicesToDownload_->Contains(device->NeuronID())) continue;
            keyed->Add(device, device->NeuronID());
            indexed->Add(device, QString::number(indexed->Count() + 1));
          } catch (const std::exception&) {
          }
        }
        if (keyed->Count() > 0) {
          linkDevices_ = keyed;
          indexedLinkDevices_ = indexed;
        }
      }
    }
    imageSet_ = oIImageFilesInfo;
    imgInfo_ = oIImgFileInfo;
    terminate_ = false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::shared_ptr<linksvc::LinkDevice> CFHDownload::currentLinkDevice() const {
  if (!indexedLinkDevices_) return nullptr;
  // Positions are 1-based strings, so currentIndex_ 0, before the first Download, finds nothing.
  return indexedLinkDevices_->Find(QString::number(currentIndex_)).value_or(nullptr);
}

CFHDownload::Record CFHDownload::currentDevice() const {
  const auto device = currentLinkDevice();
  if (!device || !devicesToDownload_) return nullptr;
  return devicesToDownload_->Contains(device->NeuronID()) ? devicesToDownload_->Item(device->NeuronID()) : nullptr;
}

int CFHDownload::imageKind() const { return imageSet_ ? imageSet_->ImageKind() : 0; }

// deviceCount counts the requested list, not the matched devices. Positions past the matches are
// reached and skipped.
short CFHDownload::deviceCount() const {
  return devicesToDownload_ ? static_cast<short>(devicesToDownload_->Count()) : short(0);
}

void CFHDownload::TerminateDownload() {
  // terminate_ is set before the check, so even when ObjectNotSet is raised the next NextDevice
  // ends the transfer.
  terminate_ = true;
  if (!m_oFHFlashDownload) platform::Raise(platform::err::ObjectNotSet);
  m_oFHFlashDownload->Cancel();
}

void CFHDownload::Download() {
  const auto self = shared_from_this();  // a listener may let go of this transfer meanwhile
  restartAnnounced_ = false;
  ++currentIndex_;
  // E.g. with two devices, the third call sees 3 > 2 and returns without any event.
  if (currentIndex_ > deviceCount()) return;
  try {
    // A position without a live device cannot start: it is skipped.
    const auto device = currentLinkDevice();
    const auto record = currentDevice();
    if (!device || !record) platform::Raise(platform::err::ObjectNotSet);
    SetupComponents();
    m_oFHFlashDownload->StartDownload(device, record->DownloadDevice());
  } catch (const std::exception&) {
    // NextDevice calls Download again, so a run of positions without devices is skipped
    // recursively, one call per position, until the last one ends the transfer.
    NextDevice(false);
  }
}

void CFHDownload::SetupComponents() {
  // The previous component's subscriptions are dropped before a new component replaces it.
  componentEvents_.clear();
  m_oExplicitMsgManager = std::make_shared<flashsvc::ExplicitMsgManager>();
  m_oExplicitMsgManager->Attach(linkNetwork_);
  m_oFHFlashDownload = std::make_shared<flashsvc::FlashHostDownload>();
  flashsvc::FlashHostDownload& host = *m_oFHFlashDownload;
  const std::weak_ptr<CFHDownload> weak = weak_from_this();
  // Handlers reach this object through a weak pointer rather than by capturing this. Progress and
  // configuration-init events are raised again with the current position in front.
  componentEvents_.push_back(
      host.UpdateProgressBar.subscribe(platform::WhileAlive(weak, [](CFHDownload& self, int iValue) {
        self.UpdateProgressBar.raise(self.currentIndex_, iValue);
      })));
  componentEvents_.push_back(
      host.HostDownloadSaveRestoreConfigInit.subscribe(platform::WhileAlive(weak, [](CFHDownload& self, int iNciCount) {
        self.HostDownloadSaveRestoreConfigInit.raise(self.currentIndex_, iNciCount);
      })));
  componentEvents_.push_back(
      host.UpdateStatus.subscribe(platform::WhileAlive(weak, [](CFHDownload& self, HostPhase iValue, const QString&) {
        self.m_oFHFlashDownload_UpdateStatus(iValue);
      })));
  componentEvents_.push_back(
      host.UpdateStatusLog.subscribe(platform::WhileAlive(weak, [](CFHDownload& self, HostPhase iValue) {
        self.m_oFHFlashDownload_UpdateStatusLog(iValue);
      })));
  componentEvents_.push_back(host.ErrorEvent.subscribe(
      platform::WhileAlive(weak, [](CFHDownload& self, FlashErrorCode code, HostPhase iValue) {
        self.m_oFHFlashDownload_ErrorEvent(code, iValue);
      })));
  long serverMode = 0;
  // ServerMode writes its result through the reference; mode 0 becomes the boolean argument to
  // Setup.
  linkManager_->ServerMode(serverMode);
  auto fs = flashsvc::FSServicesGlobal::FSServices();
  if (!fs) platform::Raise(platform::err::ObjectNotSet);
  host.Setup(imageSet_, imgInfo_, serverMode == 0, fs->LinkChannel(), linkManager_, false,
             CFDStateMgr::DiscoveryProcessorType());
  // The message manager is enabled only after the component is set up.
  m_oExplicitMsgManager->setEnabled(true);
}

namespace {

// The phases whose start and end are reported as their download step.
bool isStepPhase(HostPhase iValue) {
  switch (flashsvc::toInt(iValue)) {
    case 1:
    case 4:
    case 8:
    case 9:
    case 10: return true;
    default: return false;
  }
}

}  // namespace

void CFHDownload::m_oFHFlashDownload_UpdateStatus(HostPhase iValue) {
  if (isStepPhase(iValue)) {
    if (iValue == HostPhase::Transferring || imageKind() == 2)
      HostDownloadDeviceState.raise(currentIndex_, StatusStep(iValue), currentDevice());
    return;
  }
  // The restart is announced once per device. E.g. two RestartAhead statuses for one device raise
  // WaitingForApplicationRestart(true) once, until Download or a non-CRC retry changes
  // restartAnnounced_.
  if (iValue == HostPhase::RestartAhead && !restartAnnounced_) {
    restartAnnounced_ = true;
    WaitingForApplicationRestart.raise(true, currentIndex_, currentDevice());
  }
}

void CFHDownload::m_oFHFlashDownload_UpdateStatusLog(HostPhase iValue) {
  const auto self = shared_from_this();
  if (iValue == HostPhase::Stopped) {
    // The component stopped before the device's transfer began: for a
    // host-only image the phase it was in ends as its step, and the host
    // step ends with it, whatever the image.
    if (imageKind() == 2) {
      const DownloadStep step = StatusStep(m_oFHFlashDownload ? m_oFHFlashDownload->StoppedStatus() : iValue);
      HostDownloadStatusLog.raise(step, currentDevice());
      // The step is marked finished for all devices with position -1. HostDownload is left out
      // because EndHostDownload raises it next.
      if (step != DownloadStep::HostDownload) HostDownloadDeviceState.raise(-1, step, nullptr);
    }
    EndHostDownload();
    return;
  }
  if (isStepPhase(iValue)) {
    // Only a host-only image's phases are download steps of their own.
    if (imageKind() != 2) return;
    const DownloadStep step = StatusStep(iValue);
    HostDownloadStatusLog.raise(step, currentDevice());
    // The step counts as finished for all devices only when it happens on the last position.
    if (currentIndex_ == deviceCount()) HostDownloadDeviceState.raise(-1, step, nullptr);
    return;
  }
  switch (flashsvc::toInt(iValue)) {
    case 6: WaitingForApplicationRestart.raise(false, currentIndex_, currentDevice()); break;
    // Phase 14 logs the host step for this device, then records it as downloaded and moves on.
    case 14:
      HostDownloadStatusLog.raise(DownloadStep::HostDownload, currentDevice());
      NextDevice(true);
      break;
    default: break;
  }
}

void CFHDownload::m_oFHFlashDownload_ErrorEvent(FlashErrorCode eFlashErrorCode, HostPhase iValue) {
  const auto self = shared_from_this();
  const DownloadStep step = StatusStep(iValue);
  const Record record = currentDevice();
  bool retry = false;
  HostError.raise(eFlashErrorCode, step, record, retry);
  // A ConfigurationError is never retried, whatever the subscribers set.
  if (eFlashErrorCode == FlashErrorCode::ConfigurationError) retry = false;
  if (!m_oFHFlashDownload) return;  // the transfer ended meanwhile
  if (retry) {
    const bool crc = eFlashErrorCode == FlashErrorCode::CrcError;
    // A CRC retry leaves restartAnnounced_ false, so the restart is announced again; any other
    // retry counts it as already announced.
    restartAnnounced_ = !crc;
    m_oFHFlashDownload->Retry(crc);
    return;
  }
  const auto steps = record ? record->DownloadDevice() : nullptr;
  const StepStatusCode status = steps ? steps->StepStatus(step) : StepStatusCode::NotTaking;
  // Without a retry, the step's status decides. EndsDownload and EndsStep end the whole transfer,
  // and SkipsDevice moves on without recording the device. Any other status, including NotTaking
  // when there is no record, leaves the transfer waiting for the component.
  if (status == StepStatusCode::EndsDownload || status == StepStatusCode::EndsStep) EndHostDownload();
  else if (status == StepStatusCode::SkipsDevice) NextDevice(false);
}

void CFHDownload::FinishDeviceMessages() {
  if (!m_oExplicitMsgManager) return;
  // The manager is made inactive while the device is finished and active again afterwards; nothing
  // happens without a manager.
  m_oExplicitMsgManager->setActive(false);
  m_oExplicitMsgManager->FinishDevice(currentLinkDevice(), QString(), false);
  m_oExplicitMsgManager->setActive(true);
}

void CFHDownload::NextDevice(bool bRecord) {
  const auto self = shared_from_this();
  try {
    FinishDeviceMessages();
  } catch (const std::exception&) {
  }
  // last is taken before Download can advance the position. E.g. with three devices at position 3
  // it is true, so the event reports completion and the transfer ends.
  const bool last = currentIndex_ >= deviceCount();
  if (bRecord) {
    try {
      if (!devicesDownloaded_) devicesDownloaded_ = std::make_shared<flashsvc::DeviceCollection>();
      if (const Record record = currentDevice()) devicesDownloaded_->Add(record->NeuronID(), record);
    } catch (const std::exception&) {
    }
    // The collection is raised even when the device could not be added, and is null if it was
    // never created.
    HostDevicesDownloaded.raise(devicesDownloaded_, terminate_ || last);
  }
  if (last || terminate_) EndHostDownload();
  else Download();
}

void CFHDownload::release() {
  // The subscriptions go first, so the component's events stop before its pointer and the other
  // fields are dropped. currentIndex_ and terminate_ are kept.
  componentEvents_.clear();
  imageSet_.reset();
  imgInfo_.reset();
  devicesToDownload_.reset();
  devicesDownloaded_.reset();
  linkDevices_.reset();
  indexedLinkDevices_.reset();
  linkManager_.reset();
  linkNetwork_.reset();
  m_oFHFlashDownload.reset();
  m_oExplicitMsgManager.reset();
}

void CFHDownload::EndHostDownload() {
  release();
  // Listeners of this final event already see a null FHFlashDownload.
  HostDownloadDeviceState.raise(-1, DownloadStep::HostDownload, nullptr);
}
