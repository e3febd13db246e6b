#pragma once
// Windows kept to their screen: a window larger than its screen (a small
// screen, a large scale factor) is fitted to it, and its controls scroll.
// Every window is fitted so as it is shown (platform/widgets/screen_fit.h);
// a window whose parts take the room there is fits itself with the calls
// below, which are the platform's own.
#include "platform/controls/cut_cell_tips.h"
#include "platform/widgets/screen_fit.h"

#include <QMargins>
#include <QString>

class QWidget;

namespace common::windows {

// The window's frame around its inside: its own once the window is shown
// with one, until then that of a shown window of the program
// (platform/widgets/window_frame.h).
QMargins FrameOf(QWidget& window);
using platform::widgets::BringIntoView;
using platform::widgets::FitOnScreen;
using platform::widgets::KeepOnScreen;
using platform::widgets::ScrollingArea;
using platform::widgets::ScrollingBody;
// A page (a tab's) that scrolls where it has less room than its controls
// need: the page in a scroll area (ScrollingArea), named so, made as the
// page is first shown.
QWidget* ScrollingPage(QWidget& page, const QString& areaName);
// A cell of the view whose text its column cuts shows the whole text as its
// tool tip (a cell with a tool tip of its own keeps it).
using controls::TipCutCells;

}  // namespace common::windows
