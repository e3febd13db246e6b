#include "platform/controls/list_view_accessible.h"

#include "platform/controls/accessible_event.h"
#include "platform/controls/announcement.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/list_view.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFocusEvent>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPointer>
#include <QTableView>
#include <QTreeView>
#include <utility>
#include <vector>

namespace controls {

namespace {

// The name a reader looks for among a cell's actions before it speaks its
// tick (the platform's own action is spelt otherwise).
const QString kToggle = QStringLiteral("toggle");

class ListViewAccessible;

// The header above a view's columns.
QHeaderView* ColumnHeader(const QAbstractItemView* view) {
  if (const auto* tree = qobject_cast<const QTreeView*>(view)) return tree->header();
  if (const auto* table = qobject_cast<const QTableView*>(view)) return table->horizontalHeader();
  return nullptr;
}

bool ColumnHidden(const QAbstractItemView* view, int column) {
  const QHeaderView* header = ColumnHeader(view);
  return header && header->isSectionHidden(column);
}

// One cell, one column header, or the place of a row's header (a table view
// numbers one before each row's cells, shown or not), addressed by its row
// and column.
class ListCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
 public:
  ListCell(QAbstractItemView* view, int row, int column) : view_(view), row_(row), column_(column) {}

  bool header() const { return row_ < 0 || column_ < 0; }
  QModelIndex index() const { return view_ && !header() ? view_->model()->index(row_, column_) : QModelIndex(); }

  bool isValid() const override {
    if (!view_ || column_ >= view_->model()->columnCount()) return false;
    return row_ < 0 || row_ < view_->model()->rowCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  // A cell being edited holds its editor (whose parent it is for a reader):
  // a reader then knows the row and column of the box it types into, and
  // back on the cell after the edit reads the cell, not its whole row again.
  QAccessibleInterface* child(int i) const override {
    QWidget* box = editor();
    return i == 0 && box ? QAccessible::queryAccessibleInterface(box) : nullptr;
  }
  int childCount() const override { return editor() ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* c) const override {
    QWidget* box = editor();
    return c && box && c->object() == box ? 0 : -1;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableCellInterface && !header()) return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::ActionInterface && checkable()) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // A cell's shown text; a tick without one goes by its row (the first text
  // of the row), as the tick is the row's. The current cell without a text
  // is described by its column and row: a reader's review reads a cell by
  // its name or else its description, and found nothing where the focus
  // stood on an empty cell.
  QString text(QAccessible::Text t) const override {
    if (isValid() && t == QAccessible::Description && !header() && view_->currentIndex() == index() &&
        text(QAccessible::Name).isEmpty())
      return CellName(*view_, index());
    if (!isValid() || t != QAccessible::Name || column_ < 0) return {};
    if (header()) return view_->model()->headerData(column_, Qt::Horizontal).toString();
    const QString own = cellText(column_);
    if (!own.isEmpty() || !checkable()) return own;
    const QHeaderView* columns = ColumnHeader(view_);
    for (int v = 0; columns && v < columns->count(); ++v) {
      const int c = columns->logicalIndex(v);
      if (c == column_ || columns->isSectionHidden(c)) continue;
      const QString other = cellText(c);
      if (!other.isEmpty()) return other;
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid() || column_ < 0) return {};
    if (header()) {
      const QHeaderView* h = ColumnHeader(view_);
      if (!h) return {};
      const QRect r(h->sectionViewportPosition(column_), 0, h->sectionSize(column_), h->height());
      return {h->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    const QRect r = view_->visualRect(index());
    return {view_->viewport()->mapToGlobal(r.topLeft()), r.size()};
  }
  QAccessible::Role role() const override {
    if (column_ < 0) return QAccessible::RowHeader;
    return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    if (column_ < 0) {
      s.invisible = true;  // no view here shows its rows' headers
      return s;
    }
    if (!view_->isVisible() || ColumnHidden(view_, column_)) s.invisible = true;
    if (header()) return s;
    const QModelIndex i = index();
    if (!view_->viewport()->rect().intersects(view_->visualRect(i))) s.offscreen = true;
    if (i.flags() & Qt::ItemIsSelectable) {
      s.selectable = true;
      s.focusable = true;
    }
    if (view_->selectionModel()->isSelected(i)) s.selected = true;
    // The current item has the focus only while its view has it: a list
    // out of the keyboard's way (on a tab not shown) holds none.
    if (view_->currentIndex() == i && view_->hasFocus()) s.focused = true;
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
  QWidget* editor() const { return isValid() && !header() ? view_->indexWidget(index()) : nullptr; }
  bool checkable() const {
    if (!isValid() || header()) return false;
    const QModelIndex i = index();
    return (i.flags() & Qt::ItemIsUserCheckable) && i.data(Qt::CheckStateRole).isValid();
  }
  // What the model gives a reader for a cell of this row, else what it shows.
  QString cellText(int column) const {
    const QModelIndex i = view_->model()->index(row_, column);
    const QString heard = i.data(Qt::AccessibleTextRole).toString();
    return heard.isEmpty() ? i.data(Qt::DisplayRole).toString() : heard;
  }

  QPointer<QAbstractItemView> view_;
  int row_;     // -1: the column header
  int column_;  // -1: the row's header
};

// The view: a table of its rows, under one header row. A table view (the
// flex grid) numbers a row's header before each row's cells in its own
// events, whether it shows one or not, and so does this table.
class ListViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListViewAccessible(QAbstractItemView* view)
      : QAccessibleWidget(view, QAccessible::Table), rowHeads_(qobject_cast<QTableView*>(view) ? 1 : 0) {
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

  QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
  int columns() const { return view()->model() ? view()->model()->columnCount() : 0; }
  int rows() const { return view()->model() ? view()->model()->rowCount() : 0; }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  int childCount() const override { return columns() == 0 ? 0 : (rows() + 1) * (columns() + rowHeads_); }
  QAccessibleInterface* child(int index) const override {
    const int cols = columns() + rowHeads_;
    if (index < 0 || cols == rowHeads_ || index >= childCount()) return nullptr;
    const int row = index / cols - 1;
    const int column = index % cols - rowHeads_;
    if (QAccessibleInterface* editor = editorAt(row, column)) return editor;
    return cell(row, column);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* c = dynamic_cast<const ListCell*>(child);
    if (!c || c->parent() != this || !c->isValid()) return -1;
    return (c->rowIndex() + 1) * (columns() + rowHeads_) + c->columnIndex() + rowHeads_;
  }
  QAccessibleInterface* columnHeader(int column) const { return cell(-1, column); }
  // A cell being edited is its editor to a reader, among the children and
  // at its place (a review of the window reads a table by its cells, and
  // found the editor, which has the focus, nowhere).
  QAccessibleInterface* editorAt(int row, int column) const {
    if (row < 0 || column < 0 || !view()->model()) return nullptr;
    QWidget* editor = view()->indexWidget(view()->model()->index(row, column));
    return editor && editor->isVisible() ? QAccessible::queryAccessibleInterface(editor) : nullptr;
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
    if (QAccessibleInterface* editor = editorAt(row, column)) return editor;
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
  // The cell itself, also while an editor stands at its place.
  QAccessibleInterface* cell(int row, int column) const {
    const qint64 key = (static_cast<qint64>(row) << 32) | static_cast<quint32>(column);
    QAccessible::Id& id = cells_[key];
    if (id == 0 || !QAccessible::accessibleInterface(id))
      id = QAccessible::registerAccessibleInterface(new ListCell(view(), row, column));
    return QAccessible::accessibleInterface(id);
  }

 private:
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
  int rowHeads_;  // 1: a row's header is numbered before its cells
};

QList<QAccessibleInterface*> ListCell::columnHeaderCells() const {
  auto* table = dynamic_cast<ListViewAccessible*>(parent());
  QAccessibleInterface* head = table ? table->columnHeader(column_) : nullptr;
  return head ? QList<QAccessibleInterface*>{head} : QList<QAccessibleInterface*>{};
}

// A view of another class given the cells above (a plug-in's table).
constexpr const char* kGivenCells = "palixListViewCells";

QAccessibleInterface* ListViewFactory(const QString& className, QObject* object) {
  QAbstractItemView* view = nullptr;
  if (className == QLatin1String(ListView::staticMetaObject.className())) view = qobject_cast<ListView*>(object);
  if (className == QLatin1String(FlexGrid::staticMetaObject.className())) view = qobject_cast<FlexGrid*>(object);
  // Asked first for the view's own class, before the layer's interface of a
  // class it derives from.
  if (auto* given = qobject_cast<QAbstractItemView*>(object);
      !view && given && given->model() && className == QLatin1String(object->metaObject()->className()) &&
      given->property(kGivenCells).toBool())
    view = given;
  return view ? new ListViewAccessible(view) : nullptr;
}

}  // namespace

void InstallListViewAccessibility(QAbstractItemView* view) {
  [[maybe_unused]] static const bool installed = [] {
    QAccessible::installFactory(&ListViewFactory);
    return true;
  }();
  if (view) view->setProperty(kGivenCells, true);
  // Where a reader listens, the layer makes a view's interface as the view
  // is being made (a model set tells it), by the class it is so far, and
  // keeps it: the view's own is made once it is whole.
  QAccessibleInterface* face = view ? QAccessible::queryAccessibleInterface(view) : nullptr;
  if (face && !dynamic_cast<ListViewAccessible*>(face))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

QString CellName(const QAbstractItemView& view, const QModelIndex& cell) {
  const QAbstractItemModel* model = view.model();
  QString column = model->headerData(cell.column(), Qt::Horizontal).toString().simplified();
  if (column.isEmpty()) column = QStringLiteral("Column %1").arg(cell.column() + 1);
  const QString row = model->headerData(cell.row(), Qt::Vertical).toString().simplified();
  bool numbered = false;
  row.toInt(&numbered);
  if (row.isEmpty() || numbered) return QStringLiteral("%1, row %2").arg(column).arg(cell.row() + 1);
  return QStringLiteral("%1, %2").arg(column, row);
}

QAccessibleInterface* CellHoldingEditor(const QAbstractItemView* view, const QModelIndex& index) {
  auto* face = view ? dynamic_cast<ListViewAccessible*>(
                          QAccessible::queryAccessibleInterface(const_cast<QAbstractItemView*>(view)))
                    : nullptr;
  if (!face || !index.isValid() || index.row() >= face->rowCount() || index.column() >= face->columnCount())
    return nullptr;
  return face->cell(index.row(), index.column());
}

void TellTickChanged(QAbstractItemView* view, const QModelIndex& index) {
  QAccessibleInterface* face = view ? QAccessible::queryAccessibleInterface(view) : nullptr;
  QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
  QAccessibleInterface* cell = table && index.isValid() ? table->cellAt(index.row(), index.column()) : nullptr;
  const int child = cell ? face->indexOfChild(cell) : -1;
  if (child < 0) return;
  QAccessible::State changes;
  changes.checked = true;
  QAccessibleStateChangeEvent event(view, changes);
  event.setChild(child);
  SendAccessibleEvent(event);
}

namespace {

// The first item a view shows that the keyboard can make current.
QModelIndex FirstItem(const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  const auto* tree = qobject_cast<const QTreeView*>(view);
  const auto* table = qobject_cast<const QTableView*>(view);
  const QHeaderView* columns = ColumnHeader(view);
  for (int row = 0; row < model->rowCount(); ++row) {
    if ((tree && tree->isRowHidden(row, QModelIndex())) || (table && table->isRowHidden(row))) continue;
    for (int v = 0; v < (columns ? columns->count() : 1); ++v) {
      const int column = columns ? columns->logicalIndex(v) : 0;
      if (columns && columns->isSectionHidden(column)) continue;
      const QModelIndex index = model->index(row, column);
      if ((index.flags() & Qt::ItemIsEnabled) && (index.flags() & Qt::ItemIsSelectable)) return index;
    }
  }
  return {};
}

void FocusCurrent(QAbstractItemView* view, bool byKeyboard, bool backFromEditor) {
  // The view's own focus event comes after its focus-in: this one follows it.
  QMetaObject::invokeMethod(
      view,
      [view = QPointer<QAbstractItemView>(view), byKeyboard, backFromEditor] {
        if (!view || !view->hasFocus() || !view->model()) return;
        // A list the keyboard comes to without a current item (its code set
        // none, so the view keeps none) has its first item made current, not
        // selected, as a view does where no current was ever set.
        if (byKeyboard && !view->currentIndex().isValid()) {
          const QModelIndex first = FirstItem(view);
          if (first.isValid()) view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
        const QModelIndex current = view->currentIndex();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view.data());
        QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
        if (!face || !current.isValid()) return;
        // A list without columns, and a tree (whose rows count every level
        // shown), name their current item as their focus child.
        const bool byPlace = table && !(qobject_cast<QTreeView*>(view.data()) && !qobject_cast<ListView*>(view.data()));
        QAccessibleInterface* cell = byPlace ? table->cellAt(current.row(), current.column()) : face->focusChild();
        // Back from the cell's own editor (Escape on a cell left empty), the
        // keys are where they were: that cell, which says its column and
        // row, not the row's first text (a reader took it for the cell).
        for (int column = 0; byPlace && !backFromEditor && cell && cell->text(QAccessible::Name).isEmpty() &&
                             column < table->columnCount();
             ++column) {
          QAccessibleInterface* other = table->cellAt(current.row(), column);
          if (other && !other->text(QAccessible::Name).isEmpty() && !other->state().invisible) cell = other;
        }
        const int child = cell ? face->indexOfChild(cell) : -1;
        if (child < 0) return;
        QAccessibleEvent event(view.data(), QAccessible::Focus);
        event.setChild(child);
        SendAccessibleEvent(event);
        // A row with nothing in it yet (a grid waiting for entries) reads as
        // nothing: the column the keys are in is said, where the cell does
        // not say it itself (the layer's cells are described by it).
        if (byPlace && cell->text(QAccessible::Name).isEmpty() && cell->text(QAccessible::Description).isEmpty())
          speech::Announce(view, view->model()->headerData(current.column(), Qt::Horizontal).toString());
      },
      Qt::QueuedConnection);
}

class FocusWatch : public QObject {
 public:
  explicit FocusWatch(QAbstractItemView* view) : QObject(view), view_(view) { view->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::FocusIn)
      FocusCurrent(view_, static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason,
                   KeysComeBackFromItsEditor(view_));
    return false;
  }

 private:
  QAbstractItemView* view_;
};

}  // namespace

constexpr const char* kCurrentOnFocus = "palixCurrentOnFocus";

void AnnounceCurrentOnFocus(QAbstractItemView* view) {
  if (!view || AnnouncesCurrentOnFocus(view)) return;
  view->setProperty(kCurrentOnFocus, true);
  new FocusWatch(view);
}

bool AnnouncesCurrentOnFocus(const QAbstractItemView* view) { return view && view->property(kCurrentOnFocus).toBool(); }

}  // namespace controls
