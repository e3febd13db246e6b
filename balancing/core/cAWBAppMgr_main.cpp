// The main window's events: which handler takes each, the tab loads with the
// Equipment tab's enabling, the save on request, the tree's node clicks and
// the welcome dialog's deletions.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBAppMgr.h"
#include "platform/msgbox.h"

namespace {
constexpr long kJobIsOpen = 3104;  // title N, text N + 1; "|" the job's name
}  // namespace

// Connects each of the main window's events to its manager handler, and subscribes nothing when
// there is no main window. Each subscription handle is kept in m_mainEvents, and whileAlive hands
// each lambda the manager as m, so every handler runs as a member call.
void cAWBAppMgr::SubscribeMain() {
  if (!m_frmMain) return;
  IAWBMain& w = *m_frmMain;
  m_mainEvents.push_back(w.AWBLoadDeviceTree.subscribe(
      whileAlive([](cAWBAppMgr& m, bool bInitialLoad) { m.m_frmMain_AWBLoadDeviceTree(bInitialLoad); })));
  m_mainEvents.push_back(
      w.AWBLoadMainTab.subscribe(whileAlive([](cAWBAppMgr& m, long& eTab) { m.m_frmMain_AWBLoadMainTab(eTab); })));
  // The window's own Save request passes bAskedFor as true. The manager's internal saves call the
  // same handler without an argument.
  m_mainEvents.push_back(
      w.SaveCurrentJob.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmMain_SaveCurrentJob(true); })));
  m_mainEvents.push_back(w.CreateNewGroup.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmMain_CreateNewGroup(); })));
  m_mainEvents.push_back(w.DeleteGroup.subscribe(
      whileAlive([](cAWBAppMgr& m, QString& sGroupName) { m.m_frmMain_DeleteGroup(sGroupName); })));
  m_mainEvents.push_back(w.GroupActionRequest.subscribe(
      whileAlive([](cAWBAppMgr& m, long& eActionID) { m.m_frmMain_GroupActionRequest(eActionID); })));
  m_mainEvents.push_back(
      w.SaveCurrentGroup.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmMain_SaveCurrentGroup(); })));
  // The values are bound by reference and handed on unchanged, so the handler works on the
  // window's own variables, bSucceeded included.
  m_mainEvents.push_back(w.DownloadSetpoints.subscribe(
      whileAlive([](cAWBAppMgr& m, QString& sMin, QString& sMax, QString& sMinHeat, QString& sMaxHeat,
                    bool& bSucceeded) { m.m_frmMain_DownloadSetpoints(sMin, sMax, sMinHeat, sMaxHeat, bSucceeded); })));
  m_mainEvents.push_back(w.UploadSetpoints.subscribe(
      whileAlive([](cAWBAppMgr& m, std::shared_ptr<cAWBDevice>& oDevice, jobs::AirflowUnits& eJobUnits, bool& bCancel) {
        m.m_frmMain_UploadSetpoints(oDevice, eJobUnits, bCancel);
      })));
  m_mainEvents.push_back(w.StartAirBalance.subscribe(
      whileAlive([](cAWBAppMgr& m, bool& bCancel) { m.m_frmMain_StartAirBalance(bCancel); })));
  m_mainEvents.push_back(
      w.StartWaterBalance.subscribe(whileAlive([](cAWBAppMgr& m, long& n) { m.m_frmMain_StartWaterBalance(n); })));
  m_mainEvents.push_back(w.OverridesActionRequest.subscribe(
      whileAlive([](cAWBAppMgr& m, long& eActionID, long& eOverrideType, long& eOverrideState, QString& sAirPercent) {
        m.m_frmMain_OverridesActionRequest(eActionID, eOverrideType, eOverrideState, sAirPercent);
      })));
  m_mainEvents.push_back(w.CreateJobReport.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmMain_CreateJobReport(); })));
}

// Loads the contents of the tab just chosen, then enables the Equipment tab only while the tree's
// selected node is a VAV or other device. For example, choosing the Groups tab with a Group node
// selected runs LoadGroupsTab and leaves Equipment disabled.
void cAWBAppMgr::m_frmMain_AWBLoadMainTab(long eTab) {
  switch (static_cast<AWBMainTab>(eTab)) {
    case AWBMainTab::Groups: LoadGroupsTab(); break;
    case AWBMainTab::Equipment: LoadVAVTab(); break;
    case AWBMainTab::Overrides: LoadOverridesTab(); break;
    case AWBMainTab::Water: LoadWaterTab(); break;
    default: break;  // the Job tab loads nothing
  }
  // A main window the manager has let go gets no tab enabling.
  if (!m_frmMain) return;
  bool bIsOnline = false;
  const bool bDevice = m_oTreeManager && (m_oTreeManager->SelectedNodeType(bIsOnline) == AWBNodeType::VAVDevice ||
                                          m_oTreeManager->SelectedNodeType(bIsOnline) == AWBNodeType::OtherDevice);
  m_frmMain->setMainTabEnabled(AWBMainTab::Equipment, bDevice);
}

// m_bJobSaved holds the store's answer. It is false, with no call made, when there is no
// saved-jobs store.
void cAWBAppMgr::m_frmMain_SaveCurrentJob(bool bAskedFor) {
  m_bJobSaved = m_oSavedJobs && m_oSavedJobs->SaveCurrentJob(bAskedFor);
}

// The identifier is stored before the window check, so the selection is kept even without a
// window, and LoadGroupsTab and GetSelectedLiveDevice read it from m_sSelectedID. Root shows the
// Job tab, the two containers and groups show Groups, and devices show Equipment.
void cAWBAppMgr::m_oTreeManager_NodeClicked(AWBNodeType eNodeType, const QString& sIdentifier, bool bActiveVAVDevice) {
  const auto self = shared_from_this();
  m_sSelectedID = sIdentifier;
  if (!m_frmMain) return;
  switch (eNodeType) {
    case AWBNodeType::Root: m_frmMain->setShowMainTab(AWBMainTab::Job); break;
    case AWBNodeType::AllVAVBoxes:
    case AWBNodeType::OtherEquipment:
    case AWBNodeType::Group: m_frmMain->setShowMainTab(AWBMainTab::Groups); break;
    case AWBNodeType::VAVDevice:
    case AWBNodeType::OtherDevice:
      m_frmMain->setShowMainTab(AWBMainTab::Equipment);
      // The second argument is true only for VAV nodes, so an OtherDevice with an active VAV flag
      // gives EnableForOnlineVAV(true, false).
      if (m_frmMain) m_frmMain->EnableForOnlineVAV(bActiveVAVDevice, eNodeType == AWBNodeType::VAVDevice);
      break;
  }
}

// Stops, in this order, when there is no store, when the job is open in this window, or when the
// job is held elsewhere; only after those checks is the job deleted.
void cAWBAppMgr::m_frmWelcome_DeleteJobFromDisk(const QString& sJobName) {
  if (!m_oSavedJobs) return;
  // The job still open in the main window (Open Another Job) would be
  // written back by its next save.
  if (m_bJobOpen && m_oSavedJobs->IsOpenJob(sJobName)) {
    MMain::ShowResMessage(kJobIsOpen, MMain::LoadResText(kJobIsOpen + 1).replace(QLatin1Char('|'), sJobName),
                          platform::mb::OKOnly + platform::mb::Exclamation);
    return;
  }
  // Another copy would write it back, too.
  if (m_oSavedJobs->TellIfHeldElsewhere(sJobName)) return;
  QString whyNot;
  bool bGone = false;
  // DeleteJob fills whyNot and bGone. On success the welcome list is refilled from the store's
  // headers.
  if (m_oSavedJobs->DeleteJob(sJobName, &whyNot, &bGone)) {
    if (m_frmWelcome) m_frmWelcome->setJobListData(m_oSavedJobs->JobHeaders());
    return;
  }
  // The failure text names the job and adds the reason after a blank line only when one was given.
  QString sText = MMain::LoadResText(3063).replace(QLatin1Char('|'), sJobName);
  if (!whyNot.isEmpty()) sText += QStringLiteral("\n\n") + whyNot;
  MMain::ShowResMessage(3062, sText, platform::mb::OKOnly);
  // A job whose file went, with something of it left, is listed no more.
  if (bGone && m_frmWelcome) m_frmWelcome->setJobListData(m_oSavedJobs->JobHeaders());
}
