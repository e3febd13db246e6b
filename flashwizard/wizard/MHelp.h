#pragma once
// Context help of the flash download wizard: the suite's help file, found in
// the help folder of the flash services, opened at the topic of the wizard
// step or dialog in front of the technician. The help context of a window
// and F1 are common/windows/context_help.h's.
#include "common/windows/context_help.h"
#include "flashwizard/wizard/wizard_types.h"

#include <QString>

class QWidget;

namespace MHelp {

// The wizard window's context for a wizard state (step3Frame for state 3).
int WizardHelpContext(FDWizardState wizardState, int step3Frame);
// Sets the wizard window's help context for the current wizard state.
void SetWizardHelpContext();

inline constexpr const char* kHelpFileName = "PalixPlexa5.chm";
// Makes the help file path a full path in the flash services' help folder.
void SetHelpFilePath();
// The application's help file: the bare name at program start, a full path
// once SetHelpFilePath ran (process-wide state, reset after each test).
QString HelpFile();
// The help file at frm's context.
void ShowFormHelp(QWidget* frm);

using common::help::HelpContextID;
using common::help::SetHelpContextID;

}  // namespace MHelp
