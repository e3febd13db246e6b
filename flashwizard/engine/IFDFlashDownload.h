#pragma once
// The download interface: the one road by which the program state machine
// runs a download step on the download object of a run, and by which the
// download sequence hands the run its devices and reads the results.
//
// Members in their published order. Every member either does its work or
// raises a platform::Error; a value result is the return value.
#include "flashwizard/engine/fdw_types.h"
#include "outside/flash/flash_codes.h"

#include <memory>

namespace flashsvc {
class DeviceCollection;
class ImageFilesInfo;
class ImgFileInfo;
}  // namespace flashsvc

class IFDFlashDownload {
 public:
  virtual ~IFDFlashDownload() = default;

  // 1, 2: the devices to download; the set form replaces them (one name for both).
  virtual std::shared_ptr<flashsvc::DeviceCollection> DevicesToDownload() = 0;
  virtual void DevicesToDownload(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices) = 0;
  // 3: hands over the devices to download, the image set and the IMG information.
  virtual void Init(const std::shared_ptr<flashsvc::DeviceCollection>& oDevicesToDownload,
                    const std::shared_ptr<flashsvc::ImageFilesInfo>& oImageFilesInfo,
                    const std::shared_ptr<flashsvc::ImgFileInfo>& oIImgFileInfo) = 0;
  // 4: the devices whose image transfer finished.
  virtual std::shared_ptr<flashsvc::DeviceCollection> DevicesDownloaded() = 0;
  // 5 to 8: the program state manager's remove and add lists.
  virtual std::shared_ptr<flashsvc::DeviceCollection> DevicesToRemove() = 0;
  virtual std::shared_ptr<flashsvc::DeviceCollection> DevicesRemoved() = 0;
  virtual std::shared_ptr<flashsvc::DeviceCollection> DevicesToAdd() = 0;
  virtual std::shared_ptr<flashsvc::DeviceCollection> DevicesAdded() = 0;
  // 9: stops the transfer that the given previous program state was running.
  virtual void TerminateDownload(FDProgramState ePreviousState) = 0;
  // 10 to 16: the download steps 1 to 7.
  virtual void SaveConfig() = 0;
  virtual void RemoveDevice() = 0;
  virtual void NeuronDownload() = 0;
  virtual void AddDevice() = 0;
  virtual void HostDownload() = 0;
  virtual void RemoveAddDevice() = 0;
  virtual void RestoreConfig() = 0;
  // 17: runs the step of that number; any other number does nothing.
  virtual void ExecState(flashsvc::DownloadStep eDownloadSeqState) = 0;
};

// The creatable class of the download interface: every member succeeds and
// does nothing; the gets return nothing. The program itself never makes
// one; it serves clients of the interface (and stands in where a test needs
// a download object that records only some of the steps).
class CreatableIFDFlashDownload : public IFDFlashDownload {
 public:
  std::shared_ptr<flashsvc::DeviceCollection> DevicesToDownload() override { return nullptr; }
  void DevicesToDownload(const std::shared_ptr<flashsvc::DeviceCollection>&) override {}
  void Init(const std::shared_ptr<flashsvc::DeviceCollection>&, const std::shared_ptr<flashsvc::ImageFilesInfo>&,
            const std::shared_ptr<flashsvc::ImgFileInfo>&) override {}
  std::shared_ptr<flashsvc::DeviceCollection> DevicesDownloaded() override { return nullptr; }
  std::shared_ptr<flashsvc::DeviceCollection> DevicesToRemove() override { return nullptr; }
  std::shared_ptr<flashsvc::DeviceCollection> DevicesRemoved() override { return nullptr; }
  std::shared_ptr<flashsvc::DeviceCollection> DevicesToAdd() override { return nullptr; }
  std::shared_ptr<flashsvc::DeviceCollection> DevicesAdded() override { return nullptr; }
  void TerminateDownload(FDProgramState) override {}
  void SaveConfig() override {}
  void RemoveDevice() override {}
  void NeuronDownload() override {}
  void AddDevice() override {}
  void HostDownload() override {}
  void RemoveAddDevice() override {}
  void RestoreConfig() override {}
  void ExecState(flashsvc::DownloadStep) override {}
};
