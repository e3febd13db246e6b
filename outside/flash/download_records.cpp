/*
 * Resolves a download target's two location texts and derives which download steps a target takes
 * and what its failure in each step does to the run. Location prefers a text set through
 * setLocation and otherwise asks the link for the one it knows under the Neuron ID. StepRequired
 * decides from the image kind, the applicationless flag and the host code, and StepStatus first
 * calls StepRequired, so a step the device skips always reports NotTaking.
 */
#include "outside/flash/download_records.h"

#include "outside/link/link_service.h"

namespace flashsvc {

QString DownloadDeviceInfo::Location(int index) const {
  // Only indexes 0 and 1 are valid; any other raises before either array is touched.
  if (index < 0 || index > 1) platform::Raise(platform::err::SubscriptOutOfRange);
  if (locationSet_[index]) return location_[index];
  // No cached copy is kept, so each call for an unset index asks the link again.
  return linksvc::KnownLocation(neuronId_, index);
}

void DownloadDeviceInfo::setLocation(int index, const QString& v) {
  if (index < 0 || index > 1) platform::Raise(platform::err::SubscriptOutOfRange);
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
  // For a host-only image, "" or "-1" means no configuration; a code such as "17" means one
  // exists.
  if (imageKind_ == 2) return !hostCode_.isEmpty() && hostCode_ != QLatin1String("-1");
  return true;
}

bool DownloadDevice::StepRequired(DownloadStep step) const {
  switch (step) {
    case DownloadStep::SaveConfig:
    case DownloadStep::RestoreConfig: return HasConfiguration();
    case DownloadStep::RemoveDevice:
    // A kind outside 1 to 3 takes no remove, add or download step.
    case DownloadStep::AddDevice: return imageKind_ >= 1 && imageKind_ <= 3;
    case DownloadStep::NeuronDownload: return imageKind_ == 1 || imageKind_ == 3;
    case DownloadStep::HostDownload: return imageKind_ == 2 || imageKind_ == 3;
    case DownloadStep::RemoveAddDevice: return false;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

StepStatusCode DownloadDevice::StepStatus(DownloadStep step) const {
  if (!StepRequired(step)) return StepStatusCode::NotTaking;
  // A lost configuration cannot be undone, and a Neuron transfer that failed
  // ends the download: the devices not yet begun are not attempted.
  if (step == DownloadStep::SaveConfig || step == DownloadStep::NeuronDownload) return StepStatusCode::EndsDownload;
  // Only a host-only device ends the removal step for every device; a kind 1 or 3 removal failure
  // drops that device alone.
  if (step == DownloadStep::RemoveDevice && imageKind_ == 2) return StepStatusCode::EndsStep;
  return StepStatusCode::SkipsDevice;
}

}  // namespace flashsvc
