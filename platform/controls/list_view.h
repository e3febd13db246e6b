#pragma once
// A report-style list view: columns with headers (some hidden), rows with a
// key, a text and sub-items, optional check boxes, one selected row, and
// sorting by a column that the owner decides on a header click.
//
// Rows are addressed by their index in the present order (0 = first).
// Setting a check box from code raises nothing; a technician's click on a
// check box raises itemCheck, a click on a row rowClick, a click on a header
// columnClick (the list does not sort by itself).
//
// Each column has its own width, which it takes where the view has room for
// every column. In a view narrower than its columns the columns share the
// view: the widest narrow first, to a width they share, none narrower than
// its header's text (a column narrower than that keeps its own width), the
// texts they cut ending in "..." and said whole as the cell's tool tip (a
// reader hears each cell whole). A column the technician sizes by hand
// leaves the widths to the technician from then on.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace controls {

class ListView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit ListView(QWidget* parent = nullptr);

  // Columns by their headers; hidden ones take no room.
  void setColumns(const QStringList& headers);
  void setColumnHiddenAt(int column, bool hidden);
  // The column's own width (columnWidth gives the width it is shown at).
  void setColumnWidth(int column, int width);
  int ownColumnWidth(int column) const;
  void setCheckboxes(bool on);
  bool checkboxes() const { return checkboxes_; }

  int count() const { return topLevelItemCount(); }
  // Adds a row at the end and returns its index.
  int add(const QString& key, const QString& text);
  void clearRows();
  // The row with that key, or -1.
  int findKey(const QString& key) const;

  QString key(int row) const;
  QString text(int row) const;
  // Sub-item i (1 = second column); 0 is the text.
  QString subItem(int row, int i) const;
  void setSubItem(int row, int i, const QString& value);
  bool checked(int row) const;
  void setChecked(int row, bool on);
  void setRowColor(int row, const QColor& color);
  QColor rowColor(int row) const;

  // The selected row, or -1.
  int selectedRow() const;
  void setSelectedRow(int row);

  // Sorting: the column the list is sorted by (-1 when not sorted) and the order.
  int sortColumn() const { return sortColumn_; }
  bool sortDescending() const { return descending_; }
  void sortBy(int column, bool descending);

 signals:
  void itemCheck(int row);
  void rowClick(int row);
  void columnClick(int column);

 protected:
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* item(int row) const;
  // Shows each column at its own width, or at its share of a view too narrow.
  void shareTheView();
  QList<int> ownWidths_;
  bool sharing_ = false;        // the columns' widths being set to their shares
  bool headerPressed_ = false;  // a mouse button held on the header
  bool sizedByHand_ = false;
  bool checkboxes_ = false;
  bool settingCheck_ = false;
  int sortColumn_ = -1;
  bool descending_ = false;
};

}  // namespace controls
