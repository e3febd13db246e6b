#pragma once
// The widget side of message boxes and modal windows: what really shows them.
// Each program's main installs it once, before its first box:
//
//   QApplication app(argc, argv);
//   platform::widgets::Install();
#include "platform/msgbox.h"

namespace platform::widgets {

// Installs ShowRealBox and ShowRealModal behind platform::MsgBox and
// platform::ShowModal, fits every window to its screen as it is shown
// (platform/widgets/screen_fit.h), and makes a write past the file-size limit fail with
// its error (platform::FailWritesPastFileSizeLimit), so that every program
// reports it. Installing again changes nothing.
void Install();

// A QMessageBox for the request, transient for its owner or else for the
// window it opens over and kept on the screen; returns the button chosen
// (mr::...).
int ShowRealBox(const MessageBoxRequest& request);

// Shows window modally, transient for the window it opens over (unless the
// caller gave it one, platform/widgets/window_frame.h) and kept on the
// screen, and returns its result (QDialog::exec's for a dialog; for another
// widget, 0 once it is hidden or destroyed).
int ShowRealModal(QWidget* window);

}  // namespace platform::widgets
