#pragma once
// The caption localiser: a design text "id:text" (for example "110:OK") is
// replaced whole by the string-table entry with that id when a window loads.
//
// Kinds, first match: 1 labels, buttons (push, option, check), group boxes
// and menu actions: their text; 2 list views (QTreeWidget): every column
// header; 3 status bars: the tool tip of every panel (child widget); 4 tab
// widgets: every tab's text; 5 grids: a flex grid (controls::FlexGrid)
// every cell of its fixed rows, row by row and each row column by column, a
// QTableWidget its one fixed row, the horizontal header, column by column;
// 6 (only where asked) any other item view: its model's horizontal header; any other object: its "Caption"
// property, or else its "Description" property.
//
// Kinds 1 to 6 pass a missing entry (error 326) to the caller, keeping the
// texts replaced before it; other objects ignore every failure (a missing
// entry empties the caption, or the description when there is no caption).
#include <QString>

class QObject;
class QWidget;

namespace MCommonCEAPI {

struct LocalizeKinds {
  bool listViews = true;    // the configuration builder's copy knows no list view ...
  bool statusBars = true;   // ... and no status bar kind
  bool itemModels = false;  // its own kind: any other item view, its model's column headers
};

void LocalizeControl(QObject* control, LocalizeKinds kinds = {});

}  // namespace MCommonCEAPI

namespace MMain {

// The window's caption, when it starts with a string-table id and a colon,
// becomes that entry; failures leave it as it was.
void LocalizeFormCaption(QWidget* form);
// LocalizeControl on every control of the window (and its actions), in the
// order of its children; a failure ends the work on that control only.
void LocalizeForm(QWidget* form);
// Empties the tool tip of every control of the window.
void ClearToolTips(QWidget* form);
// Leaves no row of a grid or list selected (the current cell goes to the first).
void ClearGridSelection(QWidget* grid);

}  // namespace MMain
