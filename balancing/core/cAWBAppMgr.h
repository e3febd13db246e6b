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
#include "balancing/core/awb_views_water.h"
#include "balancing/core/awb_views_overrides.h"
#include "balancing/core/awb_views_airbalance.h"
#include "balancing/core/awb_views_groups.h"
#include "balancing/core/cAWBActiveLink.h"
#include "balancing/core/cAWBSavedJobs.h"
#include "balancing/core/cAWBUnits.h"
#include "platform/event.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace jobs {
class Job;
class JobDevice;
class AirBalanceData;
class Outlet;
class PrimaryAirData;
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
  // Whether the last save of the current job wrote its file (a failure has
  // told its own message).
  bool CurrentJobSaved() const { return m_bJobSaved; }

  // Before the technician leaves the job (Exit, the close box, Open Another
  // Job): the boxes this run overrode that are still overridden are counted
  // and the technician asked, Yes/No with No preselected, whether to return
  // them to normal; Yes releases them as Release All does, No leaves them.
  // Either way the caller goes on. A box that no longer answers is told as
  // any device that stopped communicating is, and left out.
  void ReleaseOverridesBeforeLeaving();

 private:
  cAWBAppMgr() = default;

  // A listener for an event of a view or manager the manager holds: the
  // handler (called with the manager first) runs with the manager kept
  // alive, as the window may release it meanwhile, and not at all once the
  // manager is gone.
  template <typename Handler>
  auto whileAlive(Handler handler) {
    return platform::WhileAlive(weak_from_this(), std::move(handler));
  }

  bool InitSavedJobsMgr();
  QString ShowCreateJobDialog(bool& bEnded);
  void SubscribeMain();

  // Routing of the main window's events (cAWBAppMgr_main.cpp).
  void m_frmMain_AWBLoadMainTab(long eTab);
  // bAskedFor: the technician's own Save, whose failure is always shown.
  void m_frmMain_SaveCurrentJob(bool bAskedFor = false);
  void m_frmWelcome_DeleteJobFromDisk(const QString& sJobName);
  // The device tree's node click (the tree manager's event 1).
  void m_oTreeManager_NodeClicked(AWBNodeType eNodeType, const QString& sIdentifier, bool bActiveVAVDevice);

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
  // that is not live (one the link found in this discovery counts as live
  // without a probe), with one every device of that group (under the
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

  // The device tree's load (cAWBAppMgr_link.cpp).
  void m_frmMain_AWBLoadDeviceTree(bool bInitialLoad);
  // The Water tab (cAWBAppMgr_water.cpp): the valve count and the valve grid,
  // whose edits are stored in the open job and saved at once.
  void LoadWaterTab();
  void m_frmMain_StartWaterBalance(long lNumberOfValves);
  void m_oWaterManager_UpdateDeviceValve(short iValveIndex, long eDataType, const QString& sValue);
  // A new grid manager laid out for that many valves: its result (0 when it
  // is held, else it is let go again).
  long NewWaterManager(long lNumberOfValves);
  platform::Subscription m_waterEvents;

  // The Overrides tab (cAWBAppMgr_overrides.cpp): its load, the window's
  // buttons and the overrides manager's events.
  void LoadOverridesTab();
  void m_frmMain_OverridesActionRequest(long eActionID, long eOverrideType, long eOverrideState,
                                        const QString& sAirPercent);
  void SubscribeOverrideManager();
  void m_oOverrideManager_LengthyProcess(bool bStarting);
  void m_oOverrideManager_DisplayOverrideOptions(long eNewType);
  void m_oOverrideManager_UpdateOverrideControls();
  void m_oOverrideManager_GetAWBActiveDevice(const QString& sNeuronID, std::shared_ptr<cAWBDevice>& oDevice);
  void m_oOverrideManager_LostDeviceCommBeforeOverride();
  void m_oOverrideManager_LostDeviceCommListingDevices();

  // Air balancing and calibration (cAWBAppMgr_airbalance.cpp). The window
  // and the grid manager are made by the Equipment tab's load; their events
  // are taken from the first call of SubscribeAirBalance for them (made
  // again by the start of air balancing, which needs them).
  void m_frmMain_StartAirBalance(bool& bCancel);
  void SubscribeAirBalance();
  void m_oAirManager_UpdateVAVPrimary(AirBalColumn eType, const QString& sValue);
  void m_oAirManager_UpdateVAVOutlet(short iIndex, AirBalColumn eType, const QString& sValue);
  void m_oAirManager_UpdateVAVTotalCell(AirBalColumn eOutletData, const QString& sValue);
  void m_oAirManager_UpdateVAVSensorCell(AirBalColumn eOutletData, bool bClear);
  void m_oAirManager_ResetAllDataColumns();
  void m_oAirManager_UpdateCalibrationActions();
  void m_oAirManager_CalibrateWithValues(long HoodValLow, long HoodValHigh, long UCMValLow, long UCMValHigh);
  void m_frmAB_OverrideDevice(long eOverride, QString& sPercent);
  void m_frmAB_CalculateCalibration();
  void m_frmAB_DownloadCalibration(QString& sFlowGain, QString& sFlowOffset, bool& bSucceeded);
  void m_frmAB_RefreshStatus(QString& sAFSensor, QString& sAFSetpoint, QString& sFlowUnits, QString& sValvePos,
                             QString& sCurrentOverride, QString& sFlowGain, QString& sFlowOffset);
  void m_frmAB_EnableABColumns(long eAction, bool bIsEnabled);
  void m_frmAB_CheckDataColumn(AirBalColumn eAirflowColumn, bool& bHasData);
  void m_frmAB_ClearDataColumn(AirBalColumn eAirflowColumn);
  void m_frmAB_ResetAll();
  void m_frmAB_CheckDeviceComm(bool& bIsComm);
  // The stored air-balance data into the grids (display units).
  void LoadPrimaryData(const jobs::PrimaryAirData& oPrimary);
  void LoadOutletData(const jobs::Outlet& oOutlet);
  void LoadVAVTotalData(const jobs::AirBalanceData& oAirBalanceData);
  void ClearSavedColumn(AirBalColumn eAirflowColumn);
  // The job's device shown on the Equipment tab (nullptr when none).
  std::shared_ptr<jobs::JobDevice> EquipmentJobDevice() const;
  // Writes a calibration to the box; a write that fails is reported.
  bool SendCalibration(cAWBDevice& oDevice, const QString& sFlowGain, const QString& sFlowOffset);
  void FillAirBalanceGrids(const jobs::AirBalanceData& oData);
  // The events of the window and grid manager subscribed to, and whether a
  // change of box type may clear the stored readings (only while the start
  // of air balancing re-lays the grids).
  std::vector<platform::Subscription> m_airBalanceEvents;
  std::weak_ptr<IAirBalance> m_subscribedAB;
  std::weak_ptr<IAWBAirBalGrid> m_subscribedAirGrid;
  bool m_bBoxConfigChanging = false;

  // The Groups tab and the job report (cAWBAppMgr_groups.cpp).
  void LoadGroupsTab();
  void ReloadGroupDevices(const QString& sGroupName);
  void SubscribeGroups();
  void m_frmMain_CreateNewGroup();
  void m_frmMain_DeleteGroup(const QString& sGroupName);
  void m_frmMain_GroupActionRequest(long eActionID);
  void m_frmMain_SaveCurrentGroup();
  void m_oGroupsManager_SelectedGroupChanged(const QString& sNewSelectedGroup);
  void m_oGroupsManager_EnableGroupActions(bool bSaveGroup, bool bAdd, bool bAddAll, bool bRemove, bool bRemoveAll);
  void m_frmMain_CreateJobReport();

  // The Equipment tab (cAWBAppMgr_equipment.cpp): the selected device shown
  // on the tab (after the air-balance objects of a previous VAV box were let
  // go), its setpoints re-read from the box (oDevice replaced by a device
  // object on the box, or by nothing with bCancel True) and sent to it
  // (display-unit texts; bSucceeded True when the box took them). A box
  // that does not answer shows the communication-lost message.
  void LoadVAVTab();
  void m_frmMain_UploadSetpoints(std::shared_ptr<cAWBDevice>& oDevice, jobs::AirflowUnits& eJobUnits, bool& bCancel);
  void m_frmMain_DownloadSetpoints(const QString& sMinFlow, const QString& sMaxFlow, const QString& sMinHeatFlow,
                                   const QString& sMaxHeatFlow, bool& bSucceeded);

  QString m_sJobName;
  // A job is open in the main window (the welcome loop chose one and has
  // not begun creating another since): its file is not deleted under it.
  bool m_bJobOpen = false;
  bool m_bJobSaved = false;
  QString m_sEquipmentNeuronID;
  QString m_sSelectedID;
  bool m_bCommLost = false;
  std::unique_ptr<cAWBSavedJobs> m_oSavedJobs;
  std::shared_ptr<cAWBUnits> m_oUnits;

  std::shared_ptr<IWelcome> m_frmWelcome;
  std::shared_ptr<IAWBMain> m_frmMain;
  std::shared_ptr<IAirBalance> m_frmAB;
  std::shared_ptr<IAWBWindow> m_frmWait;
  std::shared_ptr<cAWBActiveLink> m_oLinkManager;
  std::shared_ptr<IAWBTree> m_oTreeManager;
  std::shared_ptr<IAWBGroups> m_oGroupsManager;
  std::shared_ptr<IAWBAirBalGrid> m_oAirManager;
  std::shared_ptr<IAWBWaterGrid> m_oWaterManager;
  std::shared_ptr<IAWBOverrides> m_oOverrideManager;
  std::vector<platform::Subscription> m_overrideEvents;
  // The boxes this run sent an override to (Neuron IDs, in order), across jobs.
  QStringList m_overriddenThisRun;

  std::vector<platform::Subscription> m_mainEvents;
  std::vector<platform::Subscription> m_groupsEvents;  // the Groups tab manager's
  platform::Subscription m_welcomeEvents;
};
