#include "platform/controls/tree_view.h"

#include "platform/controls/ole_color.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/announcement.h"
#include "platform/error.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <vector>

namespace controls {

namespace {

// The order of a sorted branch: by text, letter case aside, then by case, so
// the order is whole.
bool Before(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

class TreeView::Node : public QTreeWidgetItem {
 public:
  explicit Node(const QString& key) : key_(key) {}
  ~Node() override {
    if (face) QAccessible::deleteAccessibleInterface(face);
  }
  const QString& key() const { return key_; }
  // The text shown, kept beside the item's own so that ordering reads it
  // without going through the item's data.
  const QString& shown() const { return shown_; }
  QString tag;
  long foreColor = -1;  // -1: the tree's own
  bool sorted = false;
  QAccessible::Id face = 0;  // the node's accessible object, once a reader asked for it

  void setData(int column, int role, const QVariant& value) override {
    QTreeWidgetItem::setData(column, role, value);
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) shown_ = QTreeWidgetItem::text(0);
  }
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto* o = dynamic_cast<const Node*>(&other);
    return Before(shown_, o ? o->shown_ : other.text(0));
  }

 private:
  QString key_;
  QString shown_;
};

// --- What a screen reader reads ----------------------------------------------
//
// The tree's items are the nodes shown (those whose parents are all
// expanded), in the order shown. A node's object is made when a reader first
// asks for it and lives as long as the node, whatever moves around it.

class NodeAccessible : public QAccessibleInterface {
 public:
  NodeAccessible(TreeView* tree, TreeView::Node* node) : tree_(tree), node_(node) {}

  TreeView::Node* node() const { return node_; }
  const TreeView* tree() const { return tree_; }

  bool isValid() const override { return tree_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return tree_ ? tree_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(tree_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    return isValid() && t == QAccessible::Name ? node_->shown() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = tree_->visualItemRect(node_);
    return {tree_->viewport()->mapToGlobal(r.topLeft()), r.size()};
  }
  QAccessible::Role role() const override { return QAccessible::TreeItem; }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    if (node_->isSelected()) s.selected = true;
    if (tree_->currentItem() == node_ && tree_->keysHere()) s.focused = true;
    if (node_->childCount() > 0) {
      s.expandable = true;
      s.expanded = node_->isExpanded();
      s.collapsed = !s.expanded;
    }
    if (!tree_->isVisible()) s.invisible = true;
    if (!tree_->viewport()->rect().intersects(tree_->visualItemRect(node_))) s.offscreen = true;
    return s;
  }

 private:
  QPointer<TreeView> tree_;
  TreeView::Node* node_;  // the node deletes this object as it goes
};

class TreeAccessible : public QAccessibleWidget {
 public:
  explicit TreeAccessible(TreeView* tree) : QAccessibleWidget(tree, QAccessible::Tree) {
    // What is shown changes with the nodes and their expansion; the list of
    // nodes shown is made again when next asked for.
    const auto stale = [this] { stale_ = true; };
    const QAbstractItemModel* model = tree->model();
    connections_ = {QObject::connect(model, &QAbstractItemModel::rowsInserted, tree, stale),
                    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, tree, stale),
                    QObject::connect(model, &QAbstractItemModel::rowsRemoved, tree, stale),
                    QObject::connect(model, &QAbstractItemModel::layoutChanged, tree, stale),
                    QObject::connect(model, &QAbstractItemModel::modelReset, tree, stale),
                    QObject::connect(tree, &QTreeView::expanded, tree, stale),
                    QObject::connect(tree, &QTreeView::collapsed, tree, stale)};
  }
  ~TreeAccessible() override {
    for (const auto& c : connections_) QObject::disconnect(c);
  }

  TreeView* tree() const { return static_cast<TreeView*>(widget()); }

  int childCount() const override { return static_cast<int>(shown().size()); }

  QAccessibleInterface* child(int index) const override {
    const auto& nodes = shown();
    if (index < 0 || index >= static_cast<int>(nodes.size())) return nullptr;
    return tree()->faceOf(nodes[static_cast<size_t>(index)]);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* face = dynamic_cast<const NodeAccessible*>(child);
    if (!face || face->tree() != tree()) return -1;
    shown();
    return rows_.value(face->node(), -1);
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint point = tree()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!tree()->viewport()->rect().contains(point)) return nullptr;
    auto* node = dynamic_cast<TreeView::Node*>(tree()->itemAt(point));
    return node ? tree()->faceOf(node) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    auto* node = dynamic_cast<TreeView::Node*>(tree()->currentItem());
    return node && tree()->keysHere() ? tree()->faceOf(node) : nullptr;
  }

 private:
  // The nodes shown, in order: what the view lays out as its rows.
  const std::vector<TreeView::Node*>& shown() const {
    if (!stale_) return nodes_;
    nodes_.clear();
    rows_.clear();
    const auto add = [this](auto&& self, QTreeWidgetItem* item) -> void {
      if (item->isHidden()) return;
      if (auto* node = dynamic_cast<TreeView::Node*>(item)) {
        rows_.insert(node, static_cast<int>(nodes_.size()));
        nodes_.push_back(node);
      }
      if (item->childCount() > 0 && item->isExpanded())
        for (int i = 0; i < item->childCount(); ++i) self(self, item->child(i));
    };
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) add(add, tree()->topLevelItem(i));
    stale_ = false;
    return nodes_;
  }

  mutable std::vector<TreeView::Node*> nodes_;
  mutable QHash<const TreeView::Node*, int> rows_;
  mutable bool stale_ = true;
  std::vector<QMetaObject::Connection> connections_;
};

namespace {

QAccessibleInterface* TreeFactory(const QString&, QObject* object) {
  auto* tree = qobject_cast<TreeView*>(object);
  return tree ? new TreeAccessible(tree) : nullptr;
}

}  // namespace

// --- A tree of Qt's own kind -----------------------------------------------------
//
// A QTreeView or QTreeWidget of a window that is not a TreeView (the builder's
// folder tree) is read as Qt reads one: a table of the rows shown, under one
// header row (shown or not), numbered as the view numbers them in its own
// events. Each cell keeps one object while its row is in the model; Qt's own
// made a new one each time a reader asked for a cell, so the cell a reader
// was told took the focus was never among those it found walking the window,
// and its review of the window began at the window's first line.

namespace {

class ViewTreeAccessible;

class ViewTreeCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  // A cell of the row shown at index, or (column >= 0, index invalid) the
  // header of that column.
  ViewTreeCell(QTreeView* view, const QModelIndex& index, int headerColumn = -1)
      : view_(view), index_(index), headerColumn_(headerColumn) {}

  bool header() const { return headerColumn_ >= 0; }
  const QPersistentModelIndex& index() const { return index_; }

  bool isValid() const override {
    if (!view_ || !view_->model()) return false;
    return header() ? headerColumn_ < view_->model()->columnCount(view_->rootIndex()) : index_.isValid();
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
    return t == QAccessible::TableCellInterface && !header() ? static_cast<QAccessibleTableCellInterface*>(this)
                                                             : nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (header())
      return t == QAccessible::Name ? view_->model()->headerData(headerColumn_, Qt::Horizontal).toString() : QString();
    if (t == QAccessible::Description) return index_.data(Qt::AccessibleDescriptionRole).toString();
    if (t != QAccessible::Name) return {};
    const QString heard = index_.data(Qt::AccessibleTextRole).toString();
    return heard.isEmpty() ? index_.data(Qt::DisplayRole).toString() : heard;
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    if (header()) {
      const QHeaderView* h = view_->header();
      const QRect r(h->sectionViewportPosition(headerColumn_), 0, h->sectionSize(headerColumn_), h->height());
      return {h->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    const QRect r = view_->visualRect(index_);
    return {view_->viewport()->mapToGlobal(r.topLeft()), r.size()};
  }
  QAccessible::Role role() const override { return header() ? QAccessible::ColumnHeader : QAccessible::TreeItem; }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    if (!view_->isVisible()) s.invisible = true;
    if (header()) {
      if (view_->isHeaderHidden() || view_->header()->isSectionHidden(headerColumn_)) s.invisible = true;
      return s;
    }
    if (!view_->viewport()->rect().intersects(view_->visualRect(index_))) s.offscreen = true;
    const Qt::ItemFlags flags = index_.flags();
    if (flags & Qt::ItemIsSelectable) {
      s.selectable = true;
      s.focusable = true;
      if (view_->selectionMode() == QAbstractItemView::MultiSelection) s.multiSelectable = true;
      if (view_->selectionMode() == QAbstractItemView::ExtendedSelection) s.extSelectable = true;
    }
    if (view_->selectionModel() && view_->selectionModel()->isSelected(index_)) s.selected = true;
    if (view_->currentIndex() == index_ && view_->hasFocus()) s.focused = true;
    const QVariant tick = index_.data(Qt::CheckStateRole);
    if ((flags & Qt::ItemIsUserCheckable) && tick.isValid()) {
      s.checkable = true;
      s.checked = tick.toInt() == Qt::Checked;
    }
    if (view_->model()->hasChildren(index_)) {
      s.expandable = true;
      s.expanded = view_->isExpanded(index_);
      s.collapsed = !s.expanded;
    }
    return s;
  }

  // --- QAccessibleTableCellInterface
  bool isSelected() const override {
    return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index_);
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return index_.column(); }
  int rowIndex() const override;
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  ViewTreeAccessible* tree() const;

  QPointer<QTreeView> view_;
  QPersistentModelIndex index_;
  int headerColumn_;
};

class ViewTreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ViewTreeAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {
    const auto stale = [this] { stale_ = true; };
    const QAbstractItemModel* model = view->model();
    connections_ = {QObject::connect(model, &QAbstractItemModel::rowsInserted, view, stale),
                    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, stale),
                    QObject::connect(model, &QAbstractItemModel::rowsMoved, view, stale),
                    QObject::connect(model, &QAbstractItemModel::columnsInserted, view, stale),
                    QObject::connect(model, &QAbstractItemModel::columnsRemoved, view, stale),
                    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, stale),
                    QObject::connect(model, &QAbstractItemModel::modelReset, view, stale),
                    QObject::connect(view, &QTreeView::expanded, view, stale),
                    QObject::connect(view, &QTreeView::collapsed, view, stale)};
  }
  ~ViewTreeAccessible() override {
    for (const auto& c : connections_) QObject::disconnect(c);
    for (QAccessible::Id id : std::as_const(cells_))
      if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : std::as_const(headers_))
      if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
  }

  QTreeView* view() const { return static_cast<QTreeView*>(widget()); }
  int columns() const { return view()->model() ? view()->model()->columnCount(view()->rootIndex()) : 0; }
  int rows() const { return static_cast<int>(shown().size()); }
  // The row the index is shown at, -1 where it is not shown.
  int rowOf(const QModelIndex& index) const {
    shown();
    return rowOf_.value(QPersistentModelIndex(index.sibling(index.row(), 0)), -1);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  int childCount() const override { return columns() == 0 ? 0 : (rows() + 1) * columns(); }
  QAccessibleInterface* child(int index) const override {
    const int cols = columns();
    if (index < 0 || cols == 0 || index >= childCount()) return nullptr;
    const int row = index / cols - 1;
    const int column = index % cols;
    return row < 0 ? columnHeader(column) : cellAt(row, column);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* c = dynamic_cast<const ViewTreeCell*>(child);
    if (!c || c->parent() != this || !c->isValid()) return -1;
    if (c->header()) return indexOfHeader(c);
    const int row = rowOf(c->index());
    return row < 0 ? -1 : (row + 1) * columns() + c->index().column();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view()->viewport()->rect().contains(point)) return nullptr;
    const QModelIndex i = view()->indexAt(point);
    return i.isValid() ? cell(i) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex i = view()->currentIndex();
    return view()->hasFocus() && i.isValid() ? cell(i) : nullptr;
  }

  // The cell of the index (one object while its row is in the model).
  QAccessibleInterface* cell(const QModelIndex& index) const {
    QAccessible::Id& id = cells_[QPersistentModelIndex(index)];
    if (id == 0 || !QAccessible::accessibleInterface(id))
      id = QAccessible::registerAccessibleInterface(new ViewTreeCell(view(), index));
    return QAccessible::accessibleInterface(id);
  }
  QAccessibleInterface* columnHeader(int column) const {
    if (column < 0 || column >= columns()) return nullptr;
    QAccessible::Id& id = headers_[column];
    if (id == 0 || !QAccessible::accessibleInterface(id))
      id = QAccessible::registerAccessibleInterface(new ViewTreeCell(view(), QModelIndex(), column));
    return QAccessible::accessibleInterface(id);
  }

  // --- QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    const auto& nodes = shown();
    if (row < 0 || row >= static_cast<int>(nodes.size()) || column < 0 || column >= columns()) return nullptr;
    const QModelIndex first = nodes[static_cast<size_t>(row)];
    return first.isValid() ? cell(first.sibling(first.row(), column)) : nullptr;
  }
  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> out;
    if (view()->selectionModel())
      for (const QModelIndex& i : view()->selectionModel()->selectedIndexes()) out << cell(i);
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
    if (view()->selectionModel())
      for (const QModelIndex& i : view()->selectionModel()->selectedRows())
        if (const int row = rowOf(i); row >= 0) out << row;
    return out;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override {
    const auto& nodes = shown();
    return row >= 0 && row < static_cast<int>(nodes.size()) && view()->selectionModel() &&
           view()->selectionModel()->isRowSelected(nodes[static_cast<size_t>(row)].row(),
                                                   nodes[static_cast<size_t>(row)].parent());
  }
  bool selectRow(int row) override {
    const auto& nodes = shown();
    if (row < 0 || row >= static_cast<int>(nodes.size())) return false;
    view()->setCurrentIndex(nodes[static_cast<size_t>(row)]);
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override {
    if (!isRowSelected(row)) return false;
    view()->selectionModel()->clearSelection();
    return true;
  }
  bool unselectColumn(int) override { return false; }
  // Rows shown, hidden, come or gone (the view tells a branch expanded or
  // collapsed this way): the rows are counted again when next asked for.
  void modelChange(QAccessibleTableModelChangeEvent*) override { stale_ = true; }

 private:
  int indexOfHeader(const ViewTreeCell* header) const {
    for (auto it = headers_.cbegin(); it != headers_.cend(); ++it)
      if (QAccessible::accessibleInterface(it.value()) == header) return it.key();
    return -1;
  }

  // The rows shown, in order, by their first column: what the view lays out.
  // The cells of rows gone from the model go with them.
  const std::vector<QPersistentModelIndex>& shown() const {
    if (!stale_) return rows_;
    rows_.clear();
    rowOf_.clear();
    const QAbstractItemModel* model = view()->model();
    QModelIndex at = model ? model->index(0, 0, view()->rootIndex()) : QModelIndex();
    while (at.isValid() && view()->isRowHidden(at.row(), at.parent())) at = model->sibling(at.row() + 1, 0, at);
    for (; at.isValid(); at = view()->indexBelow(at)) {
      rowOf_.insert(QPersistentModelIndex(at), static_cast<int>(rows_.size()));
      rows_.emplace_back(at);
    }
    for (auto it = cells_.begin(); it != cells_.end();) {
      if (it.key().isValid()) {
        ++it;
        continue;
      }
      if (QAccessible::accessibleInterface(it.value())) QAccessible::deleteAccessibleInterface(it.value());
      it = cells_.erase(it);
    }
    stale_ = false;
    return rows_;
  }

  mutable std::vector<QPersistentModelIndex> rows_;
  mutable QHash<QPersistentModelIndex, int> rowOf_;
  mutable QHash<QPersistentModelIndex, QAccessible::Id> cells_;
  mutable QHash<int, QAccessible::Id> headers_;
  mutable bool stale_ = true;
  std::vector<QMetaObject::Connection> connections_;
};

ViewTreeAccessible* ViewTreeCell::tree() const {
  return dynamic_cast<ViewTreeAccessible*>(QAccessible::queryAccessibleInterface(view_.data()));
}

int ViewTreeCell::rowIndex() const {
  ViewTreeAccessible* t = isValid() && !header() ? tree() : nullptr;
  return t ? t->rowOf(index_) : -1;
}

QList<QAccessibleInterface*> ViewTreeCell::columnHeaderCells() const {
  ViewTreeAccessible* t = isValid() && !header() ? tree() : nullptr;
  QAccessibleInterface* head = t ? t->columnHeader(index_.column()) : nullptr;
  return head ? QList<QAccessibleInterface*>{head} : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* ViewTreeFactory(const QString& className, QObject* object) {
  // Asked for Qt's own classes only: a view of a class with an interface of
  // its own (a TreeView, a ListView) is given that one first.
  if (className != QLatin1String("QTreeWidget") && className != QLatin1String("QTreeView")) return nullptr;
  auto* view = qobject_cast<QTreeView*>(object);
  if (!view || qobject_cast<TreeView*>(object) || !view->model()) return nullptr;
  return new ViewTreeAccessible(view);
}

}  // namespace

void InstallTreeAccessibility() {
  QAccessible::removeFactory(&ViewTreeFactory);
  QAccessible::installFactory(&ViewTreeFactory);
}

// --- A node opened by a key -------------------------------------------------------

namespace {

// Notes the current node as a key comes and, once the key is handled (by
// the tree or by a window's own key handler before it), says the node when
// the key opened it.
class ExpandedByKeys : public QObject {
 public:
  static constexpr const char* kName = "palixExpandedByKeys";
  explicit ExpandedByKeys(QTreeView* tree) : QObject(tree), tree_(tree) {
    setObjectName(QLatin1String(kName));
    tree->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const QPersistentModelIndex node = tree_->currentIndex();
    if (!node.isValid() || tree_->isExpanded(node)) return false;
    QMetaObject::invokeMethod(
        this,
        [this, node] {
          if (!node.isValid() || tree_->currentIndex() != node || !tree_->isExpanded(node) ||
              !tree_->model()->hasChildren(node))
            return;
          speech::Announce(tree_, QStringLiteral("expanded"));
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  QTreeView* tree_;
};

}  // namespace

void SayExpandedByKeys(QTreeView* tree) {
  if (!tree || tree->findChild<QObject*>(QLatin1String(ExpandedByKeys::kName), Qt::FindDirectChildrenOnly)) return;
  new ExpandedByKeys(tree);
}

// --- The tree -------------------------------------------------------------------

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
  [[maybe_unused]] static const bool accessible = [] {
    QAccessible::installFactory(&TreeFactory);
    return true;
  }();
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(SingleSelection);
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    if (auto* n = dynamic_cast<Node*>(item)) NodeClick.raise(n->key());
  });
  SayExpandedByKeys(this);
}

// The nodes go while the tree is whole.
TreeView::~TreeView() { Clear(); }

QAccessibleInterface* TreeView::faceOf(Node* node) {
  if (node->face == 0) node->face = QAccessible::registerAccessibleInterface(new NodeAccessible(this, node));
  return QAccessible::accessibleInterface(node->face);
}

// The tree has the keyboard when it has Qt's focus, and also when it is its
// window's focus widget while Qt counts no window of ours active (as between
// a window going and the window manager's activation of the next reaching
// Qt): a key pressed then still comes to the window's focus widget.
bool TreeView::keysHere() const {
  if (hasFocus()) return true;
  const QWidget* active = QApplication::activeWindow();
  return isVisible() && window()->focusWidget() == this && (!active || !active->isVisible());
}

TreeView::Node* TreeView::node(const QString& key) const {
  Node* n = nodes_.value(key, nullptr);
  if (!n) platform::Raise(platform::err::SubscriptOutOfRange);
  return n;
}

void TreeView::Clear() {
  nodes_.clear();
  clear();
}

void TreeView::Add(const QString& parentKey, const QString& key, const QString& text) {
  if (nodes_.contains(key)) platform::Raise(platform::err::KeyAlreadyInCollection);
  Node* parent = parentKey.isEmpty() ? nullptr : node(parentKey);
  auto* n = new Node(key);
  n->setText(0, text);
  if (parent) {
    // In a sorted branch after every child it does not come before (the
    // same texts keep the order they came in).
    int at = parent->childCount();
    if (parent->sorted) {
      int low = 0;
      while (low < at) {
        const int mid = low + (at - low) / 2;
        if (Before(text, static_cast<Node*>(parent->child(mid))->shown())) at = mid;
        else low = mid + 1;
      }
    }
    parent->insertChild(at, n);
  } else {
    addTopLevelItem(n);
  }
  nodes_.insert(key, n);
}

void TreeView::forget(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
  if (auto* n = dynamic_cast<Node*>(item)) nodes_.remove(n->key());
}

void TreeView::Remove(const QString& key) {
  Node* n = node(key);
  forget(n);
  delete n;
}

QStringList TreeView::Keys() const {
  QStringList keys;
  for (QTreeWidgetItemIterator it(const_cast<TreeView*>(this)); *it; ++it)
    if (auto* n = dynamic_cast<Node*>(*it)) keys << n->key();
  return keys;
}

QString TreeView::Parent(const QString& key) const {
  auto* p = dynamic_cast<Node*>(node(key)->parent());
  return p ? p->key() : QString();
}

QString TreeView::Child(const QString& key) const {
  Node* n = node(key);
  auto* c = n->childCount() > 0 ? dynamic_cast<Node*>(n->child(0)) : nullptr;
  return c ? c->key() : QString();
}

long TreeView::Children(const QString& key) const { return node(key)->childCount(); }

QString TreeView::Text(const QString& key) const { return node(key)->shown(); }

void TreeView::setText(const QString& key, const QString& text) {
  Node* n = node(key);
  if (n->shown() == text) return;
  n->setText(0, text);
  auto* p = dynamic_cast<Node*>(n->parent());
  if (!p || !p->sorted) return;
  // Still between its neighbours, the node stays; otherwise the branch is put
  // in order again, which moves this node alone.
  const int at = p->indexOfChild(n);
  const bool afterPrevious = at == 0 || !Before(text, static_cast<Node*>(p->child(at - 1))->shown());
  const bool beforeNext = at + 1 >= p->childCount() || !Before(static_cast<Node*>(p->child(at + 1))->shown(), text);
  if (!afterPrevious || !beforeNext) p->sortChildren(0, Qt::AscendingOrder);
}

QString TreeView::Tag(const QString& key) const { return node(key)->tag; }
void TreeView::setTag(const QString& key, const QString& tag) { node(key)->tag = tag; }

long TreeView::ForeColor(const QString& key) const {
  const long c = node(key)->foreColor;
  return c < 0 ? color::WindowText : c;
}

// The item's own change signal would look for the item's row among all its
// siblings (a branch of N nodes coloured one by one would cost N squared):
// the colour is set quietly and the tree painted again.
void TreeView::setForeColor(const QString& key, long oleColor) {
  Node* n = node(key);
  n->foreColor = oleColor;
  {
    const QSignalBlocker quiet(model());
    n->setForeground(0, ToQColor(oleColor, palette()));
  }
  viewport()->update();
}

bool TreeView::Sorted(const QString& key) const { return node(key)->sorted; }

// A branch sorted already is in order: its children found their places as
// they came.
void TreeView::setSorted(const QString& key, bool sorted) {
  Node* n = node(key);
  if (sorted && !n->sorted) n->sortChildren(0, Qt::AscendingOrder);
  n->sorted = sorted;
}

bool TreeView::Expanded(const QString& key) const { return node(key)->isExpanded(); }
void TreeView::setExpanded(const QString& key, bool expanded) { node(key)->setExpanded(expanded); }

QString TreeView::SelectedItem() const {
  auto* n = dynamic_cast<Node*>(currentItem());
  return n && n->isSelected() ? n->key() : QString();
}

void TreeView::setSelectedItem(const QString& key) {
  Node* n = node(key);
  setCurrentItem(n);
}

void TreeView::EnsureVisible(const QString& key) {
  Node* n = node(key);
  for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) p->setExpanded(true);
  scrollToItem(n);
}

void TreeView::Refresh() { viewport()->update(); }

// Right after the tree's own focus event, the reader's focus goes on to the
// current node, so the first move is not the first node heard.
void TreeView::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  QMetaObject::invokeMethod(
      this,
      [this] {
        auto* n = dynamic_cast<Node*>(currentItem());
        if (!n || !keysHere()) return;
        QAccessibleEvent focus(faceOf(n), QAccessible::Focus);
        SendAccessibleEvent(focus);
      },
      Qt::QueuedConnection);
}

// A reader hears the move as one focus event for the node that became
// current. (The tree view's own handling, passed over here, tells it by a
// row number that counts the hidden header, which the tree's items do not.)
void TreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  auto* n = dynamic_cast<Node*>(itemFromIndex(current));
  if (!n || !keysHere()) return;
  QAccessibleEvent event(faceOf(n), QAccessible::Focus);
  SendAccessibleEvent(event);
}

// The same for the selection: told for the nodes it took in and left. A
// key's selection is told once the key is handled, and only when the key
// did not move the current node: the move's focus event says it (the node
// heard is selected, the one left is not), and a reader that is sent three
// events a move falls behind the keys.
void TreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
  const auto tell = [this](const QItemSelection& range, QAccessible::Event type) {
    for (const QModelIndex& index : range.indexes()) {
      if (auto* n = dynamic_cast<Node*>(itemFromIndex(index))) {
        if (keySelections_) {
          keySelections_->push_back({n->key(), type});
          continue;
        }
        QAccessibleEvent event(faceOf(n), type);
        SendAccessibleEvent(event);
      }
    }
  };
  tell(selected, QAccessible::SelectionAdd);
  tell(deselected, QAccessible::SelectionRemove);
}

void TreeView::keyPressEvent(QKeyEvent* event) {
  QTreeWidgetItem* before = currentItem();
  std::vector<KeySelection> selections;
  {
    const QScopedValueRollback<std::vector<KeySelection>*> told(keySelections_, &selections);
    QTreeWidget::keyPressEvent(event);
  }
  if (currentItem() != before) {
    if (auto* n = dynamic_cast<Node*>(currentItem())) NodeClick.raise(n->key());
    return;
  }
  for (const KeySelection& told : selections) {
    if (Node* n = nodes_.value(told.key, nullptr)) {
      QAccessibleEvent selection(faceOf(n), told.type);
      SendAccessibleEvent(selection);
    }
  }
}

}  // namespace controls
