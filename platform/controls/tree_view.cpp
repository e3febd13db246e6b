#include "platform/controls/tree_view.h"

#include "platform/controls/ole_color.h"
#include "platform/error.h"

#include <QKeyEvent>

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
  const QString& key() const { return key_; }
  // The text shown, kept beside the item's own so that ordering reads it
  // without going through the item's data.
  const QString& shown() const { return shown_; }
  QString tag;
  long foreColor = -1;  // -1: the tree's own
  bool sorted = false;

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

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(SingleSelection);
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    if (auto* n = dynamic_cast<Node*>(item)) NodeClick.raise(n->key());
  });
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

void TreeView::setForeColor(const QString& key, long oleColor) {
  Node* n = node(key);
  n->foreColor = oleColor;
  n->setForeground(0, ToQColor(oleColor, palette()));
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

void TreeView::keyPressEvent(QKeyEvent* event) {
  QTreeWidgetItem* before = currentItem();
  QTreeWidget::keyPressEvent(event);
  if (currentItem() != before) {
    if (auto* n = dynamic_cast<Node*>(currentItem())) NodeClick.raise(n->key());
  }
}

}  // namespace controls
