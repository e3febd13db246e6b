#pragma once
// What the balancing core drives of the tool's windows and view managers, and
// nothing more: one abstract class per view the application manager holds,
// with the members the manager uses and the views' events. The windows folder
// implements them and fills AWBViews; the program's main installs it before
// the main window loads. The core's tests fake them.
#include "balancing/core/cAWBSavedJobs.h"
#include "common/flow.h"
#include "platform/event.h"

#include <QString>
#include <functional>
#include <memory>

class cAWBDevice;
// The views of the later areas, each declared in awb_views_<area>.h.
class IDlgFindingEquipment;  // the discovery wait window (awb_views_link.h)
class IAWBGroups;            // the Groups tab's manager (awb_views_groups.h)
class IAWBWaterGrid;         // the water-valve grid (awb_views_water.h)
class IAWBOverrides;         // the Overrides tab's manager (awb_views_overrides.h)
class IAirBalanceSetup;      // the air-balance set-up dialog (awb_views_airbalance.h)
class IAirBalance;           // the air-balancing window (awb_views_airbalance.h)
class IAWBAirBalGrid;        // the air-balance grids (awb_views_airbalance.h)
namespace jobs {
class JobHeader;
}  // namespace jobs
namespace linksvc {
class LinkManager;
}  // namespace linksvc

// The main window's tabs.
enum class AWBMainTab : long { Job = 0, Groups = 1, Equipment = 2, Overrides = 3, Water = 4 };

// The device tree's node types.
enum class AWBNodeType : long {
  Root = 0,
  AllVAVBoxes = 1,
  OtherEquipment = 2,
  Group = 3,
  VAVDevice = 4,
  OtherDevice = 5,
};

// The main window (fAWBMain): its thirteen events in the design's order and
// the members the manager calls.
class IAWBMain {
 public:
  virtual ~IAWBMain() = default;

  virtual void setMainTabEnabled(AWBMainTab eTabIndex, bool bEnabled) = 0;
  // Brings the tab to the front and loads it, also when it is in front already.
  virtual void setShowMainTab(AWBMainTab eTabIndex) = 0;
  virtual void EnableForOnlineVAV(bool bIsOnline, bool bIsVAV) = 0;
  virtual bool isVisible() const = 0;
  virtual void Repaint() = 0;
  // "Open Another Job": the welcome loop again with the same manager; after
  // a job is chosen the window raises AWBLoadDeviceTree(False).
  virtual void RestartAWBMainApp() = 0;
  // The hourglass pointer (or the default one) and the window's enabled state.
  virtual void setBusy(bool bBusy) = 0;
  virtual void setEnabled(bool bEnabled) = 0;
  // Groups tab: one of the buttons 0 Add, 1 Add All, 2 Remove, 3 Remove All,
  // 4 Save Group; the assigned list's caption; Delete Group; the selected
  // group of the combo (index -1 and "" when none).
  virtual void GroupButtonEnable(long eButtonIndex, bool bEnable) = 0;
  virtual void setAssignedCaption(const QString& sCaption) = 0;
  virtual void setDeleteGroupEnabled(bool bEnabled) = 0;
  virtual long SelectedGroupIndex() const = 0;
  virtual QString SelectedGroupText() const = 0;
  // Overrides tab: the option buttons of kind 0 air, 1 water or 2 fan; the
  // override frame and Delete Group enabled as the lists allow.
  virtual void UpdateOverrideOptions(long eOverrideType) = 0;
  virtual void UpdateOverrideControls() = 0;
  // Water tab: the valve count shown.
  virtual void setWaterValvesQuantity(long lNewValue) = 0;
  // Equipment tab: the device shown (a bound device object, or nothing), the
  // design airflow and its percent, and whether the results frame shows.
  virtual void setVAVTabData(bool bIsVAV, bool bIsOnline, jobs::AirflowUnits eJobUnits, const QString& sFlowUnits,
                             const std::shared_ptr<cAWBDevice>& oDevice) = 0;
  virtual void UpdateDesignAirFlow(const QString& sDesignFlow, const QString& sPercentOfDesignFlow) = 0;
  virtual void setShowResultsGrid(bool bShowGrid) = 0;
  // Unloads the window: its unload ends the manager's work (TermAWBApp) and
  // releases it; the program ends with its last window.
  virtual void Unload() = 0;

  platform::Event<bool> AWBLoadDeviceTree;                                           // 1 bInitialLoad
  platform::Event<long&> AWBLoadMainTab;                                             // 2 eTab
  platform::Event<> SaveCurrentJob;                                                  // 3
  platform::Event<> CreateNewGroup;                                                  // 4
  platform::Event<QString&> DeleteGroup;                                             // 5 sGroupName
  platform::Event<long&> GroupActionRequest;                                         // 6 eActionID
  platform::Event<> SaveCurrentGroup;                                                // 7
  platform::Event<QString&, QString&, QString&, QString&, bool&> DownloadSetpoints;  // 8
  // 9 oDevice, eJobUnits, bCancel
  platform::Event<std::shared_ptr<cAWBDevice>&, jobs::AirflowUnits&, bool&> UploadSetpoints;
  platform::Event<bool&> StartAirBalance;                                 // 10 bCancel
  platform::Event<long&> StartWaterBalance;                               // 11 lNumberOfValves
  platform::Event<long&, long&, long&, QString&> OverridesActionRequest;  // 12
  platform::Event<> CreateJobReport;                                      // 13
};

// The welcome dialog (fWelcome).
class IWelcome {
 public:
  virtual ~IWelcome() = default;
  // The saved jobs to list; setting it also loads the dialog.
  virtual void setJobListData(const JobHeaderList& colSavedJobHeaders) = 0;
  // Shown modal, owned by the main window.
  [[nodiscard]] virtual Flow ShowModal(IAWBMain& owner) = 0;
  // True when OK closed it: sJobName is the job to open, empty to create one.
  virtual bool OKClicked(QString& sJobName) const = 0;
  virtual void Unload() = 0;

  platform::Event<QString&> DeleteJobFromDisk;  // 1 sJobName, after the technician confirmed
};

// The create-job dialog (fCreateJob).
class ICreateJob {
 public:
  virtual ~ICreateJob() = default;
  // The header to edit, in create mode.
  virtual void setNewJobObject(const std::shared_ptr<jobs::JobHeader>& oNewJobHeader) = 0;
  [[nodiscard]] virtual Flow ShowModal(IAWBMain& owner) = 0;
  // OK closed it with a valid header whose fields were written into the header.
  virtual bool OKClicked() const = 0;
  virtual void Unload() = 0;
};

// The network-interface error dialog (fDlgNIError), shown while the opened
// link is not ready.
class IDlgNIError {
 public:
  virtual ~IDlgNIError() = default;
  // The link manager whose interfaces to offer; set before the show (none:
  // the show raises error 91).
  virtual void InitLink(const std::shared_ptr<linksvc::LinkManager>& oLink) = 0;
  // Shown modal; Close, Retry and the close box end it. Releasing the dialog
  // stores the chosen interface.
  virtual void ShowModal() = 0;
  // True when Retry closed it.
  virtual bool m_RetryClicked() const = 0;
};

// The views the manager ends in TermAWBApp; the later balancing areas create
// them (the air-balancing window, the discovery wait dialog, the device tree
// and the Groups tab's manager).
class IAWBWindow {
 public:
  virtual ~IAWBWindow() = default;
  virtual void Unload() = 0;
};
class IAWBViewManager {
 public:
  virtual ~IAWBViewManager() = default;
  virtual void Term() = 0;
};
// The device tree's manager (cAWBTree), made bound to the main window's tree.
class IAWBTree : public IAWBViewManager {
 public:
  // Clears the tree and adds the root (the job's name) with the All VAV
  // Boxes and Other Equipment branches.
  virtual void Init(const QString& sSiteName) = 0;
  // Adds the device under its branch (unless bGroupAddOnly) and under its
  // group's node; the device ID is used only for a live device.
  virtual void AddDeviceToTree(bool bIsActive, bool bIsVAV, const QString& sDeviceID, const QString& sNeuronID,
                               const QString& sDeviceName, const QString& sGroupName, bool bGroupAddOnly) = 0;
  // Removes the group's node, or only its children when bRemove is False.
  virtual void ResetGroup(const QString& sGroupName, bool bRemove) = 0;
  // The selected node's type; bIsOnline receives whether its device is live.
  virtual AWBNodeType SelectedNodeType(bool& bIsOnline) const = 0;
  virtual QString SelectedNodeText() const = 0;
  // Recolours every node of the device with that Neuron ID: communicating
  // or not.
  virtual void ToggleLiveDeviceComm(bool bIsComm, const QString& sNeuronID) = 0;

  // 1: a node clicked: its type, its identifier (a live VAV box's device ID,
  // another device's Neuron ID, the text of the root, a branch or a group)
  // and whether it is a live VAV box.
  platform::Event<AWBNodeType, const QString&, bool> NodeClicked;
};

// The views the core creates, filled by the windows folder and installed by
// the program's main (a missing one raises error 424 where it is needed).
struct AWBViews {
  // Creates the main window when there is none and shows it modeless; its
  // load creates the application manager and runs the welcome loop.
  std::function<void()> showMainWindow;
  // Brings the main window to the front (restored from minimised when asked).
  std::function<void(bool restore)> bringMainToFront;
  std::function<std::shared_ptr<IWelcome>()> createWelcome;
  std::function<std::shared_ptr<ICreateJob>()> createCreateJob;
  std::function<std::shared_ptr<IDlgNIError>()> createNIError;
  // The managers of the main window's controls are made bound to them: the
  // main window handed in is the one the manager holds.
  std::function<std::shared_ptr<IDlgFindingEquipment>()> createFindingEquipment;
  std::function<std::shared_ptr<IAWBTree>(IAWBMain&)> createTree;
  std::function<std::shared_ptr<IAWBGroups>(IAWBMain&)> createGroups;
  std::function<std::shared_ptr<IAWBWaterGrid>(IAWBMain&)> createWaterGrid;
  std::function<std::shared_ptr<IAWBOverrides>(IAWBMain&)> createOverrides;
  std::function<std::shared_ptr<IAirBalanceSetup>()> createAirBalanceSetup;
  // The air-balancing window, and its grid manager bound to its input grid
  // and the main window's results grid.
  std::function<std::shared_ptr<IAirBalance>()> createAirBalance;
  std::function<std::shared_ptr<IAWBAirBalGrid>(IAWBMain&, IAirBalance&)> createAirBalGrid;
};
void SetAWBViews(AWBViews views);
const AWBViews& CurrentAWBViews();
