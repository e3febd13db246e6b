// The window's timers: the start sequence, the discovery test and the
// discovery's word that it goes on.
#include "common/windows/announcement.h"
#include "common/windows/event_boundary.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/wizard/frmWizard.h"
#include "platform/error.h"

#include <QPushButton>
#include <QStandardItem>

void frmWizard::connectTimers() {
  subs_.push_back(common::boundary::Subscribe(tmrStartApp.Tick, [this] { tmrStartApp_Timer(); }));
  subs_.push_back(common::boundary::Subscribe(tmrDiscoveryComplete_.Tick, [] {
    if (auto stateMgr = MMain::FDStateMgr()) stateMgr->CheckDiscoveryComplete();
  }));
  subs_.push_back(common::boundary::Subscribe(tmrStillDiscovering_.Tick, [this] { tmrStillDiscovering_Timer(); }));
}

// The host devices asked and the link's devices found take seconds with no
// line: the last line is said again while the discovery goes on.
void frmWizard::tmrStillDiscovering_Timer() {
  const auto stateMgr = MMain::FDStateMgr();
  const int lines = lstS1StatusList->count();
  if (!stateMgr || stateMgr->ProgramState() != FDProgramState::Discovering || visiblePage() != 1 || lines == 0) {
    tmrStillDiscovering_.setEnabled(false);
    return;
  }
  common::speech::Announce(this, lstS1StatusList->item(lines - 1)->text());
}

void frmWizard::tmrStartApp_Timer() {
  if (inStartTick_) return;
  inStartTick_ = true;
  if (!startTimerMode_) {
    startTimerMode_ = true;
    (void)common::boundary::Run([this] {
      FDWizardState state = FDWizardState::Intro;
      FDWizardDirection direction = FDWizardDirection::None;
      GoToWizardState(state, direction);
    });
  } else {
    tmrStartApp.setEnabled(false);
    buttons_[WizardCmd::Next]->setEnabled(true);
    buttons_[WizardCmd::Next]->repaint();
    buttons_[WizardCmd::Next]->setFocus();
    buttons_[WizardCmd::Settings]->setEnabled(true);
  }
  inStartTick_ = false;
}
