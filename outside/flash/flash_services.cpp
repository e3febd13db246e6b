/*
 * Implements the flash services over the lonsim network. The support services start and stop the
 * link, list directory entries from the current network's on-link devices, and build download
 * devices from the image catalogue; one process-wide instance of each service lives in a shared
 * pointer that Init sets and Term drops. The download manager saves configurations and transfers
 * Neuron images, and the config manager restores them. All three walk their records through
 * RunStep, which opens a named network step, raises DownloadDeviceState for each record and ends
 * the step on every exit. Each call runs to its end on the caller's thread, pumping events so that
 * Cancel, which only sets a flag, takes effect between devices. A failed transfer stores its error
 * under the upper-case Neuron ID for TransferError.
 */
#include "outside/flash/flash_services.h"

#include "outside/flash/config_store.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/lonworks_drivers.h"
#include "outside/link/link_service.h"
#include "outside/lonsim/network.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/help.h"
#include "platform/process_state.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace flashsvc {

namespace {

// The flash-support and Neuron-download services between Init and Term.
std::shared_ptr<FSServices> g_fsServices;
std::shared_ptr<FNServices> g_fnServices;
// Registers each global with the process state: it counts as live while its pointer is set, and
// the second function drops it by resetting the pointer.
const platform::state::Registration kFsServicesState(
    "flash-support services (FSServices)", platform::state::Kind::MustEnd, [] { return g_fsServices != nullptr; },
    [] { g_fsServices.reset(); });
const platform::state::Registration kFnServicesState(
    "Neuron-download services (FNServices)", platform::state::Kind::MustEnd, [] { return g_fnServices != nullptr; },
    [] { g_fnServices.reset(); });

// The loader writes the image in the network's Neuron blocks, and waits for
// the device to program each one into its memory.
constexpr int kNeuronWriteBytes = lonsim::Network::kNeuronBlockBytes;
constexpr int kNeuronProgramMs = lonsim::Network::kNeuronProgramMs;

using Records = std::vector<std::shared_ptr<DownloadDeviceInfo>>;
using StateEvent = platform::Event<int, const std::shared_ptr<DownloadDeviceInfo>&, DownloadState>;

// Skips null entries, and a null collection gives an empty list; on an empty list each of the
// three callers returns before any step or event.
Records RecordsOf(const std::shared_ptr<DeviceCollection>& devices) {
  Records out;
  if (devices)
    for (const auto& r : *devices)
      if (r) out.push_back(r);
  return out;
}

QStringList NeuronIdsOf(const Records& records) {
  QStringList out;
  for (const auto& r : records) out << r->NeuronID();
  return out;
}

// Takes the records one by one through a step of the network: each is
// announced on state with its 1-based index, then handed to perDevice, which
// returns false to stop after it. A cancel stops before the next record.
// Gives the last record taken. The step ends on every way out, a listener
// that raises included.
template <class PerDevice>
std::shared_ptr<DownloadDeviceInfo> RunStep(lonsim::Network& network, const QString& step, const Records& records,
                                            StateEvent& state, DownloadState stateCode, const bool& cancelled,
                                            PerDevice perDevice) {
  const QStringList ids = NeuronIdsOf(records);
  // Ending is done by beginning a step with an empty name for the same devices.
  const auto endStep = qScopeGuard([&] { network.beginStep(QString(), ids); });
  network.beginStep(step, ids);
  int index = 0;
  std::shared_ptr<DownloadDeviceInfo> last;
  for (const auto& record : records) {
    // Checked before counting, so index and last cover only announced records; callers clear the
    // flag first, so a non-empty list always takes its first record and last is never null.
    if (cancelled) break;
    ++index;
    last = record;
    state.raise(index, record, stateCode);
    if (!perDevice(index, record)) break;
  }
  return last;
}

// Write reports the loader gives for an NXE file of fileBytes: 48 for every
// 2500 bytes of the file (rounded, halves to even); none for a small file.
int WriteReportsFor(qint64 fileBytes) {
  // nearbyint rounds to nearest in the default rounding mode: 3750 bytes gives 1.5, rounded to 2,
  // so 96 reports; 1250 bytes gives 0.5, rounded to the even 0, so none.
  return 48 * static_cast<int>(std::nearbyint(static_cast<double>(fileBytes) / 2500.0));
}

}  // namespace

// --- Flash-support services ------------------------------------------------------

QString FolderProvider::HelpFolder() const { return platform::HelpFolder(); }

namespace {

// Builds a fresh collection from the current network on each call: only devices on the link, of
// kind 1 and accepted by wanted are added, each keyed by its Neuron ID with the link's entry for
// it.
std::shared_ptr<DirectoryEntries> Entries(const std::function<bool(const lonsim::Device&)>& wanted) {
  auto out = std::make_shared<DirectoryEntries>();
  auto network = linksvc::CurrentNetwork();
  for (const lonsim::Device* d : network->devices()) {
    if (!d->onLink || d->kind != 1 || !wanted(*d)) continue;
    out->Add(linksvc::EntryFor(network, d->neuronId), d->neuronId);
  }
  return out;
}

}  // namespace

std::shared_ptr<DirectoryEntries> DeviceDirectory::EntriesByModel(const QString& model) const {
  // The lambda holds model by reference, and Entries calls it only within this call.
  return Entries([&](const lonsim::Device& d) { return d.model.compare(model, Qt::CaseInsensitive) == 0; });
}

std::shared_ptr<DirectoryEntries> DeviceDirectory::AllEntries() const {
  return Entries([](const lonsim::Device&) { return true; });
}

std::shared_ptr<DirectoryEntries> DeviceDirectory::EntriesByProgramID(const QString& programId) const {
  // Separators are stripped from the argument only, so "AB-CD" matches a stored "abcd"; the stored
  // program ID is compared as it is.
  const QString id = QString(programId).remove('-');
  return Entries([&](const lonsim::Device& d) { return d.programId.compare(id, Qt::CaseInsensitive) == 0; });
}

QString DeviceDirectory::DeviceIDOf(const QString& neuronId) const {
  const lonsim::Device* d = linksvc::CurrentNetwork()->findDevice(neuronId);
  // A device known to the network but off the link gives an empty string, as does an unknown
  // Neuron ID.
  return d && d->onLink ? d->deviceId : QString();
}

QString DeviceDirectory::ProgramIDOf(const QString& neuronId) const {
  const lonsim::Device* d = linksvc::CurrentNetwork()->findDevice(neuronId);
  return d && d->onLink ? d->programId : QString();
}

// Each services object owns its own catalogue, directory and folder provider; the accessors hand
// out these same shared instances.
FSServices::FSServices()
    : catalog_(std::make_shared<flashsvc::ImageFileCatalog>()),
      directory_(std::make_shared<flashsvc::DeviceDirectory>()),
      folders_(std::make_shared<flashsvc::FolderProvider>()) {}

void FSServices::StartLinkServices() {
  // A failure configured for this service name raises here, before the link is touched.
  linksvc::CheckFailure("FSServices.StartLinkServices");
  // Requesting the application's link manager brings the link up; the result is discarded, and
  // LinkManager() later reads it back through CurrentLink.
  linksvc::LinkServicesApp::Global().LinkManager();
}

void FSServices::StopLinkServices() {
  linksvc::CheckFailure("FSServices.StopLinkServices");
  linksvc::LinkServicesApp::Global().ReleaseLink();
}

std::shared_ptr<linksvc::LinkManager> FSServices::LinkManager() const {
  return linksvc::LinkServicesApp::Global().CurrentLink();
}

std::shared_ptr<linksvc::LinkManagerListener> FSServices::LinkManagerListener() const {
  auto link = LinkManager();
  // With no current link this gives no listener instead of calling through a null pointer.
  return link ? link->Listener() : nullptr;
}

std::shared_ptr<linksvc::LinkChannel> FSServices::LinkChannel() const {
  const lonsim::Channel& c = linksvc::CurrentNetwork()->channel();
  // A new channel object is built on each call from the current network's channel type and bit
  // rate.
  return std::make_shared<linksvc::LinkChannel>(c.type, c.bitRate);
}

std::shared_ptr<flashsvc::DownloadDevice> FSServices::CreateDownloadDevice(const QString& imageFileName,
                                                                           const QString& programId, bool isHostDevice,
                                                                           bool isApplicationless,
                                                                           const QString& hostCode) const {
  std::shared_ptr<ImageFilesInfo> set;
  // A catalogue failure during the lookup becomes a null result, as do a missing or incomplete
  // set.
  try {
    set = catalog_->ImageFilesInfoByName(imageFileName);
  } catch (const platform::Error&) {
    return nullptr;
  }
  if (!set || !set->IsComplete()) return nullptr;
  // An image of kind 2 is refused for a target that is not a host device; otherwise the device
  // takes the set's kind.
  if (set->ImageKind() == 2 && !isHostDevice) return nullptr;
  return std::make_shared<flashsvc::DownloadDevice>(imageFileName, set->ImageKind(), programId, isHostDevice,
                                                    isApplicationless, hostCode);
}

std::shared_ptr<FSServices> FSServicesGlobal::FSServices() { return g_fsServices; }

void FSServicesGlobal::Init() {
  linksvc::CheckFailure("FSServices.Init");
  // Keeps existing services, so a second Init leaves the same instance and its state.
  if (!g_fsServices) g_fsServices = std::make_shared<flashsvc::FSServices>();
}

void FSServicesGlobal::Term() {
  linksvc::CheckFailure("FSServices.Term");
  // Drops only the services object; the link stays with the application.
  g_fsServices.reset();
}

// --- Neuron-download services ------------------------------------------------------

FNServices::FNServices(std::shared_ptr<flashsvc::FSServices> services)
    : services_(std::move(services)),
      downloadManager_(std::make_shared<flashsvc::DownloadManager>()),
      configManager_(std::make_shared<flashsvc::ConfigManager>()) {}

void FNServices::Close() {}

std::shared_ptr<FNServices> FNServicesGlobal::FNServices() { return g_fnServices; }

void FNServicesGlobal::Init(const std::shared_ptr<flashsvc::FSServices>& services) {
  linksvc::CheckFailure("FNServices.Init");
  // A null argument raises before anything changes; otherwise any existing instance is replaced,
  // with a new download manager and config manager bound to these support services.
  if (!services) platform::Raise(platform::err::ObjectRequired, "Object required: FSServices");
  g_fnServices = std::make_shared<flashsvc::FNServices>(services);
}

void FNServicesGlobal::Term() {
  linksvc::CheckFailure("FNServices.Term");
  g_fnServices.reset();
}

// Only sets the flag: a save sees it when RunStep checks before the next record, and a transfer
// after the current device ends.
void DownloadManager::Cancel() { cancelled_ = true; }

void DownloadManager::SaveConfiguration(const std::shared_ptr<DeviceCollection>& devices, int /*deviceCount*/) {
  auto network = linksvc::CurrentNetwork();
  linksvc::CheckFailure(*network, "DownloadManager.SaveConfiguration");
  // For the whole call, window messages get through while the network paces its messages, so a
  // Cancel click reaches the flag mid-call.
  const lonsim::Network::MessagesThroughPacing answering(*network);
  // Refuses a nested call, such as one made from a listener while a save or transfer runs;
  // DownloadImage checks the same flag.
  if (running_) platform::Raise(platform::err::InvalidProcedureCall, "DownloadManager: a save or transfer is running");
  const auto records = RecordsOf(devices);
  if (records.empty()) return;
  // Holds a reference for the call, so a listener dropping the manager's last outside owner cannot
  // destroy it mid-run; shared_from_this needs the manager to be owned by a shared_ptr.
  auto self = shared_from_this();
  const QScopedValueRollback running(running_, true);  // also when a listener raises
  cancelled_ = false;
  // A failed save is swallowed and reported instead, as NeuronError then a false
  // DownloadStatusLog; returning true leaves a cancel or a raising listener as the only ways to
  // stop early.
  auto saveOne = [&](int, const std::shared_ptr<DownloadDeviceInfo>& record) {
    platform::DoEvents();
    bool ok = false;
    try {
      // The snapshot is stored under the device's Neuron ID, which RestoreConfiguration reads back
      // with ReadSnapshot.
      WriteSnapshot(network->saveConfiguration(record->NeuronID()));
      ok = true;
    } catch (const platform::Error&) {
    }
    if (!ok) NeuronError.raise(record, DownloadStep::SaveConfig);
    DownloadStatusLog.raise(ok, record, DownloadStep::SaveConfig);
    platform::DoEvents();
    return true;
  };
  const auto last =
      RunStep(*network, "SaveConfig", records, DownloadDeviceState, DownloadState::Saving, cancelled_, saveOne);
  // Cleared before the closing event so a listener of it can start another save or transfer; the
  // rollback then restores the same false value.
  running_ = false;
  // Index -1 marks the end of the run and carries the last record taken.
  DownloadDeviceState.raise(-1, last, DownloadState::Saving);
}

void DownloadManager::DownloadImage(const std::shared_ptr<DeviceCollection>& devices, bool resetAfter) {
  auto network = linksvc::CurrentNetwork();
  linksvc::CheckFailure(*network, "DownloadManager.DownloadImage");
  const lonsim::Network::MessagesThroughPacing answering(*network);
  if (running_) platform::Raise(platform::err::InvalidProcedureCall, "DownloadManager: a save or transfer is running");
  // Results of the previous transfer are discarded before the empty check, so even an empty call
  // leaves Devices empty and TransferError at number 0 for every ID.
  devices_ = std::make_shared<DeviceCollection>();
  transferErrors_.clear();
  const auto records = RecordsOf(devices);
  if (records.empty()) return;
  auto self = shared_from_this();
  running_ = true;
  cancelled_ = false;
  // The loader takes the network interface's driver for itself. Whatever
  // way the call ends (a listener may raise into it), the driver is closed
  // and the manager no longer counts as running.
  short handle = -1;
  // handle is set to -1 after each close, so the guard never closes a handle twice.
  const auto release = qScopeGuard([this, &handle] {
    if (handle >= 0) helpers::ldv_close(handle);
    handle = -1;
    running_ = false;
  });
  const QString interfaceName = helpers::LonTalkSettings().NetworkInterface();
  // On success ldv_open fills handle; any return code other than LDV_OK counts as a failure.
  const int rc = helpers::ldv_open(interfaceName, handle);
  if (rc != helpers::LDV_OK) {
    handle = -1;
    // With no driver, every record is logged as failed, with no NeuronError and no per-device
    // state event; the closing event names the list's last record.
    NFDCannotOpenDriver.raise();
    for (const auto& record : records) DownloadStatusLog.raise(false, record, DownloadStep::NeuronDownload);
    running_ = false;
    DownloadDeviceState.raise(-1, records.back(), DownloadState::Transferring);
    return;
  }

  // The image as parsed for an earlier target, with the bytes it was parsed from.
  std::optional<std::pair<QByteArray, ImageFile>> parsed;
  // Without a confirmed set, or when the set's check returns no bytes, the file is read through
  // ReadImageFile; otherwise the checked bytes are parsed.
  auto imageOf = [&](const std::shared_ptr<DownloadDeviceInfo>& record) {
    const auto confirmed = record->ImageFiles();
    const std::optional<QByteArray> bytes = confirmed ? confirmed->CheckUnchanged(record->NxePath()) : std::nullopt;
    if (!bytes) return ReadImageFile(record->NxePath());
    // The check has just read the file: those bytes serve, parsed once for the run.
    if (!parsed || parsed->first != *bytes) {
      if (bytes->size() > kMaxImageFileBytes) return ReadImageFile(record->NxePath());  // refused as it reads
      ImageFile file = ParseImageFile(*bytes, QFileInfo(record->NxePath()).fileName());
      file.path = QFileInfo(record->NxePath()).absoluteFilePath();
      parsed.emplace(*bytes, std::move(file));
    }
    return parsed->second;
  };

  auto transferOne = [&](int index, const std::shared_ptr<DownloadDeviceInfo>& record) {
    const QString nid = record->NeuronID();
    if (index == 1) NLControlStatus.raise(index, QStringLiteral("Opening driver"));
    platform::DoEvents();

    bool ok = false;
    bool deviceFault = false;
    try {
      // The files sent are the ones confirmed: a set changed since leaves the
      // device untouched.
      const ImageFile nxe = imageOf(record);
      // A file of another image kind fails the device before anything is sent; deviceFault is
      // still false, so no NeuronError follows.
      if (nxe.kind != ImageFileKind::Nxe)
        platform::Raise(platform::err::BadFileFormat, record->NxePath() + ": not a Neuron image");
      const QFileInfo nxeFile(record->NxePath());
      const QString fileName = nxeFile.fileName();
      NLControlStatus.raise(index, QStringLiteral("Information:Setting device in application less state"));
      // From here on the device has been addressed, so a failure also raises NeuronError; earlier
      // failures (reading, parsing, checking the image) only log the device as failed.
      deviceFault = true;
      network->setModeState(nid, 3, 0);
      NLControlStatus.raise(index, QStringLiteral("Information:Download of [%1] to %2 started").arg(fileName, nid));
      // The transfer gets the image's size and CRC up front; finish reports BadImage when what the
      // device received does not match them.
      auto transfer =
          network->beginNeuronTransfer(nid, fileName, nxe.programId, nxe.revision, nxe.image.size(), nxe.imageCrc());
      const int block = kNeuronWriteBytes;
      // Rounds up, so the last block may be short: with 64-byte blocks, a 130-byte image needs 3,
      // the third holding 2 bytes.
      const int blocks = static_cast<int>((nxe.image.size() + block - 1) / block);
      int reports = WriteReportsFor(nxeFile.size());
      // A file too small for any write report gets one report per block instead.
      if (reports == 0) reports = blocks;
      int reported = 0;
      lonsim::ImageTransfer::Result result = lonsim::ImageTransfer::Result::Ok;
      for (int b = 0; b < blocks; ++b) {
        // The first result that is not Ok ends the sending; finish is then skipped, and that
        // result decides the error.
        result = transfer->sendBlock(nxe.image.mid(b * block, block));
        if (result != lonsim::ImageTransfer::Result::Ok) break;
        platform::Sleep(kNeuronProgramMs);
        // Spreads the reports evenly over the blocks: with 96 reports and 3 blocks, 32 fall due
        // after each block. Each address is that report's share of the image, so report 32 of a
        // 130-byte image reads 0x002B (32 × 130 / 96 = 43).
        const int due = static_cast<int>(qint64(b + 1) * reports / blocks);
        for (; reported < due; ++reported)
          NLControlStatus.raise(index, QStringLiteral("Information:Writing device's memory at 0x%1")
                                           .arg(QString::number(qint64(reported) * nxe.image.size() / reports, 16)
                                                    .toUpper()
                                                    .rightJustified(4, '0')));
        platform::DoEvents();  // a cancel finishes this device first
      }
      if (result == lonsim::ImageTransfer::Result::Ok) result = transfer->finish();
      if (result == lonsim::ImageTransfer::Result::Ok) {
        // resetAfter only adds the reset text here; the device counts as taken either way.
        if (resetAfter) NLControlStatus.raise(index, QStringLiteral("Information:Reseting device"));
        ok = true;
      } else if (result == lonsim::ImageTransfer::Result::BadImage) {
        platform::Raise(lonsim::err::Refused, QStringLiteral("Device %1 did not take the image: what it received "
                                                             "does not pass the image check")
                                                  .arg(nid));
      } else {
        platform::Raise(lonsim::err::NoAnswer,
                        QStringLiteral("Device %1 stopped answering during the transfer").arg(nid));
      }
    } catch (const platform::Error& e) {
      // Keyed upper-case so TransferError finds it whatever the case of the ID asked; a second
      // record with the same ID overwrites the earlier error.
      transferErrors_.insert(nid.toUpper(), e);
      NLControlStatus.raise(index, QStringLiteral("Error:%1").arg(platform::ErrorText(e)));
    }
    if (ok) {
      devices_->Add(nid, record);
    } else if (deviceFault) {
      NeuronError.raise(record, DownloadStep::NeuronDownload);
    }
    DownloadStatusLog.raise(ok, record, DownloadStep::NeuronDownload);
    platform::DoEvents();
    // A cancel stops the run only when records remain: with three records, a cancel during the
    // second raises DownloadTerminated with the count taken so far, while a cancel during the
    // third ends normally.
    if (cancelled_ && index < static_cast<int>(records.size())) {
      DownloadTerminated.raise(devices_->Count(), record);
      return false;
    }
    return true;
  };
  const auto last = RunStep(*network, "NeuronDownload", records, DownloadDeviceState, DownloadState::Transferring,
                            cancelled_, transferOne);
  // The driver is closed and the flag cleared before the closing event, so a listener of that
  // event finds the driver free and may start another call.
  helpers::ldv_close(handle);
  handle = -1;
  running_ = false;
  DownloadDeviceState.raise(-1, last, DownloadState::Transferring);
}

// Unlike the download manager's calls, a restore has no running check and no cancel. A device with
// no saved snapshot, or whose restore raises, is logged only as failed, since this manager has no
// NeuronError event.
void ConfigManager::RestoreConfiguration(const std::shared_ptr<DeviceCollection>& devices, int /*deviceCount*/) {
  auto network = linksvc::CurrentNetwork();
  linksvc::CheckFailure(*network, "ConfigManager.RestoreConfiguration");
  const lonsim::Network::MessagesThroughPacing answering(*network);
  const auto records = RecordsOf(devices);
  if (records.empty()) return;
  // Holds a reference for the call, so a listener cannot destroy the manager mid-run.
  auto self = shared_from_this();
  auto restoreOne = [&](int, const std::shared_ptr<DownloadDeviceInfo>& record) {
    platform::DoEvents();
    bool ok = false;
    try {
      const std::optional<lonsim::ConfigSnapshot> snapshot = ReadSnapshot(record->NeuronID());
      if (snapshot) {
        network->restoreConfiguration(*snapshot);
        ok = true;
      }
    } catch (const platform::Error&) {
    }
    DownloadStatusLog.raise(ok, record, DownloadStep::RestoreConfig);
    platform::DoEvents();
    return true;
  };
  const bool neverCancelled = false;  // a restore runs to its end
  const auto last = RunStep(*network, "RestoreConfig", records, DownloadDeviceState, DownloadState::Restoring,
                            neverCancelled, restoreOne);
  DownloadDeviceState.raise(-1, last, DownloadState::Restoring);
}

platform::Error DownloadManager::TransferError(const QString& neuronId) const {
  // A device with no recorded error gives number 0 and empty text, whether it was taken or never
  // tried.
  return transferErrors_.value(neuronId.toUpper(), platform::Error(0, QString()));
}

}  // namespace flashsvc
