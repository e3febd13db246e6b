#pragma once
// The flash-host component (host-processor images, ".img") and the explicit
// message exchange with a device's host processor.
//
// FlashHostDownload, made anew for every device (and for every host query):
//  - Setup(..., query True): asks every device of the link's database for its
//    host processor, one device per message-loop turn, paced by the channel;
//    HostDevices then holds the Neuron IDs (keys and items) of the devices
//    that have one.
//  - Setup(..., query False), then StartDownload(device, downloadDevice):
//    returns at once; the transfer then runs on the message loop and reports
//    through the five events. Per device, for a host-only image (kind 2), the
//    phases the download device requires; for a Neuron-and-host image only
//    the transfer:
//    (status codes: HostPhase, flash_codes.h)
//      save configuration   UpdateStatus 1, HostDownloadSaveRestoreConfigInit(items),
//                           UpdateStatus 2, UpdateProgressBar(items), UpdateStatusLog 1
//      remove from the link UpdateStatus 8, UpdateStatusLog 8
//      transfer             UpdateStatus 4, UpdateProgressBar(1) every 10 blocks of
//                           ImgFileInfo.TransferStep bytes (each block one message on
//                           the channel, then 15 ms for the host to program it)
//      restart              UpdateStatus 5, (the application starts) UpdateStatusLog 6
//      add to the link      UpdateStatus 9, UpdateStatusLog 9
//      restore              UpdateStatus 10, HostDownloadSaveRestoreConfigInit(items),
//                           UpdateStatus 11, UpdateProgressBar(items), UpdateStatusLog 10
//      done                 UpdateStatusLog 14
//  - A failure raises ErrorEvent(code, status of the phase) and waits
//    (FlashErrorCode): CrcError (Retry(True) sends the block again),
//    CommunicationLost or the device stopped answering (Retry(False) starts
//    the phase again), ConfigurationError (the device refused the save or
//    restore), TemplateMissing (the image has no configuration template for
//    the device's host code).
//  - Cancel: a device whose transfer has begun is finished (its remaining
//    phases run, then 14); otherwise the device is put back on the link when
//    it was taken off, and the component stops: Status 18, StoppedStatus the
//    phase it was in at the Cancel (8 removing, 9 adding, ...),
//    UpdateStatusLog 18. Status is 18 from the Cancel on.
//  - A listener that raises into the component (its events are raised from
//    the message loop, where nobody could catch the failure) ends the device:
//    the device goes back on the link when it was taken off, and the
//    component stops as after a Cancel (StoppedStatus the phase it was in,
//    UpdateStatusLog 18).
//  - A refused save or restore is a ConfigurationError; a refused removal or
//    addition (a fault, or a program ID or device ID that is not the
//    device's: removal with the download device's program ID, addition with
//    ImgFileInfo.ProgramID) is a failure of that phase, CommunicationLost.
//  - The transfer announces the image's size and CRC; a device whose bytes do
//    not pass fails the transfer (CommunicationLost, Retry(False) sends it
//    all again) and its host stays without its application until one passes.
// The component may be released, or called again, from inside its own events.
//
// Faults of the network description acting here: "FlashHostDownload.Setup",
// "FlashHostDownload.StartDownload", "ExplicitMsgManager.ReadHostDeviceInfo"
// (raise their number and description) and the devices' host faults
// (hostCrcError, hostCommLost, a locked host, stopsAnswering in
// "HostDownload", saveConfigFails, restoreConfigFails).
#include "outside/flash/download_records.h"
#include "outside/flash/flash_codes.h"
#include "outside/flash/image_catalog.h"
#include "outside/link/link_manager.h"
#include "platform/event.h"
#include "platform/keyed_collection.h"

#include <QString>
#include <memory>

namespace flashsvc {

// What a device's host processor tells of itself.
class HostDeviceInfo {
 public:
  int HardwareModel() const { return hardwareModel_; }
  QString HostRevisionA() const { return revisionA_; }
  QString HostRevisionB() const { return revisionB_; }
  bool Locked() const { return locked_; }
  // The host's configuration template code (which template saves and restores its configuration).
  int HostCode() const { return hostCode_; }

  HostDeviceInfo(int hardwareModel, QString revisionA, QString revisionB, bool locked, int hostCode)
      : hardwareModel_(hardwareModel),
        revisionA_(std::move(revisionA)),
        revisionB_(std::move(revisionB)),
        locked_(locked),
        hostCode_(hostCode) {}

 private:
  int hardwareModel_;
  QString revisionA_, revisionB_;
  bool locked_;
  int hostCode_;
};

// The explicit-message exchange with host processors.
class ExplicitMsgManager {
 public:
  // The link network the exchange runs on.
  void Attach(const std::shared_ptr<linksvc::LinkNetwork>& network);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool Active() const { return active_; }
  void setActive(bool on) { active_ = on; }
  // Ends the exchange with a device whose host transfer ended (nothing is sent).
  void FinishDevice(const std::shared_ptr<linksvc::LinkDevice>& device, const QString& text, bool keep);
  // Reads the device's host information; raises when not attached or not
  // enabled (5), when the device does not answer (1301) or has no host (1303).
  std::shared_ptr<HostDeviceInfo> ReadHostDeviceInfo(const std::shared_ptr<linksvc::LinkDevice>& device);

 private:
  std::shared_ptr<linksvc::LinkNetwork> network_;
  bool enabled_ = false;
  bool active_ = false;
};

class FlashHostDownload : public std::enable_shared_from_this<FlashHostDownload> {
 public:
  FlashHostDownload();
  ~FlashHostDownload();
  FlashHostDownload(const FlashHostDownload&) = delete;
  FlashHostDownload& operator=(const FlashHostDownload&) = delete;

  HostPhase Status() const;
  HostPhase StoppedStatus() const;
  // After a host query: the devices with a host processor (key and item: Neuron ID).
  std::shared_ptr<platform::KeyedCollection<QString>> HostDevices() const;

  void Setup(const std::shared_ptr<ImageFilesInfo>& imageSet, const std::shared_ptr<ImgFileInfo>& imgInfo, bool direct,
             const std::shared_ptr<linksvc::LinkChannel>& channel, const std::shared_ptr<linksvc::LinkManager>& link,
             bool query, long processorType);
  void StartDownload(const std::shared_ptr<linksvc::LinkDevice>& device,
                     const std::shared_ptr<DownloadDevice>& downloadDevice);
  void Retry(bool crcError);
  void Cancel();

  platform::Event<int> UpdateProgressBar;                   // iValue
  platform::Event<HostPhase, const QString&> UpdateStatus;  // iValue, sMsg
  platform::Event<FlashErrorCode, HostPhase> ErrorEvent;    // eFlashErrorCode, iValue
  platform::Event<HostPhase> UpdateStatusLog;               // iValue
  platform::Event<int> HostDownloadSaveRestoreConfigInit;   // iNciCount

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void runQuery();
  void run();
  void schedule(int delayMs);
  void stopAfterListenerFailure();
};

}  // namespace flashsvc
