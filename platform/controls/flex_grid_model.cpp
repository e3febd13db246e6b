/*
 * The model that lays the grid's cells out for Qt's table view. Data rows become the view's rows
 * from 0, and the fixed rows show only through the horizontal header's text. data and flags read
 * each cell's text and colours and its column's settings, using readNumber for numbers and isTrue
 * for ticks. The resize, insert and remove methods change rows_ and columns_ inside Qt's begin/end
 * notifications, and fall back to a full reset whenever header rows are involved. setData only
 * passes a technician's tick on to the grid, which raises the edit events.
 */
#include "platform/controls/flex_grid_model.h"

#include "platform/controls/ole_color.h"
#include "platform/format.h"

#include <QBrush>
#include <QLocale>

namespace controls {

namespace {
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
}  // namespace

int FlexGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Fixed rows are no model rows; max keeps the count at 0 when there are fewer rows than fixed
  // rows (2 rows with 3 fixed give 0, not -1).
  return static_cast<int>(std::max(0L, rows() - grid_->FixedRows()));
}

int FlexGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cols());
}

bool FlexGridModel::readNumber(const QString& text, double& value) {
  // Cells hold the texts the technician sees and types, in the locale's
  // convention ("1.200,5" under a comma-decimal locale); under the C locale a
  // text with a group separator is no number.
  QLocale numbers;
  if (numbers.language() == QLocale::C) numbers.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  // Trimming lets " 12 " read as 12, so padded numbers still format and align as numbers.
  value = numbers.toDouble(text.trimmed(), &ok);
  return ok;
}

bool FlexGridModel::isTrue(const QString& text) {
  // "True" in any case, or any number other than 0 ("1", "-2.5"), counts as ticked; "0", "False",
  // "" and every other text count as unticked.
  if (text.compare(kTrue, Qt::CaseInsensitive) == 0) return true;
  double value = 0;
  return readNumber(text, value) && value != 0;
}

QString FlexGridModel::displayText(long r, long c) const {
  const QString& text = cell(r, c).text;
  const QString& format = column(c).format;
  if (format.isEmpty() || r < grid_->FixedRows()) return text;
  double value = 0;
  return readNumber(text, value) ? platform::Format(value, format, /*useLocale=*/true) : text;
}

QString FlexGridModel::headerText(long c) const {
  QStringList parts;
  // min guards a layout with fewer rows than FixedRows.
  const long fixed = std::min(grid_->FixedRows(), rows());
  for (long r = 0; r < fixed; ++r) {
    const QString& text = cell(r, c).text;
    // Empty texts are skipped, and so is a text equal to the last one kept: header rows "Price",
    // "Price", "EUR" give "Price EUR".
    if (!text.isEmpty() && (parts.isEmpty() || parts.last() != text)) parts << text;
  }
  return parts.join(' ');
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Model row 0 is grid row FixedRows, so with 1 fixed row the view's row 2 reads grid row 3.
  const long r = index.row() + grid_->FixedRows();
  const long c = index.column();
  const GridCell& it = cell(r, c);
  const bool fixedCol = c < grid_->FixedCols();
  const bool tick = !fixedCol && column(c).type == GridDataType::Boolean;
  switch (role) {
    // A tick cell paints only its check box and no text.
    case Qt::DisplayRole: return tick ? QVariant() : QVariant(displayText(r, c));
    case Qt::EditRole: return it.text;
    // A tick the technician can set is heard by its checked state alone;
    // a read-only one, which has no such state, by its text.
    case Qt::AccessibleTextRole:
      if (!tick) return displayText(r, c);
      if (grid_->Editable()) return QString();
      return isTrue(it.text) ? kTrue : kFalse;
    case Qt::CheckStateRole:
      if (!tick) return {};
      return isTrue(it.text) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
      // A cell without its own colour in a fixed column takes the palette's button colours, so it
      // looks like a header cell.
      if (it.back != kNoColor) return QBrush(ToQColor(it.back, grid_->palette()));
      if (fixedCol) return grid_->palette().button();
      return {};
    case Qt::ForegroundRole:
      if (it.fore != kNoColor) return QBrush(ToQColor(it.fore, grid_->palette()));
      if (fixedCol) return grid_->palette().buttonText();
      return {};
    case Qt::TextAlignmentRole: {
      Qt::Alignment align = column(c).alignment;
      // With no horizontal alignment set, a text that reads as a number goes right and any other
      // text goes left; vertical defaults to centred.
      if (!(align & Qt::AlignHorizontal_Mask)) {
        double value = 0;
        align |= readNumber(it.text, value) ? Qt::AlignRight : Qt::AlignLeft;
      }
      if (!(align & Qt::AlignVertical_Mask)) align |= Qt::AlignVCenter;
      return QVariant::fromValue(align);
    }
    default: return {};
  }
}

bool FlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The only change a view makes itself is a technician's tick; the grid
  // runs the edit events around it.
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  return grid_->tickFromTechnician(index, value.toInt() == Qt::Checked);
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const long c = index.column();
  if (c < grid_->FixedCols()) return Qt::NoItemFlags;  // painted as a header cell, never current
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A tick column is checkable but never ItemIsEditable, so no text editor opens on it.
  if (grid_->Editable()) f |= column(c).type == GridDataType::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return f;
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= cols()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return headerText(section);
  return {};
}

GridRow FlexGridModel::emptyRow() const {
  GridRow row;
  // Every row gets one cell per column, which keeps each row's cells the same size as columns_.
  row.cells.resize(columns_.size());
  return row;
}

void FlexGridModel::resetWith(const std::function<void()>& change) {
  beginResetModel();
  change();
  endResetModel();
}

void FlexGridModel::resizeRows(long n, long fixedBefore, long fixedAfter) {
  const long old = rows();
  if (n == old && fixedBefore == fixedAfter) return;
  // A change in the fixed count, or a count that reaches into the header rows, is no single run of
  // model rows, so the view is reset instead.
  if (fixedBefore != fixedAfter || n < fixedAfter || old < fixedBefore) {
    resetWith([&] { rows_.resize(static_cast<std::size_t>(n), emptyRow()); });
    return;
  }
  if (n > old) {
    // With 3 rows, 1 fixed and n = 5, grid rows 3 and 4 arrive as model rows 2 to 3.
    beginInsertRows({}, static_cast<int>(old - fixedAfter), static_cast<int>(n - fixedAfter - 1));
    rows_.resize(static_cast<std::size_t>(n), emptyRow());
    endInsertRows();
  } else {
    beginRemoveRows({}, static_cast<int>(n - fixedAfter), static_cast<int>(old - fixedAfter - 1));
    rows_.resize(static_cast<std::size_t>(n));
    endRemoveRows();
  }
}

void FlexGridModel::resizeCols(long n) {
  const long old = cols();
  if (n == old) return;
  if (n > old) {
    beginInsertColumns({}, static_cast<int>(old), static_cast<int>(n - 1));
  } else {
    beginRemoveColumns({}, static_cast<int>(n), static_cast<int>(old - 1));
  }
  // Columns and every row's cells resize between begin and end, so a view never sees a row shorter
  // than columnCount.
  columns_.resize(static_cast<std::size_t>(n));
  for (GridRow& row : rows_) row.cells.resize(static_cast<std::size_t>(n));
  if (n > old) {
    endInsertColumns();
  } else {
    endRemoveColumns();
  }
}

void FlexGridModel::insertRow(long at, const QStringList& texts, long fixed) {
  GridRow row = emptyRow();
  // Texts beyond the column count are dropped, and cells with no text stay empty.
  for (qsizetype i = 0; i < texts.size() && i < static_cast<qsizetype>(row.cells.size()); ++i)
    row.cells[static_cast<std::size_t>(i)].text = texts[i];
  const auto place = rows_.begin() + at;
  // A header row has no model row, and inserting one renumbers every data row, so the view is
  // reset.
  if (at < fixed) {
    resetWith([&] { rows_.insert(place, std::move(row)); });
    return;
  }
  beginInsertRows({}, static_cast<int>(at - fixed), static_cast<int>(at - fixed));
  rows_.insert(place, std::move(row));
  endInsertRows();
}

void FlexGridModel::removeRow(long r, long fixed) {
  const auto place = rows_.begin() + r;
  // Removing a header row renumbers every data row, so the view is reset here too.
  if (r < fixed) {
    resetWith([&] { rows_.erase(place); });
    return;
  }
  beginRemoveRows({}, static_cast<int>(r - fixed), static_cast<int>(r - fixed));
  rows_.erase(place);
  endRemoveRows();
}

void FlexGridModel::cellChanged(long r, long c, long fixed) {
  // A header cell shows only through headerText, so only its column's header section is told to
  // repaint.
  if (r < fixed) {
    emit headerDataChanged(Qt::Horizontal, static_cast<int>(c), static_cast<int>(c));
    return;
  }
  const QModelIndex i = index(static_cast<int>(r - fixed), static_cast<int>(c));
  emit dataChanged(i, i);
}

}  // namespace controls
