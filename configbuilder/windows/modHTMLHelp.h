#pragma once
// Context help of the configuration builder's windows: the program's help
// file opened at the help context of the window in front of the technician.
#include <QString>

class QWidget;

namespace modHTMLHelp {

inline constexpr const char* kHelpFileName = "PalixCB.chm";

// The help context of a window (kept on the window as "HelpContextID"; 0
// where none was set).
int HelpContextID(const QWidget* frm);
void SetHelpContextID(QWidget* frm, int context);

// The program's help file, in the program folder.
QString HelpFile();

// Opens the help file at frm's help context; raises error 91 without a window.
void ShowFormHelp(QWidget* frm);

}  // namespace modHTMLHelp
