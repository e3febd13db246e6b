#pragma once
// The flex grid: a table of text cells addressed by row and column from 0,
// whose first FixedRows rows are header rows (painted above the data, never
// scrolled, merged where their texts repeat) and whose first FixedCols
// columns are fixed (painted like headers, never current, never edited).
//
// Every cell holds its raw text (what TextMatrix gives and takes); a column
// with a display format shows a text that reads as a number ("." decimal
// point) through platform::Format ("0.785398" under "#0.00" shows "0.79"),
// every other text as it is. Colours are numbers in the designs' form
// (controls/ole_color.h); a cell without its own shows the grid's.
//
// Editing, by the technician (F2, typing, a double click; Space or a click on
// a tick box), raises in this order:
//   BeforeEdit(Row, Col, Cancel)   Cancel = true: no editor opens
//   ValidateEdit(Row, Col, Cancel) EditText is what was typed; Cancel = true:
//                                  the text is refused, the cell keeps its old
//                                  text and the editor stays open (Escape
//                                  leaves it)
//   AfterEdit(Row, Col)            the cell holds the new text, the editor is
//                                  closed
// A tick box has no editor: ValidateEdit sees its new text ("True" or
// "False") as EditText. Escape closes an editor without ValidateEdit or
// AfterEdit. Enter (or
// leaving the cell) ends the edit; Tab ends it and moves on to the next
// control, as Tab does outside an edit: the arrows move between cells. The
// Enter that ends an edit goes no further (no default button takes it).
// A grid that takes entries gets a current cell when the keyboard brings the
// focus to it and none is current: the first cell of the first data row that
// can be edited, so the arrows, F2, Space and typing work at once.
// CellChanged(Row, Col) follows every change of a data cell's text, from code
// or an edit (rows added or dropped raise none); SelChange every change of the
// selection the technician makes. Dropping the row of an open editor (a new
// layout from code) ends the edit without events, the focus kept in the grid.
//
// Listeners run inside Qt's event handling: subscribe through the window's
// event boundary. Rows, columns and indexes out of range raise error 9, a
// negative count error 5.
#include "platform/event.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <memory>

namespace controls {

class FlexGridModel;
class FlexGridHeader;
struct GridCell;
struct GridColumn;

// What a column holds: text, or a tick box whose text is "True" or "False".
enum class GridDataType { Text = 0, Boolean = 11 };

// How the technician selects: one cell, or whole rows (several with Ctrl and
// Shift, as in a list).
enum class GridSelection { Cell = 0, Rows = 3 };

class FlexGrid : public QTableView {
  Q_OBJECT

 public:
  explicit FlexGrid(QWidget* parent = nullptr);
  ~FlexGrid() override;

  // Structure. Rows and Cols count the fixed rows and columns too; a smaller
  // count drops the last rows (with their texts and colours), a larger one
  // adds empty ones.
  long Rows() const;
  void setRows(long rows);
  long Cols() const;
  void setCols(long cols);
  long FixedRows() const { return fixedRows_; }
  void setFixedRows(long rows);
  long FixedCols() const { return fixedCols_; }
  void setFixedCols(long cols);
  // Adds a row whose cells are the tab-separated parts of item, at the end
  // or before row index (a header row too).
  void AddItem(const QString& item, long index = -1);
  void RemoveItem(long row);

  // Cells.
  QString TextMatrix(long row, long col) const;
  void setTextMatrix(long row, long col, const QString& text);
  // The text as the cell shows it (through the column's display format).
  QString DisplayText(long row, long col) const;
  long CellBackColor(long row, long col) const;
  void setCellBackColor(long row, long col, long color);
  long CellForeColor(long row, long col) const;
  void setCellForeColor(long row, long col, long color);

  // Columns; they keep their settings when rows come and go.
  QString ColFormat(long col) const;
  void setColFormat(long col, const QString& format);
  bool ColHidden(long col) const;
  void setColHidden(long col, bool hidden);
  long ColWidth(long col) const;  // twips
  void setColWidth(long col, long twips);
  Qt::Alignment ColAlignment(long col) const;  // 0: numbers right, other texts left
  void setColAlignment(long col, Qt::Alignment alignment);
  Qt::Alignment FixedAlignment(long col) const;  // header cells; 0: centred
  void setFixedAlignment(long col, Qt::Alignment alignment);
  GridDataType ColDataType(long col) const;
  void setColDataType(long col, GridDataType type);
  // "a|b|c": the cell's editor offers these choices (an empty part is an
  // empty choice); "" a text editor.
  QString ColComboList(long col) const;
  void setColComboList(long col, const QString& list);
  // Each character of the mask is the place of one character ("a": any),
  // so a mask of 32 "a" takes at most 32 characters. "" no mask.
  QString ColEditMask(long col) const;
  void setColEditMask(long col, const QString& mask);

  // Merging of header cells: with MergeCells not 0, neighbouring header cells
  // of a row with MergeRow, or of a column with MergeCol, show as one cell
  // where their texts are equal.
  long MergeCells() const { return mergeCells_; }
  void setMergeCells(long mode);
  bool MergeRow(long row) const;
  void setMergeRow(long row, bool merge);
  bool MergeCol(long col) const;
  void setMergeCol(long col, bool merge);
  // The block of cells that shows as one with this one; a cell merged with
  // none (every data cell) is a block of its own.
  struct CellRange {
    long row1, col1, row2, col2;
    bool operator==(const CellRange&) const = default;
  };
  CellRange MergedRange(long row, long col) const;

  // The current cell (-1 when there is none, or it is a header cell).
  long Row() const;
  void setRow(long row);
  long Col() const;
  void setCol(long col);
  // Scrolls the cell into view (a header row: its column).
  void ShowCell(long row, long col);
  void Refresh();

  // Editing. Editable false: no cell can be edited, not even a tick box.
  bool Editable() const { return editable_; }
  void setEditable(bool editable);
  // The text in the open editor ("" when none is open).
  QString EditText() const;
  void setEditText(const QString& text);
  bool isEditing() const { return editor_ && editIndex_.isValid(); }

  // Selection of rows.
  GridSelection SelectBy() const { return selection_; }
  void setSelectBy(GridSelection mode);
  long SelectedRows() const;
  // The i-th selected row (from 0), in row order.
  long SelectedRow(long i) const;
  bool IsSelected(long row) const;
  void setIsSelected(long row, bool selected);
  // Selects every data row (Ctrl+A is the technician's way, which raises SelChange).
  void SelectAllRows();

  platform::Event<long, long, bool&> BeforeEdit;    // Row, Col, Cancel
  platform::Event<long, long, bool&> ValidateEdit;  // Row, Col, Cancel
  platform::Event<long, long> AfterEdit;            // Row, Col
  platform::Event<long, long> CellChanged;          // Row, Col
  platform::Event<> SelChange;

  using QTableView::edit;
  void reset() override;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  friend class FlexGridModel;
  friend class FlexGridDelegate;
  bool tickFromTechnician(const QModelIndex& index, bool ticked);
  void editorOpened(QWidget* editor, const QModelIndex& index);
  long twipsToPixels(long twips) const;
  void syncCurrent();
  QModelIndex firstEditableCell() const;
  void dropEdit();  // the editor's cell goes: the edit ends without events
  void checkRow(long row) const;
  void checkCol(long col) const;
  GridCell& cellAt(long row, long col) const;  // raise 9 out of range
  GridColumn& columnAt(long col) const;
  void columnShown(bool header);
  QModelIndex modelIndex(long row, long col) const;
  long gridRow(const QModelIndex& index) const { return index.row() + fixedRows_; }
  void applyColumns();  // widths and hidden states after a reset
  void fixedRowsChanged();
  QString editorText(QWidget* editor) const;

  FlexGridModel* model_;
  FlexGridHeader* header_;
  long fixedRows_ = 0;
  long fixedCols_ = 0;
  long mergeCells_ = 0;
  bool editable_ = true;
  GridSelection selection_ = GridSelection::Cell;
  QPointer<QWidget> editor_;  // gone with its rows when they are dropped
  QPersistentModelIndex editIndex_;
  bool validating_ = false;
  bool refused_ = false;
  bool committed_ = false;
  int quiet_ = 0;  // selection changes made by code, not the technician
  long curRow_ = -1;
  long curCol_ = -1;
  QString tickText_;  // EditText while a tick is validated
  bool tickValidating_ = false;
};

}  // namespace controls
