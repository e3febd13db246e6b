// What the download page shows while a run goes on: the status lines, the
// step's caption and the progress bar; the device-log entries and error
// boxes of every step; and the handlers of every event the run hears.
#include "flashwizard/engine/CFDDownloadStateMgr.h"

#include "flashwizard/engine/CFDFlashDownload.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/CFHDownload.h"
#include "flashwizard/engine/Global.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/engine/fd_wizard_state_mgr.h"
#include "flashwizard/engine/saved_configuration.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/types.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <algorithm>

using flashsvc::DownloadState;
using flashsvc::DownloadStep;
using flashsvc::FlashErrorCode;
using flashsvc::FNServicesGlobal;
using flashsvc::FSServicesGlobal;

namespace {

// The step's number picks the texts in the switches below. Numbers with no case fall to default.
int stepNumber(DownloadStep step) { return flashsvc::toInt(step); }

// Shows text resource textId with caption resource 101 and returns the button the technician
// chose.
int box(int textId, int style) { return platform::MsgBox(fdw::Res(textId), style, fdw::Res(101)); }

}  // namespace

// --- Lines and caption ---------------------------------------------------------------

void CFDDownloadStateMgr::AddStatusLine(const QString& sText) {
  // An instance not in wizard state 5 drops every line, so only a download run writes to the page.
  if (wizardState_ != kDownloadWizardState) return;
  // Errors from the page are swallowed so that reporting never stops a run.
  try {
    if (auto wizard = MMain::FDWizard()) wizard->addS5StatusLine(sText);
  } catch (const std::exception&) {
  }
}

// A step with no caption of its own gives an empty string.
QString CFDDownloadStateMgr::StepCaption(DownloadStep eStep) {
  switch (stepNumber(eStep)) {
    case 1: return fdw::Res(6936);
    case 2: return fdw::Res(6937);
    case 3: return fdw::Res(6938);
    case 4: return fdw::Res(6940);
    case 5: return fdw::Res(6939);
    case 7: return fdw::Res(6941);
    default: return QString();
  }
}

void CFDDownloadStateMgr::SetSeqCaption(const QString& sText, DownloadStep eStep) {
  // An empty text asks for the step's own caption; any other text is shown as given.
  if (auto wizard = MMain::FDWizard()) wizard->setS5SeqCaption(sText.isEmpty() ? StepCaption(eStep) : sText);
}

QString CFDDownloadStateMgr::DeviceDisplayName(const Record& record) const {
  if (!record) return QString();
  const QString name = record->Name();
  // A record with no name, or whose name contains resource 2501, takes its name from the targets
  // page row instead. That row is keyed by the Neuron ID followed by 'X'. When the row's text
  // equals resource 6706, its sub-item is shown instead.
  if (name.isEmpty() || name.contains(fdw::Res(2501))) {
    try {
      QString text;
      QString subItem;
      auto wizard = MMain::FDWizard();
      if (wizard && wizard->s4TargetRow(record->NeuronID() + QLatin1Char('X'), text, subItem))
        return text == fdw::Res(6706) ? subItem : text;
    } catch (const std::exception&) {
    }
  }
  // If the row is missing or the lookup fails, the record's own name is used, even when it is
  // empty.
  return name;
}

QString CFDDownloadStateMgr::deviceLine(int textId, const Record& record) const {
  QString text = fdw::Res(textId);
  const QString name = DeviceDisplayName(record);
  // Only the first '?' is replaced. For example, text "A?B" with name "N" gives "ANB". Text
  // without '?' gets the name appended, followed by resource 3102.
  const int mark = text.indexOf(QLatin1Char('?'));
  if (mark >= 0) return text.replace(mark, 1, name);
  return text + name + fdw::Res(3102);
}

QString CFDDownloadStateMgr::stepLogText(bool bSuccess, DownloadStep eStep, const Record& record) const {
  int id = 0;
  // Each step has a success text and a failure text; steps 3 and 5 share failure text 6907. Any
  // other step gives an empty text, which logWithText ignores.
  switch (stepNumber(eStep)) {
    case 1: id = bSuccess ? 6901 : 6902; break;
    case 2: id = bSuccess ? 6903 : 6904; break;
    case 3: id = bSuccess ? 6905 : 6907; break;
    case 4: id = bSuccess ? 6912 : 6913; break;
    case 5: id = bSuccess ? 6906 : 6907; break;
    case 7: id = bSuccess ? 6914 : 6915; break;
    default: return QString();
  }
  return deviceLine(id, record);
}

void CFDDownloadStateMgr::logWithText(bool bSuccess, DownloadStep eStep, const Record& record, const QString& sText) {
  if (sText.isEmpty()) return;
  // A failed add-device step records the Neuron ID in addFailed_; as a set it holds each target
  // once.
  if (!bSuccess && eStep == DownloadStep::AddDevice && record) addFailed_.insert(record->NeuronID());
  WriteDeviceLog(bSuccess, record, eStep, sText);
  // Success goes only to the device log; a failure is also shown as a status line.
  if (!bSuccess) AddStatusLine(sText);
}

void CFDDownloadStateMgr::LogStepStatus(bool bSuccess, DownloadStep eStep, const Record& record) {
  // The Neuron transfer's results come from its manager only.
  if (eStep == DownloadStep::NeuronDownload) return;
  logWithText(bSuccess, eStep, record, stepLogText(bSuccess, eStep, record));
}

void CFDDownloadStateMgr::WriteDeviceLog(bool bSuccess, const Record& record, DownloadStep eStep,
                                         const QString& sText) {
  if (sText.isEmpty()) return;
  try {
    auto log = MMain::FDLogMgr();
    // Nothing is written when there is no log manager or no device log for the record.
    const auto deviceLog = log ? log->DeviceLog(record) : nullptr;
    if (!deviceLog) return;
    if (bSuccess) deviceLog->WriteSuccess(eStep, sText);
    else deviceLog->WriteError(eStep, sText);
    // A saved configuration waits for its restore, also beyond this run.
    if (bSuccess && eStep == DownloadStep::SaveConfig) fdw::SetRestorePending(record->NeuronID(), true);
    // A restore clears the pending mark, except for a target in hostKept_. There a host-image run
    // put back an earlier run's configuration, which still waits for a later download.
    if (bSuccess && eStep == DownloadStep::RestoreConfig && !hostKept_.contains(record->NeuronID()))
      fdw::SetRestorePending(record->NeuronID(), false);
  } catch (const std::exception&) {
  }
}

// --- Progress ----------------------------------------------------------------------------

void CFDDownloadStateMgr::pushProgress(bool bRange) {
  try {
    if (auto wizard = MMain::FDWizard()) {
      // Only a new range enables the bar; value updates just push the size and value.
      if (bRange) wizard->setS5ProgressEnabled(true);
      wizard->setS5Progress(progress_.Max(), progress_.Value());
    }
  } catch (const std::exception&) {
  }
}

void CFDDownloadStateMgr::SetProgressRange(short iCount) {
  progress_.SetProgressRange(iCount);
  pushProgress(true);
}

void CFDDownloadStateMgr::InitNxeProgress(short iCount) {
  QString path;
  // The path is the folder, separator resource 3120 and the file name. Without an image set, the
  // ratio is asked for an empty path.
  if (imageSet_) path = imageSet_->Folder() + fdw::Res(3120) + imageSet_->FileName();
  progress_.InitNxeProgress(iCount, NxeWriteRatio(path));
  pushProgress(true);
}

void CFDDownloadStateMgr::InitHostProgress(short iIndex) {
  double share = 0.0;
  try {
    auto fs = FSServicesGlobal::FSServices();
    const auto catalog = fs ? fs->ImageFileCatalog() : nullptr;
    // Kind 2 sizes the transfer by the image set's file name; other kinds use its IMG file name.
    const QString file = imageKind() == 2 ? imageSet_->FileName() : imageSet_->ImgFileName();
    const auto info = catalog ? catalog->ImgFileInfoByName(file) : nullptr;
    const double size = info ? info->TransferSize() : 0;
    // Ten transfer steps, never less than one byte.
    const double step = std::clamp(10.0 * (imgInfo_ ? imgInfo_->TransferStep() : 0), 1.0, 32767.0);
    // For example, transfer size 10000 with transfer step 50 gives step 500 and share 20. Without
    // IMG information the step is clamped to 1, so the share is the whole size.
    share = size / step;
  } catch (const std::exception&) {
  }
  progress_.InitHostProgress(iIndex, share, imageKind());
  // Index -1, used when a host step is retried, resets the progress without enabling the bar
  // again.
  pushProgress(iIndex != -1);
}

void CFDDownloadStateMgr::InitConfigProgress(short iDeviceCount, int iItemCount) {
  progress_.InitConfigProgress(iDeviceCount, iItemCount);
  pushProgress(true);
}

void CFDDownloadStateMgr::InitProgressRange(short iCount, int iImageKind, DownloadStep eStep) {
  // The Neuron step is sized by the file's write ratio and the host step by its transfer share.
  // Kind 2's add-device step is a range of 1 whatever the count; every other step uses the count
  // as its range.
  if (eStep == DownloadStep::NeuronDownload) InitNxeProgress(iCount);
  else if (eStep == DownloadStep::HostDownload) InitHostProgress(iCount);
  else if (iImageKind == 2 && eStep == DownloadStep::AddDevice) SetProgressRange(1);
  else SetProgressRange(iCount);
}

void CFDDownloadStateMgr::InitSeqStatus(DownloadStep eStep, int iImageKind, short iDeviceCount) {
  // An empty text makes the caption the step's own.
  SetSeqCaption(QString(), eStep);
  InitProgressRange(iDeviceCount, iImageKind, eStep);
}

void CFDDownloadStateMgr::SetProgressValue(int iIndex) {
  progress_.SetProgressValue(iIndex);
  pushProgress(false);
}

void CFDDownloadStateMgr::AddProgress(int iIndex, float fAmount) {
  progress_.AddProgress(iIndex, fAmount);
  pushProgress(false);
}

int CFDDownloadStateMgr::NxeWriteRatio(const QString& sPath) { return fdw::DownloadProgress::NxeWriteRatio(sPath); }

void CFDDownloadStateMgr::NxeStatusProgress(int iIndex, const QString& sText) {
  progress_.NxeStatusProgress(iIndex, sText);
  pushProgress(false);
}

// --- Subscriptions --------------------------------------------------------------------------

void CFDDownloadStateMgr::subscribeFlashDownload(const std::shared_ptr<CFDFlashDownload>& download) {
  // The list is cleared first, so a second call replaces the kept subscriptions instead of adding
  // to them.
  flashDownloadEvents_.clear();
  flashDownloadEvents_.push_back(download->FlashHostDownloadListenters.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, const std::shared_ptr<CFHDownload>& oFHDownload,
                                         const std::shared_ptr<flashsvc::FlashHostDownload>& oFHFlashDownload) {
        m_oFDFlashDownload_FlashHostDownloadListenters(oFHDownload, oFHFlashDownload);
      })));
  flashDownloadEvents_.push_back(download->InitS5DwnldSeqStatus.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, DownloadStep eStep, int iKind, short iCount) {
        InitSeqStatus(eStep, iKind, iCount);
      })));
  flashDownloadEvents_.push_back(
      download->FlashHostDownloadNotRequired.subscribe(platform::WhileAlive(*this, [this](CFDDownloadStateMgr&) {
        // A host download that is not required is handled as the host step's end: count -1, step
        // HostDownload and no record. It therefore passes through the same once-only end as a
        // finished transfer.
        m_oFHDownload_HostDownloadDeviceState(-1, DownloadStep::HostDownload, nullptr);
      })));
}

void CFDDownloadStateMgr::subscribeManagers() {
  auto fn = FNServicesGlobal::FNServices();
  // Raises before any list is cleared or any manager replaced.
  if (!fn) platform::Raise(platform::err::ObjectNotSet);
  downloadManagerEvents_.clear();
  configManagerEvents_.clear();
  m_oDownloadManagerListener = fn->DownloadManager();
  // The managers are kept in fields; the status-log handler below reads the transfer error through
  // the download manager field.
  m_oConfigManagerListener = fn->ConfigManager();
  flashsvc::DownloadManager& dm = *m_oDownloadManagerListener;
  downloadManagerEvents_.push_back(dm.NeuronError.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, const Record& r, DownloadStep s) {
        m_oDownloadManagerListener_NeuronError(r, s);
      })));
  downloadManagerEvents_.push_back(dm.NFDCannotOpenDriver.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&) { m_oDownloadManagerListener_NFDCannotOpenDriver(); })));
  downloadManagerEvents_.push_back(dm.NLControlStatus.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, int i, const QString& s) { NxeStatusProgress(i, s); })));
  downloadManagerEvents_.push_back(
      dm.DownloadTerminated.subscribe(platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, int, const Record&) {
        m_oDownloadManagerListener_DownloadTerminated();
      })));
  downloadManagerEvents_.push_back(dm.DownloadDeviceState.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, int i, const Record& r, DownloadState s) {
        m_oDownloadManagerListener_DownloadDeviceState(i, r, s);
      })));
  downloadManagerEvents_.push_back(dm.DownloadStatusLog.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, bool ok, const Record& r, DownloadStep s) {
        // Only SaveConfig, NeuronDownload and RestoreConfig reports are logged here. This is the
        // one path that logs the Neuron transfer, which LogStepStatus skips.
        if (s == DownloadStep::SaveConfig || s == DownloadStep::NeuronDownload || s == DownloadStep::RestoreConfig)
          logWithText(ok, s, r, stepLogText(ok, s, r));
        // An image file changed since the confirmation: the line says which
        // and what to do, as the transfer error tells it.
        if (!ok && s == DownloadStep::NeuronDownload && r && m_oDownloadManagerListener) {
          // The error is looked up by Neuron ID. Only ImageChanged adds a second failure line,
          // with the error's own text.
          const platform::Error why = m_oDownloadManagerListener->TransferError(r->NeuronID());
          if (why.number() == lonsim::err::ImageChanged) logWithText(false, s, r, platform::ErrorText(why));
        }
      })));
  flashsvc::ConfigManager& cm = *m_oConfigManagerListener;
  configManagerEvents_.push_back(cm.DownloadDeviceState.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, int i, const Record& r, DownloadState s) {
        m_oConfigManagerListener_DownloadDeviceState(i, r, s);
      })));
  configManagerEvents_.push_back(cm.DownloadStatusLog.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, bool ok, const Record& r, DownloadStep s) {
        // From the configuration manager, only restore reports are logged.
        if (s == DownloadStep::RestoreConfig) LogStepStatus(ok, s, r);
      })));
}

// --- The program state manager's events -------------------------------------------------------

void CFDDownloadStateMgr::m_oFDStateMgrListener_ServerFoundConnect(bool& bConnect, bool& bPermanent) {
  // A permanent server is always connected. Any other is refused, and the wizard's state manager
  // is told the server was found.
  if (bPermanent) {
    bConnect = true;
    return;
  }
  bConnect = false;
  if (auto wizardStateMgr = MMain::FDWizardStateMgr()) wizardStateMgr->setPalixServerFound(true);
}

void CFDDownloadStateMgr::m_oFDStateMgrListener_DownloadStatus(const QString& sMsg) { AddStatusLine(sMsg); }

void CFDDownloadStateMgr::m_oFDStateMgrListener_DownloadDeviceState(short iCount, const Record& oDownloadDevice,
                                                                    int eDwnldSeqState) {
  if (iCount == -1) {
    // Count -1 ends the step: value -1, then a one-second wait that lets window messages through.
    SetProgressValue(-1);
    sleep(1000);
    return;
  }
  int id = 0;
  // Only states 2 and 4 give a line, using the success texts stepLogText uses for steps 2 and 4.
  // Every other state changes nothing.
  if (eDwnldSeqState == 2) id = 6903;
  else if (eDwnldSeqState == 4) id = 6912;
  if (id == 0) return;
  SetProgressValue(iCount);
  AddStatusLine(deviceLine(id, oDownloadDevice));
}

void CFDDownloadStateMgr::m_oFDStateMgrListener_DownloadStatusLog(bool bSuccess, const Record& oDownloadDevice,
                                                                  int eDwnldSeqState) {
  // The number becomes a DownloadStep only for states 2 and 4; any other state is not logged.
  if (eDwnldSeqState == 2 || eDwnldSeqState == 4)
    LogStepStatus(bSuccess, DownloadStep{eDwnldSeqState}, oDownloadDevice);
}

// --- The download object's and the host download's events --------------------------------------

void CFDDownloadStateMgr::m_oFDFlashDownload_FlashHostDownloadListenters(
    const std::shared_ptr<CFHDownload>& oFHDownload,
    const std::shared_ptr<flashsvc::FlashHostDownload>& oFHFlashDownload) {
  // The earlier host download's subscriptions go first. A null host download leaves both fields
  // empty and nothing subscribed.
  hostDownloadEvents_.clear();
  m_oFHDownload = oFHDownload;
  m_oFHFlashDownload = oFHFlashDownload;
  if (!oFHDownload) return;
  CFHDownload& host = *oFHDownload;
  hostDownloadEvents_.push_back(host.WaitingForApplicationRestart.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, bool bWait, short iCount, const Record& r) {
        m_oFHDownload_WaitingForApplicationRestart(bWait, iCount, r);
      })));
  hostDownloadEvents_.push_back(host.UpdateProgressBar.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, short iCount, int iValue) {
        // The host's progress value is added to the device's share of the bar as a float.
        AddProgress(iCount, static_cast<float>(iValue));
      })));
  hostDownloadEvents_.push_back(host.HostDownloadStatusLog.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, DownloadStep s, const Record& r) {
        // Every host status-log event is logged as a success.
        LogStepStatus(true, s, r);
        // The component's save replaced a configuration kept from an earlier run: it is put back.
        if (s == DownloadStep::SaveConfig && r && hostKept_.contains(r->NeuronID()))
          fdw::KeepPendingConfigurations({{r->NeuronID(), hostKept_.value(r->NeuronID())}});
      })));
  hostDownloadEvents_.push_back(host.HostDownloadSaveRestoreConfigInit.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, short n, int k) {
        // Kind 2 sizes the save and restore progress for one device, whatever count the host
        // gives.
        InitConfigProgress(imageKind() == 2 ? short(1) : n, k);
      })));
  hostDownloadEvents_.push_back(host.HostError.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, FlashErrorCode code, DownloadStep s, const Record& r,
                                         bool& retry) { m_oFHDownload_HostError(code, s, r, retry); })));
  hostDownloadEvents_.push_back(host.HostDownloadDeviceState.subscribe(
      platform::WhileAlive(*this, [this](CFDDownloadStateMgr&, short i, DownloadStep s, const Record& r) {
        m_oFHDownload_HostDownloadDeviceState(i, s, r);
      })));
}

void CFDDownloadStateMgr::m_oFHDownload_WaitingForApplicationRestart(bool bWait, short iDeviceCount,
                                                                     const Record& oDownloadDevice) {
  QString line;
  if (bWait) {
    line = fdw::Res(3439);
    // The text's '?' is replaced by the device's name.
    line.replace(line.indexOf(QLatin1Char('?')), 1, DeviceDisplayName(oDownloadDevice));
  } else {
    // A second's wait comes before the line saying the device is back.
    sleep(1000);
    line = DeviceDisplayName(oDownloadDevice) + fdw::Res(3440);
  }
  AddStatusLine(line);
  // Both the waiting and the back report add 5 to the device's progress.
  AddProgress(iDeviceCount, 5.0f);
}

void CFDDownloadStateMgr::m_oFHDownload_HostError(FlashErrorCode eFlashErrorCode, DownloadStep eDownloadSeqState,
                                                  const Record& oDownloadDevice, bool& bRetryDownload) {
  namespace mb = platform::mb;
  // Retry starts false, so only a Retry or Yes answer below makes the host download try again.
  bRetryDownload = false;
  const int step = stepNumber(eDownloadSeqState);
  int answer = 0;
  bool shown = true;
  switch (eFlashErrorCode) {
    // A CRC error asks Yes or No; Yes retries.
    case FlashErrorCode::CrcError: answer = box(5125, mb::YesNo + mb::Critical); break;
    case FlashErrorCode::CommunicationLost:
      // For lost communication, step 5 offers Retry or Cancel, while steps 1 and 7 show only OK.
      // Any other step shows no box but still logs the failure.
      if (step == 5) answer = box(6931, mb::RetryCancel + mb::Critical);
      else if (step == 1) answer = box(6929, mb::OKOnly + mb::Critical);
      else if (step == 7) answer = box(6932, mb::OKOnly + mb::Critical);
      else shown = false;
      break;
    case FlashErrorCode::ConfigurationError:
      if (step == 1) answer = box(6933, mb::OKOnly + mb::Critical);
      else if (step == 7) answer = box(6934, mb::OKOnly + mb::Critical);
      else shown = false;
      break;
    case FlashErrorCode::TemplateMissing: answer = box(6707, mb::OKOnly + mb::Exclamation); break;
    // An error code with no case shows no box and is logged as a failed step.
    default: shown = false; break;
  }
  // Window messages are let through after a box before the answer is acted on.
  if (shown) pump();
  if (answer == platform::mr::Retry || answer == platform::mr::Yes) {
    // A retry resets the host progress with index -1 and logs no failure for the step.
    InitHostProgress(-1);
    bRetryDownload = true;
    return;
  }
  // Every answer that is not a retry, and every error shown without a box, logs the step's failure
  // text and a status line.
  LogStepStatus(false, eDownloadSeqState, oDownloadDevice);
}

void CFDDownloadStateMgr::m_oFHDownload_HostDownloadDeviceState(short iDeviceCnt, DownloadStep eDwnldSeqState,
                                                                const Record& oDownloadDevice) {
  const int step = stepNumber(eDwnldSeqState);
  const int kind = imageKind();
  // A real device count reports one device within a step; -1 reports the step's end.
  if (iDeviceCnt != -1) {
    int id = 0;
    switch (step) {
      case 1: id = 6901; break;
      case 2: id = 6903; break;
      case 4: id = 6912; break;
      case 5: id = 6906; break;
      case 7: id = 6914; break;
      default: break;
    }
    // When a device reaches step 5, its host transfer is marked as begun. Cancel is disabled when
    // the count reaches the number of devices to download, or at once with one device. With 3
    // devices it goes at the third report.
    if (step == 5) {
      if (oDownloadDevice) transferBegun_.insert(oDownloadDevice->NeuronID());
      const short count = deviceCountToDownload();
      if (count == iDeviceCnt || count == 1) disableS5Cancel();
    }
    // Steps other than 1, 2, 4, 5 and 7 stop here; step 5 has already been noted.
    if (id == 0) return;
    const QString line = deviceLine(id, oDownloadDevice);
    // For kind 2, each device report resets the caption. Step 5 starts a host range at the
    // device's index, and steps 2 and 4 a range of 1.
    if (kind == 2) {
      SetSeqCaption(QString(), eDwnldSeqState);
      if (step == 5) InitHostProgress(iDeviceCnt);
      else if (step == 2 || step == 4) SetProgressRange(1);
    }
    // The host step adds 20 to the device's progress. Kind 2's steps 2 and 4 fill their range of
    // 1. Other steps show the count as the value.
    if (step == 5) AddProgress(iDeviceCnt, 20.0f);
    else if (kind == 2 && (step == 2 || step == 4)) SetProgressValue(1);
    else SetProgressValue(iDeviceCnt);
    AddStatusLine(line);
    return;
  }
  if (step == 5) {
    // The host step can end only once: whatever reports its end later
    // (a stopped component, a step that needed no transfer) changes nothing.
    if (hostStepEnded_) return;
    hostStepEnded_ = true;
    // A cancelled host transfer has ended: the download is terminated.
    if (programState() == FDProgramState::Terminating) stateMgr().SetProgramState(FDProgramState::Terminated);
    // The end adds the last 20 at index -1.
    AddProgress(-1, 20.0f);
    // Kind 3 waits a second, then calls RestoreAfterHostSeq; other kinds call PutBackDevices.
    // Either way the run then finishes and ends with FinishDwnldSeq and morphFinished.
    if (kind == 3) {
      sleep(1000);
      RestoreAfterHostSeq();
    } else {
      PutBackDevices();
    }
    FinishDwnldSeq();
    morphFinished();
    return;
  }
  // The end of any step other than 5 sets the value to -1.
  SetProgressValue(-1);
  // During a cancel, the end of any such step marks the program Terminated and writes the cancel
  // information for that step's number. Errors there are swallowed.
  if (programState() == FDProgramState::Terminating) {
    try {
      stateMgr().SetProgramState(FDProgramState::Terminated);
      if (auto log = MMain::FDLogMgr()) log->CancelInfo(oDownloadDevice, static_cast<short>(step));
    } catch (const std::exception&) {
    }
  } else if (step == 1 && deviceCountToDownload() == 1) {
    disableS5Cancel();
  }
  // Every step end except the host step's waits one second.
  sleep(1000);
}

// --- The outside managers' events ----------------------------------------------------------------

void CFDDownloadStateMgr::m_oDownloadManagerListener_DownloadDeviceState(int iCount, const Record& oDownloadDevice,
                                                                         DownloadState eDownloadState) {
  const int code = flashsvc::toInt(eDownloadState);
  // Count -1 ends a stage, and only image kinds 1 and 3 act on it.
  if (iCount == -1) {
    const int kind = imageKind();
    if (kind != 1 && kind != 3) return;
    auto log = MMain::FDLogMgr();
    const bool terminating = programState() == FDProgramState::Terminating;
    // Code 6 ends the Neuron progress, writes cancel information for step 3 when cancelling, and
    // waits 250 ms. Codes 11 and 2 set the value to -1, write cancel information for step 1 when
    // cancelling, and wait a second. Other codes do nothing.
    if (code == 6) {
      NxeStatusProgress(-1, QString());
      if (terminating && log) log->CancelInfo(oDownloadDevice, 3);
      sleep(250);
    } else if (code == 11 || code == 2) {
      SetProgressValue(-1);
      if (terminating && log) log->CancelInfo(oDownloadDevice, 1);
      sleep(1000);
    }
    return;
  }
  // A per-device code 6 marks the device's transfer as begun.
  if (code == 6 && oDownloadDevice) transferBegun_.insert(oDownloadDevice->NeuronID());
  // Cancel is disabled once the count reaches the number of devices to download while the Neuron
  // download runs.
  if (deviceCountToDownload() == iCount && programState() == FDProgramState::NeuronDownloading) disableS5Cancel();
  int id = 0;
  // Only codes 2 and 6 give a line.
  if (code == 2) id = 6901;
  else if (code == 6) id = 6905;
  if (id == 0) return;
  const QString line = deviceLine(id, oDownloadDevice);
  // The code 6 line also goes to the Neuron progress; code 2 sets the value to the count.
  if (code == 6) NxeStatusProgress(iCount, line);
  else SetProgressValue(iCount);
  AddStatusLine(line);
}

void CFDDownloadStateMgr::m_oDownloadManagerListener_DownloadTerminated() {
  try {
    // On termination, the download object's list is replaced by the download manager's devices.
    // Targets not in that list are then unticked in the wizard. A missing object or services, or
    // any error, leaves everything as it was.
    const auto download = stateMgr().FDFlashDownload();
    auto fn = FNServicesGlobal::FNServices();
    if (!download || !fn) return;
    download->DevicesToDownload(fn->DownloadManager()->Devices());
    if (const Devices kept = download->DevicesToDownload())
      if (auto wizardStateMgr = MMain::FDWizardStateMgr()) wizardStateMgr->UncheckTargetsNotIn(kept);
  } catch (const std::exception&) {
  }
}

void CFDDownloadStateMgr::m_oDownloadManagerListener_NeuronError(const Record& oDownloadDevice,
                                                                 DownloadStep eDownloadSeqState) {
  namespace mb = platform::mb;
  // Lost is assumed until the device answers. Without a link manager, record or device, or on an
  // error, the lost-communication text is chosen.
  bool lost = true;
  try {
    const auto link = CurrentLinkManager();
    const auto device = link && oDownloadDevice ? link->DeviceByID(oDownloadDevice->DeviceID()) : nullptr;
    if (device) lost = !Global::QueryDeviceStatus(device);
  } catch (const std::exception&) {
  }
  // Text 6930 covers every other step. Save and restore choose between lost and configuration
  // texts, the same ones the host error boxes use for steps 1 and 7.
  int id = 6930;
  if (eDownloadSeqState == DownloadStep::SaveConfig) id = lost ? 6929 : 6933;
  else if (eDownloadSeqState == DownloadStep::RestoreConfig) id = lost ? 6932 : 6934;
  (void)box(id, mb::OKOnly + mb::Critical);
  const auto steps = oDownloadDevice ? oDownloadDevice->DownloadDevice() : nullptr;
  // After the box, the download is terminated only when the device's status for that step says it
  // ends the download; otherwise the run goes on.
  if (steps && steps->StepStatus(eDownloadSeqState) == flashsvc::StepStatusCode::EndsDownload) RequestTerminate();
}

void CFDDownloadStateMgr::m_oDownloadManagerListener_NFDCannotOpenDriver() {
  (void)box(4609, platform::mb::OKOnly + platform::mb::Exclamation);
}

void CFDDownloadStateMgr::m_oConfigManagerListener_DownloadDeviceState(int iCount, const Record& oDownloadDevice,
                                                                       DownloadState eDownloadState) {
  // Count -1 ends the stage: value -1 and no line.
  if (iCount == -1) {
    SetProgressValue(-1);
    return;
  }
  // Only Restoring reports give a line, with the restore success text 6914.
  if (eDownloadState != DownloadState::Restoring) return;
  const QString line = deviceLine(6914, oDownloadDevice);
  SetProgressValue(iCount);
  AddStatusLine(line);
}
