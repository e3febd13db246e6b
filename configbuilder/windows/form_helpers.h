#pragma once
// The window side of the configuration builder's shared helpers: the
// localisation of a window's captions and the topmost state (twips come from
// common/windows/twips.h).
#include "common/windows/twips.h"

class QWidget;

namespace modMain {

// Every caption of the window's controls of the form "NNN:text" replaced by
// string-table entry NNN: labels, buttons, option buttons, check boxes,
// frames, menu items, tabs and the header cells of grids. A caption that
// cannot be localised stays as it is.
void LocalizeForm(QWidget* frm);

// Makes the window topmost or not without moving or resizing it.
void SetTopMost(QWidget* frm, bool bTopMost);

}  // namespace modMain
