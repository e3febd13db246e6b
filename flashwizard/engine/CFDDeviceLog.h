#pragma once
// The download log of one target device: its success and error entries, in
// the order written, and for each download step whether it is done.
#include "outside/flash/flash_codes.h"
#include "platform/keyed_collection.h"

#include <QString>
#include <array>
#include <memory>

namespace flashsvc {
class DownloadDeviceInfo;
}

class CFDLogMgr;

class CFDDeviceLog {
 public:
  // Starts the log of a device: no entries, and each step done when the
  // device does not take part in it.
  void Init(const std::shared_ptr<flashsvc::DownloadDeviceInfo>& oDownloadDevice);
  // Whether the step is done; a step outside 1 to 7 raises error 9.
  bool DownloadSeqStateStatus(flashsvc::DownloadStep eDwnldSeqState) const;
  std::shared_ptr<flashsvc::DownloadDeviceInfo> DownLoadDevice() const { return device_; }
  // The device's Neuron ID and name; empty without a device.
  QString NeuronID() const;
  QString DeviceName() const;

  // Adds an entry (after Init; before it nothing happens) and marks the step
  // done (success) or not done (error); a step outside 1 to 7 raises error 9
  // after the entry was added.
  void WriteSuccess(flashsvc::DownloadStep eDwnldSeqState, const QString& sText);
  void WriteError(flashsvc::DownloadStep eDwnldSeqState, const QString& sText);

  // The entries joined by "|"; their number; one entry by its number from 1
  // (empty when there is none).
  QString SuccessLog() const;
  short SuccessLogCount() const;
  QString SuccessLogEntry(short iIndex) const;
  QString ErrorLog() const;
  short ErrorLogCount() const;
  QString ErrLogEntry(short iIndex) const;

 private:
  friend class CFDLogMgr;  // only the log manager makes device logs
  CFDDeviceLog() = default;

  using Entries = platform::KeyedCollection<QString>;
  static QString joined(const std::shared_ptr<Entries>& entries);
  static QString entry(const std::shared_ptr<Entries>& entries, short index);
  void write(const std::shared_ptr<Entries>& entries, short& next, flashsvc::DownloadStep step, const QString& text,
             bool done);
  static int stepIndex(flashsvc::DownloadStep step);

  std::shared_ptr<Entries> success_;
  std::shared_ptr<Entries> errors_;
  short nextSuccess_ = 0;
  short nextError_ = 0;
  std::shared_ptr<flashsvc::DownloadDeviceInfo> device_;
  std::array<bool, 7> done_{};
};
