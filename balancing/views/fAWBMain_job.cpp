// The main window's Job tab: the open job's header, edited in place by the
// job header control in edit mode. Its Save writes the fields into the
// header; the window then has the job saved and shows the header again.
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/core/MMain.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/job_model.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

void fAWBMain::BuildJobTab() {
  ctlJobHeaderMain = new ctlJobHeader(fraTab[0]);
  ctlJobHeaderMain->setObjectName(QStringLiteral("ctlJobHeaderMain"));
  // The control fills the tab's height at its design width, and keeps its
  // design height: on a tab lower than that the page scrolls to its lowest
  // controls.
  ctlJobHeaderMain->setMinimumSize(ctlJobHeaderMain->size());
  auto* layout = new QVBoxLayout(fraTab[0]);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ctlJobHeaderMain, 1, Qt::AlignLeft);
  m_jobHeaderSaved =
      common::boundary::Subscribe(ctlJobHeaderMain->SaveHeaderData, [this] { ctlJobHeaderMain_SaveHeaderData(); });
}

void fAWBMain::ChainJobTab() {
  const ctlJobHeader& c = *ctlJobHeaderMain;
  common::windows::SetTabOrder({ssTabMain->tabBar(), c.txtJob[0], c.txtJob[1], c.txtJob[2], c.txtJob[3], c.txtJob[4],
                                c.txtJob[5], c.txtJob[6], c.txtJob[7], c.txtJob[8], c.txtJob[9], c.optUnits[0],
                                c.optUnits[1], c.cmdAirFlowUnits, c.cmdSaveJob, cboSelectGroup});
}

bool fAWBMain::LoadJobHeader() {
  const auto job = m_oAppMgr ? m_oAppMgr->CurrentJob() : nullptr;
  return ctlJobHeaderMain->LoadHeaderData(job ? job->Header() : nullptr);
}

void fAWBMain::ctlJobHeaderMain_SaveHeaderData() {
  constexpr int kJobSaved = 3221;
  m_view->SaveCurrentJob.raise();
  m_bHeaderSaveFailed = !(m_oAppMgr && m_oAppMgr->CurrentJobSaved());
  // The file written changes nothing in sight: it is said.
  if (!m_bHeaderSaveFailed) common::speech::Announce(this, MMain::LoadResText(kJobSaved));
  (void)LoadJobHeader();
}

bool fAWBMain::HeaderChangesUnsaved() const {
  const auto job = m_oAppMgr ? m_oAppMgr->CurrentJob() : nullptr;
  if (!job || job->ReadOnly()) return false;
  if (ctlJobHeaderMain->FieldsChangedSinceLoad()) return true;
  return m_bHeaderSaveFailed && !m_oAppMgr->CurrentJobSaved();
}

bool fAWBMain::AskToSaveHeaderChanges() {
  constexpr long kUnsavedWork = 3002;
  if (!HeaderChangesUnsaved()) return true;
  // As the create-job dialog asks, with Cancel: the window is about to go.
  // Enter (Yes) keeps the work; Escape and the box's close box (Cancel) leave
  // everything as it was.
  const int answer =
      MMain::ShowResMessage(kUnsavedWork, QString(), platform::mb::YesNoCancel + platform::mb::DefaultButton1);
  if (answer == platform::mr::No) return true;
  if (answer != platform::mr::Yes) return false;
  // Saved as the tab's Save saves, in sight: a date refused or a file not
  // written is told, and the technician stays with the change.
  if (ssTabMain->currentIndex() != static_cast<int>(AWBMainTab::Job)) setShowMainTab(AWBMainTab::Job);
  if (!ctlJobHeaderMain->ConfirmJobDate()) return false;
  ctlJobHeaderMain->SaveJobHeader();
  return !m_bHeaderSaveFailed;
}
