#pragma once
// Where the balancing tool's dialogs and windows open: centred on the window
// that owns them, kept on that window's screen (a window larger than its
// owner would otherwise start off the screen's edge); and a window larger
// than its screen, fitted to it with its controls scrolling.
#include "balancing/core/awb_views.h"
#include "common/flow.h"
#include "common/windows/screen_fit.h"
#include "platform/widgets/window_frame.h"

class QPoint;
class QSize;
class QWidget;

namespace awbviews {

// Centres the window on the owner when the owner is shown: the suite's own.
using platform::widgets::CentreOn;
// Moves the window (its frame's top left) to the place, or as near to it as
// keeps the window with its frame on its screen.
void MoveOnScreen(QWidget& window, const QPoint& place);
// The scrolling body and the fitting to the screen are the suite's own.
using common::windows::FitOnScreen;
using common::windows::ScrollingBody;
// Shows the dialog modal, centred on the owner (the main window behind the
// caller's view, fAWBMain::WidgetOf) and transient for it when it is shown
// (else for the window it opens over): Flow::Ended when there is no owner or
// it went meanwhile.
[[nodiscard]] Flow ShowModalOver(QWidget& dialog, QWidget* owner);

}  // namespace awbviews
