#pragma once
// The running wizard as the program holds it: its window and state manager
// (through the start-up accessors), its icon, and the end of the program.
#include "common/windows/event_boundary.h"

#include <QPixmap>
#include <functional>
#include <memory>

class CFDWizardStateMgr;
class frmWizard;

namespace wizard {

// The wizard window and state manager of the running program; empty when
// there are none.
std::shared_ptr<frmWizard> WizardWindow();
std::shared_ptr<CFDWizardStateMgr> WizardStateMgr();
// The wizard window; raises "Object required" when there is none.
std::shared_ptr<frmWizard> RequireWizardWindow();

// The program's icon (the window icon of its dialogs).
QPixmap ProgramIcon();

// Ending the program "at once": the window has been unloaded; the program
// ends with status (platform::boundary::EndProgram: 1 after an error, else
// 0), or a test's handler runs in its place with that status (process-wide
// state, reset after each test).
void SetEndProgramHandler(std::function<void(int status)> handler);
void EndProgram(int status);

// How PalixFDW reports an error no handler caught and ends: "Error N:
// description" and string 3301 in a critical box under the wizard's title,
// then the wizard window unloaded and the program ended. Its main sets it at
// the event boundary.
platform::boundary::UnhandledErrorEnd UnhandledErrorEnd();

}  // namespace wizard
