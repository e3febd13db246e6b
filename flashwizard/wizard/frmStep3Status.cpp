/*
 * Shows a centred one-line wait message. showEvent queues Form_Activate, which has the state
 * manager add the unchecked targets back to the link and then hides the window; activated_ limits
 * that to one run.
 */
#include "flashwizard/wizard/frmStep3Status.h"

#include "common/windows/controls.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "flashwizard/wizard/wizard_program.h"

#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

frmStep3Status::frmStep3Status(QWidget* owner) : QDialog(owner) {
  // No close box, matching the empty reject override, so the window cannot be dismissed before its
  // work ends.
  const common::windows::DialogOpening opening(this, "frmStep3Status", fdw::Res(101),
                                               {.closeBox = false, .resizable = true});
  setWindowIcon(wizard::ProgramIcon());
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(24, 18, 24, 18);
  lblStatus = new QLabel(this);
  wizard::layout::name(lblStatus, "lblStatus");
  lblStatus->setMinimumWidth(260);
  lblStatus->setAlignment(Qt::AlignCenter);
  root->addWidget(lblStatus);
  Form_Load();
}

void frmStep3Status::Form_Load() { lblStatus->setText(fdw::Res(6858)); }

void frmStep3Status::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The activation follows the show, once the window is up.
  if (!activated_)
    QMetaObject::invokeMethod(
        this, [this] { Form_Activate(); }, Qt::QueuedConnection);
}

void frmStep3Status::Form_Activate() {
  // Repeated shows before the first run can queue more than one call; this check drops every call
  // after the first.
  if (activated_) return;
  activated_ = true;
  if (auto mgr = wizard::WizardStateMgr()) mgr->AddUncheckedTargetsToLink();
  hide();
}
