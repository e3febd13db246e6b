#pragma once
// The tree view: nodes addressed by a unique key, each with a text, a tag and
// a text colour (a number in the designs' form, controls/ole_color.h), under
// a parent node or at the top. A node whose children are sorted keeps them
// in the order of their texts (letter case aside, then by case; the same
// texts in the order they came) as children come: a node added finds its
// place by a binary search, so filling a branch of N nodes costs N log N
// comparisons, and a renamed node moves only when it no longer stands
// between its neighbours.
//
// A screen reader sees the nodes shown as the tree's items: each node keeps
// one accessible object for as long as it is in the tree, and a move of the
// current node is one focus event for the node that became current (a
// change of the selection by the code or the mouse is one event for each
// node it takes in or leaves; a key's, only where the key moved no node).
//
// NodeClick(key) follows a technician's click on a node and every move of the
// selection by the keyboard; selecting a node from code raises nothing.
// Listeners run inside Qt's event handling: subscribe through the window's
// event boundary.
//
// Errors: a key already in the tree raises 457, a key (or parent key) that
// is not in the tree raises 9.
#include "platform/event.h"

#include <QAccessible>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <vector>

class QAccessibleInterface;

namespace controls {

// A node that a key opens (Right, "+") is said once as "expanded": a reader
// follows the current node, which stays where it was, and is told nothing
// else of it. Every TreeView does this; another tree of a window asks for it.
void SayExpandedByKeys(QTreeView* tree);

// Makes the accessibility layer give every QTreeView and QTreeWidget of a
// window that has no interface of its own (not a TreeView) one whose cells
// keep their objects while their rows are in the model (Qt's own gives a new
// object each time a reader asks, and a reader that walks the window never
// finds the one it was told has the focus); its rows, numbers and states are
// Qt's own. Installed as the text boxes' is.
void InstallTreeAccessibility();

class TreeView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TreeView(QWidget* parent = nullptr);
  ~TreeView() override;

  void Clear();
  // Adds a node under parentKey ("" for the top).
  void Add(const QString& parentKey, const QString& key, const QString& text);
  // Removes the node with its children.
  void Remove(const QString& key);
  bool Exists(const QString& key) const { return nodes_.contains(key); }
  long Count() const { return static_cast<long>(nodes_.size()); }
  // Every key, parents before their children, in the order shown.
  QStringList Keys() const;
  QString Parent(const QString& key) const;  // "" at the top
  QString Child(const QString& key) const;   // the first child's key, "" when none
  long Children(const QString& key) const;

  QString Text(const QString& key) const;
  void setText(const QString& key, const QString& text);
  QString Tag(const QString& key) const;
  void setTag(const QString& key, const QString& tag);
  long ForeColor(const QString& key) const;
  void setForeColor(const QString& key, long oleColor);
  bool Sorted(const QString& key) const;
  void setSorted(const QString& key, bool sorted);
  bool Expanded(const QString& key) const;
  void setExpanded(const QString& key, bool expanded);

  // The selected node's key ("" when none).
  QString SelectedItem() const;
  void setSelectedItem(const QString& key);
  // Expands the node's parents and scrolls it into view.
  void EnsureVisible(const QString& key);
  void Refresh();

  platform::Event<QString> NodeClick;  // key

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  class Node;
  QAccessibleInterface* faceOf(Node* node);  // the node's accessible object, made when first asked for
  bool keysHere() const;                     // whether the keyboard is in the tree
  friend class TreeAccessible;
  friend class NodeAccessible;
  Node* node(const QString& key) const;  // raises 9 when there is none
  void forget(QTreeWidgetItem* item);
  QHash<QString, Node*> nodes_;
  // The selection's changes of the key being handled, told once it is.
  struct KeySelection {
    QString key;
    QAccessible::Event type;
  };
  std::vector<KeySelection>* keySelections_ = nullptr;
};

}  // namespace controls
