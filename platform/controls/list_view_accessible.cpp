#include "platform/controls/list_view_accessible.h"

#include "platform/controls/accessible_event.h"
#include "platform/controls/list_view.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPointer>
#include <QTreeView>
#include <utility>
#include <vector>

namespace controls {

namespace {

// The name a reader looks for among a cell's actions before it speaks its
// tick (the platform's own action is spelt otherwise).
const QString kToggle = QStringLiteral("toggle");

class ListViewAccessible;

// One cell, or one column header, addressed by its row and column.
class ListCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
 public:
  ListCell(QTreeView* view, int row, int column) : view_(view), row_(row), column_(column) {}

  bool header() const { return row_ < 0; }
  QModelIndex index() const { return view_ && !header() ? view_->model()->index(row_, column_) : QModelIndex(); }

  bool isValid() const override {
    if (!view_ || column_ >= view_->model()->columnCount()) return false;
    return header() || row_ < view_->model()->rowCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableCellInterface && !header()) return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::ActionInterface && checkable()) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    if (header()) return view_->model()->headerData(column_, Qt::Horizontal).toString();
    return index().data(Qt::DisplayRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    if (header()) {
      const QHeaderView* h = view_->header();
      const QRect r(h->sectionViewportPosition(column_), 0, h->sectionSize(column_), h->height());
      return {h->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    const QRect r = view_->visualRect(index());
    return {view_->viewport()->mapToGlobal(r.topLeft()), r.size()};
  }
  QAccessible::Role role() const override { return header() ? QAccessible::ColumnHeader : QAccessible::Cell; }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    if (!view_->isVisible() || view_->isColumnHidden(column_)) s.invisible = true;
    if (header()) return s;
    const QModelIndex i = index();
    if (!view_->viewport()->rect().intersects(view_->visualRect(i))) s.offscreen = true;
    if (i.flags() & Qt::ItemIsSelectable) {
      s.selectable = true;
      s.focusable = true;
    }
    if (view_->selectionModel()->isSelected(i)) s.selected = true;
    if (view_->currentIndex() == i) s.focused = true;
    if (checkable()) {
      s.checkable = true;
      s.checked = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    return s;
  }

  // --- QAccessibleTableCellInterface
  bool isSelected() const override { return isValid() && view_->selectionModel()->isSelected(index()); }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // --- QAccessibleActionInterface
  QStringList actionNames() const override { return checkable() ? QStringList{kToggle} : QStringList{}; }
  QString localizedActionName(const QString& name) const override {
    return name == kToggle ? QAccessibleActionInterface::localizedActionName(toggleAction()) : name;
  }
  QString localizedActionDescription(const QString& name) const override {
    return name == kToggle ? QAccessibleActionInterface::localizedActionDescription(toggleAction()) : QString();
  }
  void doAction(const QString& name) override {
    if (name != kToggle || !checkable()) return;
    const QModelIndex i = index();
    const bool ticked = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    view_->model()->setData(i, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  bool checkable() const {
    if (!isValid() || header()) return false;
    const QModelIndex i = index();
    return (i.flags() & Qt::ItemIsUserCheckable) && i.data(Qt::CheckStateRole).isValid();
  }

  QPointer<QTreeView> view_;
  int row_;  // -1: the column header
  int column_;
};

// The view: a table of its rows, under one header row.
class ListViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListViewAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::Table) {
    // A cell stands for a place in the view (row and column), so that the
    // reader's focus stays on it whatever the rows show; rows that go let
    // their cells go (also where no reader listens, and the layer tells no
    // model change).
    const QAbstractItemModel* model = view->model();
    const auto prune = [this] { dropCellsOutside(); };
    connections_ = {QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, prune),
                    QObject::connect(model, &QAbstractItemModel::columnsRemoved, view, prune),
                    QObject::connect(model, &QAbstractItemModel::modelReset, view, prune)};
  }
  ~ListViewAccessible() override {
    for (const auto& c : connections_) QObject::disconnect(c);
    dropCells();
  }

  QTreeView* view() const { return static_cast<QTreeView*>(widget()); }
  int columns() const { return view()->model() ? view()->model()->columnCount() : 0; }
  int rows() const { return view()->model() ? view()->model()->rowCount() : 0; }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  int childCount() const override { return (rows() + 1) * columns(); }
  QAccessibleInterface* child(int index) const override {
    const int cols = columns();
    if (index < 0 || cols == 0 || index >= childCount()) return nullptr;
    return cell(index / cols - 1, index % cols);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* c = dynamic_cast<const ListCell*>(child);
    if (!c || c->parent() != this || !c->isValid()) return -1;
    return (c->rowIndex() + 1) * columns() + c->columnIndex();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex i = view()->indexAt(point);
    return i.isValid() ? cell(i.row(), i.column()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex i = view()->currentIndex();
    return view()->hasFocus() && i.isValid() ? cell(i.row(), i.column()) : nullptr;
  }

  // --- QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= rows() || column < 0 || column >= columns()) return nullptr;
    return cell(row, column);
  }
  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> out;
    for (const QModelIndex& i : view()->selectionModel()->selectedIndexes()) out << cell(i.row(), i.column());
    return out;
  }
  QString columnDescription(int column) const override {
    return view()->model()->headerData(column, Qt::Horizontal).toString();
  }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override { return columns(); }
  int rowCount() const override { return rows(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> out;
    for (const QModelIndex& i : view()->selectionModel()->selectedRows()) out << i.row();
    return out;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return view()->selectionModel()->isRowSelected(row, QModelIndex()); }
  bool selectRow(int row) override {
    if (row < 0 || row >= rows()) return false;
    view()->setCurrentIndex(view()->model()->index(row, 0));
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override {
    if (!isRowSelected(row)) return false;
    view()->selectionModel()->clearSelection();
    return true;
  }
  bool unselectColumn(int) override { return false; }
  // Rows came, went or moved: the cells of places no longer there are let go.
  void modelChange(QAccessibleTableModelChangeEvent*) override { dropCellsOutside(); }

 private:
  QAccessibleInterface* cell(int row, int column) const {
    const qint64 key = (static_cast<qint64>(row) << 32) | static_cast<quint32>(column);
    QAccessible::Id& id = cells_[key];
    if (id == 0 || !QAccessible::accessibleInterface(id))
      id = QAccessible::registerAccessibleInterface(new ListCell(view(), row, column));
    return QAccessible::accessibleInterface(id);
  }
  void dropCellsOutside() {
    for (auto it = cells_.begin(); it != cells_.end();) {
      const int row = static_cast<int>(it.key() >> 32);
      const int column = static_cast<int>(static_cast<quint32>(it.key() & 0xffffffff));
      if (row < rows() && column < columns()) {
        ++it;
        continue;
      }
      if (QAccessible::accessibleInterface(*it)) QAccessible::deleteAccessibleInterface(*it);
      it = cells_.erase(it);
    }
  }
  void dropCells() {
    for (QAccessible::Id id : std::as_const(cells_))
      if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
  }

  mutable QHash<qint64, QAccessible::Id> cells_;
  std::vector<QMetaObject::Connection> connections_;
};

QList<QAccessibleInterface*> ListCell::columnHeaderCells() const {
  auto* table = dynamic_cast<ListViewAccessible*>(parent());
  QAccessibleInterface* head = table ? table->child(column_) : nullptr;
  return head ? QList<QAccessibleInterface*>{head} : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* ListViewFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(ListView::staticMetaObject.className())) return nullptr;
  auto* view = qobject_cast<ListView*>(object);
  return view ? new ListViewAccessible(view) : nullptr;
}

}  // namespace

void InstallListViewAccessibility() {
  [[maybe_unused]] static const bool installed = [] {
    QAccessible::installFactory(&ListViewFactory);
    return true;
  }();
}

namespace {

void FocusCurrent(QAbstractItemView* view) {
  // The view's own focus event comes after its focus-in: this one follows it.
  QMetaObject::invokeMethod(
      view,
      [view = QPointer<QAbstractItemView>(view)] {
        if (!view || !view->hasFocus() || !view->model()) return;
        const QModelIndex current = view->currentIndex();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view.data());
        QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
        if (!face || !current.isValid()) return;
        // A list without columns names its current item as its focus child.
        QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : face->focusChild();
        for (int column = 0; table && cell && cell->text(QAccessible::Name).isEmpty() && column < table->columnCount();
             ++column) {
          QAccessibleInterface* other = table->cellAt(current.row(), column);
          if (other && !other->text(QAccessible::Name).isEmpty() && !other->state().invisible) cell = other;
        }
        const int child = cell ? face->indexOfChild(cell) : -1;
        if (child < 0) return;
        QAccessibleEvent event(view.data(), QAccessible::Focus);
        event.setChild(child);
        SendAccessibleEvent(event);
      },
      Qt::QueuedConnection);
}

class FocusWatch : public QObject {
 public:
  explicit FocusWatch(QAbstractItemView* view) : QObject(view), view_(view) { view->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::FocusIn) FocusCurrent(view_);
    return false;
  }

 private:
  QAbstractItemView* view_;
};

}  // namespace

void AnnounceCurrentOnFocus(QAbstractItemView* view) {
  static constexpr const char* kWatched = "palixCurrentOnFocus";
  if (!view || view->property(kWatched).toBool()) return;
  view->setProperty(kWatched, true);
  new FocusWatch(view);
}

}  // namespace controls
