/*
 * A flat table model over a vector of FileRow. data gives each row's column text, the picture
 * column's normal or cut icon, right alignment for Size and the path under UserRole, while headers
 * carry captions and per-column sort arrows. Rows come in through Append and leave through
 * RemoveRow or Clear. Sort reorders them while moving persistent indexes to the rows' new places.
 * Only column 1 can be edited, and an edit writes the row's name.
 */
#include "configbuilder/windows/file_list_model.h"

#include "platform/format.h"

#include <QLocale>
#include <algorithm>
#include <numeric>

QString FileRow::Text(int col) const {
  switch (FileListColumn{col}) {
    case FileListColumn::Name: return name;
    case FileListColumn::DeviceType: return deviceType;
    case FileListColumn::Rev: return rev;
    case FileListColumn::ProgramID: return programID;
    case FileListColumn::Size:
      // Formatted once and kept: after sizeText is set, a later change to sizeKB shows only if
      // sizeText is emptied.
      if (sizeText.isEmpty()) sizeText = platform::Format(sizeKB, QStringLiteral("#,###.#")) + QStringLiteral(" KB");
      return sizeText;
    case FileListColumn::Modified:
      // The date is written in the current locale's short format and is also kept after the first
      // call.
      if (modifiedText.isEmpty()) modifiedText = QLocale().toString(modified, QLocale::ShortFormat);
      return modifiedText;
    default: return QString();
  }
}

std::u32string FoldedKey(const QString& text) {
  // As QString's comparison folds: unit by unit, a low surrogate after a high
  // one standing for their whole character folded.
  std::u32string key;
  key.reserve(static_cast<size_t>(text.size()));
  char16_t last = 0;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    // One key unit per UTF-16 unit. In a surrogate pair the high unit stays as it is and the low
    // one becomes the whole character folded, so a pair gives two entries, while "Ab" gives
    // {'a','b'}.
    const char32_t ucs4 =
        QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last) ? QChar::surrogateToUcs4(last, unit) : unit;
    last = unit;
    key.push_back(QChar::toCaseFolded(ucs4));
  }
  return key;
}

// One arrow code per column, all 0 (no arrow) at first.
FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent), arrows_(Columns, 0) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // Indexes past the last row give an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const FileRow& r = Row(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r.Text(index.column());
    case Qt::DecorationRole:
      if (index.column() == Col(FileListColumn::Picture)) return r.cut ? cut_ : normal_;
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (index.column() == Col(FileListColumn::Size) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::UserRole: return r.path;
    default: return {};
  }
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only EditRole on column 1, the column that flags marks editable, is accepted; the text becomes
  // the row's name and only that cell is signalled.
  if (!index.isValid() || role != Qt::EditRole || index.column() != 1) return false;
  Row(index.row()).name = value.toString();
  emit dataChanged(index, index);
  return true;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= Columns) return {};
  switch (role) {
    case Qt::DisplayRole:
      // Columns 0 and 1 share their caption, shown once over the two.
      return section == Col(FileListColumn::Picture) || section >= headers_.size() ? QString() : headers_.at(section);
    case Qt::DecorationRole:
      // Arrow code 1 shows the up picture, 2 the down one, and anything else none.
      return arrows_[static_cast<size_t>(section)] == 1   ? QVariant(sortUp_)
             : arrows_[static_cast<size_t>(section)] == 2 ? QVariant(sortDown_)
                                                          : QVariant();
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    default: return {};
  }
}

bool FileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= Columns) return false;
  while (headers_.size() <= section) headers_.append(QString());
  headers_[section] = value.toString();
  emit headerDataChanged(Qt::Horizontal, section, section);
  return true;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.column() == 1) f |= Qt::ItemIsEditable;
  return f;
}

void FileListModel::setHeaders(const QStringList& headers) {
  headers_ = headers;
  emit headerDataChanged(Qt::Horizontal, 0, Columns - 1);
}

void FileListModel::setPictures(const QIcon& normal, const QIcon& cut, const QIcon& sortUp, const QIcon& sortDown) {
  normal_ = normal;
  cut_ = cut;
  sortUp_ = sortUp;
  sortDown_ = sortDown;
}

void FileListModel::setSortArrow(int col, int order) {
  // An unchanged or out-of-range column emits nothing.
  if (col < 0 || col >= Columns || arrows_[static_cast<size_t>(col)] == order) return;
  arrows_[static_cast<size_t>(col)] = order;
  emit headerDataChanged(Qt::Horizontal, col, col);
}

int FileListModel::SortArrow(int col) const {
  return col >= 0 && col < Columns ? arrows_[static_cast<size_t>(col)] : 0;
}

void FileListModel::Clear() {
  // An empty model is not reset, so views get no reset signal.
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void FileListModel::Append(std::vector<FileRow>&& rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  // Appending 3 rows to 10 announces rows 10 to 12.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  endInsertRows();
}

void FileListModel::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void FileListModel::RowChanged(int row) {
  if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, Columns - 1));
}

void FileListModel::SetCut(const QString& cutPath) {
  // A row is marked cut exactly when its path equals cutPath, and every other row loses the mark.
  // Only the decoration of column 0 is signalled, over all rows.
  for (FileRow& r : rows_) r.cut = r.path == cutPath;
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void FileListModel::Sort(const std::function<bool(const FileRow&, const FileRow&)>& less) {
  if (rows_.size() < 2) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  // stable_sort keeps rows that compare equal in their present order; order lists old row numbers
  // in their new sequence.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return less(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]); });
  std::vector<int> newRowOf(rows_.size());
  std::vector<FileRow> sorted;
  sorted.reserve(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // newRowOf inverts it: order [2, 0, 1] gives newRowOf[2] = 0, newRowOf[0] = 1 and newRowOf[1]
    // = 2.
    newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
    sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
  }
  rows_ = std::move(sorted);
  // Persistent indexes still hold old row numbers here; each one is moved to its row's new place,
  // keeping its column, before layoutChanged tells the views.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& i : before) after.append(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
