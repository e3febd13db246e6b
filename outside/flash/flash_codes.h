#pragma once
// The numbered codes the flash services pass to their callers, as the
// download machinery numbers them. Each is a type of its own, so a step
// cannot be passed where a status or a phase is expected; toInt gives the
// number, and streaming one (test messages) prints the number.
#include <ostream>
#include <type_traits>

namespace flashsvc {

// Download-sequence steps (eDownloadSeqState).
enum class DownloadStep {
  SaveConfig = 1,
  RemoveDevice = 2,
  NeuronDownload = 3,
  AddDevice = 4,
  HostDownload = 5,
  RemoveAddDevice = 6,
  RestoreConfig = 7,
};

// What a failure of one device in one step does to the run
// (DownloadDevice::StepStatus).
enum class StepStatusCode {
  NotTaking = 0,     // the device does not take part in the step
  EndsDownload = 1,  // the whole download ends (its configuration would be lost)
  EndsStep = 2,      // the step ends for every device
  SkipsDevice = 3,   // only this device drops out; the others go on
};

// What the managers' DownloadDeviceState events report a device is going
// through (eDownloadState; not a sequence step).
enum class DownloadState {
  Saving = 2,        // saving a device's configuration
  Transferring = 6,  // transferring the NXE file to a device
  Restoring = 11,    // restoring a device's configuration
};

// The host component's status codes (UpdateStatus, UpdateStatusLog, Status,
// StoppedStatus): the phase of a device's host download.
enum class HostPhase {
  None = 0,                // nothing started (StoppedStatus before a stop)
  SavingConfig = 1,        // saving the configuration
  ReadingConfig = 2,       // ... reading it from the device
  Transferring = 4,        // the host image transfer
  RestartAhead = 5,        // waiting for the application to start
  Restarted = 6,           // the application has started
  Removing = 8,            // removing the device from the link
  Adding = 9,              // adding it back
  RestoringConfig = 10,    // restoring the configuration
  WritingConfig = 11,      // ... writing it to the device
  DeviceDone = 14,         // the device is done
  RemovingAndAdding = 16,  // removing and adding
  Stopped = 18,            // the component stopped (after a Cancel)
};

// The host component's error codes (ErrorEvent's eFlashErrorCode).
enum class FlashErrorCode {
  CrcError = 1,            // Retry(True) sends the block again
  CommunicationLost = 2,   // or the device stopped answering; Retry(False) starts the phase again
  ConfigurationError = 3,  // the device refused the save or restore; never retried
  TemplateMissing = 4,     // the image has no configuration template for the host code
};

template <class Code>
requires std::is_enum_v<Code>
constexpr int toInt(Code code) { return static_cast<int>(code); }

template <class Code>
requires std::is_enum_v<Code> std::ostream& operator<<(std::ostream& out, Code code) { return out << toInt(code); }

}  // namespace flashsvc
