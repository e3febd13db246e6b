// The window's two timers: the start sequence and the discovery test.
#include "common/windows/event_boundary.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/wizard/frmWizard.h"
#include "platform/error.h"

#include <QPushButton>

void frmWizard::connectTimers() {
  subs_.push_back(common::boundary::Subscribe(tmrStartApp.Tick, [this] { tmrStartApp_Timer(); }));
  subs_.push_back(common::boundary::Subscribe(tmrDiscoveryComplete_.Tick, [] {
    if (auto stateMgr = MMain::FDStateMgr()) stateMgr->CheckDiscoveryComplete();
  }));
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
