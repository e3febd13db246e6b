// Discovery of the devices on the link: the link manager announces them, the
// discovery timer tests whether every announced device has been read.
#include "flashwizard/engine/CFDDownloadStateMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/Global.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "flashwizard/engine/fdw_errors.h"
#include "platform/error.h"

using flashsvc::DeviceCollection;
using flashsvc::FSServicesGlobal;
using linksvc::LinkDevice;
using linksvc::LinkDeviceSet;

namespace {

// Interval the discovery timer gets once the link reports discovery done; each tick runs the
// completeness test.
constexpr int kDiscoveryTickMs = 3000;
// Discovery gives up when more than this many seconds pass since lastActivity_. The discovery
// start and each counted announcement or modification restamp it.
constexpr qint64 QuietLimitSeconds = 240;
// Modification events take part in discovery only while the link reports this state; in any other
// state they are dropped.
constexpr int kLinkStateTakingBack = 7;
// Pause after each status line for an announced host device that is missing from the list.
constexpr int kUnlistedHostDeviceWaitMs = 250;

}  // namespace

// Keeps 1, 2 and 3 and folds everything else to 0: 2 stays 2, while 5 or -1 become 0. With
// DiscoveryProcessorType at 1, the wanted kind is 1.
int CFDStateMgr::DeviceKindOf(int iKind) { return iKind >= 1 && iKind <= 3 ? iKind : 0; }

// New empty collections replace the old ones rather than clearing them, so anyone still holding an
// old one keeps its contents. Completion releases announced_ and listed_, and only this call
// creates them again.
void CFDStateMgr::ResetDeviceCollections() {
  devicesToRemove_ = std::make_shared<DeviceCollection>();
  devicesRemoved_ = std::make_shared<DeviceCollection>();
  devicesToAdd_ = std::make_shared<DeviceCollection>();
  devicesAdded_ = std::make_shared<DeviceCollection>();
  codeRequesting_ = std::make_shared<DeviceIds>();
  announced_ = std::make_shared<DeviceIds>();
  listed_ = std::make_shared<DeviceIds>();
}

void CFDStateMgr::RaiseDownloadStatus(const QString& sMsg) {
  QString text = sMsg;
  DownloadStatus.raise(text);
}

// The timer belongs to the wizard. Without a wizard both helpers do nothing, and the timer reads
// as off.
void CFDStateMgr::switchDiscoveryTimer(bool on) {
  if (auto wizard = MMain::FDWizard()) wizard->tmrDiscoveryComplete().setEnabled(on);
}

bool CFDStateMgr::discoveryTimerOn() {
  auto wizard = MMain::FDWizard();
  return wizard && wizard->tmrDiscoveryComplete().Enabled();
}

// False when there are no flash services, no catalogue, or no information for the ID.
bool CFDStateMgr::hasProgramInfo(const QString& sProgramID) {
  auto fs = FSServicesGlobal::FSServices();
  auto catalog = fs ? fs->ImageFileCatalog() : nullptr;
  return catalog && catalog->ProgramIdInfo(sProgramID);
}

void CFDStateMgr::addingDeviceStatus(const QString& name) { raiseLinkStatus(fdw::Res(3453) + name + fdw::Res(3102)); }

std::shared_ptr<LinkDeviceSet> CFDStateMgr::linkDeviceList(QString* localNeuronID) {
  auto link = CurrentLinkManager();
  if (!link) platform::Raise(platform::err::ObjectNotSet);
  auto network = link->LinkSession()->Network();
  if (localNeuronID) *localNeuronID = network->LocalNeuronID();
  return network->Devices();
}

// Starts a fresh discovery: empty collections, a zero count, the quiet clock stamped now, and the
// timer off until LinkDiscovered starts it. Every failure inside, the not-started raise included,
// is caught. The program then moves to Error and DiscoverLinkFailedText is raised to the caller.
void CFDStateMgr::DiscoverLink(bool& bServerFound, int& iMode) {
  try {
    ResetDeviceCollections();
    discoveredCount_ = 0;
    lastActivity_ = platform::NowSeconds();
    switchDiscoveryTimer(false);
    // The query pumps messages for seconds; a call made meanwhile may drop
    // or replace the member, so the query is held here until it returns.
    const auto query = std::make_shared<CFDDownloadStateMgr>();
    // The member is set before the query runs, so eligibility tests made during its pumps already
    // consult it.
    hostQuery_ = query;
    query->QueryHostDevices();
    auto link = CurrentLinkManager();
    if (!link) platform::Raise(platform::err::ObjectNotSet);
    bool bStarted = false;
    link->StartDiscovery(bServerFound, iMode, bStarted);
    if (!bStarted) platform::Raise(fdw::err::DiscoveryFailed, fdw::err::DiscoveryNotStartedText);
    return;
  } catch (const std::exception&) {
  }
  StateChange(FDProgramState::Error, QString());
  platform::Raise(fdw::err::DiscoveryFailed, fdw::err::DiscoverLinkFailedText);
}

// A device is ineligible when the host query names it a host device or it is recorded as
// requesting code. A missing device counts as eligible, and so does one whose code-requesting
// lookup fails.
bool CFDStateMgr::IsDeviceEligible(const std::shared_ptr<LinkDevice>& oLinkDevice) {
  if (!oLinkDevice) return true;
  if (hostQuery_ && hostQuery_->IsHostDevice(oLinkDevice->DeviceID())) return false;
  try {
    return !(codeRequesting_ && codeRequesting_->Contains(oLinkDevice->NeuronID()));
  } catch (const std::exception&) {
    return true;
  }
}

// Counts over the link's whole current list, not over announced_, and skips the local node.
// DoEvents runs for each device, so link events can change the lists during the count.
short CFDStateMgr::CountIneligibleDevices() {
  QString local;
  auto devices = linkDeviceList(&local);
  short count = 0;
  for (const std::shared_ptr<LinkDevice>& device : *devices) {
    platform::DoEvents();
    if (device->NeuronID() == local) continue;
    if (!IsDeviceEligible(device)) ++count;
  }
  return count;
}

// True only for the Unconfigured and Applicationless modes; an unknown device or any failure gives
// false.
bool CFDStateMgr::DeviceRequestsCode(const QString& sDeviceID) {
  try {
    auto link = CurrentLinkManager();
    auto device = link ? link->DeviceByID(sDeviceID) : nullptr;
    if (!device) return false;
    const Global::DeviceMode code = Global::GetDeviceModeState(0, device, true);
    return code == Global::DeviceMode::Unconfigured || code == Global::DeviceMode::Applicationless;
  } catch (const std::exception&) {
    return false;
  }
}

// Levels 0 and -1 are errors. While downloading, terminating or updating the link, other levels
// are dropped. Otherwise 1 and 2 become status lines and any other level is ignored. For example,
// level 2 during NeuronDownloading is dropped, while level 0 then stores Error.
void CFDStateMgr::m_oLinkManagerListener_LinkStatus(long eStatusLevel, const QString& sStatus) {
  const FDProgramState state = m_eProgramState;
  const bool errorLevel = eStatusLevel == 0 || eStatusLevel == -1;
  if ((state == FDProgramState::NeuronDownloading || state == FDProgramState::HostDownloading ||
       state == FDProgramState::Terminating || state == FDProgramState::UpdatingLink) &&
      !errorLevel)
    return;
  if (eStatusLevel == 1 || eStatusLevel == 2) raiseLinkStatus(sStatus);
  else if (errorLevel) StateChange(FDProgramState::Error, QString());
}

// Lists every device in the link's list that is not the local node, is eligible and has the wanted
// kind.
void CFDStateMgr::m_oLinkManagerListener_LinkDiscovered(bool /*bPassiveModeRequired*/) {
  try {
    const int wanted = DeviceKindOf(DiscoveryProcessorType());
    QString local;
    auto devices = linkDeviceList(&local);
    if (devices->Count() > 1) raiseLinkStatus(fdw::Res(3473));
    for (const std::shared_ptr<LinkDevice>& device : *devices) {
      platform::DoEvents();
      if (device->NeuronID() == local) continue;
      if (!IsDeviceEligible(device)) continue;
      device->Refresh();
      long kind = 0;
      device->DeviceKind(kind);
      if (kind != wanted) continue;
      // A device a modification event has listed already is kept as it is.
      if (listed_ && !listed_->Contains(device->NeuronID())) listed_->Add(device->DeviceID(), device->NeuronID());
    }
  } catch (const std::exception&) {
    // The next tick of the discovery timer ends the program.
    SetProgramState(FDProgramState::Error);
  }
  // Reached after success and failure alike. The interval is set before the timer is enabled.
  if (auto wizard = MMain::FDWizard()) {
    wizard->tmrDiscoveryComplete().setInterval(kDiscoveryTickMs);
    wizard->tmrDiscoveryComplete().setEnabled(true);
  }
}

// Only announcements during Discovering count. The device found here is released before
// DeviceRequestsCode, which looks it up again.
void CFDStateMgr::m_oLinkManagerListener_DeviceAddedToLink(const QString& sNeuronID, const QString& sProgramID,
                                                           const QString& sDeviceID, QString sDeviceName) {
  if (m_eProgramState != FDProgramState::Discovering) return;
  try {
    auto link = CurrentLinkManager();
    auto device = link ? link->DeviceByID(sDeviceID) : nullptr;
    if (!device) return;
    (void)device->ReadFlag();
    device.reset();
    // A code-requesting device gets a status line, named by its formatted Neuron ID when the
    // catalogue lacks its program.
    if (DeviceRequestsCode(sDeviceID)) {
      if (!hasProgramInfo(sProgramID)) sDeviceName = FlashCommon::FormatNeuronID(sNeuronID);
      if (codeRequesting_) codeRequesting_->Add(sDeviceID, sNeuronID);
      addingDeviceStatus(sDeviceName);
    }
    // A raise from either add skips every step after it, the quiet-clock stamp included.
    ++discoveredCount_;
    if (announced_) announced_->Add(sDeviceID, sNeuronID);
    lastActivity_ = platform::NowSeconds();
  } catch (const std::exception&) {
    // A second announcement of a device ends here.
  }
}

// The body is a lambda so that its early returns still reach the timer restore at the end. During
// discovery the event counts only in kLinkStateTakingBack, and the timer is paused while it is
// handled. Outside discovery the event only confirms adding and lists the device.
void CFDStateMgr::m_oLinkManagerListener_OnDeviceModified(const QString& sNeuronID, const QString& sProgramID,
                                                          const QString& sDeviceID, QString sDeviceName) {
  const bool discovering = m_eProgramState == FDProgramState::Discovering;
  bool timerWasOn = false;
  [&] {
    auto link = CurrentLinkManager();
    if (!link) return;
    if (discovering) {
      timerWasOn = discoveryTimerOn();
      long linkState = 0;
      try {
        link->LinkState(linkState);
      } catch (const std::exception&) {
        return;
      }
      if (linkState != kLinkStateTakingBack) return;
      if (timerWasOn) switchDiscoveryTimer(false);
      // An already-listed device ends here; the paused timer is still switched back on below.
      if (listed_ && listed_->Contains(sNeuronID)) return;
    }
    std::shared_ptr<LinkDevice> device;
    long kind = 0;
    try {
      device = link->DeviceByID(sDeviceID);
      if (!device) return;
      device->DeviceKind(kind);
    } catch (const std::exception&) {
      return;
    }
    if (kind != DeviceKindOf(DiscoveryProcessorType())) return;
    // From here on a failing step is passed over.
    if (discovering) {
      try {
        long serverMode = 0;
        link->ServerMode(serverMode);
        const short cls = FlashCommon::ProgramIDDeviceClass(sProgramID);
        // In server mode 1, a device of class 2 or 3 takes its catalogue display name when there
        // is one; the check below can still replace it.
        if (serverMode == 1 && (cls == 2 || cls == 3)) {
          auto fs = FSServicesGlobal::FSServices();
          auto catalog = fs ? fs->ImageFileCatalog() : nullptr;
          const QString display = catalog ? catalog->ProgramDisplayName(sProgramID, QString()) : QString();
          if (!display.isEmpty()) sDeviceName = display;
        }
      } catch (const std::exception&) {
      }
      try {
        // Without program information, the formatted Neuron ID replaces any name chosen above.
        if (!hasProgramInfo(sProgramID)) sDeviceName = FlashCommon::FormatNeuronID(sNeuronID);
      } catch (const std::exception&) {
      }
      addingDeviceStatus(sDeviceName);
      lastActivity_ = platform::NowSeconds();
    }
    // Confirmations are taken in AddingDevices or while AddDevicesToLink runs, whatever the state
    // is otherwise.
    if (m_eProgramState == FDProgramState::AddingDevices || adding_) confirmDeviceAdded(sNeuronID, sDeviceID);
    try {
      // In discovery a device that requests code or has a host processor is
      // not listed, as when the link's list is read: the completeness test
      // counts it among the ineligible devices instead.
      if (discovering && !IsDeviceEligible(device)) return;
      // Outside discovery, the device is listed even when ineligible.
      if (listed_ && !listed_->Contains(sNeuronID)) listed_->Add(sDeviceID, sNeuronID);
    } catch (const std::exception&) {
    }
  }();
  // The state is read again, because handlers that ran meanwhile may have left Discovering; in
  // that case the timer stays off.
  if (m_eProgramState == FDProgramState::Discovering && timerWasOn) switchDiscoveryTimer(true);
}

// Checks run in order: Error, then the quiet limit, then completeness. Completeness compares
// announced devices less the ineligible ones on the link with the listed ones. 5 announced, 1
// ineligible and 4 listed pass; with 3 listed, the test waits for the next tick.
bool CFDStateMgr::CheckDiscoveryComplete() {
  // Once the program has been asked to end, this tick goes no further, and
  // no later tick asks again: the timer stops before the request, whether or
  // not a listener ends the program.
  if (m_eProgramState == FDProgramState::Error) {
    switchDiscoveryTimer(false);
    StateChange(FDProgramState::ShuttingDown, fdw::Res(3314));
    return false;
  }
  // The comparison is strictly greater, so exactly 240 seconds of quiet still continues. The
  // timeout state is requested before the shutdown.
  if (platform::NowSeconds() - lastActivity_ > QuietLimitSeconds) {
    switchDiscoveryTimer(false);
    StateChange(FDProgramState::DiscoveryTimeout, QString());
    StateChange(FDProgramState::ShuttingDown, fdw::Res(3314));
    return false;
  }
  // Both are released when discovery completes, so any later tick stops here until the next
  // discovery.
  if (!announced_ || !listed_) return false;
  if (announced_->Count() - CountIneligibleDevices() != listed_->Count()) return false;

  // Host devices that were announced but not read from the link's list are
  // reported now.
  if (auto table = hostQuery_ ? hostQuery_->HostDeviceTable() : nullptr) {
    for (int i = 0; i < table->Count(); ++i) {
      platform::DoEvents();
      const QString neuronId = table->At(i);
      // An entry that was never announced is passed over.
      const std::optional<QString> deviceId = announced_ ? announced_->Find(neuronId) : std::nullopt;
      if (!deviceId) continue;
      if (listed_ && listed_->Contains(neuronId)) continue;
      auto link = CurrentLinkManager();
      auto entry = link ? link->DeviceEntry(*deviceId) : nullptr;
      if (!entry) continue;
      QString name = entry->Name();
      if (!hasProgramInfo(entry->ProgramID())) name = FlashCommon::FormatNeuronID(entry->NeuronID());
      addingDeviceStatus(name);
      // Each reported device holds up the tick for this long.
      platform::Sleep(kUnlistedHostDeviceWaitMs);
    }
  }
  // The timer stops and the discovery members are released before DiscoveryComplete is requested;
  // that state's action shows the result.
  switchDiscoveryTimer(false);
  hostQuery_.reset();
  announced_.reset();
  listed_.reset();
  StateChange(FDProgramState::DiscoveryComplete, QString());
  return true;
}

void CFDStateMgr::ShowDiscoveryResult() {
  try {
    // A count of one takes one string-table id; any other count, zero included, takes the other.
    raiseLinkStatus(QString::number(discoveredCount_) + fdw::Res(discoveredCount_ == 1 ? 3471 : 3469));
  } catch (const std::exception&) {
  }
  auto wizard = MMain::FDWizard();
  if (!wizard) return;
  for (WizardCmd button : {WizardCmd::Back, WizardCmd::Next, WizardCmd::Help, WizardCmd::Settings})
    wizard->cmdFDWizard(button).setEnabled(true);
  wizard->cmdFDWizard(WizardCmd::Help).setDefault(false);
  // With no device found, Back becomes the default, focused button; otherwise Next does.
  FDWizardButton& first = wizard->cmdFDWizard(discoveredCount_ == 0 ? WizardCmd::Back : WizardCmd::Next);
  first.setDefault(true);
  first.SetFocus();
  wizard->setMousePointer(MousePointer::Default);
}
