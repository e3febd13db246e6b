#include "balancing/views/fCreateJob.h"

#include "balancing/views/fAWBMain.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/job_model.h"
#include "platform/msgbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using common::windows::Create;
}  // namespace

fCreateJob::fCreateJob() {
  setObjectName(QStringLiteral("fCreateJob"));
  setWindowTitle(QStringLiteral("Create New Job"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  lblJobName = Create<QLabel>(this, "lblJobName", {240, 240, 1500, 255}, "220:Job Name");
  txtJobName = Create<QLineEdit>(this, "txtJobName", {1800, 200, 3600, 315});
  cmdOK = Create<QPushButton>(this, "cmdOK", {3000, 800, 1095, 375}, "110:OK");
  cmdCancel = Create<QPushButton>(this, "cmdCancel", {4305, 800, 1095, 375}, "Cancel");
  MMain::LocalizeForm(this);
  common::names::NameButtons({cmdOK, cmdCancel});
  common::names::NameByLabel(txtJobName, lblJobName);
  setFixedSize(twips::ToPixelsX(5640), twips::ToPixelsY(1500));
  common::boundary::Connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  common::boundary::Connect(cmdCancel, &QPushButton::clicked, this, [this] {
    m_bOK = false;
    hide();
  });
  common::windows::SetTabOrder({txtJobName, cmdOK, cmdCancel});
  cmdOK->setDefault(true);
}

void fCreateJob::setNewJobObject(const std::shared_ptr<jobs::JobHeader>& oNewJobHeader) {
  m_oHeader = oNewJobHeader;
  txtJobName->clear();
}

void fCreateJob::cmdOK_Click() {
  const QString name = txtJobName->text().trimmed();
  if (name.isEmpty() || !m_oHeader) return;
  m_oHeader->setJobName(name);
  m_bOK = true;
  hide();
}

Flow fCreateJob::ShowModal(IAWBMain& owner) {
  (void)platform::ShowModal(this);
  return fAWBMain::Alive(owner) ? Flow::GoOn : Flow::Ended;
}
