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
  platform::Event<std::shared_ptr<cAWBDevice>&, long&, bool&> UploadSetpoints;       // 9 oDevice, eJobUnits, bCancel
  platform::Event<bool&> StartAirBalance;                                            // 10 bCancel
  platform::Event<long&> StartWaterBalance;                                          // 11 lNumberOfValves
  platform::Event<long&, long&, long&, QString&> OverridesActionRequest;             // 12
  platform::Event<> CreateJobReport;                                                 // 13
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
class IAWBTree : public IAWBViewManager {
 public:
  // The selected node's type; bIsOnline receives whether its device is live.
  virtual AWBNodeType SelectedNodeType(bool& bIsOnline) const = 0;
  // Recolours the nodes of the device with that Neuron ID: live or not
  // communicating.
  virtual void ToggleLiveDeviceComm(bool bIsLive, const QString& sNeuronID) = 0;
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
};
void SetAWBViews(AWBViews views);
const AWBViews& CurrentAWBViews();
