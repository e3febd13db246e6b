/*
 * Puts a flex grid's interface on a QTableView. The model keeps the cells of every grid row,
 * header rows included, but its Qt rows are the data rows only. FlexGridHeader paints the fixed
 * rows as bands in the horizontal header, merging equal texts across and down. Grid rows count the
 * fixed rows, so modelIndex subtracts fixedRows_ on the way into the view; Row and Col live in
 * curRow_ and curCol_, and syncCurrent passes them to the view only for data cells. Edits go
 * through BeforeEdit, ValidateEdit and AfterEdit, and every selection change made by code runs
 * under a Quiet, so that SelChange is raised only for the others.
 */
#include "platform/controls/flex_grid.h"

#include "platform/controls/flex_grid_model.h"
#include "platform/controls/list_view_accessible.h"
#include "platform/controls/ole_color.h"
#include "platform/error.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <cmath>

namespace controls {

// The header rows, painted in the horizontal header: one band per fixed row,
// neighbouring cells of equal text merged where the grid says so.
class FlexGridHeader : public QHeaderView {
 public:
  FlexGridHeader(FlexGrid* grid, FlexGridModel* model) : QHeaderView(Qt::Horizontal, grid), grid_(grid), model_(model) {
    // The header is a painting surface only: its sections are neither clicked nor highlighted.
    setSectionsClickable(false);
    setHighlightSections(false);
  }

  // The bands take the data rows' height, so a header row is as tall as a data row.
  int bandHeight() const { return grid_->verticalHeader()->defaultSectionSize(); }

  QSize sizeHint() const override {
    // One band per fixed row, never more than there are rows: with FixedRows 2 and rows 20 pixels
    // high, the header is 40 pixels high.
    return {length(), bandHeight() * static_cast<int>(std::min(grid_->FixedRows(), grid_->Rows()))};
  }

  // The header cells as shown: per header row, its blocks from left to right.
  struct Span {
    // first and last are grid column numbers; rows is how many header rows the block covers
    // downward.
    long first;
    long last;
    long rows = 1;
    bool covered = false;  // merged into the block above
  };
  std::vector<std::vector<Span>> spans() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  FlexGrid* grid_;
  FlexGridModel* model_;
};

// Two passes. Across each header row, neighbouring visible columns of equal text join into one
// block when merging is on and the row's merge flag is set, so texts A A B give blocks 0..1 and
// 2..2. Then a block whose visible columns all merge down takes in the identical block (same
// columns, same top-left text) of each following header row, marking it covered.
std::vector<std::vector<FlexGridHeader::Span>> FlexGridHeader::spans() const {
  const long fixed = std::min(grid_->FixedRows(), grid_->Rows());
  const long cols = grid_->Cols();
  const bool merging = grid_->MergeCells() != 0;
  std::vector<std::vector<Span>> out(static_cast<std::size_t>(fixed));
  for (long r = 0; r < fixed; ++r) {
    const bool mergeRow = merging && model_->row(r).merge;
    long c = 0;
    while (c < cols) {
      // A hidden column starts no block; it is only passed over.
      if (model_->column(c).hidden) {
        ++c;
        continue;
      }
      Span span{c, c};
      long next = c + 1;
      // Hidden columns between equal ones are passed over without ending the block, and so are
      // trailing hidden ones before a different text, so c skips them too.
      while (mergeRow && next < cols) {
        if (model_->column(next).hidden) {
          ++next;
        } else if (model_->cell(r, next).text == model_->cell(r, c).text) {
          span.last = next++;
        } else {
          break;
        }
      }
      out[static_cast<std::size_t>(r)].push_back(span);
      c = next;
    }
  }
  // Without merging no block spans rows, so the downward pass is skipped.
  if (!merging) return out;
  // Hidden columns do not count: a block goes down only when each of its visible columns has its
  // merge flag.
  auto mergesDown = [&](const Span& s) {
    for (long c = s.first; c <= s.last; ++c)
      if (!model_->column(c).hidden && !model_->column(c).merge) return false;
    return true;
  };
  for (long r = 0; r < fixed; ++r) {
    for (Span& s : out[static_cast<std::size_t>(r)]) {
      // A covered block is never extended itself, so each block below is taken in by the topmost
      // block that matches it.
      if (s.covered || !mergesDown(s)) continue;
      for (long below = r + 1; below < fixed; ++below) {
        Span* match = nullptr;
        for (Span& t : out[static_cast<std::size_t>(below)])
          if (t.first == s.first && t.last == s.last &&
              model_->cell(below, t.first).text == model_->cell(r, s.first).text)
            match = &t;
        // The run stops at the first header row without a match, so a merged block never skips a
        // row.
        if (!match) break;
        match->covered = true;
        ++s.rows;
      }
    }
  }
  return out;
}

// Each uncovered block is drawn as one header section. It spans from its first column's left edge
// to its last column's right edge and is s.rows bands tall, and it shows its top-left cell's text
// elided to the width less the header margins.
void FlexGridHeader::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int h = bandHeight();
  const auto all = spans();
  for (std::size_t r = 0; r < all.size(); ++r) {
    for (const Span& s : all[r]) {
      if (s.covered) continue;
      const int left = sectionViewportPosition(static_cast<int>(s.first));
      const int right = sectionViewportPosition(static_cast<int>(s.last)) + sectionSize(static_cast<int>(s.last));
      QStyleOptionHeader opt;
      initStyleOption(&opt);
      opt.rect = QRect(left, static_cast<int>(r) * h, right - left, static_cast<int>(s.rows) * h);
      opt.section = static_cast<int>(s.first);
      opt.text = fontMetrics().elidedText(model_->cell(static_cast<long>(r), s.first).text, Qt::ElideRight,
                                          opt.rect.width() - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin));
      const Qt::Alignment align = model_->column(s.first).fixedAlignment;
      // An alignment of 0 stands for none set and is drawn centred.
      opt.textAlignment = align ? align : Qt::AlignCenter;
      opt.position = QStyleOptionHeader::Middle;
      style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
    }
  }
}

// The cell editors: a list of choices for a column with a combo list, a line
// edit (as long as the column's mask) for any other. The grid itself writes
// the text when the edit is validated.
class FlexGridDelegate : public QStyledItemDelegate {
 public:
  FlexGridDelegate(FlexGrid* grid, FlexGridModel* model) : QStyledItemDelegate(grid), grid_(grid), model_(model) {}

  // A non-empty combo list, split at "|", gives a combo box. Any other column gets a frameless
  // line edit whose length is capped at the mask's length, so a mask of five characters allows
  // five. editorOpened then records this editor as the grid's one open edit.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const GridColumn& column = model_->column(index.column());
    QWidget* editor = nullptr;
    if (!column.comboList.isEmpty()) {
      auto* combo = new QComboBox(parent);
      combo->addItems(column.comboList.split('|'));
      editor = combo;
    } else {
      auto* line = new QLineEdit(parent);
      line->setFrame(false);
      if (!column.editMask.isEmpty()) line->setMaxLength(static_cast<int>(column.editMask.size()));
      editor = line;
    }
    grid_->editorOpened(editor, index);
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // A text that is not among the choices gives index -1, which leaves no choice shown.
      combo->setCurrentIndex(combo->findText(text));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(text);
    }
  }

  // Writes nothing: FlexGrid::commitData writes the text through setTextMatrix once ValidateEdit
  // has passed.
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() < grid_->FixedCols()) option->state |= QStyle::State_Enabled;  // a fixed cell is not greyed
  }

 private:
  FlexGrid* grid_;
  FlexGridModel* model_;
};

namespace {

// Counts the selection changes made by code while it lives.
struct Quiet {
  // Quiets nest by counting; selectionChanged raises SelChange only while the count is 0.
  explicit Quiet(int& n) : n_(n) { ++n_; }
  ~Quiet() { --n_; }
  int& n_;
};

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
  header_ = new FlexGridHeader(this, model_);
  setHorizontalHeader(header_);
  setModel(model_);
  setItemDelegate(new FlexGridDelegate(this, model_));
  verticalHeader()->hide();
  // Rows are the font's height plus 6 pixels, and the header bands use the same height.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A minimum of 0 lets a column set to a few twips come out narrower than the style's minimum.
  header_->setMinimumSectionSize(0);
  // The header stays hidden until there are fixed rows; fixedRowsChanged shows it.
  header_->hide();
  setHorizontalScrollMode(ScrollPerPixel);
  setTabKeyNavigation(false);  // Tab moves on to the next control
  InstallListViewAccessibility(this);
  AnnounceCurrentOnFocus(this);
  setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
  setWordWrap(false);
  // Sets the view's selection mode and behaviour to match the Cell default.
  setSelectBy(GridSelection::Cell);
  // After any model reset, the columns' hidden state and set widths are applied to the view again
  // and the current cell is synced.
  connect(model_, &QAbstractItemModel::modelReset, this, &FlexGrid::applyColumns);
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::checkRow(long row) const {
  // Grid rows are checked against all rows, header rows included.
  if (row < 0 || row >= model_->rows()) platform::Raise(platform::err::SubscriptOutOfRange);
}

void FlexGrid::checkCol(long col) const {
  if (col < 0 || col >= model_->cols()) platform::Raise(platform::err::SubscriptOutOfRange);
}

QModelIndex FlexGrid::modelIndex(long row, long col) const {
  // Grid row to model row: with 1 fixed row, grid row 3 is model row 2.
  return model_->index(static_cast<int>(row - fixedRows_), static_cast<int>(col));
}

long FlexGrid::twipsToPixels(long twips) const {
  // There are 1440 twips to an inch: at 96 dpi, 1440 twips is 96 pixels and 720 twips is 48,
  // rounded to the nearest pixel.
  return static_cast<long>(std::lround(static_cast<double>(twips) * logicalDpiX() / 1440.0));
}

void FlexGrid::applyColumns() {
  for (long c = 0; c < model_->cols(); ++c) {
    const GridColumn& column = model_->column(c);
    setColumnHidden(static_cast<int>(c), column.hidden);
    // A negative width stands for none set and leaves the view's own width.
    if (column.widthTwips >= 0) setColumnWidth(static_cast<int>(c), static_cast<int>(twipsToPixels(column.widthTwips)));
  }
  syncCurrent();
}

void FlexGrid::fixedRowsChanged() {
  header_->setVisible(fixedRows_ > 0);
  // updateGeometries lays the header out again at its new sizeHint height.
  updateGeometries();
  header_->viewport()->update();
}

// --- structure ---

long FlexGrid::Rows() const { return model_->rows(); }

void FlexGrid::setRows(long rows) {
  if (rows < 0) platform::Raise(platform::err::InvalidProcedureCall);
  Quiet quiet(quiet_);
  const long fixedBefore = fixedRows_;
  // The fixed rows shrink to fit: Rows 1 with FixedRows 2 leaves one fixed row.
  fixedRows_ = std::min(fixedRows_, rows);
  model_->resizeRows(rows, fixedBefore, fixedRows_);
  // The header is redone when the fixed count changed, or when no data rows are left.
  if (fixedRows_ != fixedBefore || rows <= fixedRows_) fixedRowsChanged();
  if (curRow_ >= rows) curRow_ = -1;
}

long FlexGrid::Cols() const { return model_->cols(); }

void FlexGrid::setCols(long cols) {
  if (cols < 0) platform::Raise(platform::err::InvalidProcedureCall);
  Quiet quiet(quiet_);
  model_->resizeCols(cols);
  fixedCols_ = std::min(fixedCols_, cols);
  applyColumns();
  header_->viewport()->update();
}

void FlexGrid::setFixedRows(long rows) {
  if (rows < 0) platform::Raise(platform::err::InvalidProcedureCall);
  // An unchanged count returns at once, so the rows are not resized.
  if (rows == fixedRows_) return;
  Quiet quiet(quiet_);
  const long fixedBefore = fixedRows_;
  fixedRows_ = rows;
  // Rows grow to hold the fixed rows: FixedRows 3 on a grid of 2 rows makes it 3 rows.
  model_->resizeRows(std::max(rows, model_->rows()), fixedBefore, rows);
  fixedRowsChanged();
}

void FlexGrid::setFixedCols(long cols) {
  // The fixed columns may equal Cols, but never exceed it.
  if (cols < 0 || cols > model_->cols()) platform::Raise(platform::err::InvalidProcedureCall);
  Quiet quiet(quiet_);
  model_->resetWith([&] { fixedCols_ = cols; });
}

void FlexGrid::AddItem(const QString& item, long index) {
  // A negative index appends. An index equal to Rows appends too; one past it raises.
  const long at = index < 0 ? model_->rows() : index;
  if (at > model_->rows()) platform::Raise(platform::err::SubscriptOutOfRange);
  Quiet quiet(quiet_);
  // The item is split at tabs, one part per cell.
  model_->insertRow(at, item.split('\t'), fixedRows_);
  // A row inserted among the header rows changes the bands.
  if (at < fixedRows_) header_->viewport()->update();
}

void FlexGrid::RemoveItem(long row) {
  checkRow(row);
  Quiet quiet(quiet_);
  model_->removeRow(row, fixedRows_);
  // When removing a row leaves fewer rows than fixed rows, the fixed count comes down to the rows
  // left: 2 fixed rows of 2, less one, leaves 1.
  if (fixedRows_ > model_->rows()) {
    fixedRows_ = model_->rows();
    fixedRowsChanged();
  }
  if (row < fixedRows_) header_->viewport()->update();
  // A current row past the new end becomes -1.
  if (curRow_ >= model_->rows()) curRow_ = -1;
}

// --- cells ---

GridCell& FlexGrid::cellAt(long row, long col) const {
  checkRow(row);
  checkCol(col);
  return model_->cell(row, col);
}

GridColumn& FlexGrid::columnAt(long col) const {
  checkCol(col);
  return model_->column(col);
}

// A column setting changed: the cells or the header rows show it.
void FlexGrid::columnShown(bool header) { (header ? header_->viewport() : viewport())->update(); }

QString FlexGrid::TextMatrix(long row, long col) const { return cellAt(row, col).text; }

void FlexGrid::setTextMatrix(long row, long col, const QString& text) {
  GridCell& cell = cellAt(row, col);
  // An unchanged text returns without a repaint or CellChanged.
  if (cell.text == text) return;
  cell.text = text;
  model_->cellChanged(row, col, fixedRows_);
  // A header cell repaints the header bands; only a data cell raises CellChanged.
  if (row < fixedRows_) {
    header_->viewport()->update();
  } else {
    CellChanged.raise(row, col);
  }
}

QString FlexGrid::DisplayText(long row, long col) const {
  // The cellAt call checks the subscripts; DisplayText itself comes from the model.
  cellAt(row, col);
  return model_->displayText(row, col);
}

long FlexGrid::CellBackColor(long row, long col) const {
  const long c = cellAt(row, col).back;
  // kNoColor stands for no colour set and reads back as the window's background colour;
  // CellForeColor reads it back as the window's text colour.
  return c == kNoColor ? color::WindowBackground : c;
}

void FlexGrid::setCellBackColor(long row, long col, long oleColor) {
  cellAt(row, col).back = oleColor;
  model_->cellChanged(row, col, fixedRows_);
}

long FlexGrid::CellForeColor(long row, long col) const {
  const long c = cellAt(row, col).fore;
  return c == kNoColor ? color::WindowText : c;
}

void FlexGrid::setCellForeColor(long row, long col, long oleColor) {
  cellAt(row, col).fore = oleColor;
  model_->cellChanged(row, col, fixedRows_);
}

// --- columns ---

QString FlexGrid::ColFormat(long col) const { return columnAt(col).format; }
bool FlexGrid::ColHidden(long col) const { return columnAt(col).hidden; }
Qt::Alignment FlexGrid::ColAlignment(long col) const { return columnAt(col).alignment; }
Qt::Alignment FlexGrid::FixedAlignment(long col) const { return columnAt(col).fixedAlignment; }
GridDataType FlexGrid::ColDataType(long col) const { return columnAt(col).type; }
QString FlexGrid::ColComboList(long col) const { return columnAt(col).comboList; }
QString FlexGrid::ColEditMask(long col) const { return columnAt(col).editMask; }
bool FlexGrid::MergeCol(long col) const { return columnAt(col).merge; }

void FlexGrid::setColFormat(long col, const QString& format) {
  columnAt(col).format = format;
  columnShown(false);
}

void FlexGrid::setColHidden(long col, bool hidden) {
  columnAt(col).hidden = hidden;
  // The model's flag and the view's column are both set; the header repaints because its blocks
  // skip hidden columns.
  setColumnHidden(static_cast<int>(col), hidden);
  columnShown(true);
}

long FlexGrid::ColWidth(long col) const {
  const long twips = columnAt(col).widthTwips;
  // Without a set width, the shown width is turned back into twips: 96 pixels at 96 dpi gives
  // 1440.
  if (twips >= 0) return twips;
  return static_cast<long>(std::lround(header_->sectionSize(static_cast<int>(col)) * 1440.0 / logicalDpiX()));
}

void FlexGrid::setColWidth(long col, long twips) {
  columnAt(col).widthTwips = twips;
  setColumnWidth(static_cast<int>(col), static_cast<int>(twipsToPixels(twips)));
}

void FlexGrid::setColAlignment(long col, Qt::Alignment alignment) {
  columnAt(col).alignment = alignment;
  columnShown(false);
}

void FlexGrid::setFixedAlignment(long col, Qt::Alignment alignment) {
  columnAt(col).fixedAlignment = alignment;
  columnShown(true);
}

void FlexGrid::setColDataType(long col, GridDataType type) {
  columnAt(col).type = type;
  columnShown(false);
}

// Both are read only as an editor opens, so nothing repaints.
void FlexGrid::setColComboList(long col, const QString& list) { columnAt(col).comboList = list; }
void FlexGrid::setColEditMask(long col, const QString& mask) { columnAt(col).editMask = mask; }

// --- merging ---

void FlexGrid::setMergeCells(long mode) {
  // Any mode other than 0 turns merging on in FlexGridHeader::spans.
  mergeCells_ = mode;
  columnShown(true);
}

bool FlexGrid::MergeRow(long row) const {
  checkRow(row);
  return model_->row(row).merge;
}

void FlexGrid::setMergeRow(long row, bool merge) {
  checkRow(row);
  model_->row(row).merge = merge;
  columnShown(true);
}

void FlexGrid::setMergeCol(long col, bool merge) {
  columnAt(col).merge = merge;
  columnShown(true);
}

// Data cells never merge. For a header cell, rows are searched upward from row for an uncovered
// block that holds col and reaches down to row: a block at row 0 over columns 1..2 and 2 rows tall
// gives (0, 1, 1, 2) for cell (1, 2).
FlexGrid::CellRange FlexGrid::MergedRange(long row, long col) const {
  cellAt(row, col);
  if (row >= fixedRows_) return {row, col, row, col};
  const auto all = header_->spans();
  for (long top = row; top >= 0; --top) {
    for (const auto& s : all[static_cast<std::size_t>(top)]) {
      if (s.covered || col < s.first || col > s.last || top + s.rows - 1 < row) continue;
      return {top, s.first, top + s.rows - 1, s.last};
    }
  }
  return {row, col, row, col};  // a hidden column
}

// --- current cell and view ---

long FlexGrid::Row() const { return curRow_; }
long FlexGrid::Col() const { return curCol_; }

void FlexGrid::setRow(long row) {
  checkRow(row);
  curRow_ = row;
  // With no column current, it takes the first data column, or the last column when all are fixed:
  // 2 fixed of 2 columns gives column 1.
  if (curCol_ < 0) curCol_ = std::min(fixedCols_, model_->cols() - 1);
  syncCurrent();
}

void FlexGrid::setCol(long col) {
  checkCol(col);
  curCol_ = col;
  // With no row current, it takes the first data row, or the last row when all are fixed.
  if (curRow_ < 0) curRow_ = std::min(fixedRows_, model_->rows() - 1);
  syncCurrent();
}

// The view's current cell follows Row and Col where they name a data cell;
// a header cell is current for the code only.
void FlexGrid::syncCurrent() {
  Quiet quiet(quiet_);
  if (curRow_ >= model_->rows()) curRow_ = -1;
  if (curCol_ >= model_->cols()) curCol_ = -1;
  // Only a cell past both fixed bands is a view cell. In Cell mode it also becomes the only
  // selected cell; in Rows mode the selection is left as it is.
  if (curRow_ >= fixedRows_ && curCol_ >= fixedCols_) {
    const auto flags = selection_ == GridSelection::Cell ? QItemSelectionModel::ClearAndSelect
                                                         : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(modelIndex(curRow_, curCol_), flags);
  } else if (selectionModel()->currentIndex().isValid()) {
    selectionModel()->clearCurrentIndex();
  }
}

// The table view tells the accessibility layer that the new current cell has
// the focus; that holds only while the keyboard is in the grid, so a current
// cell set from code elsewhere (a list refilled) is not announced as focused.
void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  const QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == this || isAncestorOf(focus))) {
    QTableView::currentChanged(current, previous);
  } else {
    QAbstractItemView::currentChanged(current, previous);  // NOLINT(bugprone-parent-virtual-call)
  }
  // An invalid current, as after clearCurrentIndex, leaves Row and Col as the code set them, so a
  // header cell stays current.
  if (current.isValid()) {
    curRow_ = gridRow(current);
    curCol_ = current.column();
  }
}

// Gives nothing when the grid is not editable. Otherwise rows are searched top to bottom and
// columns by their shown position, skipping hidden ones, for a cell that is editable or has a tick
// box.
QModelIndex FlexGrid::firstEditableCell() const {
  if (!editable_) return {};
  const Qt::ItemFlags takes = Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (isRowHidden(r)) continue;
    for (int v = 0; v < horizontalHeader()->count(); ++v) {
      const int c = horizontalHeader()->logicalIndex(v);
      if (isColumnHidden(c)) continue;
      const QModelIndex index = model_->index(r, c);
      if (index.flags() & takes) return index;
    }
  }
  return {};
}

void FlexGrid::focusInEvent(QFocusEvent* event) {
  // Keyboard focus into a grid with no current cell lands on the first cell that takes input; a
  // click is left to pick its own cell.
  if (event->reason() != Qt::MouseFocusReason && !currentIndex().isValid()) {
    const QModelIndex first = firstEditableCell();
    if (first.isValid()) {
      Quiet quiet(quiet_);
      const auto flags = selection_ == GridSelection::Cell ? QItemSelectionModel::ClearAndSelect
                                                           : QItemSelectionModel::NoUpdate;
      selectionModel()->setCurrentIndex(first, flags);
      scrollTo(first);
    }
  }
  QTableView::focusInEvent(event);
}

void FlexGrid::ShowCell(long row, long col) {
  checkRow(row);
  checkCol(col);
  // A data cell is scrolled to by the view. A header cell is in the header only, so just the
  // horizontal bar moves, by enough to bring the column in: a column starting 30 pixels left of
  // the viewport moves the bar back 30.
  if (row >= fixedRows_) {
    scrollTo(modelIndex(row, col));
    return;
  }
  const int x = columnViewportPosition(static_cast<int>(col));
  const int w = columnWidth(static_cast<int>(col));
  QScrollBar* bar = horizontalScrollBar();
  if (x < 0) {
    bar->setValue(bar->value() + x);
  } else if (x + w > viewport()->width()) {
    bar->setValue(bar->value() + x + w - viewport()->width());
  }
}

void FlexGrid::Refresh() {
  viewport()->update();
  header_->viewport()->update();
}

// --- editing ---

void FlexGrid::setEditable(bool editable) {
  Quiet quiet(quiet_);
  model_->resetWith([&] { editable_ = editable; });
}

QString FlexGrid::editorText(QWidget* editor) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
  if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
  return {};
}

QString FlexGrid::EditText() const {
  if (isEditing()) return editorText(editor_);
  // Outside an editor, EditText is the tick's "True" or "False" only while ValidateEdit runs for a
  // tick, and empty otherwise.
  return tickValidating_ ? tickText_ : QString();
}

void FlexGrid::setEditText(const QString& text) {
  // Without an open editor nothing changes. A combo text that is not among the choices leaves no
  // choice shown.
  if (auto* combo = qobject_cast<QComboBox*>(editor_)) {
    combo->setCurrentIndex(combo->findText(text));
  } else if (auto* line = qobject_cast<QLineEdit*>(editor_)) {
    line->setText(text);
  }
}

void FlexGrid::editorOpened(QWidget* editor, const QModelIndex& index) {
  editor_ = editor;
  editIndex_ = index;
}

bool FlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // BeforeEdit is raised only when this call would open an editor: a valid editable cell, no edit
  // open, and a trigger the grid accepts. A cancel then stops it; any other call passes straight
  // to the view.
  const bool opens = index.isValid() && !isEditing() && (index.flags() & Qt::ItemIsEditable) &&
                     (trigger == AllEditTriggers || (editTriggers() & trigger));
  if (opens) {
    bool cancel = false;
    BeforeEdit.raise(gridRow(index), static_cast<long>(index.column()), cancel);
    if (cancel) return false;
  }
  return QTableView::edit(index, trigger, event);
}

void FlexGrid::commitData(QWidget* editor) {
  // Ignores other editors, a call made while ValidateEdit runs, and an edit whose cell has gone.
  if (editor != editor_ || validating_ || !editIndex_.isValid()) return;
  const long r = gridRow(editIndex_);
  const long c = editIndex_.column();
  bool cancel = false;
  {
    const QScopedValueRollback raised(validating_, true);  // also when a listener raises
    ValidateEdit.raise(r, c, cancel);
  }
  if (cancel) {
    // A refusal is remembered for closeEditor, which then keeps the editor open.
    refused_ = true;
    return;
  }
  // Checked again after ValidateEdit: a listener that removes the edited row drops the edit on the
  // way.
  if (editor_ && editIndex_.isValid()) setTextMatrix(r, c, editorText(editor_));
  committed_ = true;
}

void FlexGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (editor != editor_) {
    QTableView::closeEditor(editor, hint);
    return;
  }
  // A close asked for while ValidateEdit runs is ignored.
  if (validating_) return;
  if (refused_) {  // the editor stays open on its cell
    refused_ = false;
    // The refused cell becomes current again without changing the selection, and its editor takes
    // back the focus.
    if (editIndex_.isValid() && currentIndex() != editIndex_) {
      Quiet quiet(quiet_);
      selectionModel()->setCurrentIndex(editIndex_, QItemSelectionModel::NoUpdate);
    }
    editor->setFocus();
    return;
  }
  // The edit state is copied and cleared before the base closes the editor and before AfterEdit
  // runs; AfterEdit comes only after a committed edit.
  const bool committed = committed_;
  committed_ = false;
  const bool valid = editIndex_.isValid();
  const long r = valid ? gridRow(editIndex_) : -1;
  const long c = valid ? editIndex_.column() : -1;
  // Tab and Shift+Tab out of an editor leave the grid. The view is told NoHint, so it opens no
  // next cell, and the focus moves to the next or previous control instead.
  const bool tabOut = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
  editor_ = nullptr;
  editIndex_ = QPersistentModelIndex();
  QTableView::closeEditor(editor, tabOut ? QAbstractItemDelegate::NoHint : hint);
  if (committed && valid) AfterEdit.raise(r, c);
  if (tabOut) focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void FlexGrid::dropEdit() {
  // Forgets the open edit without writing it or raising AfterEdit. If the editor had the focus,
  // the grid takes it first.
  if (editor_ && editor_->hasFocus()) setFocus(Qt::OtherFocusReason);
  editor_ = nullptr;
  editIndex_ = QPersistentModelIndex();
  refused_ = committed_ = false;
}

void FlexGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  // Removing the edited row drops the edit before the view removes the row.
  if (isEditing() && editIndex_.row() >= start && editIndex_.row() <= end) dropEdit();
  QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void FlexGrid::reset() {
  if (editor_) dropEdit();
  QTableView::reset();
}

// The same order as a typed edit: BeforeEdit, then ValidateEdit with EditText giving "True" or
// "False", then the write and AfterEdit. A cancel at either step returns false. TellTickChanged is
// sent only when the cell's truth value actually changes.
bool FlexGrid::tickFromTechnician(const QModelIndex& index, bool ticked) {
  const long r = gridRow(index);
  const long c = index.column();
  bool cancel = false;
  BeforeEdit.raise(r, c, cancel);
  if (cancel) return false;
  tickText_ = ticked ? QStringLiteral("True") : QStringLiteral("False");
  {
    const QScopedValueRollback validating(validating_, true);
    const QScopedValueRollback tick(tickValidating_, true);
    ValidateEdit.raise(r, c, cancel);
  }
  if (cancel) return false;
  const bool changed = model_->isTrue(TextMatrix(r, c)) != ticked;
  setTextMatrix(r, c, tickText_);
  if (changed) TellTickChanged(this, modelIndex(r, c));
  AfterEdit.raise(r, c);
  return true;
}

// --- selection ---

void FlexGrid::setSelectBy(GridSelection mode) {
  selection_ = mode;
  Quiet quiet(quiet_);
  clearSelection();
  // Rows mode allows an extended selection of whole rows; Cell mode allows one cell at a time. The
  // old selection is cleared under a Quiet.
  if (mode == GridSelection::Rows) {
    QTableView::setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
  } else {
    QTableView::setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
  }
}

long FlexGrid::SelectedRows() const {
  long n = 0;
  // Counts data rows that the selection touches; header rows never count.
  for (int r = 0; r < model_->rowCount(); ++r) n += selectionModel()->rowIntersectsSelection(r) ? 1 : 0;
  return n;
}

long FlexGrid::SelectedRow(long i) const {
  long n = 0;
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (!selectionModel()->rowIntersectsSelection(r)) continue;
    // i counts from 0 among the selected rows, and the answer is a grid row: with 1 fixed row,
    // model row 0 is grid row 1.
    if (n++ == i) return r + fixedRows_;
  }
  platform::Raise(platform::err::SubscriptOutOfRange);
}

bool FlexGrid::IsSelected(long row) const {
  checkRow(row);
  return row >= fixedRows_ && selectionModel()->rowIntersectsSelection(static_cast<int>(row - fixedRows_));
}

void FlexGrid::setIsSelected(long row, bool selected) {
  checkRow(row);
  // A header row, or a grid without columns, is not selected; the call does nothing.
  if (row < fixedRows_ || model_->cols() == 0) return;
  Quiet quiet(quiet_);
  const QModelIndex i = modelIndex(row, 0);
  // The whole row is selected or cleared through its first column.
  selectionModel()->select(i, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                  QItemSelectionModel::Rows);
}

void FlexGrid::SelectAllRows() {
  Quiet quiet(quiet_);
  selectAll();
}

void FlexGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  // Only selection changes made outside every Quiet raise SelChange.
  if (quiet_ == 0) SelChange.raise();
}

}  // namespace controls
