/*
 * Keeps one device's log in two keyed collections, one for successes and one for errors, plus a
 * done flag for each of the seven download steps. Init makes the collections, restarts both
 * counters at 1 and seeds the flags from the device's required steps. WriteSuccess and WriteError
 * then add text under the decimal form of the next counter value and set that step's flag. Readers
 * join the entries or look one up by its number. Steps map to flag indexes 0 to 6 through
 * stepIndex.
 */
#include "flashwizard/engine/CFDDeviceLog.h"

#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "platform/error.h"

using flashsvc::DownloadStep;

// Example: step 3 gives index 2; step 0 or step 8 raises SubscriptOutOfRange.
int CFDDeviceLog::stepIndex(DownloadStep step) {
  const int n = flashsvc::toInt(step);
  if (n < 1 || n > 7) platform::Raise(platform::err::SubscriptOutOfRange);
  return n - 1;
}

void CFDDeviceLog::Init(const std::shared_ptr<flashsvc::DownloadDeviceInfo>& oDownloadDevice) {
  success_ = std::make_shared<Entries>();
  errors_ = std::make_shared<Entries>();
  device_ = oDownloadDevice;
  nextSuccess_ = nextError_ = 1;
  // Without a download device nothing is known to be done.
  const auto steps = device_ ? device_->DownloadDevice() : nullptr;
  // A step starts done only when a download device exists and does not require that step; with no
  // device, every flag is false.
  for (int i = 0; i < 7; ++i) done_[static_cast<std::size_t>(i)] = steps && !steps->StepRequired(DownloadStep{i + 1});
}

bool CFDDeviceLog::DownloadSeqStateStatus(DownloadStep eDwnldSeqState) const {
  return done_[static_cast<std::size_t>(stepIndex(eDwnldSeqState))];
}

QString CFDDeviceLog::NeuronID() const { return device_ ? device_->NeuronID() : QString(); }
QString CFDDeviceLog::DeviceName() const { return device_ ? device_->Name() : QString(); }

void CFDDeviceLog::write(const std::shared_ptr<Entries>& entries, short& next, DownloadStep step, const QString& text,
                         bool done) {
  if (!entries) return;
  // Example: the first success is stored under key "1" and the second under "2", so entry numbers
  // follow the order written.
  entries->Add(text, QString::number(next));
  ++next;
  done_[static_cast<std::size_t>(stepIndex(step))] = done;
}

void CFDDeviceLog::WriteSuccess(DownloadStep eDwnldSeqState, const QString& sText) {
  write(success_, nextSuccess_, eDwnldSeqState, sText, true);
}

void CFDDeviceLog::WriteError(DownloadStep eDwnldSeqState, const QString& sText) {
  write(errors_, nextError_, eDwnldSeqState, sText, false);
}

QString CFDDeviceLog::joined(const std::shared_ptr<Entries>& entries) {
  QStringList parts;
  if (entries)
    for (const QString& text : *entries) parts << text;
  // Entries are joined in the collection's order; before Init, or with no entries, the result is
  // empty.
  return parts.join(fdw::Res(6951));
}

QString CFDDeviceLog::entry(const std::shared_ptr<Entries>& entries, short index) {
  if (!entries) return QString();
  // A number never written, such as 0, finds nothing and gives an empty string.
  return entries->Find(QString::number(index)).value_or(QString());
}

QString CFDDeviceLog::SuccessLog() const { return joined(success_); }
short CFDDeviceLog::SuccessLogCount() const { return success_ ? static_cast<short>(success_->Count()) : short(0); }
QString CFDDeviceLog::SuccessLogEntry(short iIndex) const { return entry(success_, iIndex); }
QString CFDDeviceLog::ErrorLog() const { return joined(errors_); }
short CFDDeviceLog::ErrorLogCount() const { return errors_ ? static_cast<short>(errors_->Count()) : short(0); }
QString CFDDeviceLog::ErrLogEntry(short iIndex) const { return entry(errors_, iIndex); }
