#pragma once
// Windows kept to their screen: a window larger than its screen (a small
// screen, a large scale factor) is fitted to it, and its controls scroll.
#include <QMargins>

class QSize;
class QWidget;

namespace common::windows {

// The window's frame around its inside: its own once the window is shown
// with one, until then that of a shown window of the program
// (platform/widgets/window_frame.h).
QMargins FrameOf(QWidget& window);
// The body a window's controls stand on: a widget in a scroll area that
// fills the window.
QWidget* ScrollingBody(QWidget& window);
// The body takes the design's size and the window the same, or as much of it
// as its screen holds with the window's frame: the body then scrolls, and the
// control the keyboard reaches is brought into view. Fitted again when the
// window is shown with a frame other than the one it was fitted by, and its
// frame then moved onto the screen's free area.
void FitOnScreen(QWidget& window, QWidget& body, const QSize& design);
// A window that may be resized: its size bounded to what its screen's free
// area holds with the window's frame, and its frame moved onto that area
// (again once the window is shown with its own frame).
void KeepOnScreen(QWidget& window);

}  // namespace common::windows
