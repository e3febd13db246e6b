#pragma once
// Where the balancing tool's dialogs and windows open: centred on the window
// that owns them, kept on that window's screen (a window larger than its
// owner would otherwise start off the screen's edge).
#include "balancing/core/awb_views.h"
#include "common/flow.h"

class QWidget;

namespace awbviews {

// Centres the window on the owner when the owner is shown.
void CentreOn(QWidget& window, const QWidget* owner);
// Shows the dialog modal, centred on the main window behind the view:
// Flow::Ended when the main window went meanwhile.
[[nodiscard]] Flow ShowModalOver(QWidget& dialog, IAWBMain& owner);

}  // namespace awbviews
