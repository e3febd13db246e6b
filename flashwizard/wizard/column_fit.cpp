/*
 * Widens chosen columns of a list view to fit the cells its model adds or changes, never narrowing
 * them. KeepColumnsWhole attaches a ColumnFit object to the list; the object listens to the
 * model's row inserts and data changes and measures each affected cell with the delegate's size
 * hint.
 */
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/column_fit.h"

#include "platform/controls/list_view.h"

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QStyleOptionViewItem>

namespace wizard {

namespace {

class ColumnFit : public QObject {
 public:
  ColumnFit(controls::ListView* list, QList<int> columns) : QObject(list), list_(list), columns_(std::move(columns)) {
    QAbstractItemModel* model = list->model();
    common::boundary::Connect(model, &QAbstractItemModel::rowsInserted, this,
                              [this](const QModelIndex& parent, int first, int last) { fit(parent, first, last); });
    common::boundary::Connect(model, &QAbstractItemModel::dataChanged, this,
                              [this](const QModelIndex& from, const QModelIndex& to) {
                                fit(from.parent(), from.row(), to.row(), from.column(), to.column());
                              });
  }

 private:
  // Only top-level rows are measured. Worked example: for columns {1, 3}, a change covering
  // columns 0 to 2 measures column 1 alone, and an insert (toColumn -1) measures both.
  void fit(const QModelIndex& parent, int first, int last, int fromColumn = 0, int toColumn = -1) {
    if (parent.isValid()) return;
    QAbstractItemModel* model = list_->model();
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.widget = list_;
    for (int column : columns_) {
      if (column < fromColumn || (toColumn >= 0 && column > toColumn)) continue;
      int widest = list_->ownColumnWidth(column);
      for (int row = first; row <= last; ++row) {
        const QModelIndex index = model->index(row, column);
        widest = std::max(widest, list_->itemDelegateForIndex(index)->sizeHint(option, index).width());
      }
      // A column is set only when a cell is wider than its current width, so columns only grow.
      if (widest > list_->ownColumnWidth(column)) list_->setColumnWidth(column, widest);
    }
  }

  controls::ListView* list_;
  QList<int> columns_;
};

}  // namespace

void KeepColumnsWhole(controls::ListView* list, std::initializer_list<int> columns) {
  // The list is the object's Qt parent, so the object is deleted with the list; a null list
  // attaches nothing.
  if (list) new ColumnFit(list, QList<int>(columns));
}

}  // namespace wizard
