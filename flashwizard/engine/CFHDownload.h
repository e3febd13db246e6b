#pragma once
// The host-image download of one host step: transfers the ".img" image to
// the step's devices one at a time, each through a fresh flash-host
// component, and turns the component's events into its own for the download
// sequence (events 1 to 6) and the download object (HostDevicesDownloaded).
// For a host-only image the component also saves, removes, adds and restores
// each device's configuration itself; those phases are reported as the
// matching download steps.
//
// Init, then Download for the first device; every further transition waits
// for a component event (there is no time-out here). It ends with
// HostDownloadDeviceState(-1, 5): after the last device, after a cancel, or
// after an error that ends the step.
#include "outside/flash/flash_codes.h"
#include "platform/event.h"
#include "platform/keyed_collection.h"

#include <QString>
#include <memory>
#include <vector>

namespace flashsvc {
class DeviceCollection;
class DownloadDeviceInfo;
class ExplicitMsgManager;
class FlashHostDownload;
class ImageFilesInfo;
class ImgFileInfo;
}  // namespace flashsvc
namespace linksvc {
class LinkDevice;
class LinkManager;
class LinkNetwork;
}  // namespace linksvc

class CFHDownload : public std::enable_shared_from_this<CFHDownload> {
 public:
  using Record = std::shared_ptr<flashsvc::DownloadDeviceInfo>;

  CFHDownload();
  ~CFHDownload();
  CFHDownload(const CFHDownload&) = delete;
  CFHDownload& operator=(const CFHDownload&) = delete;

  // Prepares the transfer: the devices of the list that are live on the
  // link, in the link's order. False when anything failed; raises nothing.
  bool Init(const std::shared_ptr<linksvc::LinkManager>& oIOwsLinkManager,
            const std::shared_ptr<flashsvc::DeviceCollection>& oDevicesToDownload,
            const std::shared_ptr<flashsvc::ImageFilesInfo>& oIImageFilesInfo,
            const std::shared_ptr<flashsvc::ImgFileInfo>& oIImgFileInfo);
  // The current device's component; nothing before the first device and after the end.
  std::shared_ptr<flashsvc::FlashHostDownload> FHFlashDownload() const { return m_oFHFlashDownload; }
  // Cancels the current component; the transfer ends when the device is
  // next finished or skipped. Raises error 91 without a component.
  void TerminateDownload();
  // Starts the transfer to the next device.
  void Download();

  // The download step a component status belongs to.
  static flashsvc::DownloadStep StatusStep(flashsvc::HostPhase iValue);

  // --- Events (iDeviceCnt: the current device's position from 1) --------------
  platform::Event<bool, short, const Record&> WaitingForApplicationRestart;      // bWait, iDeviceCnt, oDownloadDevice
  platform::Event<short, int> UpdateProgressBar;                                 // iDeviceCnt, iValue
  platform::Event<flashsvc::DownloadStep, const Record&> HostDownloadStatusLog;  // eDwnldSeqState, oDownloadDevice
  // iDeviceCnt (-1: the step is finished for all devices, with no device), eDwnldSeqState, oDownloadDevice
  platform::Event<short, flashsvc::DownloadStep, const Record&> HostDownloadDeviceState;
  platform::Event<short, int> HostDownloadSaveRestoreConfigInit;  // iDeviceCount, iNciCount
  // eFlashErrorCode, eDownloadSeqState, oDownloadDevice, bRetryDownload (set True to retry)
  platform::Event<flashsvc::FlashErrorCode, flashsvc::DownloadStep, const Record&, bool&> HostError;
  // oDevicesDownloaded, bDownloadComplete
  platform::Event<const std::shared_ptr<flashsvc::DeviceCollection>&, bool> HostDevicesDownloaded;

 private:
  using LinkDevices = platform::KeyedCollection<std::shared_ptr<linksvc::LinkDevice>>;

  std::shared_ptr<linksvc::LinkDevice> currentLinkDevice() const;
  Record currentDevice() const;
  int imageKind() const;
  short deviceCount() const;
  void SetupComponents();
  void FinishDeviceMessages();
  void NextDevice(bool bRecord);
  void EndHostDownload();
  void release();

  // Handlers of the component's events.
  void m_oFHFlashDownload_UpdateStatus(flashsvc::HostPhase iValue);
  void m_oFHFlashDownload_UpdateStatusLog(flashsvc::HostPhase iValue);
  void m_oFHFlashDownload_ErrorEvent(flashsvc::FlashErrorCode eFlashErrorCode, flashsvc::HostPhase iValue);

  std::shared_ptr<flashsvc::ImageFilesInfo> imageSet_;
  std::shared_ptr<flashsvc::ImgFileInfo> imgInfo_;
  std::shared_ptr<flashsvc::DeviceCollection> devicesToDownload_;
  std::shared_ptr<flashsvc::DeviceCollection> devicesDownloaded_;
  std::shared_ptr<LinkDevices> linkDevices_;
  std::shared_ptr<LinkDevices> indexedLinkDevices_;
  short currentIndex_ = 0;
  bool restartAnnounced_ = false;
  bool terminate_ = false;
  std::shared_ptr<linksvc::LinkManager> linkManager_;
  std::shared_ptr<linksvc::LinkNetwork> linkNetwork_;
  std::shared_ptr<flashsvc::FlashHostDownload> m_oFHFlashDownload;
  std::shared_ptr<flashsvc::ExplicitMsgManager> m_oExplicitMsgManager;
  std::vector<platform::Subscription> componentEvents_;
};
