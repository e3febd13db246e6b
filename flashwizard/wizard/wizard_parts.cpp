#include "flashwizard/wizard/wizard_parts.h"

#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmWizard.h"
#include "platform/boundary.h"

namespace wizard {

MMain::WizardParts WizardParts() {
  MMain::WizardParts parts;
  parts.createWizardStateMgr = [] { return std::make_shared<CFDWizardStateMgr>(); };
  parts.createWizard = [] { return std::make_shared<frmWizard>(); };
  parts.createNIErrorDialog = []() -> std::unique_ptr<NIErrorDialog> {
    auto owner = WizardWindow();
    return std::make_unique<frmNIError>(owner.get());
  };
  parts.runMessageLoop = [] {
    // The loop ends when the wizard's exit leaves it, or with the last window.
    (void)platform::boundary::RunEventLoop();
  };
  return parts;
}

}  // namespace wizard
