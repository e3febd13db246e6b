#pragma once
// Windows kept to their screen: a window larger than its screen (a small
// screen, a large scale factor) is fitted to it, and its controls scroll.
//
// Every window of the program goes through it as it is shown, once its own
// show has laid it out and before the window manager maps it
// (FitEveryWindowAsShown, which Install() sets up): a window that fits its
// screen's free area with its frame is left as it is; a window of a fixed
// size that does not has its controls put on a body that scrolls, with the
// same places, texts and tab order, the window taking what its screen holds;
// a window that may be resized is bounded to the screen. A window whose
// parts take the room there is fits itself with FitOnScreen, and one whose
// client area scrolls with KeepOnScreen: those are left to their own fitting.
// Each is fitted again once shown with a frame other than the one it was
// fitted by, and its frame then moved onto the screen's free area.
#include <QSize>
#include <functional>

class QScrollArea;
class QWidget;

namespace platform::widgets {

// A scroll area that brings the control the keyboard reaches into view
// whole, in it and in each area that holds it (a control larger than the
// view from its top left), where Qt's own brings only a text box's caret or
// a list's current cell; scrolled no further right and down than that
// needs, so that the captions at a row's left and the headings above stay
// in sight where the view has room for them.
QScrollArea* ScrollingArea(QWidget* parent = nullptr);
// Brings the control into view so, in each scroll area that holds it; a
// list, table or tree larger than its areas' room with its current cell in
// view too (its row's height, as much of the row before it as the room
// holds), as the keys move that cell as well.
void BringIntoView(QWidget& control);
// The body a window's controls stand on: a widget in a scroll area (as
// above) that fills the window.
QWidget* ScrollingBody(QWidget& window);
// The body takes the design's size and the window the same, or as much of it
// as its screen holds with the window's frame: the body then scrolls, the
// window growing by a scroll bar where the screen has the room, and the
// control the keyboard reaches is brought into view. Fitted again when the
// window is shown with a frame other than the one it was fitted by, and its
// frame then moved onto the screen's free area.
void FitOnScreen(QWidget& window, QWidget& body, const QSize& design);
// The same for a window whose parts take the room there is: layout lays the
// body out in the room (the design's size, or as much of it as the screen
// holds with the window's frame) and gives the body's size, which is larger
// than the room only where a part cannot shrink further; laid out again when
// the window is fitted again.
void FitOnScreen(QWidget& window, QWidget& body, const QSize& design,
                 const std::function<QSize(const QSize& room)>& layout);
// A window that may be resized: its size bounded to what its screen's free
// area holds with the window's frame, and its frame moved onto that area
// (again once the window is shown with its own frame).
void KeepOnScreen(QWidget& window);

// Fits every window of the program (a window or dialog, not a menu, list or
// tip that pops up) as it is shown, as above. Installing again changes
// nothing.
void FitEveryWindowAsShown();
// Fits the window now as a show does (for a window shown before the fitting
// was installed, and for the show's own fitting).
void FitShownWindow(QWidget& window);

}  // namespace platform::widgets
