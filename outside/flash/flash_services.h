#pragma once
// The maker's flash services: the flash-support services (FSServices) that
// carry the link, the image catalogue and the device directory, and the
// Neuron-download services (FNServices) with the Neuron-image transfer and
// the configuration save and restore.
//
// Timing (all on the user-interface thread):
//  - DownloadManager.SaveConfiguration, DownloadManager.DownloadImage and
//    ConfigManager.RestoreConfiguration return when their work is done; their
//    events arrive inside the call. While they work they let window messages
//    through at least every 250 ms of clock time, in the middle of a message
//    to a device too (so a Cancel click reaches DownloadManager.Cancel while
//    the call runs, which makes it wind down and return).
//  - Per device: DownloadDeviceState(index, record, state) with state Saving (2),
//    Transferring (6, the Neuron image), Restoring (11); then, for the transfer,
//    NLControlStatus(index, loader text) messages; then
//    DownloadStatusLog(success, record, step 1, 3 or 7). A device that does not
//    answer or fails also gets NeuronError(record, step) (DownloadManager).
//    After the last device: DownloadDeviceState(-1, last record, code).
//  - The transfer needs the network interface's driver for itself: with the
//    link services still running on it, or an interface that does not open,
//    it raises NFDCannotOpenDriver and transfers nothing.
//  - Cancel during a transfer: the device being transferred is finished, the
//    others are dropped; DownloadTerminated(count, record) is raised and
//    Devices holds the devices transferred.
//
// The transfer writes the image in pieces of 64 bytes, each one message on
// the channel (paced by its bit rate) and 10 ms for the device to program it
// (lonsim::Network::kNeuronBlockBytes, kNeuronProgramMs; SCHEMA.md gives the
// times); the device takes the image only when what it received matches the
// NXE file's image size and CRC, and then restarts for its reset time.
//
// A listener that raises inside SaveConfiguration, DownloadImage or
// RestoreConfiguration ends the call with that failure, and the manager is
// left as after any other end: not running, the driver closed, the step over.
//
// Loader texts (NLControlStatus): "Opening driver", then per device
// "Information:Setting device in application less state",
// "Information:Download of [<file>] to <Neuron ID> started",
// "Information:Writing device's memory at 0x<address>" (48 reports per 2500
// bytes of the NXE file, spread over the image), "Information:Reseting device";
// a device the transfer did not take gets "Error:Error <N>: <description>".
//
// Before a device's transfer, the image set the record carries
// (DownloadDeviceInfo::ImageFiles, the one confirmed) is checked again: when
// one of its files changed since, the device is not touched and fails with
// lonsim::err::ImageChanged (DownloadStatusLog False, no NeuronError: nothing
// happened to the device).
//
// Saved configurations are kept as files in flashsvc::ConfigurationFolder()
// ("<Neuron ID>.json"), so a restore finds them in a later run too.
//
// Faults of the network description acting here: the service failures
// "FSServices.Init", "FSServices.Term", "FSServices.StartLinkServices",
// "FSServices.StopLinkServices", "FNServices.Init", "FNServices.Term",
// "DownloadManager.DownloadImage", "DownloadManager.SaveConfiguration",
// "ConfigManager.RestoreConfiguration" (raise their number and description),
// and the devices' faults (stopsAnswering in "SaveConfig", "NeuronDownload",
// "RestoreConfig"; saveConfigFails, restoreConfigFails).
#include "outside/flash/download_records.h"
#include "outside/flash/image_catalog.h"
#include "outside/link/link_manager.h"
#include "platform/error.h"
#include "platform/event.h"
#include "platform/keyed_collection.h"

#include <QHash>
#include <QString>
#include <memory>

namespace flashsvc {

class FSServices;
class FNServices;

// Where the flash services keep the suite's help.
class FolderProvider {
 public:
  // The folder of the suite's help file, without a trailing separator.
  QString HelpFolder() const;
};

using DirectoryEntries = platform::KeyedCollection<std::shared_ptr<linksvc::DirectoryEntry>>;

// The devices known to the services: the link's database.
class DeviceDirectory {
 public:
  // Entries keyed by Neuron ID, in the network's order.
  std::shared_ptr<DirectoryEntries> EntriesByModel(const QString& model) const;
  std::shared_ptr<DirectoryEntries> AllEntries() const;
  // programId without separators (compared without regard to case).
  std::shared_ptr<DirectoryEntries> EntriesByProgramID(const QString& programId) const;
  // The device's current device ID / program ID; "" when the directory does not know it.
  QString DeviceIDOf(const QString& neuronId) const;
  QString ProgramIDOf(const QString& neuronId) const;
};

class FSServices {
 public:
  FSServices();

  // Start / stop the link services: after the start, LinkManager gives the
  // live link (LinkServicesApp's); after the stop, nothing.
  void StartLinkServices();
  void StopLinkServices();
  std::shared_ptr<linksvc::LinkManager> LinkManager() const;
  // The live link's event source; nothing while the link services are stopped.
  std::shared_ptr<linksvc::LinkManagerListener> LinkManagerListener() const;
  std::shared_ptr<flashsvc::ImageFileCatalog> ImageFileCatalog() const { return catalog_; }
  std::shared_ptr<flashsvc::DeviceDirectory> DeviceDirectory() const { return directory_; }
  std::shared_ptr<linksvc::LinkChannel> LinkChannel() const;
  std::shared_ptr<flashsvc::FolderProvider> FolderProvider() const { return folders_; }
  // The download device of one target, or nothing: when the image file's set
  // cannot be read or is not complete, or a host image goes to a device
  // without a host processor. hostCode: "" for a Neuron-only image, "-1"
  // when not known, else the decimal host code.
  std::shared_ptr<flashsvc::DownloadDevice> CreateDownloadDevice(const QString& imageFileName, const QString& programId,
                                                                 bool isHostDevice, bool isApplicationless,
                                                                 const QString& hostCode) const;

 private:
  std::shared_ptr<flashsvc::ImageFileCatalog> catalog_;
  std::shared_ptr<flashsvc::DeviceDirectory> directory_;
  std::shared_ptr<flashsvc::FolderProvider> folders_;
};

class FSServicesGlobal {
 public:
  // The flash-support services, or nothing before Init (and after Term).
  // Term leaves running link services alone: the link belongs to the
  // link-manager service program, so new flash services find it again.
  static std::shared_ptr<flashsvc::FSServices> FSServices();
  static void Init();
  static void Term();
};

// The Neuron-image transfer and the configuration save.
class DownloadManager : public std::enable_shared_from_this<DownloadManager> {
 public:
  // Stops a running save or transfer (the running call winds down and returns).
  void Cancel();
  // Transfers each listed device's Neuron image (DownloadDeviceInfo.NxePath).
  void DownloadImage(const std::shared_ptr<DeviceCollection>& devices, bool resetAfter);
  // Saves the listed devices' configuration.
  void SaveConfiguration(const std::shared_ptr<DeviceCollection>& devices, int deviceCount);
  // The devices the last transfer took (and, after a cancel, still counts).
  std::shared_ptr<DeviceCollection> Devices() const { return devices_; }
  // Why the last transfer did not take a device: the error that stopped it
  // (lonsim::err::ImageChanged: its confirmed image set changed; NoAnswer:
  // it stopped answering; Refused: it did not take the bytes; BadFileFormat,
  // FileNotFound: the NXE file); number 0 when it took the device or never
  // tried it. The loader also reports it as "Error:Error N: description"
  // (NLControlStatus).
  platform::Error TransferError(const QString& neuronId) const;

  platform::Event<const std::shared_ptr<DownloadDeviceInfo>&, DownloadStep>
      NeuronError;  // oDownloadDevice, eDownloadSeqState
  platform::Event<> NFDCannotOpenDriver;
  platform::Event<int, const QString&> NLControlStatus;  // iDownloadCount, sStatus
  platform::Event<int, const std::shared_ptr<DownloadDeviceInfo>&>
      DownloadTerminated;  // m_iDwnldDeviceCount, oDownloadDevice
  platform::Event<int, const std::shared_ptr<DownloadDeviceInfo>&, DownloadState>
      DownloadDeviceState;  // iCount, oDownloadDevice, eDownloadState
  platform::Event<bool, const std::shared_ptr<DownloadDeviceInfo>&, DownloadStep>
      DownloadStatusLog;  // bSuccess, oDownloadDevice, eDwnldSeqState

 private:
  friend class ConfigManager;
  bool cancelled_ = false;
  bool running_ = false;
  std::shared_ptr<DeviceCollection> devices_ = std::make_shared<DeviceCollection>();
  QHash<QString, platform::Error> transferErrors_;  // by upper-case Neuron ID
};

// The configuration restore.
class ConfigManager : public std::enable_shared_from_this<ConfigManager> {
 public:
  void RestoreConfiguration(const std::shared_ptr<DeviceCollection>& devices, int deviceCount);

  platform::Event<int, const std::shared_ptr<DownloadDeviceInfo>&, DownloadState> DownloadDeviceState;
  platform::Event<bool, const std::shared_ptr<DownloadDeviceInfo>&, DownloadStep> DownloadStatusLog;
};

class FNServices {
 public:
  explicit FNServices(std::shared_ptr<flashsvc::FSServices> services);
  // Closes the Neuron-download services' use of the link (the transfer then
  // opens the driver itself).
  void Close();
  std::shared_ptr<flashsvc::DownloadManager> DownloadManager() const { return downloadManager_; }
  std::shared_ptr<flashsvc::ConfigManager> ConfigManager() const { return configManager_; }

 private:
  std::shared_ptr<flashsvc::FSServices> services_;
  std::shared_ptr<flashsvc::DownloadManager> downloadManager_;
  std::shared_ptr<flashsvc::ConfigManager> configManager_;
};

class FNServicesGlobal {
 public:
  static std::shared_ptr<flashsvc::FNServices> FNServices();
  static void Init(const std::shared_ptr<flashsvc::FSServices>& services);
  static void Term();
};

}  // namespace flashsvc
