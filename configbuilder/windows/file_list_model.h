#pragma once
// The rows of the file list: one per listed configuration file, with the
// texts of its columns, the values its sort compares, the file's path (the
// row's data) and whether it shows the cut picture. Column 7 stays empty and
// hidden. Rows are added in bulk and sorted by a comparison the owner gives,
// so that a folder of thousands of files is filled and sorted without a
// repaint per row.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

// The columns of the file list, with the design's numbers: the picture (its
// header shared with the name's), the name, device type, revision, program
// ID, size and date, and the hidden column the cursor rests in.
enum class FileListColumn : int {
  Picture = 0,
  Name = 1,
  DeviceType = 2,
  Rev = 3,
  ProgramID = 4,
  Size = 5,
  Modified = 6,
  Hidden = 7,
};
constexpr int Col(FileListColumn c) { return static_cast<int>(c); }

struct FileRow {
  QString path;  // RowData
  QString name;
  QString deviceType;
  QString rev;
  QString programID;
  double sizeKB = 0;   // the Size column's value
  QDateTime modified;  // the Modified column's value, local time as the row was made
  // The texts of the Size and Modified columns ("#,###.#" of sizeKB and
  // " KB"; the system's short date and time of modified), made by Text()
  // when first asked for: a list of thousands of files shows a few dozen at
  // a time. Empty until then; whoever changes the value empties its text.
  mutable QString sizeText;
  mutable QString modifiedText;
  bool cut = false;  // shows the cut picture
  // The sort column's text and the name as FoldedKey, made for each sort.
  std::u32string sortKey;
  std::u32string nameKey;

  // The cell text of column col.
  QString Text(int col) const;
};

// A text's key for comparisons that ignore case: two keys compare (as
// std::u32string) the way QString::compare(a, b, Qt::CaseInsensitive)
// compares their texts, each character folded once instead of in every
// comparison.
std::u32string FoldedKey(const QString& text);

class FileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int Columns = Col(FileListColumn::Hidden) + 1;  // 7 shown and the hidden one

  explicit FileListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
  // The caption of a header cell (column 0 shares its caption with column 1
  // and shows none of its own).
  QString HeaderText(int col) const { return col >= 0 && col < headers_.size() ? headers_.at(col) : QString(); }
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void setHeaders(const QStringList& headers);
  void setPictures(const QIcon& normal, const QIcon& cut, const QIcon& sortUp, const QIcon& sortDown);
  // The header picture: 1 up, 2 down, 0 none.
  void setSortArrow(int col, int order);
  int SortArrow(int col) const;

  void Clear();
  // Appends rows; the view learns of them in one step.
  void Append(std::vector<FileRow>&& rows);
  void RemoveRow(int row);
  const FileRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  FileRow& Row(int row) { return rows_[static_cast<size_t>(row)]; }
  // Tells the view that the cells of row changed.
  void RowChanged(int row);
  // Marks the row whose path equals cutPath exactly; the others normal.
  void SetCut(const QString& cutPath);
  // Sorts by less (a stable sort); selections and the current row follow
  // their rows.
  void Sort(const std::function<bool(const FileRow&, const FileRow&)>& less);

 private:
  std::vector<FileRow> rows_;
  QStringList headers_;
  QIcon normal_, cut_, sortUp_, sortDown_;
  std::vector<int> arrows_;
};
