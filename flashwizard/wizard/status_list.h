#pragma once
// The list of status lines that discovery, the exit and the download write: a list box of
// one-line rows, read like a list widget (count, item(row)->text(), clear).
// A reader hears each line as it is added while the list shows, the current
// line as it moves, and the line the list is on as it takes the focus (none
// for a list on no line then: a line the window adds after is announced).
// Every row has the height of one line of text, so adding a line costs the
// same however many lines are there already: the view never lays all rows
// out again, and paints only the rows in sight.
#include <QAbstractItemView>
#include <QStandardItem>

class QStandardItemModel;

namespace wizard {

class StatusList : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit StatusList(QWidget* parent = nullptr);

  int count() const;
  // The line at row (0 first); nullptr outside the list.
  QStandardItem* item(int row) const;
  // Adds the line at the end.
  void addItem(const QString& text);
  void clear();
  int currentRow() const;
  // Makes the row the current one and shows it, without marking it (and
  // without moving a reader there: see addItem).
  void setCurrentRow(int row);

  // --- QAbstractItemView ---------------------------------------------------------
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void changeEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  int rowHeight() const;
  int rowsInSight() const;

  QStandardItemModel* model_;
  int widest_ = 0;             // the widest line's width
  bool following_ = false;     // setCurrentRow is moving the current line
  mutable int rowHeight_ = 0;  // 0 until measured
};

}  // namespace wizard
