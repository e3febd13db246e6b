#pragma once
// The window side of the configuration builder's shared helpers: the
// windows its start-up uses, the localisation of a window's captions and the
// topmost state (twips come from common/windows/twips.h).
#include "common/windows/twips.h"

class QAbstractItemView;
class QFont;
class QString;
class QKeyEvent;
class QWidget;

namespace modMain {

// Every caption of the window's controls of the form "NNN:text" replaced by
// string-table entry NNN: labels, buttons, option buttons, check boxes,
// frames, menu items, tabs and the header cells of grids. A caption that
// cannot be localised stays as it is.
void LocalizeForm(QWidget* frm);

// Makes the window topmost or not without moving or resizing it.
void SetTopMost(QWidget* frm, bool bTopMost);

// The text broken into lines no wider than width pixels: at spaces where
// it can, anywhere in a word longer than a line; lines that fit stay.
QString WrapToWidth(const QString& text, const QFont& font, int width);

// A list the keyboard can leave: Tab and Shift+Tab go on to the next or
// previous control instead of the next cell.
void TabLeavesList(QAbstractItemView* list);
// Ctrl+Tab and Ctrl+Shift+Tab on such a list do what Tab and Shift+Tab do
// (True: the key was taken). For the list's key filter.
bool CtrlTabLeavesList(QAbstractItemView* list, const QKeyEvent* key);

}  // namespace modMain
