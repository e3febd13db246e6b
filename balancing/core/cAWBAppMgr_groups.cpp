// The manager's handling of the Groups tab (a fresh groups manager at every
// load, the group buttons, saving and deleting a group with its node in the
// device tree) and the job report.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBAppMgr.h"
#include "outside/jobs/job_model.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QDir>

namespace {
// The caption of the assigned list follows the group's name.
constexpr int kAssignedCaption = 722;
// Our own messages (title N, text N + 1; "|" the job's name).
constexpr long kReportFailed = 3098;
constexpr long kReportWritten = 3112;
}  // namespace

void cAWBAppMgr::SubscribeGroups() {
  m_groupsEvents.clear();
  if (!m_oGroupsManager) return;
  m_groupsEvents.push_back(m_oGroupsManager->EnableGroupActions.subscribe(
      whileAlive([](cAWBAppMgr& m, bool& bSaveGroup, bool& bAdd, bool& bAddAll, bool& bRemove, bool& bRemoveAll) {
        m.m_oGroupsManager_EnableGroupActions(bSaveGroup, bAdd, bAddAll, bRemove, bRemoveAll);
      })));
  m_groupsEvents.push_back(m_oGroupsManager->SelectedGroupChanged.subscribe(whileAlive(
      [](cAWBAppMgr& m, QString& sNewSelectedGroup) { m.m_oGroupsManager_SelectedGroupChanged(sNewSelectedGroup); })));
}

void cAWBAppMgr::LoadGroupsTab() {
  if (!m_frmMain) return;
  const auto self = shared_from_this();
  if (m_oGroupsManager) {
    auto earlier = std::move(m_oGroupsManager);
    m_oGroupsManager.reset();
    m_groupsEvents.clear();
    earlier->Term();
  }
  const auto& views = CurrentAWBViews();
  if (!views.createGroups) platform::Raise(platform::err::ObjectRequired);
  m_oGroupsManager = views.createGroups(*m_frmMain);
  if (!m_oGroupsManager) platform::Raise(platform::err::ObjectRequired);
  SubscribeGroups();
  const auto groups = m_oGroupsManager;
  (void)groups->Init(CurrentJob());

  bool bIsOnline = false;
  const AWBNodeType eNode = m_oTreeManager ? m_oTreeManager->SelectedNodeType(bIsOnline) : AWBNodeType::Root;
  const bool bGroupNode = eNode == AWBNodeType::AllVAVBoxes || eNode == AWBNodeType::OtherEquipment ||
                          eNode == AWBNodeType::Group;
  groups->UpdateViewForGroup(bGroupNode ? m_sSelectedID : QString());
  if (m_frmMain) m_frmMain->setDeleteGroupEnabled(m_frmMain->SelectedGroupIndex() >= 0);
}

void cAWBAppMgr::m_frmMain_CreateNewGroup() {
  if (!m_oGroupsManager) return;
  const auto groups = m_oGroupsManager;
  QString sName;
  try {
    sName = groups->CreateNewGroup();
  } catch (const std::exception&) {
    return;  // the view stays as it was
  }
  // The program may have ended while the name was asked for.
  if (!sName.isEmpty() && m_oGroupsManager == groups) groups->UpdateViewForGroup(sName);
}

void cAWBAppMgr::m_frmMain_DeleteGroup(const QString& sGroupName) {
  const auto self = shared_from_this();
  if (m_oGroupsManager) m_oGroupsManager->RemoveAllFromGroup();
  if (m_oTreeManager) m_oTreeManager->ResetGroup(sGroupName, true);
  if (const auto job = CurrentJob()) job->Groups()->Remove(sGroupName);
  m_frmMain_SaveCurrentJob();
  if (m_oGroupsManager) {
    auto held = std::move(m_oGroupsManager);
    m_oGroupsManager.reset();
    m_groupsEvents.clear();
    held->Term();
  }
  LoadGroupsTab();
}

void cAWBAppMgr::m_frmMain_GroupActionRequest(long eActionID) {
  if (!m_oGroupsManager) return;
  const auto groups = m_oGroupsManager;
  switch (eActionID) {
    case 0: groups->AddToGroup(); break;
    case 1: groups->AddAllToGroup(); break;
    case 2: groups->RemoveFromGroup(); break;
    case 3: groups->RemoveAllFromGroup(); break;
    default: break;
  }
}

void cAWBAppMgr::m_frmMain_SaveCurrentGroup() {
  if (!m_oGroupsManager) return;
  const auto self = shared_from_this();
  const QString sGroupName = m_oGroupsManager->SaveGroup();
  m_frmMain_SaveCurrentJob();
  ReloadGroupDevices(sGroupName);
}

void cAWBAppMgr::ReloadGroupDevices(const QString& sGroupName) {
  if (m_oTreeManager) m_oTreeManager->ResetGroup(sGroupName, false);
  const auto job = CurrentJob();
  if (job && job->Groups()->Item(sGroupName)) AddJobDevicesToTree(sGroupName);
}

void cAWBAppMgr::m_oGroupsManager_SelectedGroupChanged(const QString& sNewSelectedGroup) {
  if (!m_frmMain) return;
  m_frmMain->setAssignedCaption(sNewSelectedGroup + MMain::LoadResText(kAssignedCaption));
  m_frmMain->setDeleteGroupEnabled(!sNewSelectedGroup.isEmpty());
}

void cAWBAppMgr::m_oGroupsManager_EnableGroupActions(bool bSaveGroup, bool bAdd, bool bAddAll, bool bRemove,
                                                     bool bRemoveAll) {
  if (!m_frmMain) return;
  m_frmMain->GroupButtonEnable(4, bSaveGroup);
  m_frmMain->GroupButtonEnable(0, bAdd);
  m_frmMain->GroupButtonEnable(1, bAddAll);
  m_frmMain->GroupButtonEnable(2, bRemove);
  m_frmMain->GroupButtonEnable(3, bRemoveAll);
}

// The report is written beside the job file, and the technician is told
// where; a report that could not be written is told too, so that no
// technician goes looking for a file that is not there.
void cAWBAppMgr::m_frmMain_CreateJobReport() {
  m_frmMain_SaveCurrentJob();
  const auto job = CurrentJob();
  if (!job) return;
  QString whyNot;
  bool bWritten = false;
  try {
    bWritten = job->CreateReport(&whyNot);
  } catch (const std::exception&) {
    whyNot = platform::CurrentError().description();
  }
  if (bWritten) {
    MMain::ShowResMessage(kReportWritten,
                          MMain::LoadResText(kReportWritten + 1).replace(QLatin1Char('|'), job->Header()->JobName()) +
                              QStringLiteral("\n\n") + QDir::toNativeSeparators(job->ReportPath()),
                          platform::mb::OKOnly + platform::mb::Information);
    return;
  }
  const QString text = MMain::LoadResText(kReportFailed + 1).replace(QLatin1Char('|'), job->Header()->JobName()) +
                       QStringLiteral("\n\n") + whyNot;
  MMain::ShowResMessage(kReportFailed, text, platform::mb::OKOnly + platform::mb::Exclamation);
}
