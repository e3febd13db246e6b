#pragma once
// Where the balancing tool's dialogs and windows open: centred on the window
// that owns them, kept on that window's screen (a window larger than its
// owner would otherwise start off the screen's edge); and a window larger
// than its screen, fitted to it with its controls scrolling.
#include "balancing/core/awb_views.h"
#include "common/flow.h"

class QPoint;
class QSize;
class QWidget;

namespace awbviews {

// Centres the window on the owner when the owner is shown.
void CentreOn(QWidget& window, const QWidget* owner);
// Moves the window (its frame's top left) to the place, or as near to it as
// keeps the window with its frame on its screen.
void MoveOnScreen(QWidget& window, const QPoint& place);
// The body a window's controls stand on: a widget in a scroll area that
// fills the window.
QWidget* ScrollingBody(QWidget& window);
// The body takes the design's size and the window the same, or as much of it
// as its screen holds with the window's frame (a small screen, a large scale
// factor): the body then scrolls, and the control the keyboard reaches is
// brought into view.
void FitOnScreen(QWidget& window, QWidget& body, const QSize& design);
// Shows the dialog modal, centred on the owner (the main window behind the
// caller's view, fAWBMain::WidgetOf): Flow::Ended when there is no owner or
// it went meanwhile.
[[nodiscard]] Flow ShowModalOver(QWidget& dialog, QWidget* owner);

}  // namespace awbviews
