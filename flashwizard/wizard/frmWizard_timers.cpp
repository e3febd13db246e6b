// The window's two timers: the start sequence and the discovery test.
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/wizard/frmWizard.h"
#include "platform/error.h"

#include <QPushButton>

void frmWizard::connectTimers() {
  subs_.push_back(tmrStartApp.Tick.subscribe([this] { guarded([this] { tmrStartApp_Timer(); }); }));
  subs_.push_back(tmrDiscoveryComplete_.Tick.subscribe([this] {
    guarded([] {
      if (auto stateMgr = MMain::FDStateMgr()) stateMgr->CheckDiscoveryComplete();
    });
  }));
}

void frmWizard::tmrStartApp_Timer() {
  if (inStartTick_) return;
  inStartTick_ = true;
  if (!startTimerMode_) {
    startTimerMode_ = true;
    guarded([this] {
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
