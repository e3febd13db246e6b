#pragma once
// Context help of the configuration builder's windows: the program's help
// file, in the program folder, opened at the help context of the window in
// front of the technician (common/windows/context_help.h keeps the context).
#include "common/windows/context_help.h"

#include <QString>

class QWidget;

namespace modHTMLHelp {

inline constexpr const char* kHelpFileName = "PalixCB.chm";

using common::help::HelpContextID;
using common::help::SetHelpContextID;

// The program's help file, in the programs' help folder (platform::HelpFolder).
QString HelpFile();

// Raises error 91 without a window.
void ShowFormHelp(QWidget* frm);

}  // namespace modHTMLHelp
