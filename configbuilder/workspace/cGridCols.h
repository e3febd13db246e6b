#pragma once
// Keeps a grid's sort column, sort order and column widths across runs as one
// comma list in a data store's text property: "sortColumn,sortOrder,w0,w1,..."
// with a width in twips for every column from 0.
#include "configbuilder/workspace/data_store.h"

#include <QString>
#include <memory>

// What cGridCols needs of a grid; widths in twips.
class GridColumns {
 public:
  virtual ~GridColumns() = default;
  virtual long Cols() const = 0;
  virtual double ColWidth(long col) const = 0;
  virtual void setColWidth(long col, double width) = 0;
};

class cGridCols {
 public:
  static constexpr short Ascending = 1;
  static constexpr short Descending = 2;

  void setDataStore(std::shared_ptr<TextPropertyStore> oDataStore) { DataStore_ = std::move(oDataStore); }
  void setDataPropertyName(const QString& sPropertyName) { DataPropertyName_ = sPropertyName; }

  short SortColumn() const { return SortColumn_; }
  void setSortColumn(short iCol) { SortColumn_ = iCol; }
  short SortOrder() const { return SortOrder_; }
  void setSortOrder(short iOrder) { SortOrder_ = iOrder; }

  void Load(GridColumns& grd, long lMinWidth, const QString& sWidthsDflt);
  // Writes the layout when it differs from the text read or written last.
  void Save(GridColumns* grd);

 private:
  std::shared_ptr<TextPropertyStore> DataStore_;
  QString DataPropertyName_;
  short SortColumn_ = 0;
  short SortOrder_ = Ascending;
  QString lastText_;
};
