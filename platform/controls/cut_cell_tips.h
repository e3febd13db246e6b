#pragma once
// A cell whose text its column cuts shows the whole text as its tool tip.
class QAbstractItemView;

namespace controls {

// A cell of the view whose text its column cuts (elided, or wrapped past the
// cell's height) shows the whole text as its tool tip; a cell with a tool tip
// of its own keeps it. Installing again changes nothing.
void TipCutCells(QAbstractItemView& view);

}  // namespace controls
