#pragma once
// Where a window sits: which window it belongs to, and its frame on the
// screen.
//
// A dialog or box is transient for the window that opened it, so that the
// window manager keeps it above that window, places it over it and minimises
// it with it; without one, Qt makes it transient for the program's hidden
// leader window, which no window manager can place anything by.
//
// A window is placed by its frame (the window manager's title bar and
// borders), not by its inside. Under a real window manager the frame is
// known only once the window is mapped: until then the frame of another shown
// window of the program stands in for it, and once the window is shown with
// its own frame it is moved back onto the screen's free area where the frame
// passes an edge.
#include <QMargins>
#include <QPoint>
#include <functional>

class QRect;
class QSize;
class QWidget;

namespace platform::widgets {

// The window that a new window opened now belongs to: the owner's window
// when the owner is given and shown; else the program's top modal window,
// else its active window, else its one shown main window. Never the window
// itself nor a window that belongs to it; nullptr when none is shown (a
// dialog the program opens before any window of its own is shown stays
// transient for Qt's leader window, as the program's first window).
QWidget* OpenerOf(const QWidget& window, QWidget* owner = nullptr);

// Makes the window transient for OpenerOf(window, owner), before it is
// shown. A window with a parent widget is left as it is (Qt makes it
// transient for the parent's window), and so is one with no opener.
void BelongToOpener(QWidget& window, QWidget* owner = nullptr);

// The window's frame around its inside: its own once known, else that of a
// shown window of the program, else none.
QMargins FrameOf(QWidget& window);

// The top left that keeps a frame of that size, at or nearest the place, on
// the area.
QPoint KeptOn(const QRect& area, const QPoint& place, const QSize& frame);

// Moves the window so that its frame's top left is at the place.
void PlaceFrameAt(QWidget& window, const QPoint& place);

// Moves the window's frame to the centre of the owner's window, or as near
// to it as keeps the frame on the owner's screen's free area, now and once
// the window is shown with its own frame; nothing when the owner is not
// shown.
void CentreOn(QWidget& window, const QWidget* owner);

// Each time the window is shown, once its own frame is known: runs refit
// when the frame differs from the one the window was last fitted by (for a
// window sized to its screen), then moves it so that its frame lies on its
// screen's free area. Another call replaces refit (an empty one keeps it).
// A window first kept so as it shows is kept from that show on.
void KeepFrameOnScreen(QWidget& window, std::function<void()> refit = {});

}  // namespace platform::widgets
