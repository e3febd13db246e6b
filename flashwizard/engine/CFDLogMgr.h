#pragma once
// The download log of one program run: one per process, created at start-up
// and kept until the process ends. Per target device (by Neuron ID) a
// CFDDeviceLog with the results of each download step, and whether and where
// the technician cancelled. It lives in memory only.
#include "flashwizard/engine/CFDDeviceLog.h"
#include "outside/flash/flash_codes.h"
#include "platform/keyed_collection.h"

#include <QString>
#include <memory>

class CFDLogFile;
namespace flashsvc {
class DownloadDeviceInfo;
}

class CFDLogMgr {
 public:
  CFDLogMgr();
  virtual ~CFDLogMgr();
  CFDLogMgr(const CFDLogMgr&) = delete;
  CFDLogMgr& operator=(const CFDLogMgr&) = delete;

  // Starts an empty log and clears the cancel record.
  void Init();
  bool DownloadCancelled() const { return cancelled_; }
  // The download step during which the technician cancelled; -1 after Init
  // (none), 0 before the first Init.
  short CancelDwnldSeqState() const { return cancelStep_; }
  std::shared_ptr<flashsvc::DownloadDeviceInfo> CancelDwnldDevice() const { return cancelDevice_; }
  void CancelInfo(const std::shared_ptr<flashsvc::DownloadDeviceInfo>& oDownloadDevice, short iCancelDwnldSeqState);

  // Whether the device with that Neuron ID was downloaded: it has a log, no
  // error entry, and every step done. With the empty text: whether every
  // device of the log was (False without any). A cancel changes nothing here:
  // the entries written up to the cancel decide.
  bool DownloadSuccess(const QString& sNeuronID = QString());
  // Whether every step 1 to 7 is done for the device (bAssert has no effect).
  bool ValidateDwnldSeqStates(const std::shared_ptr<CFDDeviceLog>& oFDDeviceLog, bool bAssert = false);
  bool ValidateDwnldSeqState(const std::shared_ptr<CFDDeviceLog>& oFDDeviceLog, flashsvc::DownloadStep eDwnldSeqState,
                             bool bAssert = false);
  // The device's log, made (and started with the device) when there is none.
  std::shared_ptr<CFDDeviceLog> DeviceLog(const std::shared_ptr<flashsvc::DownloadDeviceInfo>& oDownloadDevice);

  // Every device log's entries, logs in the order they were made, joined by
  // "|"; their number; one entry of that combined log by its number from 1.
  QString SuccessLog() const;
  short SuccessLogCount() const;
  QString SuccessLogEntry(short iIndex) const;
  QString ErrorLog() const;
  short ErrorLogCount() const;
  QString ErrorLogEntry(short iIndex) const;

  // The text-log writer (switched off); nothing before the first Init.
  const CFDLogFile* logFile() const { return logFile_.get(); }

 private:
  using DeviceLogs = platform::KeyedCollection<std::shared_ptr<CFDDeviceLog>>;
  void release();
  QStringList entries(bool success) const;
  bool passes(const std::shared_ptr<CFDDeviceLog>& log);

  std::shared_ptr<DeviceLogs> deviceLogs_;
  std::unique_ptr<CFDLogFile> logFile_;
  bool cancelled_ = false;
  short cancelStep_ = 0;
  std::shared_ptr<flashsvc::DownloadDeviceInfo> cancelDevice_;
};
