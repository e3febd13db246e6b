#pragma once
// The balancing tool's application manager: holds the main window it is
// handed, runs the welcome loop in which the technician opens, creates or
// deletes a saved job, owns the saved jobs and the open job's units, and
// handles every event of the views it holds. Each area's handling lives in
// cAWBAppMgr_<area>.cpp.
//
// The main window holds the manager and releases it when it unloads, which
// may happen inside the manager's own welcome loop or one of its handlers:
// the manager then keeps itself alive until that call has returned.
#include "balancing/core/awb_views.h"
#include "balancing/core/cAWBActiveLink.h"
#include "balancing/core/cAWBSavedJobs.h"
#include "balancing/core/cAWBUnits.h"

#include <QString>
#include <memory>

namespace jobs {
class Job;
}  // namespace jobs
namespace linksvc {
class LinkDevice;
}  // namespace linksvc

class cAWBAppMgr : public std::enable_shared_from_this<cAWBAppMgr> {
 public:
  // The name of the temporary job a new job is made in.
  static constexpr const char* kTempJobName = "AWBTempNew";

  // Made only as a shared object (it keeps itself alive while it runs).
  static std::shared_ptr<cAWBAppMgr> Create();
  ~cAWBAppMgr();
  cAWBAppMgr(const cAWBAppMgr&) = delete;
  cAWBAppMgr& operator=(const cAWBAppMgr&) = delete;

  // Keeps the main window (and receives its events), makes a new saved-jobs
  // object; True when a jobs folder is available.
  bool InitAWBApp(const std::shared_ptr<IAWBMain>& fMainForm);
  // The welcome loop: True when a job is open; False when the technician
  // quit (the main window is then unloaded) or the program ended meanwhile.
  bool RunAWBApp();
  // Ends the views and managers before the main window goes; every step
  // runs even when an earlier one fails.
  void TermAWBApp();

  std::shared_ptr<jobs::Job> CurrentJob() const;
  std::shared_ptr<cAWBUnits> UnitConverter() const { return m_oUnits; }

  // The device tree's node click (the tree manager's event 1).
  void m_oTreeManager_NodeClicked(AWBNodeType eNodeType, const QString& sIdentifier, bool bActiveVAVDevice);

 private:
  friend class AppMgrProbe;  // the core's tests
  cAWBAppMgr() = default;

  bool InitSavedJobsMgr();
  QString ShowCreateJobDialog(bool& bEnded);
  void SubscribeMain();

  // Routing of the main window's events (cAWBAppMgr_main.cpp).
  void m_frmMain_AWBLoadMainTab(long eTab);
  void m_frmMain_SaveCurrentJob();
  void m_frmWelcome_DeleteJobFromDisk(const QString& sJobName);

  // The live link (cAWBAppMgr_link.cpp). The selected node's live device
  // (m_sSelectedID): True when it answered; oDevice is then a device object
  // on it, sNeuronID its Neuron ID; the tree's nodes of the device are
  // recoloured either way.
  bool GetSelectedLiveDevice(std::shared_ptr<cAWBDevice>& oDevice, QString& sNeuronID);
  // The live device with that device ID (8 characters) or Neuron ID (12):
  // True when it is on the link and answers a status probe; oLiveDevice is
  // the device as far as it was found. Every failure counts as not live.
  bool FindLiveDevice(const QString& sIdentifier, std::shared_ptr<linksvc::LinkDevice>& oLiveDevice);
  // Adds the job's devices to the tree: without a group name every device
  // that is not live, with one every device of that group (under the
  // group's node only).
  void AddJobDevicesToTree(const QString& sGroupName = QString());

  // The device tree's load and discovery (cAWBAppMgr_link.cpp, with
  // m_frmMain_AWBLoadDeviceTree below): the wait window while the link is
  // searched, each device announced recorded in the job and the tree, the
  // job's other devices added at the end.
  void m_oLinkManager_NewLinkDevice(const QString& sDeviceID, const QString& sNeuronID);
  void m_oLinkManager_LoadActiveLinkComplete();
  void m_frmWait_WaitEnded();
  void m_frmWait_CancelDiscovery();
  std::vector<platform::Subscription> m_linkEvents;  // the link's and the tree's
  std::vector<platform::Subscription> m_waitEvents;  // the wait window's

  // The handling of the later areas, still to come (each in its own file).
  void m_frmMain_AWBLoadDeviceTree(bool bInitialLoad);  // cAWBAppMgr_link.cpp
  void EquipmentTabPending(const char* sEvent);         // cAWBAppMgr_equipment.cpp
  void AirBalancePending(const char* sEvent);           // cAWBAppMgr_airbalance.cpp
  void GroupsPending(const char* sEvent);               // cAWBAppMgr_groups.cpp (also the job report)
  void OverridesPending(const char* sEvent);            // cAWBAppMgr_overrides.cpp
  void WaterPending(const char* sEvent);                // cAWBAppMgr_water.cpp

  QString m_sJobName;
  QString m_sEquipmentNeuronID;
  QString m_sSelectedID;
  bool m_bCommLost = false;
  std::unique_ptr<cAWBSavedJobs> m_oSavedJobs;
  std::shared_ptr<cAWBUnits> m_oUnits;

  std::shared_ptr<IWelcome> m_frmWelcome;
  std::shared_ptr<IAWBMain> m_frmMain;
  std::shared_ptr<IAWBWindow> m_frmAB;
  std::shared_ptr<IAWBWindow> m_frmWait;
  std::shared_ptr<cAWBActiveLink> m_oLinkManager;
  std::shared_ptr<IAWBTree> m_oTreeManager;
  std::shared_ptr<IAWBViewManager> m_oGroupsManager;
  std::shared_ptr<IAWBViewManager> m_oAirManager;
  std::shared_ptr<IAWBViewManager> m_oWaterManager;
  std::shared_ptr<IAWBViewManager> m_oOverrideManager;

  std::vector<platform::Subscription> m_mainEvents;
  platform::Subscription m_welcomeEvents;
  // The events handed on to the later areas while they are still to come
  // (named by event), and the tree loads asked for.
  std::vector<QString> m_pendingEvents;
  long m_lTreeLoadsRequested = 0;
};
