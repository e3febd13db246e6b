#pragma once
// A report-style list view: columns with headers (some hidden), rows with a
// key, a text and sub-items, optional check boxes, one selected row, and
// sorting by a column that the owner decides on a header click.
//
// Rows are addressed by their index in the present order (0 = first).
// Setting a check box from code raises nothing; a technician's click on a
// check box raises itemCheck, a click on a row rowClick, a click on a header
// columnClick (the list does not sort by itself).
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
  void setColumnHiddenAt(int column, bool hidden) { setColumnHidden(column, hidden); }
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

 private:
  QTreeWidgetItem* item(int row) const;
  bool checkboxes_ = false;
  bool settingCheck_ = false;
  int sortColumn_ = -1;
  bool descending_ = false;
};

}  // namespace controls
