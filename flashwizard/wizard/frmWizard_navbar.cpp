// The navigation bar and the clicks of the cmdFDWizard buttons.
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmOptions.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "platform/msgbox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

// Makes a command button named cmdFDWizard followed by fdw::Number(index) and stores it in
// buttons_ under its index, where the other methods reach it. Every button made here sends its
// clicks to cmdFDWizard_Click with that index.
QPushButton* frmWizard::newCmdButton(WizardCmd index, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  wizard::layout::name(b, QStringLiteral("cmdFDWizard%1").arg(fdw::Number(index)), caption);
  buttons_[index] = b;
  // Every button of the array, those of the target pages too.
  common::boundary::Connect(b, &QPushButton::clicked, this, [this, index] { cmdFDWizard_Click(index); });
  return b;
}

// Builds the bottom bar. Help and Settings sit on the left, then a stretch, then Back, the shared
// Next/Download/Finish place, and Cancel.
void frmWizard::buildNavBar() {
  auto* picNav = new QWidget(this);
  picNav->setObjectName(QStringLiteral("picNav"));
  auto* row = new QHBoxLayout(picNav);
  row->setContentsMargins(12, 8, 12, 10);
  auto make = [&](WizardCmd index, const char* text) {
    QPushButton* b = newCmdButton(index, text, picNav);
    b->setMinimumWidth(84);
    return b;
  };
  row->addWidget(make(WizardCmd::Help, "&Help"));
  row->addWidget(make(WizardCmd::Settings, "&Settings"));
  row->addStretch(1);
  row->addWidget(make(WizardCmd::Back, "< &Back"));
  // Next, Download and Finish share one place.
  auto* place = new QWidget(picNav);
  // Next, Download and Finish share grid cell (0,0), so only the visible one shows. Hiding
  // Download and Finish below leaves Next showing.
  auto* grid = new QGridLayout(place);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(make(WizardCmd::Next, "&Next >"), 0, 0);
  grid->addWidget(make(WizardCmd::Download, "&Download"), 0, 0);
  grid->addWidget(make(WizardCmd::Finish, "&Finish"), 0, 0);
  row->addWidget(place);
  row->addSpacing(10);
  row->addWidget(make(WizardCmd::Cancel, "Cancel"));
  buttons_[WizardCmd::Download]->setVisible(false);
  buttons_[WizardCmd::Finish]->setVisible(false);
}

// For Intro, disables Back, Next and Settings. For the states from Discover to Download, enables
// Back and Next and disables Settings. Other states leave these three as they are. This range test
// depends on the order of the enum's values. Finish always follows finishFlag_.
void frmWizard::SetNavButtons(FDWizardState eState) {
  if (eState == FDWizardState::Intro) {
    for (WizardCmd i : {WizardCmd::Back, WizardCmd::Next, WizardCmd::Settings}) buttons_[i]->setEnabled(false);
  } else if (eState >= FDWizardState::Discover && eState <= FDWizardState::Download) {
    buttons_[WizardCmd::Back]->setEnabled(true);
    buttons_[WizardCmd::Next]->setEnabled(true);
    buttons_[WizardCmd::Settings]->setEnabled(false);
  }
  buttons_[WizardCmd::Finish]->setEnabled(finishFlag_);
}

void frmWizard::cmdFDWizard_Click(WizardCmd index) {
  const bool backNext = index == WizardCmd::Back || index == WizardCmd::Next;
  if (backNext) {
    // Guards against re-entry: a Back or Next click that arrives while another one is still
    // running is dropped.
    if (inBackNext_) return;
    inBackNext_ = true;
    // Heard once the step has said its page (GoToWizardState), else as the
    // click ends.
    focusToldAfterHeading_.emplace();
    // All three buttons stay disabled while the step runs. Focus moves to Help, if it is enabled,
    // so it does not stay on a disabled button.
    for (WizardCmd i : {WizardCmd::Back, WizardCmd::Next, WizardCmd::Settings}) buttons_[i]->setEnabled(false);
    if (buttons_[WizardCmd::Help]->isEnabled()) buttons_[WizardCmd::Help]->setFocus();
  }
  (void)common::boundary::Run([&] {
    FDWizardState state = FDWizardState::Intro;
    FDWizardDirection direction = FDWizardDirection::None;
    switch (index) {
      case WizardCmd::Help:
        MHelp::SetWizardHelpContext();
        MHelp::ShowFormHelp(this);
        break;
      case WizardCmd::Cancel:
      case WizardCmd::Finish:
        state = FDWizardState::Exit;
        GoToWizardState(state, direction);
        break;
      case WizardCmd::Back:
        // Back goes to the state one before the current state, and Next or Download goes to the
        // one after it.
        state = currentState_ - 1;
        direction = FDWizardDirection::Back;
        GoToWizardState(state, direction);
        break;
      case WizardCmd::Next:
      // Download shares Next's handling: both go forward one state.
      case WizardCmd::Download:
        state = currentState_ + 1;
        direction = FDWizardDirection::Next;
        GoToWizardState(state, direction);
        break;
      case WizardCmd::S3HSelectAll:
      // The Select All and Clear All buttons of both target pages share one handler.
      // SetAllTargetsChecked asks the manager which list to use.
      case WizardCmd::S3NHSelectAll: SetAllTargetsChecked(true); break;
      case WizardCmd::S3HClearAll:
      case WizardCmd::S3NHClearAll: SetAllTargetsChecked(false); break;
      case WizardCmd::Settings: {
        // The options dialog is made on the stack and shown modally, so it is gone once the click
        // ends.
        frmOptions options(this);
        platform::ShowModal(&options);
        break;
      }
    }
  });
  // Runs after every Back or Next click, whatever the step did, so the re-entry guard opens again
  // and the focus request is dropped.
  if (backNext) {
    focusToldAfterHeading_.reset();
    inBackNext_ = false;
  }
}
