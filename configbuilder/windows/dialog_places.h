#pragma once
// Places a dialog's controls at their design places, given in twips.
class QWidget;

namespace twips {

// Sets w's place (left, top, inside its parent) and size in twips.
void Place(QWidget* w, double left, double top, double width, double height);
// Moves w to (left, top) in twips, keeping its size.
void MoveTo(QWidget* w, double left, double top);

}  // namespace twips
