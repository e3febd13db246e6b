#pragma once
// Start-up of the suite main menu: the normal start (one menu at a time) and
// restart mode, which stops the full LonTalk service tool and starts it again.
#include "platform/windowdir.h"

#include <QString>
#include <QStringList>

class FPalixMain;

namespace MPalixMain {

// The one menu window while it is shown (the window enumeration reaches the
// window through it). Process-wide state: the tests' main clears it after
// every test.
extern FPalixMain* g_frmMainMenu;

// The program's name, for the test for a running copy.
inline constexpr const char* ProgramName = "Palix";
// The application window's title in the window directory.
inline constexpr const char* kAppWindowTitle = "PalixMain";
// The full LonTalk service tool's executable.
inline constexpr const char* kServiceToolProgram = "PalixPlexa5";
// Restart waits, in milliseconds.
inline constexpr int kRestartFirstWaitMs = 2000;
inline constexpr int kRestartSecondWaitMs = 15000;

// Makes the menu's string table the one in use.
void UseStrings();

// The program's entry: reads the command line and runs the normal start or
// restart mode; returns the exit code. An error that nothing else handles is
// reported in a message box and gives exit code 1.
int Main();

// The normal start: brings a running menu to the front, or shows the menu.
void StartMainMenu();

// Restart mode for the command-line elements (at least one). Raises before
// anything is stopped when the tool could not be started again.
void RestartMode(const QStringList& elements);

// The argument text split at every "/"; an empty text gives no elements.
QStringList SplitArguments(const QString& text);

// The enumeration callback: the step of the menu window held in
// g_frmMainMenu; lParam is not used.
long EnumWindowsProc(const platform::WindowEntry* hWnd, long lParam);

// Calls proc for every registered window until it returns 0.
void EnumWindows(long (*proc)(const platform::WindowEntry*, long), long lParam);

}  // namespace MPalixMain
