#pragma once
// Context help of the flash download wizard: the suite's help file, found in
// the help folder of the flash services, opened at the topic of the wizard
// step or dialog in front of the technician.
#include "common/windows/context_help.h"
#include "flashwizard/wizard/wizard_types.h"

#include <QString>

class QWidget;

namespace MHelp {

inline constexpr const char* kHelpFileName = "PalixPlexa5.chm";

using common::help::HelpContextID;
using common::help::SetHelpContextID;

// The application's help file: the bare name at program start, a full path
// once SetHelpFilePath ran (process-wide state, reset after each test).
QString HelpFile();

void ShowFormHelp(QWidget* frm);

// Makes the help file path a full path in the flash services' help folder.
void SetHelpFilePath();

// Sets the wizard window's help context for the current wizard state.
void SetWizardHelpContext();

// The wizard window's context for a wizard state (step3Frame for state 3).
int WizardHelpContext(FDWizardState wizardState, int step3Frame);

}  // namespace MHelp
