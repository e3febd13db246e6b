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
#include "flashwizard/engine/saved_configuration.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "platform/error.h"

#include <algorithm>

using flashsvc::DeviceCollection;
using flashsvc::DownloadDeviceInfo;
using flashsvc::DownloadStep;
using flashsvc::FNServicesGlobal;
using flashsvc::FSServicesGlobal;

namespace {

constexpr const char* kBlankProgramID = "0000000000000000";

// Fetched anew on each call and possibly null, so every caller checks the result before use.
std::shared_ptr<CFDLogMgr> logMgr() { return MMain::FDLogMgr(); }

}  // namespace

CFDDownloadStateMgr::CFDDownloadStateMgr() = default;
CFDDownloadStateMgr::~CFDDownloadStateMgr() = default;

// --- Small helpers ------------------------------------------------------------------

CFDStateMgr& CFDDownloadStateMgr::stateMgr() const {
  // Raises ObjectNotSet without a state manager; callers inside try blocks turn that into their
  // own fallback.
  auto mgr = MMain::FDStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectNotSet);
  return *mgr;
}

FDProgramState CFDDownloadStateMgr::programState() const {
  auto mgr = MMain::FDStateMgr();
  // Without a state manager the state reads as Discovering, so checks for Terminating or
  // Terminated come out false.
  return mgr ? mgr->ProgramState() : FDProgramState::Discovering;
}

// Kind 0, with no image set, matches no sequence in RunDwnldSeq.
int CFDDownloadStateMgr::imageKind() const { return imageSet_ ? imageSet_->ImageKind() : 0; }

void CFDDownloadStateMgr::pump() { platform::DoEvents(); }
// Waits ms milliseconds in slices no longer than kInputEveryMs, processing events after each
// slice, until the clock passes the end. A zero or negative ms processes events once and returns.
void CFDDownloadStateMgr::sleep(int ms) {
  platform::Clock& clock = platform::CurrentClock();
  const std::int64_t end = clock.elapsedMs() + ms;
  platform::DoEvents();
  for (std::int64_t left = end - clock.elapsedMs(); left > 0; left = end - clock.elapsedMs()) {
    platform::Sleep(static_cast<int>(std::min<std::int64_t>(left, kInputEveryMs)));
    platform::DoEvents();
  }
}

void CFDDownloadStateMgr::disableS5Cancel() {
  if (auto wizard = MMain::FDWizard()) wizard->setS5CancelEnabled(false);
}

void CFDDownloadStateMgr::setMousePointer(MousePointer pointer) {
  if (auto wizard = MMain::FDWizard()) wizard->setMousePointer(pointer);
}

void CFDDownloadStateMgr::morphFinished() {
  if (auto wizardStateMgr = MMain::FDWizardStateMgr()) wizardStateMgr->MorphStep5Buttons(1);
}

// Maps download steps 1 to 7 to program states; steps 2 and 6 both remove devices, and any other
// number, such as 0, gives Uninitialized.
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

// A missing state manager raises inside stateMgr; that error is caught here, so a missing manager
// and a missing download object both give null.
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
  // An empty list is returned as null, so callers only test for null.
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
  // The list starts empty on each call, so it holds only the subscriptions made to the latest
  // state manager.
  m_oFDStateMgrListener.clear();
  stateMgrSource_ = oFDStateMgr;
  if (oFDStateMgr) {
    CFDStateMgr& source = *oFDStateMgr;
    m_oFDStateMgrListener.push_back(source.ServerFoundConnect.subscribe(
        platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, bool& bConnect, bool& bPermanent) {
          m_oFDStateMgrListener_ServerFoundConnect(bConnect, bPermanent);
        })));
    m_oFDStateMgrListener.push_back(
        source.DownloadStatus.subscribe(platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, QString& sMsg) {
          m_oFDStateMgrListener_DownloadStatus(sMsg);
        })));
    m_oFDStateMgrListener.push_back(source.DownloadDeviceState.subscribe(
        platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, short& iCount, Record& oDownloadDevice, int& eStep) {
          m_oFDStateMgrListener_DownloadDeviceState(iCount, oDownloadDevice, eStep);
        })));
    m_oFDStateMgrListener.push_back(source.DownloadStatusLog.subscribe(
        platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, bool& bSuccess, Record& oDownloadDevice, int& eStep) {
          m_oFDStateMgrListener_DownloadStatusLog(bSuccess, oDownloadDevice, eStep);
        })));
    // ServicesEnding sets ended_ through servicesEnding, which the sequences check before each
    // further step.
    m_oFDStateMgrListener.push_back(source.ServicesEnding.subscribe(
        platform::WhileAlive(*this, [this](CFDDownloadStateMgr&) { servicesEnding(); })));
  }
  imageSet_ = oImageFilesInfo;
  imgInfo_ = oImgFileInfo;
  hostInfoCache_ = oHostDeviceInfoCache;
  selectedDevices_ = oSelectedDevices;
  wizardState_ = eWizardState;
  // An IMG file made for any program takes the first target's program ID.
  const int kind = imageKind();
  // Only kinds 2 and 3 are rewritten; with no selected device the blank program ID stays.
  if ((kind == 2 || kind == 3) && imgInfo_ && imgInfo_->ProgramID() == QLatin1String(kBlankProgramID) &&
      selectedDevices_ && selectedDevices_->Count() > 0)
    imgInfo_->setProgramID(selectedDevices_->At(0)->ProgramID());
}

void CFDDownloadStateMgr::StartDwnldSeq() {
  setMousePointer(MousePointer::ArrowHourglass);
  // The caption and the first status line use the same string, followed by a 250 ms pause that
  // keeps processing events.
  SetSeqCaption(fdw::Res(6927), DownloadStep{0});
  AddStatusLine(fdw::Res(6927));
  sleep(250);
}

void CFDDownloadStateMgr::RunDwnldSeq() {
  // Holds a strong reference for the whole run, so the object outlives events pumped inside it.
  // The reference is empty when no shared_ptr owns the object.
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
  // After the services ended, the run writes no summary.
  if (ended_) return;
  // Kinds 2 and 3 get their summary here only when the run was terminated.
  if (programState() == FDProgramState::Terminated || kind == 1) FinishDwnldSeq();
}

// The link or the services go down while the run still goes on (the end
// of the program): a save or transfer in progress stops after its device, a
// host download stops, and nothing of the run starts anything again.
void CFDDownloadStateMgr::servicesEnding() {
  // Set first, so the handlers and sequence loops that check ended_ stop at once.
  ended_ = true;
  try {
    // A save or Neuron transfer in progress ends with the device it is on.
    if (m_oDownloadManagerListener) m_oDownloadManagerListener->Cancel();
  } catch (const std::exception&) {
  }
  try {
    auto download = m_oFDFlashDownload;
    // When the run's own object was already released, the one the state manager keeps is stopped
    // instead.
    if (!download) download = std::dynamic_pointer_cast<CFDFlashDownload>(stateMgr().FDFlashDownload());
    if (download) download->StopHostDownload();
  } catch (const std::exception&) {
  }
  hostDownloadEvents_.clear();
  m_oFHDownload.reset();
  m_oFHFlashDownload.reset();
}

// --- Preparing the download object ---------------------------------------------------

bool CFDDownloadStateMgr::PrepareDownloadObject(bool bNeuronServices) {
  // The object is subscribed before it is handed on and initialised, so no event it raises from
  // Init on is missed.
  const auto download = std::make_shared<CFDFlashDownload>();
  m_oFDFlashDownload = download;
  subscribeFlashDownload(download);
  stateMgr().setFDFlashDownload(download);
  // Only the Neuron sequence starts Neuron services; the host-only path passes false.
  if (bNeuronServices) stateMgr().InitFNServices();
  const Devices records = BuildDeviceImageInfos();
  records_ = records;
  // Records may be null here when no target could be prepared; Init receives them as they are.
  static_cast<IFDFlashDownload&>(*download).Init(records, imageSet_, imgInfo_);
  pump();
  // A cancel taken by that pump ends the run before any transfer.
  if (programState() == FDProgramState::Terminating) {
    noteCancelledBeforeTransfer();
    return false;
  }
  return true;
}

void CFDDownloadStateMgr::noteCancelledBeforeTransfer() {
  // No device has begun its code transfer: none is loaded.
  stateMgr().SetProgramState(FDProgramState::Terminated);
  if (auto log = logMgr()) log->CancelInfo(nullptr, -1);
}

bool CFDDownloadStateMgr::PrepareDownloadDevices(
    std::shared_ptr<platform::KeyedCollection<std::shared_ptr<flashsvc::DownloadDevice>>>& table) {
  if (imageKind() == 2) {
    // Host-only images query the host devices; the other kinds only show progress and pause.
    QueryHostDevices();
  } else {
    SetProgressRange(1);
    SetProgressValue(-1);
    sleep(250);
  }
  // On a cancel the table stays unset, which BuildDeviceImageInfos treats as nothing to download.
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
  // targets_ holds every selected device, prepared or not, for the final summary; records holds
  // only the prepared ones.
  targets_ = std::make_shared<DeviceCollection>();
  // With no selection the result is an empty collection, not the null that an empty end result
  // gives below.
  if (!selectedDevices_) return records;
  const QString folder = imageSet_->Folder() + fdw::Res(3120);
  QList<Record> unprepared;
  for (const auto& entry : *selectedDevices_) {
    auto record = std::make_shared<DownloadDeviceInfo>();
    record->setNeuronID(entry->NeuronID());
    record->setProgramID(entry->ProgramID());
    record->setDeviceID(entry->DeviceID());
    record->setName(entry->Name());
    record->setNxePath(folder + imageSet_->NxeFileName());
    record->setXifPath(folder + imageSet_->XifFileName());
    targets_->Add(entry->NeuronID(), record);
    record->setImageFiles(imageSet_);  // the set as confirmed: the transfer checks it again
    const auto device = table->Find(entry->NeuronID()).value_or(nullptr);
    // A target without a download device is left out of the run and
    // reported; the other targets are downloaded.
    if (!device) {
      unprepared << record;
      continue;
    }
    record->setDownloadDevice(device);
    records->Add(entry->NeuronID(), record);
  }
  if (!unprepared.isEmpty()) ReportUnprepared(unprepared);
  for (const Record& record : *records)
    if (fdw::RestorePending(record->NeuronID())) pendingBefore_.insert(record->NeuronID());
  // Null when no target was prepared, which lets NothingSummary report the run.
  return records->Count() > 0 ? records : nullptr;
}

void CFDDownloadStateMgr::ReportUnprepared(const QList<Record>& unprepared) {
  // The image set is read again: when it no longer reads as complete, that
  // is the reason for every target.
  QString problem;
  try {
    auto fs = FSServicesGlobal::FSServices();
    const auto catalog = fs ? fs->ImageFileCatalog() : nullptr;
    const auto set = catalog && imageSet_ ? catalog->ImageFilesInfoByName(imageSet_->FileName()) : nullptr;
    if (set && !set->IsComplete()) problem = set->SetProblem();
  } catch (const std::exception&) {
    // When reading the set fails, the error's description becomes the reason given for every
    // target.
    problem = platform::CurrentError().description();
  }
  if (!problem.isEmpty()) {
    AddStatusLine(fdw::Res(6952));
    AddStatusLine(QStringLiteral("   ") + problem);
  }
  // Failures are logged on the transfer step: HostDownload for kind 2, NeuronDownload otherwise.
  const DownloadStep transfer = imageKind() == 2 ? DownloadStep::HostDownload : DownloadStep::NeuronDownload;
  for (const Record& record : unprepared) {
    // Example: with no set problem, a host-only image uses 6953 and the other kinds use 6954; any
    // set problem uses 6955.
    const int id = !problem.isEmpty() ? 6955 : imageKind() == 2 ? 6953 : 6954;
    const QString text = deviceLine(id, record);
    WriteDeviceLog(false, record, transfer, text);
    AddStatusLine(text);
  }
}

std::shared_ptr<flashsvc::DownloadDevice> CFDDownloadStateMgr::CreateDownloadDevice(const QString& sDeviceID,
                                                                                    const QString& sProgramID,
                                                                                    const QString& sImageFileName,
                                                                                    const QString& sModel) {
  auto wizardStateMgr = MMain::FDWizardStateMgr();
  const QString status = wizardStateMgr ? wizardStateMgr->ReadDeviceStatus(sDeviceID, sModel) : QString();
  // A device counts as applicationless when the wizard reports the status held in resource 6801;
  // without a wizard state manager the status is empty.
  const bool applicationless = status == fdw::Res(6801);
  const bool host = IsHostDevice(sDeviceID);
  QString hostCode;
  // Host kinds start from "-1" and take the cached host code only for a device that has one and is
  // not applicationless; a failed lookup keeps "-1". Kind 1 passes an empty code.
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
    // Steps 5 and 6 are always skipped; kind 3 stops after step 3, because its host part follows
    // in RunHostSeq. Example: kind 1 runs steps 1, 2, 3, 4 and 7.
    const int last = kind == 3 ? 3 : 7;
    bool leftBeforeTransfer = false;
    for (int step = 1; step <= last; ++step) {
      if (step == 5 || step == 6) continue;
      if (ended_) break;
      pump();
      // A cancel taken by that pump, ahead of the transfer, acts before the
      // next step's state replaces the request.
      if (step <= 3 && programState() == FDProgramState::Terminating) {
        noteCancelledBeforeTransfer();
        leftBeforeTransfer = true;
        break;
      }
      // From step 2 on, when one device is left to download, the step 5 cancel is disabled.
      if (step > 1 && deviceCountToDownload() == 1) disableS5Cancel();
      if (step == 7) announcePendingRestores();
      QMap<QString, QByteArray> kept;
      // The stored configurations of devices with a pending restore are taken before the save step
      // and written back after it.
      if (step == 1) kept = keepPendingConfigurations();
      stateMgr().StateChange(StepProgramState(step), QString());
      if (step == 1) fdw::KeepPendingConfigurations(kept);
      // A cancel while saving or removing: no device has begun its code
      // transfer, so none is loaded, and the devices the removal took off
      // the link are put back.
      if ((step == 1 || step == 2) && programState() == FDProgramState::Terminating) {
        noteCancelledBeforeTransfer();
        leftBeforeTransfer = true;
        break;
      }
    }
    // The download manager's events and listener are dropped however the loop ended.
    downloadManagerEvents_.clear();
    m_oDownloadManagerListener.reset();
    if (ended_) return;
    // A cancel before transfer only puts devices back; a terminated run, or a Neuron-only one,
    // also winds down but keeps the Neuron services.
    if (leftBeforeTransfer) {
      PutBackDevices();
    } else if (programState() == FDProgramState::Terminated || kind == 1) {
      PutBackDevices();
      windDown(false);
    }
  } catch (const std::exception&) {
    // The error is captured before the cleanup runs and is thrown again after it.
    const platform::Error e = fdw::CurrentEngineError();
    // The run ends here: what it took off the link goes back, and every
    // target is reported.
    if (records_ && !ended_) {
      try {
        PutBackDevices();
        windDown(false);
      } catch (const std::exception&) {
      }
      FinishDwnldSeq();
    }
    morphFinished();
    throw e;
  }
}

// Takes only devices whose save step is required and whose restore is pending, and names each one
// in a status line.
QMap<QString, QByteArray> CFDDownloadStateMgr::keepPendingConfigurations() {
  QStringList pending;
  if (records_)
    for (const Record& record : *records_) {
      const auto steps = record->DownloadDevice();
      if (!steps || !steps->StepRequired(DownloadStep::SaveConfig) || !fdw::RestorePending(record->NeuronID()))
        continue;
      pending << record->NeuronID();
      AddStatusLine(deviceLine(6956, record));
    }
  return fdw::PendingConfigurations(pending);
}

void CFDDownloadStateMgr::announcePendingRestores() {
  if (!records_) return;
  for (const Record& record : *records_) {
    const auto steps = record->DownloadDevice();
    // Names devices whose restore step is not required while a restore is still pending for them.
    if (steps && !steps->StepRequired(DownloadStep::RestoreConfig) && fdw::RestorePending(record->NeuronID()))
      AddStatusLine(deviceLine(6957, record));
  }
}

void CFDDownloadStateMgr::PutBackDevices() {
  if (ended_ || !records_) return;
  try {
    auto fs = FSServicesGlobal::FSServices();
    const auto directory = fs ? fs->DeviceDirectory() : nullptr;
    if (!directory) return;
    // Every target the run took off the link and did not bring back, except
    // one whose adding was already refused in this run (it is reported).
    auto offLink = std::make_shared<DeviceCollection>();
    // Example: of three records, one whose adding failed and one that has a device ID in the
    // directory are skipped, so only the third is added back.
    for (const Record& record : *records_)
      if (!addFailed_.contains(record->NeuronID()) && directory->DeviceIDOf(record->NeuronID()).isEmpty())
        offLink->Add(record->NeuronID(), record);
    if (offLink->Count() == 0) return;
    (void)stateMgr().AddDevicesToLink(offLink, QString());
  } catch (const std::exception&) {
  }
}

void CFDDownloadStateMgr::RunHostSeq() {
  try {
    const int kind = imageKind();
    // For kind 3 the devices are added first (step 4), because RunNeuronSeq stopped after step 3.
    if (kind == 3) {
      pump();
      stateMgr().StateChange(StepProgramState(4), QString());
    }
    // Only kind 2 makes its own download object, without Neuron services; kind 3 uses the one from
    // the Neuron part.
    const bool go = kind != 2 || PrepareDownloadObject(false);
    if (go && kind == 2 && records_) {
      QStringList pending;
      for (const Record& record : *records_) {
        const auto steps = record->DownloadDevice();
        // Host-only runs keep the configurations of devices whose restore was already pending
        // before the run.
        if (!steps || !steps->StepRequired(DownloadStep::SaveConfig) || !pendingBefore_.contains(record->NeuronID()))
          continue;
        pending << record->NeuronID();
        AddStatusLine(deviceLine(6958, record));
      }
      hostKept_ = fdw::PendingConfigurations(pending);
    }
    if (go) {
      pump();
      stateMgr().StateChange(StepProgramState(5), QString());
    }
  } catch (const std::exception&) {
    const platform::Error e = fdw::CurrentEngineError();
    PutBackDevices();
    FinishDwnldSeq();
    morphFinished();
    throw e;
  }
}

void CFDDownloadStateMgr::RunNeuronHostSeq() {
  RunNeuronSeq();
  // The host part runs only when the Neuron part did not end terminated.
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
  // After the services ended, nothing is stopped or restarted.
  if (ended_) return;
  if (bStopNeuronServices) stateMgr().TermFNServices();
  RestartLinkServices();
}

void CFDDownloadStateMgr::RestoreAfterHostSeq() {
  // Each stage has its own try, so devices are put back even when the restore step fails.
  // windDown(true) also stops the Neuron services.
  try {
    pump();
    announcePendingRestores();
    stateMgr().StateChange(StepProgramState(7), QString());
  } catch (const std::exception&) {
  }
  PutBackDevices();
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
  // The image folder is read before the services stop and is set again on the new catalog.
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
    // Every listed command is disabled before the cancel is requested; a zero in the list below
    // writes an empty line.
    for (WizardCmd i : {WizardCmd::Help, WizardCmd::Download, WizardCmd::Finish, WizardCmd::Settings})
      wizard->cmdFDWizard(i).setEnabled(false);
    wizard->setMousePointer(MousePointer::Hourglass);
  }
  for (int id : {6910, 0, 6626, 6627, 6628, 6629, 0}) AddStatusLine(id == 0 ? QString() : fdw::Res(id));
  // Set before the state change, so anything that the change runs sees a cancel made by the
  // technician.
  cancelled_ = true;
  RequestTerminate();
}

void CFDDownloadStateMgr::RequestTerminate() {
  try {
    // Errors, such as a missing state manager, are swallowed, so a cancel never raises.
    stateMgr().StateChange(FDProgramState::Terminating, QString());
  } catch (const std::exception&) {
  }
}

// --- Finishing ---------------------------------------------------------------------------

void CFDDownloadStateMgr::settlePendingRestores() {
  if (!records_) return;
  for (const Record& record : *records_) {
    const QString nid = record->NeuronID();
    // Clears the flag only for devices whose transfer never began and which had no restore pending
    // before the run.
    if (!transferBegun_.contains(nid) && !pendingBefore_.contains(nid)) fdw::SetRestorePending(nid, false);
  }
}

void CFDDownloadStateMgr::FinishDwnldSeq() {
  settlePendingRestores();
  SetSeqCaption(fdw::Res(6942), DownloadStep{0});
  // Every target of the run is named: the download object's list loses the
  // devices a transfer dropped (after an error or a cancel), which are the
  // ones that need another download.
  const Devices devices = targets_ && targets_->Count() > 0   ? targets_
                          : records_ && records_->Count() > 0 ? records_
                                                              : CurrentDevicesToDownload();
  // The summaries are tried in order and the first that applies writes; DeviceSummary is the
  // fallback.
  if (!CancelSummary(devices) && !NothingSummary(devices) && !SuccessSummary(devices)) DeviceSummary(devices);
  setMousePointer(MousePointer::Default);
  // Reset so the next run starts without a technician's cancel.
  cancelled_ = false;
}

QString CFDDownloadStateMgr::summaryName(const Record& record) const {
  // Maker images (IsMakerImage() == 1) list devices by name; all others list the formatted Neuron
  // ID, indented by three spaces.
  const bool maker = imageSet_ && imageSet_->IsMakerImage() == 1;
  return QStringLiteral("   ") + (maker ? record->Name() : FlashCommon::FormatNeuronID(record->NeuronID()));
}

bool CFDDownloadStateMgr::CancelSummary(const Devices& devices) {
  const auto log = logMgr();
  if (!log || !log->DownloadCancelled()) return false;
  const int transferStep = imageKind() == 2 ? 5 : 3;
  // Only a cancel before the transfer step counts. Example: kind 1 cancelled at step 2 gives 2 < 3
  // and a cancel summary; at step 3 it gives none.
  if (log->CancelDwnldSeqState() >= transferStep) return false;
  // A host-only image goes device by device: a cancel before one device's
  // transfer can follow other devices' whole downloads, which the device
  // logs tell.
  if (imageKind() == 2 && devices)
    for (const Record& record : *devices)
      if (log->DownloadSuccess(record->NeuronID())) return false;
  // A technician's cancel writes one line; any other cancel lists the devices as failed.
  if (cancelled_) {
    AddStatusLine(fdw::Res(6924));
  } else if (devices && devices->Count() > 0) {
    AddErrorList(RecordsOf(devices));
  }
  return true;
}

QList<CFDDownloadStateMgr::Record> CFDDownloadStateMgr::RecordsOf(const Devices& devices) {
  QList<Record> records;
  if (devices)
    for (const Record& record : *devices) records << record;
  return records;
}

void CFDDownloadStateMgr::AddErrorList(const QList<Record>& failed) {
  AddStatusLine(QString());
  AddStatusLine(fdw::Res(6921));
  for (const Record& record : failed) AddStatusLine(summaryName(record));
  AddStatusLine(QString());
  AddStatusLine(fdw::Res(6922));
  AddStatusLine(fdw::Res(6923));
}

// A run that could prepare no target downloaded nothing; the reasons are the
// lines written while preparing.
bool CFDDownloadStateMgr::NothingSummary(const Devices& devices) {
  const auto log = logMgr();
  // Applies only when no target was prepared, some targets exist and nothing was cancelled.
  if (records_ || !devices || devices->Count() == 0 || (log && log->DownloadCancelled())) return false;
  AddStatusLine(QString());
  AddStatusLine(fdw::Res(6924));
  AddErrorList(RecordsOf(devices));
  return true;
}

bool CFDDownloadStateMgr::SuccessSummary(const Devices& devices) {
  const auto log = logMgr();
  if (!log || log->DownloadCancelled() || !log->DownloadSuccess(QString())) return false;
  // Success needs devices, each of them downloaded: the log knows only the
  // devices that got that far, and a target a cancel left out has no log.
  if (!devices || devices->Count() == 0) return false;
  // Besides the log's overall check, each listed device must show success.
  for (const Record& record : *devices)
    if (!log->DownloadSuccess(record->NeuronID())) return false;
  for (const QString& line : {QString(), fdw::Res(6917), QString(), fdw::Res(6925), fdw::Res(6926)})
    AddStatusLine(line);
  return true;
}

void CFDDownloadStateMgr::DeviceSummary(const Devices& devices) {
  const auto log = logMgr();
  // With no devices the error list is written without names.
  if (!devices || devices->Count() == 0) {
    AddErrorList({});
    return;
  }
  QList<Record> succeeded;
  QList<Record> failed;
  for (const Record& record : *devices) {
    bool ok = false;
    try {
      // A failing log query counts the device as failed.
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
  if (!failed.isEmpty()) AddErrorList(failed);
  // Closing lines that the success summary also writes.
  for (const QString& line : {QString(), fdw::Res(6925), fdw::Res(6926)}) AddStatusLine(line);
}
