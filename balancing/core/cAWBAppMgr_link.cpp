// The manager's handling of the live link and discovery: the device tree's
// load and the lookup of live devices. A load never runs without an open job
// nor for a main window the manager has let go (a failed InitAWBApp, or the
// welcome dialog quit during Open Another Job).
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/cAWBDevice.h"
#include "outside/jobs/job_model.h"
#include "outside/link/link_device.h"
#include "platform/error.h"

void cAWBAppMgr::m_frmMain_AWBLoadDeviceTree(bool bInitialLoad) {
  (void)bInitialLoad;
  if (!m_frmMain || !CurrentJob()) return;
  ++m_lTreeLoadsRequested;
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
    std::shared_ptr<linksvc::LinkDevice> oLive;
    const bool bLive = FindLiveDevice(device->NeuronID(), oLive);
    if (!bGroupMode && bLive) continue;
    m_oTreeManager->AddDeviceToTree(bLive, device->IsVAV(), bLive ? oLive->DeviceID() : QString(), device->NeuronID(),
                                    device->DeviceName(), device->GroupName(), bGroupMode);
  }
}
