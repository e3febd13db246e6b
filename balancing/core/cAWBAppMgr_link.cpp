// The manager's handling of the live link and discovery: the device tree's
// load and the lookup of live devices. A load never runs without an open job
// nor for a main window the manager has let go (a failed InitAWBApp, or the
// welcome dialog quit during Open Another Job).
#include "balancing/core/MMain.h"
#include "balancing/core/awb_views_link.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/ignoring_failure.h"
#include "outside/jobs/job_model.h"
#include "outside/link/link_device.h"
#include "platform/error.h"

void cAWBAppMgr::m_frmMain_AWBLoadDeviceTree(bool bInitialLoad) {
  if (!m_frmMain || !CurrentJob()) return;
  const auto self = shared_from_this();  // the window may unload and release the manager here
  const AWBViews& views = CurrentAWBViews();
  if (!views.createFindingEquipment || !views.createTree) platform::Raise(platform::err::ObjectRequired);

  // The wait window, with the hourglass, over a disabled main window.
  m_waitEvents.clear();
  if (auto previous = std::move(m_frmWait)) awb::IgnoringFailure([&] { previous->Unload(); });
  const auto wait = views.createFindingEquipment();
  if (!wait) platform::Raise(platform::err::ObjectRequired);
  m_frmWait = wait;
  m_waitEvents.push_back(wait->WaitEnded.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmWait_WaitEnded(); })));
  m_waitEvents.push_back(
      wait->CancelDiscovery.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmWait_CancelDiscovery(); })));
  wait->Show(*m_frmMain);
  m_frmMain->setBusy(true);
  wait->setBusy(true);
  m_frmMain->setEnabled(false);

  // A reload lets the previous link go first.
  m_linkEvents.clear();
  if (auto previous = std::move(m_oLinkManager)) awb::IgnoringFailure([&] { previous->Term(); });

  m_oTreeManager = views.createTree(*m_frmMain);
  if (!m_oTreeManager) platform::Raise(platform::err::ObjectRequired);
  m_linkEvents.push_back(m_oTreeManager->NodeClicked.subscribe(
      whileAlive([](cAWBAppMgr& m, AWBNodeType eNodeType, const QString& sIdentifier, bool bActiveVAVDevice) {
        m.m_oTreeManager_NodeClicked(eNodeType, sIdentifier, bActiveVAVDevice);
      })));
  m_oLinkManager = std::make_shared<cAWBActiveLink>();
  m_linkEvents.push_back(m_oLinkManager->NewLinkDevice.subscribe(
      whileAlive([](cAWBAppMgr& m, const QString& sDeviceID, const QString& sNeuronID) {
        m.m_oLinkManager_NewLinkDevice(sDeviceID, sNeuronID);
      })));
  m_linkEvents.push_back(m_oLinkManager->LoadActiveLinkComplete.subscribe(
      whileAlive([](cAWBAppMgr& m) { m.m_oLinkManager_LoadActiveLinkComplete(); })));

  // Without a link (Close in the network-interface dialog) the program ends.
  if (!m_oLinkManager->Init()) {
    if (auto main = m_frmMain) main->Unload();
    return;
  }
  if (!m_oTreeManager || !CurrentJob()) return;
  m_oTreeManager->Init(CurrentJob()->Header()->JobName());
  if (m_oLinkManager) m_oLinkManager->LoadActiveLink(bInitialLoad);
}

void cAWBAppMgr::m_oLinkManager_NewLinkDevice(const QString& sDeviceID, const QString& sNeuronID) {
  const auto self = shared_from_this();
  const auto job = CurrentJob();
  if (!job) return;
  m_sSelectedID = sDeviceID;
  std::shared_ptr<cAWBDevice> oDevice;
  QString sLiveNeuronID;
  const bool bAnswered = GetSelectedLiveDevice(oDevice, sLiveNeuronID) && oDevice;

  QString sName, sProgramID;
  bool bIsVAV = false;
  if (bAnswered) {
    sName = oDevice->DisplayName();
    bool bTwoPoint = false;
    bIsVAV = oDevice->OnlineDevIsVAV(bTwoPoint);
    sProgramID = oDevice->ProgramID();
  } else if (const auto stored = job->Devices()->Item(sNeuronID)) {
    // A device that does not answer keeps what the job knows of it.
    sName = stored->DeviceName();
    sProgramID = stored->ProgramID();
    bIsVAV = stored->IsVAV();
  } else if (m_oLinkManager) {
    // Unknown to the job: what the link itself knows of it.
    awb::IgnoringFailure([&] {
      if (const auto live = m_oLinkManager->GetActiveDevice(sDeviceID)) {
        sName = live->Name();
        sProgramID = live->ProgramID();
      }
    });
  }
  const auto jobDevice = job->Devices()->Add(sNeuronID, sProgramID, sName, bIsVAV, bAnswered);
  if (m_oSavedJobs) (void)m_oSavedJobs->SaveCurrentJob();
  if (m_oTreeManager)
    m_oTreeManager->AddDeviceToTree(bAnswered, bIsVAV, sDeviceID, sNeuronID, sName, jobDevice->GroupName(), false);
}

void cAWBAppMgr::m_oLinkManager_LoadActiveLinkComplete() {
  const auto self = shared_from_this();
  AddJobDevicesToTree();
  if (const auto wait = std::dynamic_pointer_cast<IDlgFindingEquipment>(m_frmWait)) {
    wait->CancelWait();
    if (m_frmMain) {
      m_frmMain->setBusy(false);
      m_frmMain->setEnabled(true);
    }
  }
}

void cAWBAppMgr::m_frmWait_WaitEnded() {
  const auto self = shared_from_this();
  if (m_frmMain) m_frmMain->setBusy(false);
  m_waitEvents.clear();
  if (auto wait = std::move(m_frmWait)) wait->Unload();
}

void cAWBAppMgr::m_frmWait_CancelDiscovery() {
  const auto self = shared_from_this();
  m_frmWait_WaitEnded();
  if (m_oLinkManager) m_oLinkManager->CancelDiscovery();
  // The welcome dialog again; the window stays disabled until the next tree load ends.
  if (m_frmMain) m_frmMain->RestartAWBMainApp();
}

bool cAWBAppMgr::FindLiveDevice(const QString& sIdentifier, std::shared_ptr<linksvc::LinkDevice>& oLiveDevice) {
  oLiveDevice.reset();
  if (!m_oLinkManager) return false;
  try {
    if (sIdentifier.size() == 8) oLiveDevice = m_oLinkManager->GetActiveDevice(sIdentifier);
    else if (sIdentifier.size() == 12) oLiveDevice = m_oLinkManager->GetGenericLiveDevice(sIdentifier);
    if (!oLiveDevice) return false;
    return MMain::QueryDeviceStatus(oLiveDevice);
  } catch (const platform::Error&) {
    return false;
  }
}

bool cAWBAppMgr::GetSelectedLiveDevice(std::shared_ptr<cAWBDevice>& oDevice, QString& sNeuronID) {
  oDevice.reset();
  sNeuronID.clear();
  std::shared_ptr<linksvc::LinkDevice> oLive;
  bool bFound = FindLiveDevice(m_sSelectedID, oLive);
  // Every probe sets the flag anew; a device that answered but could not be
  // bound counts as not answering, so no half-read device reaches a caller.
  m_bCommLost = false;
  if (bFound) {
    try {
      auto device = std::make_shared<cAWBDevice>();
      device->setUnitConverter(m_oUnits);
      device->setOnlineDevice(oLive);
      oDevice = std::move(device);
    } catch (const platform::Error&) {
      m_bCommLost = true;
      bFound = false;
    }
  } else if (oLive) {
    m_bCommLost = true;
  }
  if (oLive) {
    try {
      sNeuronID = oLive->NeuronID();
    } catch (const platform::Error&) {
    }
  }
  if (m_oTreeManager) m_oTreeManager->ToggleLiveDeviceComm(bFound, sNeuronID);
  return bFound;
}

void cAWBAppMgr::AddJobDevicesToTree(const QString& sGroupName) {
  const auto job = CurrentJob();
  if (!job || !m_oTreeManager) return;
  const bool bGroupMode = !sGroupName.isEmpty();
  for (const auto& device : *job->Devices()) {
    if (bGroupMode && device->GroupName() != sGroupName) continue;
    // At the end of a discovery a device the link found has just answered
    // the link's Query Status and is in the tree already: it is passed over
    // without a probe of its own.
    if (!bGroupMode && m_oLinkManager && m_oLinkManager->GetGenericLiveDevice(device->NeuronID())) continue;
    std::shared_ptr<linksvc::LinkDevice> oLive;
    const bool bLive = FindLiveDevice(device->NeuronID(), oLive);
    if (!bGroupMode && bLive) continue;
    m_oTreeManager->AddDeviceToTree(bLive, device->IsVAV(), bLive ? oLive->DeviceID() : QString(), device->NeuronID(),
                                    device->DeviceName(), device->GroupName(), bGroupMode);
  }
}
