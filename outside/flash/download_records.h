#pragma once
// The download records of the Neuron-download services: the device list
// every download step takes and returns (DeviceCollection of
// DownloadDeviceInfo, keyed by Neuron ID) and each target's DownloadDevice,
// which says which steps the target takes part in.
#include "outside/flash/flash_codes.h"
#include "outside/flash/image_catalog.h"
#include "platform/keyed_collection.h"

#include <QString>
#include <memory>

namespace flashsvc {

class DownloadDevice;

// One target of a download.
class DownloadDeviceInfo {
 public:
  QString NeuronID() const { return neuronId_; }
  void setNeuronID(const QString& v) { neuronId_ = v; }
  QString ProgramID() const { return programId_; }
  void setProgramID(const QString& v) { programId_ = v; }
  QString DeviceID() const { return deviceId_; }
  void setDeviceID(const QString& v) { deviceId_ = v; }
  QString Name() const { return name_; }
  void setName(const QString& v) { name_ = v; }
  QString XifPath() const { return xifPath_; }
  void setXifPath(const QString& v) { xifPath_ = v; }
  QString NxePath() const { return nxePath_; }
  void setNxePath(const QString& v) { nxePath_ = v; }
  std::shared_ptr<flashsvc::DownloadDevice> DownloadDevice() const { return downloadDevice_; }
  void setDownloadDevice(std::shared_ptr<flashsvc::DownloadDevice> d) { downloadDevice_ = std::move(d); }
  // The two location texts a network server files the device under (index 0
  // or 1): the ones set, else the ones the link knows for the Neuron ID.
  QString Location(int index) const;
  void setLocation(int index, const QString& v);
  // The image set the technician confirmed, as it was read then: the Neuron
  // transfer checks its files again before it sends the device anything
  // (ImageFilesInfo::CheckUnchanged). Nothing: no such check.
  std::shared_ptr<flashsvc::ImageFilesInfo> ImageFiles() const { return imageFiles_; }
  void setImageFiles(std::shared_ptr<flashsvc::ImageFilesInfo> set) { imageFiles_ = std::move(set); }

 private:
  QString neuronId_, programId_, deviceId_, name_, xifPath_, nxePath_;
  std::shared_ptr<flashsvc::DownloadDevice> downloadDevice_;
  std::shared_ptr<flashsvc::ImageFilesInfo> imageFiles_;
  QString location_[2];
  bool locationSet_[2] = {false, false};
};

// A device list keyed by Neuron ID, in the order the devices were added.
class DeviceCollection {
 public:
  int Count() const { return items_.Count(); }
  // The record under a Neuron ID; raises error 5 when there is none.
  std::shared_ptr<DownloadDeviceInfo> Item(const QString& neuronId) const { return items_.Item(neuronId); }
  // The record at a zero-based position; raises error 9 out of range.
  std::shared_ptr<DownloadDeviceInfo> At(int index) const { return items_.At(index); }
  bool Contains(const QString& neuronId) const { return items_.Contains(neuronId); }
  // Adds a record; a Neuron ID already there raises error 457.
  void Add(const QString& neuronId, std::shared_ptr<DownloadDeviceInfo> item) { items_.Add(std::move(item), neuronId); }
  void Remove(const QString& neuronId) { items_.Remove(neuronId); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  platform::KeyedCollection<std::shared_ptr<DownloadDeviceInfo>> items_;
};

// Which download steps one target takes, made by FSServices.CreateDownloadDevice.
//
// Steps by image kind (1 Neuron only, 2 host only, 3 both); "config" means
// the device has a configuration worth keeping: it is not applicationless,
// and for a host-only image its host code is known (the host component saves
// and restores the configuration itself, by the template of that code).
//
//   step               kind 1     kind 2     kind 3    status when taking part
//   1 SaveConfig       config     config     config    1 (a lost configuration cannot be undone)
//   2 RemoveDevice     yes        yes        yes       3 (kind 2: 2)
//   3 NeuronDownload   yes        -          yes       1 (the devices not yet begun are not attempted)
//   4 AddDevice        yes        yes        yes       3
//   5 HostDownload     -          yes        yes       3
//   6 RemoveAddDevice  -          -          -         0
//   7 RestoreConfig    config     config     config    3
//
// The status is what a failure of the device in that step does to the run
// (StepStatusCode): 1 ends the whole download (the caller requests its
// termination; a Neuron transfer then finishes the device it is on and
// drops the rest), 2 ends the step for every device, 3 drops the device
// alone.
class DownloadDevice {
 public:
  DownloadDevice(QString imageFileName, int imageKind, QString programId, bool isHostDevice, bool isApplicationless,
                 QString hostCode);

  bool StepRequired(DownloadStep step) const;
  StepStatusCode StepStatus(DownloadStep step) const;

  QString ImageFileName() const { return imageFileName_; }
  int ImageKind() const { return imageKind_; }
  QString ProgramID() const { return programId_; }
  bool IsHostDevice() const { return isHostDevice_; }
  bool IsApplicationless() const { return isApplicationless_; }
  // "" for a Neuron-only image, "-1" when not known, else the decimal host code.
  QString HostCode() const { return hostCode_; }
  bool HasConfiguration() const;

 private:
  QString imageFileName_;
  int imageKind_;
  QString programId_;
  bool isHostDevice_, isApplicationless_;
  QString hostCode_;
};

}  // namespace flashsvc
