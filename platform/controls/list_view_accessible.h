#pragma once
// What a screen reader reads of a ListView: a table whose cells are its
// rows' texts under their column headers. A cell with a check box says that
// it can be ticked and whether it is, and offers the "toggle" action a
// reader looks for before it speaks that state; ticking it by that action
// is the technician's tick. The children are numbered as the view numbers
// them in its own events (the header row first, then each row, every
// column counted).
class QAbstractItemView;

namespace controls {

// Makes the accessibility layer give every ListView the interface above.
// Installed once; later calls do nothing.
void InstallListViewAccessibility();

// From now on the view tells a reader where it is as it takes the focus:
// right after the view's own focus event, the focus goes on to its current
// item (a blank cell hands it to the first cell of its row with a text).
// A view without a current item stays the focus.
void AnnounceCurrentOnFocus(QAbstractItemView* view);

}  // namespace controls
