#pragma once
// What a screen reader reads of a ListView or a FlexGrid: a table whose
// cells are its rows' texts under their column headers. A cell with a check
// box says that it can be ticked and whether it is, and offers the "toggle"
// action a reader looks for before it speaks that state; ticking it by that
// action is the technician's tick. A tick cell without a text of its own
// goes by its row's first text ("VAV-102"). The children are numbered as the
// view numbers them in its own events (the header row first, then each row,
// every column counted, and in a grid a row's header before its cells). A
// cell being edited is its editor, to a reader that asks the cell at a place.
class QAbstractItemView;
class QAccessibleInterface;
class QModelIndex;
class QString;

namespace controls {

// Makes the accessibility layer give every ListView and FlexGrid the
// interface above (installed once), and the view made, at the end of its
// making, its own in place of one the layer made as it was being made. A
// view of another class (a table whose cells are edited in place) is given
// it too by this call: Qt's own table gives no cell editor among its
// children, and a review of its window never finds the box being typed in.
void InstallListViewAccessibility(QAbstractItemView* view);

// A cell as it is spoken: its column's header and its row, by the row's
// header where that is more than its number ("Measured, row 3", "Value,
// Supply").
QString CellName(const QAbstractItemView& view, const QModelIndex& cell);

// The cell at index of a view given the interface above (nullptr for any
// other view): the cell itself, which holds the editor open at its place,
// where the table gives the editor in the cell's stead.
QAccessibleInterface* CellHoldingEditor(const QAbstractItemView* view, const QModelIndex& index);

// Tells a reader that the tick of the view's cell at index has changed (the
// reader then speaks its new state, checked or not).
void TellTickChanged(QAbstractItemView* view, const QModelIndex& index);

// From now on the view tells a reader where it is as it takes the focus:
// right after the view's own focus event, the focus goes on to its current
// item (a blank cell hands it to the first cell of its row with a text).
// A view without a current item stays the focus.
void AnnounceCurrentOnFocus(QAbstractItemView* view);
// Whether the view does (AnnounceCurrentOnFocus).
bool AnnouncesCurrentOnFocus(const QAbstractItemView* view);

}  // namespace controls
