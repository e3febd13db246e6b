#pragma once
// The flex grid's storage: every row (header rows included) with its cells'
// texts and colours, every column's settings, and the Qt model over the data
// rows (model row 0 is grid row FixedRows). Private to the grid, which makes
// every change and tells the model's views.
#include "platform/controls/flex_grid.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace controls {

inline constexpr long kNoColor = -1;

struct GridCell {
  QString text;
  long back = kNoColor;
  long fore = kNoColor;
};

struct GridRow {
  std::vector<GridCell> cells;
  bool merge = false;
};

struct GridColumn {
  QString format;
  QString comboList;
  QString editMask;
  GridDataType type = GridDataType::Text;
  Qt::Alignment alignment;
  Qt::Alignment fixedAlignment;
  long widthTwips = -1;  // -1: the grid's default
  bool hidden = false;
  bool merge = false;
};

class FlexGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  long rows() const { return static_cast<long>(rows_.size()); }
  long cols() const { return static_cast<long>(columns_.size()); }
  GridRow& row(long r) { return rows_[static_cast<std::size_t>(r)]; }
  const GridRow& row(long r) const { return rows_[static_cast<std::size_t>(r)]; }
  GridCell& cell(long r, long c) { return row(r).cells[static_cast<std::size_t>(c)]; }
  const GridCell& cell(long r, long c) const { return row(r).cells[static_cast<std::size_t>(c)]; }
  GridColumn& column(long c) { return columns_[static_cast<std::size_t>(c)]; }
  const GridColumn& column(long c) const { return columns_[static_cast<std::size_t>(c)]; }

  // Changes; fixed is the header-row count the views see afterwards.
  void resizeRows(long rows, long fixedBefore, long fixedAfter);
  void resizeCols(long cols);
  void insertRow(long at, const QStringList& texts, long fixed);
  void removeRow(long r, long fixed);
  void resetWith(const std::function<void()>& change);
  void cellChanged(long r, long c, long fixed);

  QString displayText(long r, long c) const;
  // The texts of a column's header rows as one, a text repeated below itself once.
  QString headerText(long c) const;
  static bool readNumber(const QString& text, double& value);
  static bool isTrue(const QString& text);

 private:
  GridRow emptyRow() const;
  FlexGrid* grid_;
  std::vector<GridRow> rows_;
  std::vector<GridColumn> columns_;
};

}  // namespace controls
