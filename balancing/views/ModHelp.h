#pragma once
// The window half of the balancing tool's help: a window's help topic at its
// current help context.
class QWidget;

namespace ModHelp {

inline constexpr const char* kHelpFileName = "PalixPlexa5.chm";

// Opens the help file, in the programs' help folder (platform::HelpFolder),
// at the window's current help context; failures are not reported.
void ShowFormHelp(const QWidget* frm);

}  // namespace ModHelp
