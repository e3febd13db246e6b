#include "balancing/core/cAWBAppMgr.h"

#include "balancing/core/MMain.h"
#include "outside/jobs/job_model.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"

namespace {

AWBViews g_views;

const platform::state::Registration kViewsState(
    "balancing views", platform::state::Kind::Reset,
    [] {
      return g_views.showMainWindow || g_views.bringMainToFront || g_views.createWelcome || g_views.createCreateJob;
    },
    [] { g_views = {}; });

// One step of an ending: a failure of it does not keep the next from running.
template <typename Step>
void IgnoringFailure(Step&& step) {
  try {
    step();
  } catch (...) {
  }
}

template <typename View>
void UnloadAndRelease(std::shared_ptr<View>& view) {
  if (!view) return;
  auto held = std::move(view);
  view.reset();
  IgnoringFailure([&] { held->Unload(); });
}

template <typename Manager>
void TermAndRelease(std::shared_ptr<Manager>& manager) {
  auto held = std::move(manager);
  manager.reset();
  if (held) held->Term();
}

}  // namespace

void SetAWBViews(AWBViews views) { g_views = std::move(views); }
const AWBViews& CurrentAWBViews() { return g_views; }

std::shared_ptr<cAWBAppMgr> cAWBAppMgr::Create() { return std::shared_ptr<cAWBAppMgr>(new cAWBAppMgr()); }

cAWBAppMgr::~cAWBAppMgr() {
  m_mainEvents.clear();
  m_welcomeEvents.reset();
  UnloadAndRelease(m_frmAB);
  UnloadAndRelease(m_frmWait);
  UnloadAndRelease(m_frmWelcome);
}

bool cAWBAppMgr::InitAWBApp(const std::shared_ptr<IAWBMain>& fMainForm) {
  m_mainEvents.clear();
  m_frmMain = fMainForm;
  SubscribeMain();
  return InitSavedJobsMgr();
}

bool cAWBAppMgr::InitSavedJobsMgr() {
  m_oSavedJobs = std::make_unique<cAWBSavedJobs>();
  if (m_oSavedJobs->InitSavedJobs()) return true;
  // Without a jobs folder no job can be opened or kept (the technician has
  // been told why): the main window goes and the program ends with 1.
  m_mainEvents.clear();
  auto main = std::move(m_frmMain);
  m_frmMain.reset();
  if (main) main->Unload();
  platform::boundary::EndProgram(1);
  return false;
}

std::shared_ptr<jobs::Job> cAWBAppMgr::CurrentJob() const {
  return m_oSavedJobs ? m_oSavedJobs->CurrentJob() : nullptr;
}

bool cAWBAppMgr::RunAWBApp() {
  // The main window may unload and release this manager inside the loop.
  const auto self = shared_from_this();
  if (!m_oSavedJobs || !m_frmMain) platform::Raise(platform::err::ObjectRequired);
  if (!g_views.createWelcome) platform::Raise(platform::err::ObjectRequired);

  bool bJobOpen = false;
  bool bQuit = false;
  while (!bJobOpen && !bQuit) {
    m_frmWelcome = g_views.createWelcome();
    if (!m_frmWelcome) platform::Raise(platform::err::ObjectRequired);
    m_welcomeEvents = m_frmWelcome->DeleteJobFromDisk.subscribe(
        whileAlive([](cAWBAppMgr& m, QString& sJobName) { m.m_frmWelcome_DeleteJobFromDisk(sJobName); }));
    m_frmWelcome->setJobListData(m_oSavedJobs->JobHeaders());
    m_oSavedJobs->ShowLeftOutJobs();

    if (m_frmWelcome->ShowModal(*m_frmMain) == Flow::Ended) {
      m_welcomeEvents.reset();
      m_frmWelcome.reset();
      return false;
    }
    if (m_frmMain && m_frmMain->isVisible()) m_frmMain->Repaint();

    QString sJobName;
    if (m_frmWelcome->OKClicked(sJobName)) {
      if (!sJobName.isEmpty()) {
        // A job another copy has open, which the technician chose not to
        // open read-only, brings the welcome dialog back.
        if (m_oSavedJobs->InitCurrentJob(sJobName)) {
          m_sJobName = sJobName;
          bJobOpen = true;
        }
      } else {
        (void)m_oSavedJobs->InitCurrentJob(QString::fromLatin1(kTempJobName));
        m_bJobOpen = false;
        bool bEnded = false;
        QString sNewName = ShowCreateJobDialog(bEnded);
        if (bEnded) {
          m_welcomeEvents.reset();
          UnloadAndRelease(m_frmWelcome);
          return false;
        }
        if (sNewName == QLatin1String(kTempJobName)) sNewName.clear();
        // A name already in use is refused (with its message) and the
        // welcome dialog comes back.
        if (!sNewName.isEmpty() && m_oSavedJobs->SaveNewJob()) {
          m_oSavedJobs->DeleteJob(QString::fromLatin1(kTempJobName));
          bJobOpen = true;
        }
      }
    } else {
      bQuit = true;
    }
    m_welcomeEvents.reset();
    UnloadAndRelease(m_frmWelcome);
  }

  if (bQuit) {
    // The main window's events no longer reach a manager that let it go.
    m_mainEvents.clear();
    auto main = std::move(m_frmMain);
    m_frmMain.reset();
    if (main) main->Unload();
    return false;
  }
  m_bJobOpen = true;
  TermAndRelease(m_oGroupsManager);
  TermAndRelease(m_oWaterManager);
  TermAndRelease(m_oOverrideManager);
  m_oUnits = std::make_shared<cAWBUnits>();
  m_oUnits->Init(m_oSavedJobs->CurrentJob());
  return true;
}

QString cAWBAppMgr::ShowCreateJobDialog(bool& bEnded) {
  if (!g_views.createCreateJob) platform::Raise(platform::err::ObjectRequired);
  auto dialog = g_views.createCreateJob();
  if (!dialog) platform::Raise(platform::err::ObjectRequired);
  const auto header = m_oSavedJobs->CurrentJob()->Header();
  dialog->setNewJobObject(header);
  QString sName;
  if (dialog->ShowModal(*m_frmMain) == Flow::Ended) {
    bEnded = true;
    return sName;
  }
  if (dialog->OKClicked()) sName = header->JobName();
  dialog->Unload();
  return sName;
}

void cAWBAppMgr::TermAWBApp() {
  const auto self = shared_from_this();
  IgnoringFailure([&] {
    if (m_frmAB) m_frmAB->Unload();
  });
  IgnoringFailure([&] {
    if (m_frmWait) m_frmWait->Unload();
  });
  IgnoringFailure([&] { TermAndRelease(m_oGroupsManager); });
  IgnoringFailure([&] { TermAndRelease(m_oTreeManager); });
  IgnoringFailure([&] { TermAndRelease(m_oLinkManager); });
}
