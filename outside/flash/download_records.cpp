#include "outside/flash/download_records.h"

#include "outside/link/link_service.h"

QString DownloadDeviceInfo::Location(int index) const {
  if (index < 0 || index > 1) platform::Raise(platform::err::SubscriptOutOfRange, "Subscript out of range");
  if (locationSet_[index]) return location_[index];
  return linksvc::KnownLocation(neuronId_, index);
}

void DownloadDeviceInfo::setLocation(int index, const QString& v) {
  if (index < 0 || index > 1) platform::Raise(platform::err::SubscriptOutOfRange, "Subscript out of range");
  location_[index] = v;
  locationSet_[index] = true;
}

DownloadDevice::DownloadDevice(QString imageFileName, int imageKind, QString programId, bool isHostDevice,
                               bool isApplicationless, QString hostCode)
    : imageFileName_(std::move(imageFileName)),
      imageKind_(imageKind),
      programId_(std::move(programId)),
      isHostDevice_(isHostDevice),
      isApplicationless_(isApplicationless),
      hostCode_(std::move(hostCode)) {}

bool DownloadDevice::HasConfiguration() const {
  if (isApplicationless_) return false;
  if (imageKind_ == 2) return !hostCode_.isEmpty() && hostCode_ != QLatin1String("-1");
  return true;
}

bool DownloadDevice::StepRequired(int step) const {
  switch (step) {
    case dlstep::SaveConfig:
    case dlstep::RestoreConfig: return HasConfiguration();
    case dlstep::RemoveDevice:
    case dlstep::AddDevice: return imageKind_ >= 1 && imageKind_ <= 3;
    case dlstep::NeuronDownload: return imageKind_ == 1 || imageKind_ == 3;
    case dlstep::HostDownload: return imageKind_ == 2 || imageKind_ == 3;
    default: return false;
  }
}

int DownloadDevice::StepStatus(int step) const {
  if (!StepRequired(step)) return stepstatus::NotTaking;
  if (step == dlstep::SaveConfig) return stepstatus::EndsDownload;
  if (step == dlstep::RemoveDevice && imageKind_ == 2) return stepstatus::EndsStep;
  return stepstatus::SkipsDevice;
}
