// The main window's Job tab: the open job's header, edited in place by the
// job header control in edit mode. Its Save writes the fields into the
// header; the window then has the job saved and shows the header again.
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/fAWBMain.h"
#include "outside/jobs/job_model.h"

#include <QVBoxLayout>

void fAWBMain::BuildJobTab() {
  ctlJobHeaderMain = new ctlJobHeader(fraTab[0]);
  ctlJobHeaderMain->setObjectName(QStringLiteral("ctlJobHeaderMain"));
  // The control fills the tab's height at its design width.
  auto* layout = new QVBoxLayout(fraTab[0]);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ctlJobHeaderMain, 1, Qt::AlignLeft);
  m_jobHeaderSaved = ctlJobHeaderMain->SaveHeaderData.subscribe([this] { ctlJobHeaderMain_SaveHeaderData(); });
}

bool fAWBMain::LoadJobHeader() {
  const auto job = m_oAppMgr ? m_oAppMgr->CurrentJob() : nullptr;
  return ctlJobHeaderMain->LoadHeaderData(job ? job->Header() : nullptr);
}

void fAWBMain::ctlJobHeaderMain_SaveHeaderData() {
  m_view->SaveCurrentJob.raise();
  (void)LoadJobHeader();
}
