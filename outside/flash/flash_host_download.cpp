/*
 * Runs one device's host download, or a host query over the link, as a chain of callbacks posted
 * to the message loop by schedule. StartDownload builds a plan of phases, run handles the phase at
 * pos (sub counts its sub-steps), and next moves to the following phase. Each posted callback
 * carries the generation it was made in, and every bump of generation drops pending callbacks, so
 * only the newest chain runs. A failure sets waiting and posts nothing until Retry or Cancel
 * starts a new chain. ExplicitMsgManager reads host information straight from the current network.
 */
#include "outside/flash/flash_host_download.h"

#include "outside/flash/config_store.h"
#include "outside/link/link_service.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/error.h"

#include <QFileInfo>

namespace flashsvc {

namespace {

// How long a device takes to start its application after a host transfer,
// and how long its host takes to program one transfer block.
constexpr int kRestartMs = 2500;
constexpr int kHostProgramMs = 15;

// Done and Stop end a plan; Stop appears only in the plan Cancel builds.
enum class Phase { Save, Remove, Transfer, Restart, Add, Restore, Done, Stop };

}  // namespace

// --- Explicit messages with host processors -------------------------------------------

void ExplicitMsgManager::Attach(const std::shared_ptr<linksvc::LinkNetwork>& network) { network_ = network; }

void ExplicitMsgManager::FinishDevice(const std::shared_ptr<linksvc::LinkDevice>& /*device*/, const QString& /*text*/,
                                      bool /*keep*/) {
  // The exchange with the device ends; nothing is sent.
}

std::shared_ptr<HostDeviceInfo> ExplicitMsgManager::ReadHostDeviceInfo(
    const std::shared_ptr<linksvc::LinkDevice>& device) {
  // The exchange reads the current network; the attached network is only checked for presence,
  // after a configured fault has had its chance to raise.
  auto network = linksvc::CurrentNetwork();
  linksvc::CheckFailure(*network, "ExplicitMsgManager.ReadHostDeviceInfo");
  if (!network_)
    platform::Raise(platform::err::InvalidProcedureCall, "ExplicitMsgManager: not attached to a link network");
  if (!enabled_) platform::Raise(platform::err::InvalidProcedureCall, "ExplicitMsgManager: not enabled");
  if (!device) platform::Raise(platform::err::ObjectRequired);
  // A device that does not answer or has no host raises out of readHostInfo to the caller.
  const lonsim::HostProcessor h = network->readHostInfo(device->NeuronID());
  return std::make_shared<HostDeviceInfo>(h.hardwareModel, h.revisionA, h.revisionB, h.locked, h.hostCode);
}

// --- The flash-host component ------------------------------------------------------

struct FlashHostDownload::Impl {
  std::shared_ptr<ImageFilesInfo> set;
  std::shared_ptr<ImgFileInfo> img;
  std::shared_ptr<linksvc::LinkManager> link;
  std::shared_ptr<lonsim::Network> network;
  bool setUp = false;
  bool query = false;
  quint64 generation = 0;  // pending work of an older generation is dropped

  // Host query.
  QStringList queryList;
  // Index of the next Neuron ID to ask, advanced once per message-loop turn.
  int queryNext = 0;
  std::shared_ptr<platform::KeyedCollection<QString>> hostDevices =
      std::make_shared<platform::KeyedCollection<QString>>();

  // Transfer.
  std::shared_ptr<linksvc::LinkDevice> device;
  std::shared_ptr<DownloadDevice> downloadDevice;
  QString nid;
  QList<Phase> plan;
  int pos = 0;
  // Sub-step within a phase: 0 announces, 1 does the exchange; Restart uses it to wait.
  int sub = 0;
  HostPhase status = HostPhase::None;
  // The status at the moment of a Cancel or listener failure.
  HostPhase stoppedStatus = HostPhase::None;
  bool cancelled = false;
  bool waiting = false;  // after an error, for Retry or Cancel
  std::optional<FlashErrorCode> errorCode;
  // Once set, a Cancel that finds no error pending lets the device finish instead of stopping it.
  bool transferBegun = false;
  // True from a successful removal until the device is added back; decides whether a stop puts it
  // back on the link.
  bool removed = false;
  std::unique_ptr<lonsim::ImageTransfer> transfer;
  int block = 0;
  int blocks = 0;
  // Configuration properties plus writable network variables, counted once at StartDownload.
  int items = 0;
  // The configuration saved by this component; Restore falls back to the saved file when this is
  // empty.
  std::optional<lonsim::ConfigSnapshot> snapshot;

  // Past the end of the plan the phase reads as Done.
  Phase phase() const { return pos < plan.size() ? plan[pos] : Phase::Done; }
};

FlashHostDownload::FlashHostDownload() : d(std::make_unique<Impl>()) {}
FlashHostDownload::~FlashHostDownload() = default;

// Stopped is reported from the Cancel on, even while a begun transfer is still finishing.
HostPhase FlashHostDownload::Status() const { return d->cancelled ? HostPhase::Stopped : d->status; }
HostPhase FlashHostDownload::StoppedStatus() const { return d->stoppedStatus; }
std::shared_ptr<platform::KeyedCollection<QString>> FlashHostDownload::HostDevices() const { return d->hostDevices; }

void FlashHostDownload::schedule(int delayMs) {
  const quint64 generation = d->generation;
  // The check drops a callback posted before any later bump of generation.
  const auto step = [generation](FlashHostDownload& self) {
    if (self.d->generation != generation) return;
    if (self.d->query) {
      self.runQuery();
      return;
    }
    try {
      self.run();
    } catch (...) {
      // A listener raised into the component: the device ends here with the
      // stop event, and the error, which nobody on the message loop could
      // catch, goes on to the one hook.
      self.stopAfterListenerFailure();
      // The error is rethrown after the stop so it still reaches the message loop's hook.
      throw;
    }
  };
  // WhileAlive holds only a weak reference, so a released component runs nothing further.
  linksvc::Post(delayMs, platform::WhileAlive(weak_from_this(), step));
}

void FlashHostDownload::stopAfterListenerFailure() {
  // Nothing to stop in query mode, before a plan, or once the device has ended.
  if (d->query || d->plan.isEmpty() || d->status == HostPhase::Stopped || d->status == HostPhase::DeviceDone) return;
  ++d->generation;  // whatever was pending is dropped
  d->waiting = false;
  d->transfer.reset();
  // A failed addition is ignored; the device then stays off the link.
  if (d->removed) {
    // Put the device back on the link as it was, without further events.
    try {
      d->network->addToLink(d->nid);
      if (d->link) d->link->noteDeviceAdded(d->nid);
      d->removed = false;
    } catch (const platform::Error&) {
    }
  }
  d->network->beginStep(QString(), {d->nid});
  d->cancelled = true;
  d->stoppedStatus = d->status;
  d->status = HostPhase::Stopped;
  // With the plan empty, phase reads as Done, but the bumped generation keeps anything pending
  // from running.
  d->plan = {};
  UpdateStatusLog.raise(HostPhase::Stopped);
}

void FlashHostDownload::Setup(const std::shared_ptr<ImageFilesInfo>& imageSet,
                              const std::shared_ptr<ImgFileInfo>& imgInfo, bool /*direct*/,
                              const std::shared_ptr<linksvc::LinkChannel>& /*channel*/,
                              const std::shared_ptr<linksvc::LinkManager>& link, bool query, long /*processorType*/) {
  // Without a link manager the current network is used.
  d->network = link ? link->network() : linksvc::CurrentNetwork();
  linksvc::CheckFailure(*d->network, "FlashHostDownload.Setup");
  ++d->generation;
  d->set = imageSet;
  d->img = imgInfo;
  d->link = link;
  d->query = query;
  d->setUp = true;
  // A transfer setup only stores its arguments; StartDownload starts the work.
  if (!query) return;
  // A fresh collection, so one handed out by an earlier query keeps its contents.
  d->hostDevices = std::make_shared<platform::KeyedCollection<QString>>();
  d->queryList.clear();
  d->queryNext = 0;
  for (const lonsim::Device* dev : d->network->devices())
    if (dev->onLink && dev->kind == 1) d->queryList << dev->neuronId;
  schedule(0);
}

// One device per message-loop turn.
void FlashHostDownload::runQuery() {
  // The chain ends here without rescheduling; no event marks the end of the query.
  if (d->queryNext >= d->queryList.size()) return;
  const QString nid = d->queryList[d->queryNext++];
  try {
    d->network->readHostInfo(nid);
    // The check keeps a Neuron ID listed twice from being added twice.
    if (!d->hostDevices->Contains(nid)) d->hostDevices->Add(nid, nid);
  } catch (const platform::Error&) {
    // No host processor, or no answer: not a host device.
  }
  schedule(0);
}

void FlashHostDownload::StartDownload(const std::shared_ptr<linksvc::LinkDevice>& device,
                                      const std::shared_ptr<DownloadDevice>& downloadDevice) {
  if (!d->setUp || d->query)
    platform::Raise(platform::err::InvalidProcedureCall, "FlashHostDownload: not set up for a transfer");
  linksvc::CheckFailure(*d->network, "FlashHostDownload.StartDownload");
  if (!device || !downloadDevice || !d->img || !d->set) platform::Raise(platform::err::ObjectRequired);
  ++d->generation;
  d->device = device;
  d->downloadDevice = downloadDevice;
  d->nid = device->NeuronID();
  d->plan.clear();
  // A host-only image takes the phases its steps require; an applicationless kind-2 device, with
  // no configuration, gets Remove, Transfer, Restart, Add, Done.
  if (d->set->ImageKind() == 2) {
    if (downloadDevice->StepRequired(DownloadStep::SaveConfig)) d->plan << Phase::Save;
    if (downloadDevice->StepRequired(DownloadStep::RemoveDevice)) d->plan << Phase::Remove;
    d->plan << Phase::Transfer << Phase::Restart;
    if (downloadDevice->StepRequired(DownloadStep::AddDevice)) d->plan << Phase::Add;
    if (downloadDevice->StepRequired(DownloadStep::RestoreConfig)) d->plan << Phase::Restore;
  } else {
    d->plan << Phase::Transfer << Phase::Restart;
    // Set from the start, so a Cancel never cuts this transfer short unless an error is pending.
    d->transferBegun = true;  // the transfer is the first thing it does
  }
  d->plan << Phase::Done;
  d->pos = 0;
  d->sub = 0;
  d->status = d->plan.first() == Phase::Save     ? HostPhase::SavingConfig
              : d->plan.first() == Phase::Remove ? HostPhase::Removing
                                                 : HostPhase::Transferring;
  const lonsim::Device* dev = d->network->findDevice(d->nid);
  // An unknown device counts zero items.
  d->items = dev ? static_cast<int>(dev->configProperties.size()) : 0;
  if (dev)
    for (const lonsim::NetworkVariable& nv : dev->networkVariables) d->items += nv.writable ? 1 : 0;
  schedule(0);
}

void FlashHostDownload::Retry(bool crcError) {
  // Ignored unless an error is pending.
  if (!d->waiting) return;
  d->waiting = false;
  ++d->generation;
  // In Transfer, only a CRC retry with the transfer still open leaves block unchanged and resends
  // that block; any other retry starts from the first block.
  if (d->phase() == Phase::Transfer && !(crcError && d->errorCode == FlashErrorCode::CrcError && d->transfer)) {
    d->transfer.reset();  // the transfer starts again from its first block
    d->sub = 0;
  } else if (d->phase() != Phase::Transfer) {
    // Outside Transfer the phase reruns from its announcement, so Save checks its template again.
    d->sub = 0;
  }
  schedule(0);
}

void FlashHostDownload::Cancel() {
  // Cancel acts once; in query mode, before Setup or without a plan only the flag is set, which
  // makes Status report Stopped.
  if (d->cancelled) return;
  d->cancelled = true;
  if (d->query || !d->setUp || d->plan.isEmpty()) return;
  d->stoppedStatus = d->status;  // the phase it stops in
  const bool paused = d->waiting;
  // The chain goes on; Add takes its one-try path because cancelled is set, and the plan ends with
  // Done.
  if (d->transferBegun && !paused) return;  // the device is finished first
  // Stop here: put the device back on the link when it was taken off.
  ++d->generation;
  d->waiting = false;
  d->transfer.reset();
  d->plan = {};
  // The new plan puts the device back first when it was taken off, then stops.
  if (d->removed) d->plan << Phase::Add;
  d->plan << Phase::Stop;
  d->pos = 0;
  d->sub = 0;
  schedule(0);
}

void FlashHostDownload::run() {
  // Keeps the component alive even if a listener releases it during an event.
  auto self = shared_from_this();  // listeners may release the component
  const quint64 generation = d->generation;
  // False once a listener has called Retry, Cancel, Setup or StartDownload from an event, after
  // which this run must not touch the state.
  auto stillCurrent = [&] { return d->generation == generation; };
  auto next = [&](int delayMs = 0) {
    if (!stillCurrent()) return;
    ++d->pos;
    d->sub = 0;
    schedule(delayMs);
  };
  auto fail = [&](FlashErrorCode code, HostPhase value) {
    // Set before the event so a Retry from inside the listener is accepted.
    d->waiting = true;
    d->errorCode = code;
    ErrorEvent.raise(code, value);  // a listener may Retry, Cancel or release from here
  };
  // Shows the status; false when a listener has moved the component on.
  auto announce = [&](HostPhase status, const QString& text) {
    d->status = status;
    UpdateStatus.raise(status, text);
    return stillCurrent();
  };
  // Runs one exchange with the device; a failure waits for Retry or Cancel.
  // A device that refuses a save or restore has a configuration error; one
  // that refuses to leave or join the link failed that phase, like one that
  // does not answer.
  auto attempt = [&](HostPhase value, const auto& exchange) {
    const bool configuration = value == HostPhase::SavingConfig || value == HostPhase::RestoringConfig;
    try {
      exchange();
      return true;
    } catch (const platform::Error& e) {
      // Only a refused save or restore is a ConfigurationError; everything else, a refused removal
      // or addition included, counts as CommunicationLost.
      fail(configuration && e.number() == lonsim::err::Refused ? FlashErrorCode::ConfigurationError
                                                               : FlashErrorCode::CommunicationLost,
           value);
      return false;
    }
  };

  switch (d->phase()) {
    case Phase::Save: {
      if (d->sub == 0) {
        if (!announce(HostPhase::SavingConfig, QStringLiteral("Saving the device configuration..."))) return;
        const QString code = d->downloadDevice->HostCode();
        bool known = false;
        const int hostCode = code.toInt(&known);
        // An empty code does not parse and fails here, as does a code the image has no template
        // for.
        if (!known || !d->img->file().templates.contains(hostCode)) {
          fail(FlashErrorCode::TemplateMissing, HostPhase::SavingConfig);
          return;
        }
        HostDownloadSaveRestoreConfigInit.raise(d->items);
        if (!stillCurrent()) return;
        // The read runs in a later turn, after the listener has had the item count.
        d->sub = 1;
        schedule(0);
        return;
      }
      if (!announce(HostPhase::ReadingConfig, QStringLiteral("Reading the device configuration..."))) return;
      if (!attempt(HostPhase::SavingConfig, [&] {
            d->network->beginStep("SaveConfig", {d->nid});
            d->snapshot = d->network->saveConfiguration(d->nid);
            // A failing file write is caught like a failing read, so Retry saves again.
            WriteSnapshot(*d->snapshot);
          }))
        return;
      UpdateProgressBar.raise(d->items);
      if (!stillCurrent()) return;
      UpdateStatusLog.raise(HostPhase::SavingConfig);
      next();
      return;
    }
    case Phase::Remove: {
      if (!announce(HostPhase::Removing, QStringLiteral("Removing the device from the link..."))) return;
      if (!attempt(HostPhase::Removing, [&] {
            d->network->beginStep("RemoveDevice", {d->nid});
            d->network->removeFromLink(d->nid, d->downloadDevice->ProgramID(), d->device->DeviceID());
          }))
        return;
      // Marked only after the removal succeeded, so a failed removal is never undone.
      d->removed = true;
      if (d->link) d->link->noteDeviceRemoved(d->nid);
      UpdateStatusLog.raise(HostPhase::Removing);
      next();
      return;
    }
    case Phase::Transfer: {
      const ImageFile& file = d->img->file();
      // At least one byte per block, so a zero transfer step cannot divide by zero.
      const int step = std::max(1, file.transferStep);
      if (!d->transfer) {
        d->transferBegun = true;
        if (!announce(HostPhase::Transferring, QStringLiteral("Transferring the host image..."))) return;
        d->network->beginStep("HostDownload", {d->nid});
        // Processor codes 20 and 36 are passed as processorB.
        const bool processorB = file.processorCode == 20 || file.processorCode == 36;
        d->transfer = d->network->beginHostTransfer(d->nid, QFileInfo(file.path).fileName(), file.revision, processorB,
                                                    file.image.size(), file.imageCrc());
        d->block = 0;
        // Rounded up: 1000 bytes in 64-byte blocks make 16 blocks, the last of 40 bytes.
        d->blocks = static_cast<int>((file.image.size() + step - 1) / step);
        schedule(0);
        return;
      }
      if (d->block < d->blocks) {
        const auto result = d->transfer->sendBlock(file.image.mid(qsizetype(d->block) * step, step));
        if (!stillCurrent()) return;
        using R = lonsim::ImageTransfer::Result;
        // The transfer stays open and block unchanged, which lets Retry(True) resend this block.
        if (result == R::CrcError) {
          fail(FlashErrorCode::CrcError, HostPhase::Transferring);
          return;
        }
        // The transfer is dropped, so any Retry starts again from the first block.
        if (result != R::Ok) {
          d->transfer.reset();
          fail(FlashErrorCode::CommunicationLost, HostPhase::Transferring);
          return;
        }
        ++d->block;
        // One tick per ten blocks: 16 blocks give a single tick, after block 10.
        if (d->block % 10 == 0) {
          UpdateProgressBar.raise(1);
          if (!stillCurrent()) return;
        }
        schedule(kHostProgramMs);
        return;
      }
      // The device checks the whole image at finish; a failure drops the transfer, so Retry
      // resends everything.
      if (d->transfer->finish() != lonsim::ImageTransfer::Result::Ok) {
        d->transfer.reset();
        fail(FlashErrorCode::CommunicationLost, HostPhase::Transferring);
        return;
      }
      d->transfer.reset();
      next();
      return;
    }
    case Phase::Restart: {
      if (d->sub == 0) {
        if (!announce(HostPhase::RestartAhead, QStringLiteral("Waiting for the application to start..."))) return;
        d->sub = 1;
        // The restart is a fixed wait before Restarted.
        schedule(kRestartMs);
        return;
      }
      // Restarted is set without UpdateStatus; only the log reports it.
      d->status = HostPhase::Restarted;
      UpdateStatusLog.raise(HostPhase::Restarted);
      next();
      return;
    }
    case Phase::Add: {
      if (!announce(HostPhase::Adding, QStringLiteral("Adding the device to the link..."))) return;
      // Errors are swallowed here and the plan moves on either way.
      if (d->cancelled) {
        // On the way to the stop: one try, then the stop whatever came of it.
        try {
          d->network->beginStep("AddDevice", {d->nid});
          d->network->addToLink(d->nid, d->img->ProgramID());
          d->removed = false;
          if (d->link) d->link->noteDeviceAdded(d->nid);
          UpdateStatusLog.raise(HostPhase::Adding);
        } catch (const platform::Error&) {
        }
        next();
        return;
      }
      if (!attempt(HostPhase::Adding, [&] {
            d->network->beginStep("AddDevice", {d->nid});
            d->network->addToLink(d->nid, d->img->ProgramID());
          }))
        return;
      d->removed = false;
      if (d->link) d->link->noteDeviceAdded(d->nid);
      UpdateStatusLog.raise(HostPhase::Adding);
      next();
      return;
    }
    case Phase::Restore: {
      if (d->sub == 0) {
        if (!announce(HostPhase::RestoringConfig, QStringLiteral("Restoring the device configuration..."))) return;
        HostDownloadSaveRestoreConfigInit.raise(d->items);
        if (!stillCurrent()) return;
        d->sub = 1;
        schedule(0);
        return;
      }
      if (!announce(HostPhase::WritingConfig, QStringLiteral("Writing the device configuration..."))) return;
      if (!attempt(HostPhase::RestoringConfig, [&] {
            // With nothing saved by this component or on file, the restore raises Refused, which
            // becomes a ConfigurationError.
            if (!d->snapshot) d->snapshot = ReadSnapshot(d->nid);
            if (!d->snapshot)
              platform::Raise(lonsim::err::Refused, QStringLiteral("No saved configuration of %1").arg(d->nid));
            d->network->beginStep("RestoreConfig", {d->nid});
            d->network->restoreConfiguration(*d->snapshot);
          }))
        return;
      UpdateProgressBar.raise(d->items);
      if (!stillCurrent()) return;
      UpdateStatusLog.raise(HostPhase::RestoringConfig);
      next();
      return;
    }
    case Phase::Done: {
      d->network->beginStep(QString(), {d->nid});
      d->status = HostPhase::DeviceDone;
      // No stray callback can run after the device is done.
      ++d->generation;  // nothing more to do
      UpdateStatusLog.raise(HostPhase::DeviceDone);
      return;
    }
    case Phase::Stop: {
      d->network->beginStep(QString(), {d->nid});
      d->status = HostPhase::Stopped;
      // The bump drops anything still pending once the component has stopped.
      ++d->generation;
      UpdateStatusLog.raise(HostPhase::Stopped);
      return;
    }
  }
}

}  // namespace flashsvc
