#pragma once
// The widget side of message boxes and modal windows: what really shows them.
// Each program's main installs it once, before its first box:
//
//   QApplication app(argc, argv);
//   platform::widgets::Install();
#include "platform/msgbox.h"

namespace platform::widgets {

// Installs ShowRealBox and ShowRealModal behind platform::MsgBox and
// platform::ShowModal. Installing again changes nothing.
void Install();

// A QMessageBox for the request; returns the button chosen (mr::...).
int ShowRealBox(const MessageBoxRequest& request);

// Shows window modally and returns its result (QDialog::exec's for a dialog;
// for another widget, 0 once it is hidden or destroyed).
int ShowRealModal(QWidget* window);

}  // namespace platform::widgets
