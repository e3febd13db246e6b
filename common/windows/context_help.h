#pragma once
// Context help of a window: its help context kept on the window, the help
// file opened at it, and F1, which reaches the window before its controls.
#include <QString>
#include <functional>

class QWidget;

namespace common::help {

// The help context of a window ("HelpContextID"; 0 where none was set).
int HelpContextID(const QWidget* frm);
void SetHelpContextID(QWidget* frm, int context);

// Opens helpFile at the window's help context.
void ShowWindowHelp(const QString& helpFile, const QWidget* frm);

// F1 anywhere in the window (a control that does not take it passes it on)
// runs onF1, inside the event boundary.
void OnF1(QWidget* window, std::function<void()> onF1);

}  // namespace common::help
