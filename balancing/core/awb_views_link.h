#pragma once
// The discovery wait window (fDlgFindingEquipment): shown modeless over the
// main window while the link is searched, with a Cancel button.
#include "balancing/core/awb_views.h"

class IDlgFindingEquipment : public IAWBWindow {
 public:
  // Shown modeless, owned by the main window, with the hourglass pointer.
  virtual void Show(IAWBMain& owner) = 0;
  virtual void setBusy(bool bBusy) = 0;
  // Hides the window and raises WaitEnded.
  virtual void CancelWait() = 0;

  platform::Event<> WaitEnded;        // 1
  platform::Event<> CancelDiscovery;  // 2: the Cancel button (the window hid itself first)
};
