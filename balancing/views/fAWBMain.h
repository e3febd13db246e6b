#pragma once
// The balancing tool's main window: the device tree on the left, five tabs
// (Job, Groups, Equipment, Overrides, Water) on the right and the four main
// buttons below. Its load creates the application manager, hands it the
// window (as the core's IAWBMain) and runs the welcome loop; every action
// that needs the job, the link or a device is one of the window's thirteen
// events to the manager.
#include "balancing/core/awb_views.h"
#include "platform/clock.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class cAWBAppMgr;
class ctlJobHeader;
namespace platform {
class WindowRegistration;
}  // namespace platform
namespace controls {
class FlexGrid;
class TreeView;
}  // namespace controls

class fAWBMain : public QWidget {
 public:
  // Creates the main window when there is none, loads it (the welcome loop
  // runs there) and shows it modeless while a job is open.
  static void ShowNew();
  // The program's main window while it lives.
  static fAWBMain* Current();
  // The window behind the manager's view of it, while it lives.
  static fAWBMain* WidgetOf(IAWBMain& view);
  static bool Alive(IAWBMain& view) { return WidgetOf(view) != nullptr; }
  // Brings the window forward, restored from minimised when asked, with the
  // dialog the technician is in (the welcome dialog, before it shows).
  void BringToFront(bool restore);

  fAWBMain();
  ~fAWBMain() override;

  // Public members the manager uses (through the view).
  void setMainTabEnabled(AWBMainTab eTabIndex, bool bEnabled);
  void setShowMainTab(AWBMainTab eTabIndex);
  void EnableForOnlineVAV(bool bIsOnline, bool bIsVAV);
  void GroupButtonEnable(int eButtonIndex, bool bEnable);
  // The assigned list's caption (the selected group's name and " Assigned
  // Equipment:").
  void SetAssignedCaption(const QString& sCaption);
  // Delete Group enabled when a group is selected (the Overrides tab adds
  // its override frame).
  void UpdateOverrideControls();
  void UpdateOverrideOptions(long eOverrideType);  // fAWBMain_overrides.cpp
  void setWaterValvesQuantity(long lNewValue);     // fAWBMain_water.cpp
  void setVAVTabData(bool bIsVAV, bool bIsOnline, jobs::AirflowUnits eJobUnits, const QString& sFlowUnits,
                     const std::shared_ptr<cAWBDevice>& oDevice);  // fAWBMain_equipment.cpp
  void UpdateDesignAirFlow(const QString& sDesignFlow, const QString& sPercentOfDesignFlow);
  void setShowResultsGrid(bool bShowGrid);
  // "Open Another Job".
  void RestartAWBMainApp();
  // The events, for the window's own tests too.
  IAWBMain& View() { return *m_view; }
  // The Groups, Equipment and Water tabs are made when first needed: before
  // the window first shows, or when a manager or the window's own code first
  // reaches one of their controls (the welcome dialog comes up without them).
  // Once made they are connected, chained and laid out as the others.
  void BuildLaterTabs();
  bool LaterTabsBuilt() const { return m_bLaterTabsBuilt; }
  void setVisible(bool visible) override;

  controls::TreeView* treMain = nullptr;
  QTabWidget* ssTabMain = nullptr;
  std::array<QWidget*, 5> fraTab{};
  QWidget* fraMainButtons = nullptr;
  std::array<QPushButton*, 4> cmdMainAction{};
  platform::WindowTimer tmrAirflow{10000};

  // Job tab: the open job's header, in edit mode. The members of the Groups,
  // Equipment and Water tabs are null until BuildLaterTabs has made them.
  ctlJobHeader* ctlJobHeaderMain = nullptr;
  // Groups tab.
  std::array<QLabel*, 4> lblGroupIntro{};
  QLabel* lblSelectGroup = nullptr;
  QComboBox* cboSelectGroup = nullptr;
  QPushButton* cmdNewGroup = nullptr;
  QPushButton* cmdDeleteGroup = nullptr;
  QGroupBox* fraBuildGroup = nullptr;
  QLabel* lblUnassigned = nullptr;
  controls::FlexGrid* fgUnassigned = nullptr;
  QLabel* lblAssigned = nullptr;
  controls::FlexGrid* fgAssigned = nullptr;
  std::array<QPushButton*, 4> cmdGroupAction{};
  QPushButton* cmdSaveGroup = nullptr;
  // Water tab (fAWBMain_water.cpp); the Apply button is the only element
  // (3) of its array.
  QGroupBox* fraTabWater = nullptr;
  std::array<QLabel*, 2> lblWater{};
  QLineEdit* txtValves = nullptr;
  QPushButton* cmdWaterApply3 = nullptr;
  controls::FlexGrid* fgWater = nullptr;

  // Overrides tab (fAWBMain_overrides.cpp): the group's devices to tick and
  // the override to apply or release; the element of optOverride is the
  // override state it stands for.
  std::array<QGroupBox*, 2> fraOverrides{};
  std::array<QLabel*, 4> lblOverrides{};  // elements 0, 1 and 3
  QComboBox* cboOVGroup = nullptr;
  controls::FlexGrid* fgOverrides = nullptr;
  std::array<QPushButton*, 5> cmdOverrides{};
  QComboBox* cboOVOverride = nullptr;
  std::array<QRadioButton*, 9> optOverride{};
  QLineEdit* txtOvrDamperPct = nullptr;
  QLabel* lblOvrDamperPct = nullptr;

  // Equipment tab (fAWBMain_equipment.cpp): the device shown, the VAV box's
  // airflow and setpoints, and the air-balance results.
  QGroupBox* fraVAV = nullptr;
  QLabel* lblUnitDesc = nullptr;
  QLabel* lblUnitValue = nullptr;
  QLabel* lblNIDDesc = nullptr;
  QLabel* lblNIDValue = nullptr;
  QGroupBox* fraFlowSetpoints = nullptr;
  std::array<QLabel*, 6> lblStptsDesc{};
  QLabel* lblAirFlowValue = nullptr;
  QLineEdit* txtMinFlow = nullptr;
  QLineEdit* txtMaxFlow = nullptr;
  QLabel* lblNomFlow = nullptr;
  QLineEdit* txtMinHeatFlow = nullptr;
  QLineEdit* txtMaxHeatFlow = nullptr;
  std::array<QLabel*, 8> lblVAVUnits{};  // 0 to 5 beside the rows, 7 beside the design airflow (6: none)
  QPushButton* cmdDownload = nullptr;
  QPushButton* cmdUpload = nullptr;
  QPushButton* cmdAirBalance = nullptr;
  QGroupBox* fraOutlets = nullptr;
  controls::FlexGrid* fgABResults = nullptr;
  QLabel* lblDesignAirFlow = nullptr;
  QLabel* lblDesignAirFlowVal = nullptr;
  QLabel* lblPercentDesignFlow = nullptr;
  QLabel* lblPctDesignFlowVal = nullptr;
  QLabel* lblVAVPct = nullptr;
  QLabel* lblDesignVelocityVal = nullptr;
  // The beeps the tab sounded (a refused setpoint), and the manager, for
  // the window's tests.
  long Beeps() const { return m_lBeeps; }
  std::shared_ptr<cAWBAppMgr> AppMgr() const { return m_oAppMgr; }

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Before Exit, the close box and Open Another Job: the boxes this run
  // still overrides, through the manager.
  void ReleaseOverridesBeforeLeaving();
  // Before the technician leaves the job (Exit, the close box, the session's
  // end, Open Another Job), once: the header's unsaved changes offered for
  // saving, then the boxes still overridden. False: the technician stays.
  bool BeforeLeaving();

 private:
  class MainView;

  void BuildJobTab();
  // Job tab: the open job's header shown (fAWBMain_job.cpp).
  bool LoadJobHeader();
  // Tab goes from the tabs through the header's fields to the Groups tab.
  void ChainJobTab();
  void ctlJobHeaderMain_SaveHeaderData();
  platform::Subscription m_jobHeaderSaved;
  // Header changes the job's file does not hold: typed and not saved, or
  // saved by a Save that could not write the file and not by a save since.
  // A job opened read-only has none (it saves nothing, as the technician
  // was told as it opened).
  bool HeaderChangesUnsaved() const;
  // Asks 3002 about them: Yes saves them as Save does, No lets them go,
  // Cancel (Escape) keeps them. True: the technician may leave the job.
  bool AskToSaveHeaderChanges();
  bool m_bHeaderSaveFailed = false;  // the last Save of the header could not write the file
  void BuildGroupsTab();
  void ConnectGroupsTab();
  void LayoutGroupsTab();
  // The window's Tab chain: the tree, the tabs, each tab's controls in tab
  // order, the main buttons, back to the tree.
  void ChainTabs();
  // The later tabs' captions localised and their controls named, as the
  // window's load does for the others.
  void LayoutLaterTabs(bool bLocalize);
  void LayoutMainForm();
  void Form_Initialize();
  void Form_Load();
  void Form_Activate();
  bool StartAWBMainApp();
  void ssTabMain_Click(int PreviousTab);
  void cmdMainAction_Click(int Index);
  void cmdDeleteGroup_Click();
  // Water tab (fAWBMain_water.cpp).
  void BuildWaterTab();
  void ConnectWaterTab();
  void LayoutWaterTab();  // captions and names after localising
  void cmdWaterApply_Click(int Index);
  long m_lValveCount = 0;  // the valve count last applied or shown
  // Overrides tab.
  void BuildOverridesTab();
  void ConnectOverridesTab();
  void LayoutOverridesTab();
  void UpdateOverrideFrame();
  void cmdOverrides_Click(int Index);
  void optOverride_Click(int Index);

  // Equipment tab (fAWBMain_equipment.cpp).
  void BuildEquipmentTab();
  void ConnectEquipmentTab();
  void LayoutEquipmentTab();
  void txtSetpoint_Change(QLineEdit* box);
  bool txtSetpoint_Validate(QLineEdit* box);
  bool IsValidFlowSetpoint(const QString& sValue) const;
  void cmdDownload_Click();
  void cmdUpload_Click();
  void cmdAirBalance_Click();
  void tmrAirflow_Timer();
  void Beep();
  // The tab's two columns side by side as designed where the page has the
  // room, else the right-hand one beneath the left-hand one (each caption
  // beside its value, the frames as wide as the room).
  void ArrangeEquipmentColumns();
  bool m_bLoadingSetpoints = false;
  bool m_bValidating = false;
  long m_lBeeps = 0;
  platform::Subscription m_airflowTick;

  QWidget* m_body;                   // the window's controls stand on it; it scrolls on a screen too small for it
  std::shared_ptr<IAWBMain> m_view;  // a MainView
  std::unique_ptr<platform::WindowRegistration> m_registration;
  std::shared_ptr<cAWBAppMgr> m_oAppMgr;
  bool m_bFirstActivation = true;
  bool m_bRestartPending = false;
  bool m_bShowResultsGrid = false;
  bool m_bUnloaded = false;
  bool m_bUnloadByProgram = false;  // the manager unloads the window (the technician quit the welcome dialog)
  bool m_bLeaving = false;          // BeforeLeaving's questions are up
  bool m_bLaidOut = false;          // the window's load has localised and named its controls
  bool m_bLaterTabsBuilt = false;
  int m_iCurrentTab = 0;
  // The size a page placed by hand needs, as far as its controls reach.
  static void KeepPageWhole(QWidget& page);
};
