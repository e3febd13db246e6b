// Removing the download's devices from the link and adding them back: each
// request goes to the link manager, whose events confirm it while the waits
// let window messages through.
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "platform/error.h"

#include <QScopedValueRollback>

using flashsvc::DeviceCollection;
using flashsvc::DownloadDeviceInfo;
using flashsvc::DownloadStep;
using flashsvc::StepStatusCode;

namespace {

constexpr int kRemoveStep = 2;
constexpr int kAddStep = 4;

bool carriesOn(const std::shared_ptr<DownloadDeviceInfo>& record, DownloadStep step) {
  const auto device = record->DownloadDevice();
  return device && device->StepStatus(step) == StepStatusCode::SkipsDevice;
}

}  // namespace

void CFDStateMgr::raiseDeviceState(short counter, std::shared_ptr<DownloadDeviceInfo> record, int step) {
  DownloadDeviceState.raise(counter, record, step);
}

void CFDStateMgr::raiseStatusLog(bool success, std::shared_ptr<DownloadDeviceInfo> record, int step) {
  DownloadStatusLog.raise(success, record, step);
}

bool CFDStateMgr::RemoveDevicesFromLink(const std::shared_ptr<DeviceCollection>& oDevices) {
  if (!oDevices || oDevices->Count() == 0) return true;
  devicesToRemove_ = oDevices;
  devicesRemoved_ = std::make_shared<DeviceCollection>();
  bool result = false;
  // The devices asked to leave the link. A cancel asks no further device,
  // but the ones already asked are waited for and reported, so that the
  // run knows which devices it took off the link and puts them back.
  auto requested = std::make_shared<DeviceCollection>();
  auto accepted = std::make_shared<DeviceCollection>();
  bool cancelled = false;
  try {
    short counter = 1;
    bool ranThrough = true;
    for (const std::shared_ptr<DownloadDeviceInfo>& record : *oDevices) {
      raiseDeviceState(counter, record, kRemoveStep);
      if (m_eProgramState == FDProgramState::Terminating) {
        cancelled = true;
        ranThrough = false;
        break;
      }
      bool taken = false;
      auto link = CurrentLinkManager();
      if (!link) platform::Raise(platform::err::ObjectNotSet);
      link->RemoveLinkDevice(record->NeuronID(), record->ProgramID(), record->DeviceID(), taken);
      requested->Add(record->NeuronID(), record);
      if (taken) accepted->Add(record->NeuronID(), record);
      if (!taken && !carriesOn(record, DownloadStep::RemoveDevice)) {
        ranThrough = false;
        break;
      }
      ++counter;
    }
    if (ranThrough) result = WaitForDevicesRemoved(oDevices, true);
    else if (cancelled) (void)WaitForDevicesRemoved(accepted, false);
  } catch (const std::exception&) {
    result = false;
  }
  ReportDevicesRemoved(cancelled ? requested : oDevices);
  return result;
}

bool CFDStateMgr::WaitForDevicesRemoved(const std::shared_ptr<DeviceCollection>& oDevices, bool bUntilCancel) {
  try {
    if (!oDevices || oDevices->Count() == 0) return true;
    // The count is of the polls' sleeps, not of the time spent in the pumps.
    for (int elapsed = 0;; elapsed += kLinkPollMs) {
      int confirmed = 0;
      for (const auto& record : *oDevices)
        if (devicesRemoved_->Contains(record->NeuronID())) ++confirmed;
      if (confirmed >= oDevices->Count()) return elapsed < kLinkConfirmLimitMs;
      if (elapsed >= kLinkConfirmLimitMs) return false;
      if (bUntilCancel && m_eProgramState == FDProgramState::Terminating) return false;
      platform::Sleep(kLinkPollMs);
      platform::DoEvents();
    }
  } catch (const std::exception&) {
    return false;
  }
}

void CFDStateMgr::ReportDevicesRemoved(const std::shared_ptr<DeviceCollection>& oDevices) {
  if (!oDevices) return;
  // Every device asked is reported, a cancel or not: the log must know
  // which devices left the link.
  for (const std::shared_ptr<DownloadDeviceInfo>& record : *oDevices) {
    try {
      const bool removed = devicesRemoved_ && devicesRemoved_->Contains(record->NeuronID());
      raiseStatusLog(removed, record, kRemoveStep);
    } catch (const std::exception&) {
    }
  }
  try {
    raiseDeviceState(-1, nullptr, kRemoveStep);
  } catch (const std::exception&) {
  }
}

void CFDStateMgr::m_oLinkManagerListener_DeviceRemovedFromLink(const QString& sNeuronID, const QString& /*sProgramID*/,
                                                               const QString& /*sDeviceID*/,
                                                               const QString& sDeviceName) {
  try {
    raiseLinkStatus(fdw::Res(3454) + sDeviceName + fdw::Res(3102));
    if (devicesToRemove_ && devicesRemoved_ && devicesToRemove_->Contains(sNeuronID))
      devicesRemoved_->Add(sNeuronID, devicesToRemove_->Item(sNeuronID));
  } catch (const std::exception&) {
  }
}

bool CFDStateMgr::AddDevicesToLink(const std::shared_ptr<DeviceCollection>& oDevices, const QString& sProgramID) {
  if (!oDevices || oDevices->Count() == 0) return true;
  devicesToAdd_ = oDevices;
  devicesAdded_ = std::make_shared<DeviceCollection>();
  // The link's confirmations count while the adding runs, whatever the
  // program state (a cancel sets 24 meanwhile).
  const QScopedValueRollback adding(adding_, true);
  bool result = false;
  try {
    bool allConfirmed = true;
    bool ranThrough = true;
    short counter = 1;
    m_PkDas = linkDeviceList();
    for (const std::shared_ptr<DownloadDeviceInfo>& record : *oDevices) {
      // A cancel does not stop the adding: a device the run took off the
      // link goes back on it, whatever the technician chose.
      raiseDeviceState(counter, record, kAddStep);
      const QString programId = sProgramID.isEmpty() ? record->ProgramID() : sProgramID;
      auto link = CurrentLinkManager();
      if (!link) platform::Raise(platform::err::ObjectNotSet);
      long serverMode = 0;
      link->ServerMode(serverMode);
      bool accepted = false;
      if (serverMode == 1)
        link->AddLinkDeviceAt(record->NeuronID(), programId, record->Location(0), record->Location(1), accepted);
      else link->AddLinkDevice(record->NeuronID(), programId, accepted);
      const bool success = accepted && WaitForDeviceAdded(record);
      if (!success) {
        allConfirmed = false;
        if (!carriesOn(record, DownloadStep::AddDevice)) {
          raiseStatusLog(false, record, kAddStep);
          ranThrough = false;
          break;
        }
      }
      raiseStatusLog(success, record, kAddStep);
      ++counter;
    }
    if (ranThrough) result = allConfirmed;
  } catch (const std::exception&) {
    result = false;
  }
  m_PkDas.reset();
  try {
    raiseDeviceState(-1, nullptr, kAddStep);
  } catch (const std::exception&) {
  }
  return result;
}

bool CFDStateMgr::WaitForDeviceAdded(const std::shared_ptr<DownloadDeviceInfo>& oDevice) {
  try {
    if (!oDevice) return true;
    // Each device waits for its own confirmation: one that never comes back
    // costs the limit once, not again for every device after it.
    const QString neuronId = oDevice->NeuronID();
    auto confirmed = [&] { return devicesAdded_ && devicesAdded_->Contains(neuronId); };
    for (int elapsed = 0; elapsed < kLinkConfirmLimitMs && !confirmed(); elapsed += kLinkPollMs) {
      platform::Sleep(kLinkPollMs);
      platform::DoEvents();
    }
    return confirmed();
  } catch (const std::exception&) {
    return false;
  }
}

void CFDStateMgr::confirmDeviceAdded(const QString& sNeuronID, const QString& sDeviceID) {
  try {
    if (!devicesToAdd_ || !devicesToAdd_->Contains(sNeuronID)) return;
    const auto record = devicesToAdd_->Item(sNeuronID);
    // A device that rejoins under a new device ID takes it in every list.
    if (record->DeviceID() != sDeviceID) {
      for (const auto& list : {devicesToRemove_, devicesRemoved_, devicesToAdd_})
        if (list && list->Contains(sNeuronID)) list->Item(sNeuronID)->setDeviceID(sDeviceID);
    }
    if (devicesAdded_ && !devicesAdded_->Contains(sNeuronID)) devicesAdded_->Add(sNeuronID, record);
  } catch (const std::exception&) {
  }
}
