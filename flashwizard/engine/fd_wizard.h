#pragma once
// What the engine drives of the wizard window, and nothing more: the discovery
// timer, the wizard's buttons, the download page's Cancel button, the mouse
// pointer, showing the window and bringing it to the front. The wizard window implements it; the engine's
// tests fake it.
#include "flashwizard/engine/fdw_types.h"
#include "platform/clock.h"

// One of the wizard's command buttons (cmdFDWizard(index)).
class FDWizardButton {
 public:
  virtual ~FDWizardButton() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual void setDefault(bool isDefault) = 0;
  virtual void SetFocus() = 0;
};

class IFDWizard {
 public:
  virtual ~IFDWizard() = default;

  // The timer whose tick tests whether discovery is complete.
  virtual platform::WindowTimer& tmrDiscoveryComplete() = 0;
  virtual FDWizardButton& cmdFDWizard(WizardCmd index) = 0;
  virtual void setMousePointer(MousePointer pointer) = 0;
  // The download page's Cancel button (cmdS5Cancel).
  virtual void setS5CancelEnabled(bool enabled) = 0;

  // Shows the window modeless; its load starts the wizard.
  virtual void Show() = 0;
  // Brings the window to the front (restored from minimised when restore).
  virtual void bringToFront(bool restore) = 0;
};
