#pragma once
// Start-up of PalixFDW: the switch test, the hand-over to the main menu, the
// single-instance check (common/startup.h) and the program's four long-lived
// objects.
#include <QString>
#include <functional>
#include <memory>

class CFDStateMgr;
class CFDLogMgr;
class IFDWizard;
class IFDWizardStateMgr;
class NIErrorDialog;

namespace MMain {

// The parts of the program that live above the engine: the wizard's window,
// its state manager, the network-interface error dialog and the message loop.
// The executable's main sets them before calling Main.
struct WizardParts {
  std::function<std::shared_ptr<IFDWizardStateMgr>()> createWizardStateMgr;
  std::function<std::shared_ptr<IFDWizard>()> createWizard;
  std::function<std::unique_ptr<NIErrorDialog>()> createNIErrorDialog;
  // Lets window messages through until the last window has been closed.
  std::function<void()> runMessageLoop;
};
void SetWizardParts(WizardParts parts);

// The program's entry point: runs the wizard when the command line carries
// the switch, else hands over to the main menu. Returns when the program
// is to end.
void Main();

// Runs the wizard until its windows are closed (called by Main).
void StartWizard();

// The long-lived objects; empty before StartWizard created them and after it
// released them.
std::shared_ptr<CFDStateMgr> FDStateMgr();
std::shared_ptr<IFDWizardStateMgr> FDWizardStateMgr();
std::shared_ptr<CFDLogMgr> FDLogMgr();
std::shared_ptr<IFDWizard> FDWizard();

// A new network-interface error dialog (nullptr when the program has none).
std::unique_ptr<NIErrorDialog> CreateNIErrorDialog();

// --- Pieces of the above, for the program's own use and its tests ---------

// The program's title in the window directory, which the main menu looks for.
inline constexpr const char* kAppTitle = "PalixFDW";

// Installs long-lived objects without StartWizard (tests of the objects
// that reach one another through the accessors); empty pointers clear. The
// objects and the wizard parts are process-wide state: the tests' main
// resets them after every test.
void InstallObjects(std::shared_ptr<CFDStateMgr> stateMgr, std::shared_ptr<IFDWizardStateMgr> wizardStateMgr,
                    std::shared_ptr<CFDLogMgr> logMgr, std::shared_ptr<IFDWizard> wizard);

}  // namespace MMain
