/*
 * Gathers the download logs of a run, one per device keyed by its Neuron ID, and judges whether
 * the run succeeded. Init must come first: it opens a fresh log collection that DeviceLog fills,
 * finding a device's log or creating one. DownloadSuccess judges one device or all of them by
 * their error count and seven step statuses. The success and error views collect the entries of
 * every device log, in the collection's order, with 1-based indices.
 */
#include "flashwizard/engine/CFDLogMgr.h"

#include "flashwizard/engine/CFDLogFile.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "platform/error.h"

#include <QStringList>

using flashsvc::DownloadStep;

CFDLogMgr::CFDLogMgr() = default;

CFDLogMgr::~CFDLogMgr() { release(); }

// Errors from stopping the log file are swallowed, so the destructor and Init always finish the
// release.
void CFDLogMgr::release() {
  deviceLogs_.reset();
  if (logFile_) {
    try {
      logFile_->TermFDLogFile();
    } catch (const std::exception&) {
    }
    logFile_.reset();
  }
  cancelDevice_.reset();
}

void CFDLogMgr::Init() {
  // Releasing first lets a repeated Init start from an empty collection; a cancel step of -1 means
  // no cancel is recorded.
  release();
  deviceLogs_ = std::make_shared<DeviceLogs>();
  logFile_ = std::make_unique<CFDLogFile>();
  logFile_->InitFDLogFile();
  cancelled_ = false;
  cancelStep_ = -1;
  cancelDevice_.reset();
}

void CFDLogMgr::CancelInfo(const std::shared_ptr<flashsvc::DownloadDeviceInfo>& oDownloadDevice,
                           short iCancelDwnldSeqState) {
  cancelStep_ = iCancelDwnldSeqState;
  cancelDevice_ = oDownloadDevice;
  cancelled_ = true;
}

bool CFDLogMgr::ValidateDwnldSeqStates(const std::shared_ptr<CFDDeviceLog>& oFDDeviceLog, bool /*bAssert*/) {
  if (!oFDDeviceLog) platform::Raise(platform::err::ObjectNotSet);
  // A device passes only if each of steps 1 through 7 reports a status; the first that does not
  // fails it.
  for (int step = 1; step <= 7; ++step)
    if (!oFDDeviceLog->DownloadSeqStateStatus(DownloadStep{step})) return false;
  return true;
}

bool CFDLogMgr::ValidateDwnldSeqState(const std::shared_ptr<CFDDeviceLog>& oFDDeviceLog, DownloadStep eDwnldSeqState,
                                      bool /*bAssert*/) {
  if (!oFDDeviceLog) platform::Raise(platform::err::ObjectNotSet);
  return oFDDeviceLog->DownloadSeqStateStatus(eDwnldSeqState);
}

bool CFDLogMgr::passes(const std::shared_ptr<CFDDeviceLog>& log) {
  return log && log->ErrorLogCount() == 0 && ValidateDwnldSeqStates(log);
}

bool CFDLogMgr::DownloadSuccess(const QString& sNeuronID) {
  // A non-empty ID judges only that device, and an ID with no log counts as a failure.
  if (!sNeuronID.isEmpty()) {
    const auto log = deviceLogs_ ? deviceLogs_->Find(sNeuronID) : std::nullopt;
    return log && passes(*log);
  }
  // A log that holds no device downloaded nothing.
  if (!deviceLogs_ || deviceLogs_->Count() == 0) return false;
  for (const auto& log : *deviceLogs_)
    if (!passes(log)) return false;
  return true;
}

std::shared_ptr<CFDDeviceLog> CFDLogMgr::DeviceLog(
    const std::shared_ptr<flashsvc::DownloadDeviceInfo>& oDownloadDevice) {
  if (!oDownloadDevice) platform::Raise(platform::err::ObjectNotSet);
  const QString key = oDownloadDevice->NeuronID();
  if (deviceLogs_)
    if (auto found = deviceLogs_->Find(key)) return *found;
  std::shared_ptr<CFDDeviceLog> log(new CFDDeviceLog);
  log->Init(oDownloadDevice);
  // Before Init there is no collection, so the new log is built and then this raises.
  if (!deviceLogs_) platform::Raise(platform::err::ObjectNotSet);
  deviceLogs_->Add(log, key);
  return log;
}

QStringList CFDLogMgr::entries(bool success) const {
  QStringList out;
  if (!deviceLogs_) return out;
  for (const auto& log : *deviceLogs_) {
    const short count = success ? log->SuccessLogCount() : log->ErrorLogCount();
    for (short i = 1; i <= count; ++i) out << (success ? log->SuccessLogEntry(i) : log->ErrLogEntry(i));
  }
  return out;
}

QString CFDLogMgr::SuccessLog() const { return entries(true).join(fdw::Res(6951)); }
short CFDLogMgr::SuccessLogCount() const { return static_cast<short>(entries(true).size()); }
QString CFDLogMgr::SuccessLogEntry(short iIndex) const {
  const QStringList all = entries(true);
  // An index outside 1 to the entry count, such as 0, gives an empty string.
  return iIndex >= 1 && iIndex <= all.size() ? all[iIndex - 1] : QString();
}
QString CFDLogMgr::ErrorLog() const { return entries(false).join(fdw::Res(6951)); }
short CFDLogMgr::ErrorLogCount() const { return static_cast<short>(entries(false).size()); }
QString CFDLogMgr::ErrorLogEntry(short iIndex) const {
  const QStringList all = entries(false);
  return iIndex >= 1 && iIndex <= all.size() ? all[iIndex - 1] : QString();
}
