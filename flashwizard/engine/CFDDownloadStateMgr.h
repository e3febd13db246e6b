#pragma once
// The download sequence's manager. The part here: the host-device query,
// which asks the flash-host component which devices on the link have a host
// processor. Each discovery makes an instance of its own for that query.
#include "platform/keyed_collection.h"

#include <QString>
#include <memory>

namespace flashsvc {
class ImageFilesInfo;
class ImgFileInfo;
}  // namespace flashsvc

class CFDDownloadStateMgr {
 public:
  // Host-device table: key Neuron ID, item a text (the component's).
  using HostDevices = platform::KeyedCollection<QString>;

  CFDDownloadStateMgr();
  virtual ~CFDDownloadStateMgr();
  CFDDownloadStateMgr(const CFDDownloadStateMgr&) = delete;
  CFDDownloadStateMgr& operator=(const CFDDownloadStateMgr&) = delete;

  // Fills the host-device table (a fixed wait of 9 seconds unless a download
  // is cancelled meanwhile); errors reach the caller.
  void QueryHostDevices();
  // The table; nothing before a query.
  std::shared_ptr<HostDevices> HostDeviceTable() const { return hostDevices_; }
  // True when the live device with that device ID is in the table.
  bool IsHostDevice(const QString& sDeviceID) const;

  // Ticks of the query's wait and the progress they are shown with during a download.
  static constexpr int kQueryWaitMs = 9000;
  static constexpr int kQueryTickMs = 62;
  static constexpr int kQueryProgressUnits = 138;

 protected:
  // The download run's image set and IMG information; nothing in the
  // discovery instance, which therefore shows no progress.
  std::shared_ptr<flashsvc::ImageFilesInfo> imageSet_;
  std::shared_ptr<flashsvc::ImgFileInfo> imgInfo_;

  // The download page's progress while a download run queries.
  virtual void queryProgressRange(int units);
  virtual void queryProgressValue(int value);
  virtual void queryProgressFull();

 private:
  bool showsProgress() const;
  std::shared_ptr<HostDevices> hostDevices_;
};
