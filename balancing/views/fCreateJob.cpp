/*
 * Builds the create-job dialog: a job header control in create mode above a row of OK, Cancel and
 * Help buttons. setNewJobObject gives the control the header to edit and puts the focus in the
 * first job field. OK runs OKClick, which checks the name's presence, then its validity, then the
 * other fields, then the date, and stops at the first message; only when all pass does it save
 * into the header, set the OK flag and hide. The caller shows the dialog with ShowModal, reads
 * OKClicked and calls Unload.
 */
#include "balancing/views/fCreateJob.h"

#include "balancing/views/window_place.h"

#include "balancing/core/MMain.h"
#include "balancing/views/ModHelp.h"
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/fAWBMain.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/job_model.h"
#include "platform/msgbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using common::windows::Create;

// Resource numbers of the messages shown for a missing job name, for unsaved changes on Cancel,
// and for an invalid job name.
constexpr long kNoJobName = 3000;
constexpr long kUnsavedWork = 3002;
constexpr long kBadJobName = 3022;

}  // namespace

fCreateJob::fCreateJob() {
  const common::windows::DialogOpening opening(this, "fCreateJob", "300:Create New Job");
  // On a screen too small for the dialog (a large scale factor) its
  // controls scroll, the one the keyboard reaches brought into view.
  QWidget* body = awbviews::ScrollingBody(*this);
  ctlJobHeaderCreate = new ctlJobHeader(body);
  ctlJobHeaderCreate->setObjectName(QStringLiteral("ctlJobHeaderCreate"));
  twips::Place(ctlJobHeaderCreate, 120, 120, 7200, 5535);
  const char* buttons[] = {"110:OK", "111:Cancel", "112:Help"};
  const char* buttonNames[] = {"cmdOKCancelHelp0", "cmdOKCancelHelp1", "cmdOKCancelHelp2"};
  // The buttons start at x 3630 and are 1215 twips apart, so they sit at 3630, 4845 and 6060; the
  // last one ends at 7155, inside the 7440-twip width.
  for (int i = 0; i < 3; ++i)
    cmdOKCancelHelp[i] = Create<QPushButton>(body, buttonNames[i], {3630.0 + 1215 * i, 5775, 1095, 375}, buttons[i]);
  // The design size is 7440 by 6270 twips: 120 + 7200 + 120 across, and the button row's 5775 +
  // 375 + 120 down.
  awbviews::FitOnScreen(*this, *body, QSize(twips::ToPixelsX(7440), twips::ToPixelsY(6270)));
  for (int i = 0; i < 3; ++i)
    common::boundary::Connect(cmdOKCancelHelp[i], &QPushButton::clicked, this, [this, i] { cmdOKCancelHelp_Click(i); });
  common::help::OnF1(this, [this] { ModHelp::ShowFormHelp(this); });
  common::windows::SetTabOrder(
      {ctlJobHeaderCreate->cmdAirFlowUnits, cmdOKCancelHelp[0], cmdOKCancelHelp[1], cmdOKCancelHelp[2]});
  // Runs last, once every control exists, so localising and naming reach all of them.
  Form_Load();
}

fCreateJob::~fCreateJob() = default;

void fCreateJob::Form_Load() {
  common::help::SetHelpContextID(this, 410);
  MMain::LocalizeFormCaption(this);
  MMain::LocalizeForm(this);
  MMain::ClearToolTips(this);
  common::names::NameButtons({cmdOKCancelHelp[0], cmdOKCancelHelp[1], cmdOKCancelHelp[2]});
  ctlJobHeaderCreate->setCreateMode(true);
}

void fCreateJob::setNewJobObject(const std::shared_ptr<jobs::JobHeader>& oNewJobHeader) {
  // The shared pointer keeps the header alive while the dialog edits it; Unload drops it.
  m_oHeader = oNewJobHeader;
  (void)ctlJobHeaderCreate->LoadHeaderData(oNewJobHeader);
  ctlJobHeaderCreate->txtJob[0]->setFocus();
}

void fCreateJob::cmdOKCancelHelp_Click(int Index) {
  switch (Index) {
    case 0: OKClick(); break;
    case 1:
      // The flag is cleared first, so a No answer leaves OKClicked false. A Yes answer goes
      // through OKClick, which sets the flag and hides only if every check passes; if any check
      // fails, the dialog stays open.
      m_bOK = false;
      if (ctlJobHeaderCreate->DisplayedDataChanged()) {
        const int answer =
            MMain::ShowResMessage(kUnsavedWork, QString(), platform::mb::YesNo + platform::mb::DefaultButton2);
        if (answer == platform::mr::Yes) OKClick();
        else hide();
      } else {
        hide();
      }
      break;
    case 2: ModHelp::ShowFormHelp(this); break;
    default: break;
  }
}

void fCreateJob::OKClick() {
  if (!ctlJobHeaderCreate->JobNameExists()) {
    (void)MMain::ShowResMessage(kNoJobName, QString(), platform::mb::OKOnly);
    return;
  }
  if (!ctlJobHeader::JobNameValid(ctlJobHeaderCreate->txtJob[0]->text())) {
    (void)MMain::ShowResMessage(kBadJobName, QString(), platform::mb::OKOnly);
    return;
  }
  // JobFieldsValid replaces the -1 with the number of the message for the first failing field.
  long eErrorMessage = -1;
  if (!ctlJobHeaderCreate->JobFieldsValid(eErrorMessage)) {
    (void)MMain::ShowResMessage(eErrorMessage, QString(), platform::mb::OKOnly);
    return;
  }
  // The date as it stands now, whatever field was validated last.
  if (!ctlJobHeaderCreate->ConfirmJobDate()) return;
  // The header is written only after every check has passed, and the flag is set before hide so
  // the caller sees it.
  ctlJobHeaderCreate->SaveJobHeader();
  m_bOK = true;
  hide();
}

void fCreateJob::keyPressEvent(QKeyEvent* event) {
  // No default and no cancel button: Enter and Esc do nothing but what the
  // Enter rule gives the focused button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

Flow fCreateJob::ShowModal(IAWBMain& owner) { return awbviews::ShowModalOver(*this, fAWBMain::WidgetOf(owner)); }

void fCreateJob::Unload() {
  hide();
  m_oHeader.reset();
}
