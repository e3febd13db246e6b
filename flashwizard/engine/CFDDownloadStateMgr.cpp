// The download run: its preparation, the steps in the order of the image
// kind, the technician's cancel and the summary at the end.
#include "flashwizard/engine/CFDDownloadStateMgr.h"

#include "flashwizard/engine/CFDFlashDownload.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/CFHDownload.h"
#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/engine/fd_wizard_state_mgr.h"
#include "flashwizard/engine/fdw_errors.h"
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

constexpr const char* kBlankProgramID = "0000000000000000";

std::shared_ptr<CFDLogMgr> logMgr() { return MMain::FDLogMgr(); }

}  // namespace

CFDDownloadStateMgr::CFDDownloadStateMgr() = default;
CFDDownloadStateMgr::~CFDDownloadStateMgr() = default;

// --- Small helpers ------------------------------------------------------------------

CFDStateMgr& CFDDownloadStateMgr::stateMgr() const {
  auto mgr = MMain::FDStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectNotSet);
  return *mgr;
}

FDProgramState CFDDownloadStateMgr::programState() const {
  auto mgr = MMain::FDStateMgr();
  return mgr ? mgr->ProgramState() : FDProgramState::Discovering;
}

int CFDDownloadStateMgr::imageKind() const { return imageSet_ ? imageSet_->ImageKind() : 0; }

void CFDDownloadStateMgr::pump() { platform::DoEvents(); }
void CFDDownloadStateMgr::sleep(int ms) { platform::Sleep(ms); }

void CFDDownloadStateMgr::disableS5Cancel() {
  if (auto wizard = MMain::FDWizard()) wizard->setS5CancelEnabled(false);
}

void CFDDownloadStateMgr::setMousePointer(MousePointer pointer) {
  if (auto wizard = MMain::FDWizard()) wizard->setMousePointer(pointer);
}

void CFDDownloadStateMgr::morphFinished() {
  if (auto wizardStateMgr = MMain::FDWizardStateMgr()) wizardStateMgr->MorphStep5Buttons(1);
}

FDProgramState CFDDownloadStateMgr::StepProgramState(int eDownloadSeqState) {
  switch (eDownloadSeqState) {
    case 1: return FDProgramState::SavingConfig;
    case 2:
    case 6: return FDProgramState::RemovingDevices;
    case 3: return FDProgramState::NeuronDownloading;
    case 4: return FDProgramState::AddingDevices;
    case 5: return FDProgramState::HostDownloading;
    case 7: return FDProgramState::RestoringConfig;
    default: return FDProgramState::Uninitialized;
  }
}

CFDDownloadStateMgr::Devices CFDDownloadStateMgr::currentList(bool bDownloaded) const {
  try {
    const auto download = stateMgr().FDFlashDownload();
    if (!download) return nullptr;
    return bDownloaded ? download->DevicesDownloaded() : download->DevicesToDownload();
  } catch (const std::exception&) {
    return nullptr;
  }
}

CFDDownloadStateMgr::Devices CFDDownloadStateMgr::CurrentDevicesToDownload() const {
  const Devices devices = currentList(false);
  return devices && devices->Count() > 0 ? devices : nullptr;
}

CFDDownloadStateMgr::Devices CFDDownloadStateMgr::CurrentDevicesDownloaded() const {
  const Devices devices = currentList(true);
  return devices && devices->Count() > 0 ? devices : nullptr;
}

short CFDDownloadStateMgr::deviceCountToDownload() const {
  const Devices devices = currentList(false);
  return devices ? static_cast<short>(devices->Count()) : short(0);
}

// --- Starting a run -------------------------------------------------------------------

void CFDDownloadStateMgr::InitDwnldSeq(const std::shared_ptr<CFDStateMgr>& oFDStateMgr,
                                       const std::shared_ptr<flashsvc::ImageFilesInfo>& oImageFilesInfo,
                                       const std::shared_ptr<flashsvc::ImgFileInfo>& oImgFileInfo,
                                       const std::shared_ptr<HostDeviceInfos>& oHostDeviceInfoCache,
                                       const std::shared_ptr<SelectedDevices>& oSelectedDevices, int eWizardState) {
  m_oFDStateMgrListener.clear();
  stateMgrSource_ = oFDStateMgr;
  if (oFDStateMgr) {
    const std::weak_ptr<CFDDownloadStateMgr> weak = weak_from_this();
    CFDStateMgr& source = *oFDStateMgr;
    m_oFDStateMgrListener.push_back(source.ServerFoundConnect.subscribe([this, weak](bool& bConnect, bool& bPermanent) {
      const auto keep = weak.lock();
      m_oFDStateMgrListener_ServerFoundConnect(bConnect, bPermanent);
    }));
    m_oFDStateMgrListener.push_back(source.DownloadStatus.subscribe([this, weak](QString& sMsg) {
      const auto keep = weak.lock();
      m_oFDStateMgrListener_DownloadStatus(sMsg);
    }));
    m_oFDStateMgrListener.push_back(
        source.DownloadDeviceState.subscribe([this, weak](short& iCount, Record& oDownloadDevice, int& eStep) {
          const auto keep = weak.lock();
          m_oFDStateMgrListener_DownloadDeviceState(iCount, oDownloadDevice, eStep);
        }));
    m_oFDStateMgrListener.push_back(
        source.DownloadStatusLog.subscribe([this, weak](bool& bSuccess, Record& oDownloadDevice, int& eStep) {
          const auto keep = weak.lock();
          m_oFDStateMgrListener_DownloadStatusLog(bSuccess, oDownloadDevice, eStep);
        }));
  }
  imageSet_ = oImageFilesInfo;
  imgInfo_ = oImgFileInfo;
  hostInfoCache_ = oHostDeviceInfoCache;
  selectedDevices_ = oSelectedDevices;
  wizardState_ = eWizardState;
  // An IMG file made for any program takes the first target's program ID.
  const int kind = imageKind();
  if ((kind == 2 || kind == 3) && imgInfo_ && imgInfo_->ProgramID() == QLatin1String(kBlankProgramID) &&
      selectedDevices_ && selectedDevices_->Count() > 0)
    imgInfo_->setProgramID(selectedDevices_->At(0)->ProgramID());
}

void CFDDownloadStateMgr::StartDwnldSeq() {
  setMousePointer(MousePointer::ArrowHourglass);
  SetSeqCaption(fdw::Res(6927), DownloadStep{0});
  AddStatusLine(fdw::Res(6927));
  sleep(250);
}

void CFDDownloadStateMgr::RunDwnldSeq() {
  const auto keep = weak_from_this().lock();
  StartDwnldSeq();
  pump();
  const int kind = imageKind();
  switch (kind) {
    case 1: RunNeuronSeq(); break;
    case 2: RunHostSeq(); break;
    case 3: RunNeuronHostSeq(); break;
    default: break;
  }
  if (programState() == FDProgramState::Terminated || kind == 1) FinishDwnldSeq();
}

// --- Preparing the download object ---------------------------------------------------

bool CFDDownloadStateMgr::PrepareDownloadObject(bool bNeuronServices) {
  const auto download = std::make_shared<CFDFlashDownload>();
  m_oFDFlashDownload = download;
  subscribeFlashDownload(download);
  stateMgr().setFDFlashDownload(download);
  if (bNeuronServices) stateMgr().InitFNServices();
  const Devices records = BuildDeviceImageInfos();
  records_ = records;
  static_cast<IFDFlashDownload&>(*download).Init(records, imageSet_, imgInfo_);
  pump();
  if (programState() == FDProgramState::Terminating) {
    noteCancelledBeforeTransfer();
    return false;
  }
  return true;
}

void CFDDownloadStateMgr::noteCancelledBeforeTransfer() {
  stateMgr().SetProgramState(FDProgramState::Terminated);
  if (auto log = logMgr()) log->CancelInfo(nullptr, -1);
}

bool CFDDownloadStateMgr::PrepareDownloadDevices(
    std::shared_ptr<platform::KeyedCollection<std::shared_ptr<flashsvc::DownloadDevice>>>& table) {
  if (imageKind() == 2) {
    QueryHostDevices();
  } else {
    SetProgressRange(1);
    SetProgressValue(-1);
    sleep(250);
  }
  if (programState() == FDProgramState::Terminating) return false;
  table = std::make_shared<platform::KeyedCollection<std::shared_ptr<flashsvc::DownloadDevice>>>();
  if (selectedDevices_)
    for (const auto& entry : *selectedDevices_)
      table->Add(CreateDownloadDevice(entry->DeviceID(), entry->ProgramID(), imageSet_->FileName(), imageSet_->Model()),
                 entry->NeuronID());
  return true;
}

CFDDownloadStateMgr::Devices CFDDownloadStateMgr::BuildDeviceImageInfos() {
  std::shared_ptr<platform::KeyedCollection<std::shared_ptr<flashsvc::DownloadDevice>>> table;
  (void)PrepareDownloadDevices(table);
  if (programState() == FDProgramState::Terminating || !table) return nullptr;
  auto records = std::make_shared<DeviceCollection>();
  if (!selectedDevices_) return records;
  const QString folder = imageSet_->Folder() + fdw::Res(3120);
  for (const auto& entry : *selectedDevices_) {
    auto record = std::make_shared<DownloadDeviceInfo>();
    record->setNeuronID(entry->NeuronID());
    record->setProgramID(entry->ProgramID());
    record->setDeviceID(entry->DeviceID());
    record->setName(entry->Name());
    record->setNxePath(folder + imageSet_->NxeFileName());
    record->setXifPath(folder + imageSet_->XifFileName());
    record->setImageFiles(imageSet_);  // the set as confirmed: the transfer checks it again
    const auto device = table->Find(entry->NeuronID()).value_or(nullptr);
    // A target without a download device leaves the run without records.
    if (!device) return nullptr;
    record->setDownloadDevice(device);
    records->Add(entry->NeuronID(), record);
  }
  return records;
}

std::shared_ptr<flashsvc::DownloadDevice> CFDDownloadStateMgr::CreateDownloadDevice(const QString& sDeviceID,
                                                                                    const QString& sProgramID,
                                                                                    const QString& sImageFileName,
                                                                                    const QString& sModel) {
  auto wizardStateMgr = MMain::FDWizardStateMgr();
  const QString status = wizardStateMgr ? wizardStateMgr->ReadDeviceStatus(sDeviceID, sModel) : QString();
  const bool applicationless = status == fdw::Res(6801);
  const bool host = IsHostDevice(sDeviceID);
  QString hostCode;
  if (imageKind() == 2 || imageKind() == 3) {
    hostCode = QStringLiteral("-1");
    try {
      const auto info = hostInfoCache_ ? hostInfoCache_->Find(sDeviceID).value_or(nullptr) : nullptr;
      if (info && !applicationless) hostCode = QString::number(info->HostCode());
    } catch (const std::exception&) {
    }
  }
  auto fs = FSServicesGlobal::FSServices();
  if (!fs) platform::Raise(platform::err::ObjectNotSet);
  return fs->CreateDownloadDevice(sImageFileName, sProgramID, host, applicationless, hostCode);
}

// --- The sequences ---------------------------------------------------------------------

void CFDDownloadStateMgr::RunNeuronSeq() {
  try {
    if (!PrepareDownloadObject(true)) return;
    subscribeManagers();
    const int kind = imageKind();
    const int last = kind == 3 ? 3 : 7;
    bool leftAtSave = false;
    for (int step = 1; step <= last; ++step) {
      if (step == 5 || step == 6) continue;
      pump();
      if (step > 1 && deviceCountToDownload() == 1) disableS5Cancel();
      stateMgr().StateChange(StepProgramState(step), QString());
      if (step == 1 && programState() == FDProgramState::Terminating) {
        noteCancelledBeforeTransfer();
        leftAtSave = true;
        break;
      }
    }
    downloadManagerEvents_.clear();
    m_oDownloadManagerListener.reset();
    if (!leftAtSave && (programState() == FDProgramState::Terminated || kind == 1)) windDown(false);
  } catch (const std::exception&) {
    const platform::Error e = fdw::CurrentEngineError();
    morphFinished();
    throw e;
  }
}

void CFDDownloadStateMgr::RunHostSeq() {
  try {
    const int kind = imageKind();
    if (kind == 3) {
      pump();
      stateMgr().StateChange(StepProgramState(4), QString());
    }
    const bool go = kind != 2 || PrepareDownloadObject(false);
    if (go) {
      pump();
      stateMgr().StateChange(StepProgramState(5), QString());
    }
  } catch (const std::exception&) {
    const platform::Error e = fdw::CurrentEngineError();
    FinishDwnldSeq();
    morphFinished();
    throw e;
  }
}

void CFDDownloadStateMgr::RunNeuronHostSeq() {
  RunNeuronSeq();
  if (programState() != FDProgramState::Terminated) RunHostSeq();
}

void CFDDownloadStateMgr::windDown(bool bStopNeuronServices) {
  configManagerEvents_.clear();
  m_oConfigManagerListener.reset();
  // The state manager keeps the run's download object for the wizard's later reads.
  stateMgr().setFDFlashDownload(m_oFDFlashDownload);
  m_oFDStateMgrListener.clear();
  flashDownloadEvents_.clear();
  m_oFDFlashDownload.reset();
  if (bStopNeuronServices) stateMgr().TermFNServices();
  RestartLinkServices();
}

void CFDDownloadStateMgr::RestoreAfterHostSeq() {
  try {
    pump();
    stateMgr().StateChange(StepProgramState(7), QString());
  } catch (const std::exception&) {
  }
  try {
    m_oFHFlashDownload.reset();
    hostDownloadEvents_.clear();
    m_oFHDownload.reset();
    windDown(true);
  } catch (const std::exception&) {
  }
}

void CFDDownloadStateMgr::RestartLinkServices() {
  auto fs = FSServicesGlobal::FSServices();
  const QString folder = fs && fs->ImageFileCatalog() ? fs->ImageFileCatalog()->ImageFolder() : QString();
  stateMgr().TermFSServices();
  stateMgr().InitFSServices();
  fs = FSServicesGlobal::FSServices();
  if (fs && fs->ImageFileCatalog()) fs->ImageFileCatalog()->setImageFolder(folder);
}

// --- Cancel ----------------------------------------------------------------------------

void CFDDownloadStateMgr::CancelDwnldSeq() {
  const auto keep = weak_from_this().lock();
  disableS5Cancel();
  if (auto wizard = MMain::FDWizard()) {
    for (WizardCmd i : {WizardCmd::Help, WizardCmd::Download, WizardCmd::Finish, WizardCmd::Settings})
      wizard->cmdFDWizard(i).setEnabled(false);
    wizard->setMousePointer(MousePointer::Hourglass);
  }
  for (int id : {6910, 0, 6626, 6627, 6628, 6629, 0}) AddStatusLine(id == 0 ? QString() : fdw::Res(id));
  cancelled_ = true;
  RequestTerminate();
}

void CFDDownloadStateMgr::RequestTerminate() {
  try {
    stateMgr().StateChange(FDProgramState::Terminating, QString());
  } catch (const std::exception&) {
  }
}

// --- Finishing ---------------------------------------------------------------------------

void CFDDownloadStateMgr::FinishDwnldSeq() {
  SetSeqCaption(fdw::Res(6942), DownloadStep{0});
  // Every target of the run is named: the download object's list loses the
  // devices a transfer dropped (after an error or a cancel), which are the
  // ones that need another download.
  const Devices devices = records_ && records_->Count() > 0 ? records_ : CurrentDevicesToDownload();
  if (!CancelSummary(devices) && !SuccessSummary(devices)) DeviceSummary(devices);
  setMousePointer(MousePointer::Default);
  cancelled_ = false;
}

QString CFDDownloadStateMgr::summaryName(const Record& record) const {
  const bool maker = imageSet_ && imageSet_->IsMakerImage() == 1;
  return QStringLiteral("   ") + (maker ? record->Name() : FlashCommon::FormatNeuronID(record->NeuronID()));
}

bool CFDDownloadStateMgr::CancelSummary(const Devices& devices) {
  const auto log = logMgr();
  if (!log || !log->DownloadCancelled()) return false;
  const int transferStep = imageKind() == 2 ? 5 : 3;
  if (log->CancelDwnldSeqState() >= transferStep) return false;
  // A host-only image goes device by device: a cancel before one device's
  // transfer can follow other devices' whole downloads, which the device
  // logs tell.
  if (imageKind() == 2 && devices)
    for (const Record& record : *devices)
      if (log->DownloadSuccess(record->NeuronID())) return false;
  if (cancelled_) {
    AddStatusLine(fdw::Res(6924));
  } else if (devices && devices->Count() > 0) {
    AddStatusLine(QString());
    AddStatusLine(fdw::Res(6921));
    for (const Record& record : *devices) AddStatusLine(summaryName(record));
    AddStatusLine(QString());
    AddStatusLine(fdw::Res(6922));
    AddStatusLine(fdw::Res(6923));
  }
  return true;
}

bool CFDDownloadStateMgr::SuccessSummary(const Devices& devices) {
  const auto log = logMgr();
  if (!log || log->DownloadCancelled() || !log->DownloadSuccess(QString())) return false;
  // The log knows only the devices that got that far: a target a cancel
  // left out has no log, and is not downloaded.
  if (devices)
    for (const Record& record : *devices)
      if (!log->DownloadSuccess(record->NeuronID())) return false;
  for (const QString& line : {QString(), fdw::Res(6917), QString(), fdw::Res(6925), fdw::Res(6926)})
    AddStatusLine(line);
  return true;
}

void CFDDownloadStateMgr::DeviceSummary(const Devices& devices) {
  const auto log = logMgr();
  if (!devices || devices->Count() == 0) {
    for (const QString& line : {QString(), fdw::Res(6921), QString(), fdw::Res(6922), fdw::Res(6923)})
      AddStatusLine(line);
    return;
  }
  QList<Record> succeeded;
  QList<Record> failed;
  for (const Record& record : *devices) {
    bool ok = false;
    try {
      ok = log && log->DownloadSuccess(record->NeuronID());
    } catch (const std::exception&) {
    }
    (ok ? succeeded : failed).push_back(record);
  }
  if (!succeeded.isEmpty()) {
    AddStatusLine(QString());
    AddStatusLine(fdw::Res(6919));
    for (const Record& record : succeeded) AddStatusLine(summaryName(record));
  }
  if (!failed.isEmpty()) {
    AddStatusLine(QString());
    AddStatusLine(fdw::Res(6921));
    for (const Record& record : failed) AddStatusLine(summaryName(record));
    AddStatusLine(QString());
    AddStatusLine(fdw::Res(6922));
    AddStatusLine(fdw::Res(6923));
  }
  for (const QString& line : {QString(), fdw::Res(6925), fdw::Res(6926)}) AddStatusLine(line);
}
