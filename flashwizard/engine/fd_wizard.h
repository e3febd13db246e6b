#pragma once
// What the engine drives of the wizard window, and nothing more: the discovery
// timer, the wizard's buttons, the download page (its Cancel button, status
// list, caption and progress bar), the confirmation page's target rows (read
// for device names), the mouse pointer, showing the window and bringing it
// to the front. The wizard window implements it; the engine's tests fake it.
#include "flashwizard/engine/fdw_types.h"
#include "platform/clock.h"

#include <QString>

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
  // The download page's status list (lblS5StatusList): appends a line, makes
  // it the current item without a highlight and repaints the list.
  virtual void addS5StatusLine(const QString& sLine) = 0;
  // The download page's caption (lblS5DwnldSeqStatus), repainted.
  virtual void setS5SeqCaption(const QString& sCaption) = 0;
  // The download page's progress bar (pbarS5DwnldSeqStatus): a maximum and a
  // value from 0 to it (single-precision, as the bar keeps them), repainted.
  virtual void setS5Progress(float fMax, float fValue) = 0;
  virtual void setS5ProgressEnabled(bool enabled) = 0;
  // The row of the confirmation page's target list with that key: its text
  // and its first sub-item. False when there is none.
  virtual bool s4TargetRow(const QString& sKey, QString& sText, QString& sSubItem1) = 0;

  // Shows the window modeless; its load starts the wizard.
  virtual void Show() = 0;
  // Brings the window to the front (restored from minimised when restore).
  virtual void bringToFront(bool restore) = 0;
};
