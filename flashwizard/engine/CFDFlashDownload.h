#pragma once
// The download object of one download run: carries out the seven download
// steps for the run's target devices, as the program state machine requests
// them. A step chooses the devices that take part, announces itself
// (InitS5DwnldSeqStatus) and starts the work; the per-device results come
// from the outside services, the state manager's removal and adding, and the
// host download, as their own events.
#include "flashwizard/engine/IFDFlashDownload.h"
#include "platform/event.h"

#include <QString>
#include <memory>
#include <vector>

class CFDStateMgr;
class CFHDownload;
namespace flashsvc {
class FlashHostDownload;
}

class CFDFlashDownload : public IFDFlashDownload, public std::enable_shared_from_this<CFDFlashDownload> {
 public:
  CFDFlashDownload();
  ~CFDFlashDownload() override;
  CFDFlashDownload(const CFDFlashDownload&) = delete;
  CFDFlashDownload& operator=(const CFDFlashDownload&) = delete;

  // --- IFDFlashDownload ---------------------------------------------------------
  std::shared_ptr<flashsvc::DeviceCollection> DevicesToDownload() override { return devicesToDownload_; }
  void DevicesToDownload(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices) override {
    devicesToDownload_ = oDevices;
  }
  void Init(const std::shared_ptr<flashsvc::DeviceCollection>& oDevicesToDownload,
            const std::shared_ptr<flashsvc::ImageFilesInfo>& oImageFilesInfo,
            const std::shared_ptr<flashsvc::ImgFileInfo>& oIImgFileInfo) override;
  std::shared_ptr<flashsvc::DeviceCollection> DevicesDownloaded() override { return devicesDownloaded_; }
  std::shared_ptr<flashsvc::DeviceCollection> DevicesToRemove() override;
  std::shared_ptr<flashsvc::DeviceCollection> DevicesRemoved() override;
  std::shared_ptr<flashsvc::DeviceCollection> DevicesToAdd() override;
  std::shared_ptr<flashsvc::DeviceCollection> DevicesAdded() override;
  void TerminateDownload(FDProgramState ePreviousState) override;
  void SaveConfig() override;
  void RemoveDevice() override;
  void NeuronDownload() override;
  void AddDevice() override;
  void HostDownload() override;
  void RemoveAddDevice() override;
  void RestoreConfig() override;
  void ExecState(flashsvc::DownloadStep eDownloadSeqState) override;

  // The host download of a running host step; nothing otherwise.
  std::shared_ptr<CFHDownload> FHDownload() const { return m_oFHDownload; }
  // Stops a running host download and lets go of it: nothing of it runs
  // any more (the end of the program).
  void StopHostDownload();

  // How long the reconnect after a Neuron transfer waits for the link to be
  // back through the server, in polls of kReconnectPollMs.
  static constexpr int kReconnectLimitMs = 240000;
  static constexpr int kReconnectPollMs = 50;
  static constexpr int kReconnectSettleMs = 2000;

  // --- Events (the download sequence listens) -----------------------------------
  // oFHDownload (the new host download), oFHFlashDownload (its component: nothing yet)
  platform::Event<const std::shared_ptr<CFHDownload>&, const std::shared_ptr<flashsvc::FlashHostDownload>&>
      FlashHostDownloadListenters;
  // eDownloadSeqState, eDeviceProcessorType (the image kind), iDeviceCount
  platform::Event<flashsvc::DownloadStep, int, short> InitS5DwnldSeqStatus;
  platform::Event<> FlashHostDownloadNotRequired;

 private:
  using Devices = std::shared_ptr<flashsvc::DeviceCollection>;

  int imageKind() const;
  static long serverMode();
  static CFDStateMgr& stateMgr();
  static void disableS5Cancel();
  // The candidates that take part in the step, in their order.
  static Devices stepList(const Devices& candidates, flashsvc::DownloadStep step);
  void announce(flashsvc::DownloadStep step, const Devices& list);
  // Gives the devices downloaded the image's program ID, and the devices
  // listed their device ID, in both lists.
  void stampProgramID(const Devices& from);
  void copyDeviceIDs(const Devices& from);
  bool ReconnectToServer();
  void releaseHostDownload();
  void m_oFHDownload_HostDevicesDownloaded(const Devices& oDevicesDownloaded, bool bDownloadComplete);

  Devices devicesToDownload_;
  Devices devicesDownloaded_;
  std::shared_ptr<flashsvc::ImageFilesInfo> imageSet_;
  std::shared_ptr<flashsvc::ImgFileInfo> imgInfo_;
  QString imageProgramId_;
  // Whether the removal step asked devices to leave the link.
  bool removalAsked_ = false;
  std::shared_ptr<CFHDownload> m_oFHDownload;
  std::vector<platform::Subscription> hostEvents_;
};
