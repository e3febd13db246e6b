// The manager's handling of the Overrides tab: the overrides manager is made
// at the tab's first load for a job and lives until the next job is opened;
// the window's buttons go to it, its events come back to the window, and it
// reaches live devices through the link.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/cAWBDevice.h"
#include "outside/link/link_device.h"
#include "platform/error.h"
#include "common/MCommonCEAPI.h"
#include "platform/msgbox.h"

// Makes the overrides manager only while none is held, so later loads for the same job reuse it
// and only refresh its group list and current group.
void cAWBAppMgr::LoadOverridesTab() {
  if (!m_frmMain) return;
  if (!m_oOverrideManager) {
    const auto& views = CurrentAWBViews();
    if (!views.createOverrides) platform::Raise(platform::err::ObjectRequired);
    m_oOverrideManager = views.createOverrides(*m_frmMain);
    if (!m_oOverrideManager) platform::Raise(platform::err::ObjectRequired);
    SubscribeOverrideManager();
    // A failed start leaves the override options as they were; the manager
    // stays and serves the next loads.
    if (m_oOverrideManager->Init(CurrentJob()) == 0 && m_frmMain) m_frmMain->UpdateOverrideOptions(0);
  }
  if (!m_oOverrideManager) return;
  // The local shared copy keeps the manager alive through these calls even if a handler replaces
  // the member.
  const auto manager = m_oOverrideManager;
  manager->UpdateGroupList();
  bool bIsOnline = false;
  QString sGroupName;
  if (m_oTreeManager) {
    const AWBNodeType eNode = m_oTreeManager->SelectedNodeType(bIsOnline);
    // Only container and group nodes name a group; with a device or the root selected, an empty
    // name reaches SetCurrentGroup.
    if (eNode == AWBNodeType::AllVAVBoxes || eNode == AWBNodeType::OtherEquipment || eNode == AWBNodeType::Group)
      sGroupName = m_oTreeManager->SelectedNodeText();
  }
  manager->SetCurrentGroup(sGroupName);
}

void cAWBAppMgr::m_frmMain_OverridesActionRequest(long eActionID, long eOverrideType, long eOverrideState,
                                                  const QString& sAirPercent) {
  if (!m_oOverrideManager) return;
  const auto self = shared_from_this();
  const auto manager = m_oOverrideManager;
  // Actions 0 to 4 check all, uncheck all, override with the given state and air percent, release
  // by override type, and release everything. Any other id is ignored, and each action reads only
  // its own arguments.
  switch (eActionID) {
    case 0: manager->CheckAllDevices(); break;
    case 1: manager->UncheckAllDevices(); break;
    case 2: manager->OverrideDevices(static_cast<MMain::OverrideState>(eOverrideState), sAirPercent); break;
    case 3: manager->ReleaseDeviceOverrides(eOverrideType); break;
    case 4: manager->ReleaseAll(); break;
    default: break;
  }
}

void cAWBAppMgr::SubscribeOverrideManager() {
  // The previous handles are dropped first, so a second call starts the handle list afresh instead
  // of adding to it.
  m_overrideEvents.clear();
  if (!m_oOverrideManager) return;
  IAWBOverrides& o = *m_oOverrideManager;
  m_overrideEvents.push_back(o.LengthyProcess.subscribe(
      whileAlive([](cAWBAppMgr& m, bool bStarting) { m.m_oOverrideManager_LengthyProcess(bStarting); })));
  m_overrideEvents.push_back(o.DisplayOverrideOptions.subscribe(
      whileAlive([](cAWBAppMgr& m, long& eNewType) { m.m_oOverrideManager_DisplayOverrideOptions(eNewType); })));
  m_overrideEvents.push_back(o.UpdateOverrideControls.subscribe(
      whileAlive([](cAWBAppMgr& m) { m.m_oOverrideManager_UpdateOverrideControls(); })));
  m_overrideEvents.push_back(o.GetAWBActiveDevice.subscribe(
      whileAlive([](cAWBAppMgr& m, const QString& sNeuronID, std::shared_ptr<cAWBDevice>& d) {
        m.m_oOverrideManager_GetAWBActiveDevice(sNeuronID, d);
      })));
  m_overrideEvents.push_back(o.LostDeviceCommBeforeOverride.subscribe(
      whileAlive([](cAWBAppMgr& m) { m.m_oOverrideManager_LostDeviceCommBeforeOverride(); })));
  m_overrideEvents.push_back(o.LostDeviceCommListingDevices.subscribe(
      whileAlive([](cAWBAppMgr& m) { m.m_oOverrideManager_LostDeviceCommListingDevices(); })));
  // Each Neuron ID enters m_overriddenThisRun once, however often it is overridden;
  // ReleaseOverridesBeforeLeaving works through this list.
  m_overrideEvents.push_back(o.DeviceOverridden.subscribe(whileAlive([](cAWBAppMgr& m, const QString& sNeuronID) {
    if (!m.m_overriddenThisRun.contains(sNeuronID)) m.m_overriddenThisRun << sNeuronID;
  })));
}

void cAWBAppMgr::m_oOverrideManager_LengthyProcess(bool bStarting) {
  if (m_frmMain) m_frmMain->setBusy(bStarting);
}

void cAWBAppMgr::m_oOverrideManager_DisplayOverrideOptions(long eNewType) {
  if (m_frmMain) m_frmMain->UpdateOverrideOptions(eNewType);
}

void cAWBAppMgr::m_oOverrideManager_UpdateOverrideControls() {
  if (m_frmMain) m_frmMain->UpdateOverrideControls();
}

// Binds the caller's device object to the live device found for the Neuron ID. A null object, a
// device that is not found or does not answer its status query, or a failed binding all hand back
// a null pointer.
void cAWBAppMgr::m_oOverrideManager_GetAWBActiveDevice(const QString& sNeuronID, std::shared_ptr<cAWBDevice>& oDevice) {
  std::shared_ptr<linksvc::LinkDevice> oLive;
  if (!oDevice || !FindLiveDevice(sNeuronID, oLive)) {
    oDevice.reset();
    return;
  }
  // A device that answered but cannot be bound does not communicate either.
  try {
    oDevice->setOnlineDevice(oLive);
  } catch (const std::exception&) {
    oDevice.reset();
  }
}

void cAWBAppMgr::m_oOverrideManager_LostDeviceCommBeforeOverride() {
  MMain::ShowResMessage(3074, QString(), platform::mb::OKOnly + platform::mb::Exclamation);
}

void cAWBAppMgr::m_oOverrideManager_LostDeviceCommListingDevices() {
  MMain::ShowResMessage(3076, QString(), platform::mb::OKOnly + platform::mb::Exclamation);
}

namespace {

// "Boxes Still Driven" (title N, text N + 1; "|" the number of boxes).
constexpr long kStillOverridden = 3140;

// True when any of the three points is in a driven state. Every other state, such as AirNormal or
// NotKnown, counts as released, so AirNormal with WaterOpen gives true.
bool StillOverridden(MMain::OverrideState eAir, MMain::OverrideState eWater, MMain::OverrideState eFan) {
  using S = MMain::OverrideState;
  const bool air = eAir == S::AirDrivePercent || eAir == S::AirOpen || eAir == S::AirClosed || eAir == S::AirMinimum ||
                   eAir == S::AirMaximum;
  return air || eWater == S::WaterOpen || eWater == S::WaterClosed || eFan == S::FanOff || eFan == S::FanOn;
}

}  // namespace

// Probes every device overridden this run and drops those already released. It then asks once,
// with No as the default button, whether to return the rest to normal.
void cAWBAppMgr::ReleaseOverridesBeforeLeaving() {
  if (m_overriddenThisRun.isEmpty()) return;
  const auto self = shared_from_this();
  std::vector<std::pair<QString, std::shared_ptr<cAWBDevice>>> driven;
  // The loop runs over a copy because entries are removed from m_overriddenThisRun inside it.
  for (const QString& sNeuronID : QStringList(m_overriddenThisRun)) {
    auto device = std::make_shared<cAWBDevice>();
    // Leaves device null when it cannot be found or bound.
    m_oOverrideManager_GetAWBActiveDevice(sNeuronID, device);
    MMain::OverrideState eAir = MMain::OverrideState::NotKnown;
    MMain::OverrideState eWater = eAir;
    MMain::OverrideState eFan = eAir;
    QString sPercent;
    bool bRead = false;
    if (device) {
      try {
        (void)device->VAVAirOverrideStatus(sPercent);  // raises when the box stopped answering
        (void)device->DeviceOverrideStates(eAir, eWater, eFan, sPercent);
        bRead = true;
      } catch (const std::exception&) {
      }
    }
    // An unreadable device is reported by its formatted Neuron ID and stays on the list, so a
    // later call probes it again.
    if (!bRead) {
      MMain::ShowResMessage(3078,
                            MMain::LoadResText(3079).replace(QLatin1Char('|'), MCommonCEAPI::FormatHexPairs(sNeuronID)),
                            platform::mb::OKOnly + platform::mb::Exclamation);
      continue;
    }
    if (StillOverridden(eAir, eWater, eFan)) driven.emplace_back(sNeuronID, device);
    else m_overriddenThisRun.removeAll(sNeuronID);
  }
  if (driven.empty()) return;
  // With three boxes still driven, the count 3 replaces the "|" in the text.
  const int answer = MMain::ShowResMessage(
      kStillOverridden,
      MMain::LoadResText(kStillOverridden + 1).replace(QLatin1Char('|'), QString::number(driven.size())),
      platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2);
  // On No, the driven devices stay on the list.
  if (answer != platform::mr::Yes) return;
  for (const auto& [sNeuronID, device] : driven) {
    // Each device gets air, water and fan set back to normal with an empty percent, then leaves
    // the list.
    for (MMain::OverrideState eState :
         {MMain::OverrideState::AirNormal, MMain::OverrideState::WaterNormal, MMain::OverrideState::FanNormal}) {
      QString sPercent;
      device->setDeviceOverrideValue(sPercent, eState);
    }
    m_overriddenThisRun.removeAll(sNeuronID);
  }
}
