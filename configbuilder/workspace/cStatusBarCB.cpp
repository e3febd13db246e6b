/*
 * Sends menu help and status text to the bar given by Init; until Init supplies a bar, setMenuHelp
 * and setStatusMessage do nothing.
 */
#include "configbuilder/workspace/cStatusBarCB.h"

void cStatusBarCB::setMenuHelp(const QString& sHelp) {
  if (!sta_) return;
  if (sHelp.isEmpty()) {
    RestoreStatusBar();
    return;
  }
  sta_->setStyle(StatusBarControl::SimpleStyle);
  sta_->setSimpleText(sHelp);
}

void cStatusBarCB::setStatusMessage(const QString& sStatus) {
  if (sta_) sta_->setPanelText(1, sStatus);
}

void cStatusBarCB::Init(std::shared_ptr<StatusBarControl> sta) { sta_ = std::move(sta); }

void cStatusBarCB::RestoreStatusBar() {
  // This is reached only from setMenuHelp after its null check, so sta_ is set here.
  sta_->setSimpleText(QString());
  sta_->setStyle(StatusBarControl::NormalStyle);
}
