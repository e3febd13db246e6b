/*
 * Gives every StatusList an accessibility interface whose children are its lines. The installed
 * factory hands a StatusListAccessible to a StatusList; that interface makes a
 * StatusLineAccessible for a row only when child is asked for it, registers it with the layer and
 * keeps its id by row, so each later ask for that row gets the same interface. A line reads its
 * text, role, state and rect from the list each time it is asked, so it follows the list without
 * being told. Before rows are removed or the model is reset, the registered lines are deleted and
 * their ids forgotten, so a line asked for afterwards is made new.
 */
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/status_list_accessible.h"

#include "flashwizard/wizard/status_list.h"

#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStandardItem>
#include <QStandardItemModel>
#include <vector>

namespace wizard {

namespace {

class StatusListAccessible;

// One line of the list, addressed by its row.
class StatusLineAccessible : public QAccessibleInterface {
 public:
  // The QPointer reads null once the list is destroyed, which makes isValid false and every
  // reading empty.
  StatusLineAccessible(StatusList* list, int row) : list_(list), row_(row) {}

  int row() const { return row_; }
  const StatusList* list() const { return list_; }

  // A row past the end, as after a clear, makes the line invalid. The row is never negative, since
  // child only makes lines for 0 to count-1.
  bool isValid() const override { return list_ && row_ < list_->count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  // The layer's interface for the list, the one whose child made this line.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    // Only the name is given; every other text is empty.
    return list_->item(row_)->text();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    // visualRect is in viewport coordinates: the top-left is mapped to the screen and the size
    // kept.
    const QRect r = list_->visualRect(index());
    return {list_->viewport()->mapToGlobal(r.topLeft()), r.size()};
  }
  // A blank line only parts the lines around it: a reader tells it as such.
  QAccessible::Role role() const override {
    // A line of spaces trims to empty and is a Separator too.
    return isValid() && list_->item(row_)->text().trimmed().isEmpty() ? QAccessible::Separator : QAccessible::ListItem;
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    const QModelIndex i = index();
    if (list_->selectionModel()->isSelected(i)) s.selected = true;
    // Focused only while the list itself has the focus, not merely while the row is current.
    if (list_->currentIndex() == i && list_->hasFocus()) s.focused = true;
    if (!list_->isVisible()) s.invisible = true;
    // After many lines with the view at the end, row 0's rect lies above the viewport, so it reads
    // offscreen.
    if (!list_->viewport()->rect().intersects(list_->visualRect(i))) s.offscreen = true;
    return s;
  }

 private:
  QModelIndex index() const { return list_->model()->index(row_, 0); }

  QPointer<StatusList> list_;
  int row_;
};

// The list: its lines are its children, in order.
class StatusListAccessible : public QAccessibleWidget {
 public:
  explicit StatusListAccessible(StatusList* list) : QAccessibleWidget(list, QAccessible::List) {
    // Lines go away only all at once (clear) or by a reset; either way the
    // lines made so far are dropped, whatever their row.
    const QAbstractItemModel* model = list->model();
    // The lambdas capture this, which is why the destructor disconnects them before the interface
    // goes.
    connections_ = {common::boundary::Connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, list,
                                              [this] { dropLines(); }),
                    common::boundary::Connect(model, &QAbstractItemModel::modelAboutToBeReset, list,
                                              [this] { dropLines(); })};
  }
  ~StatusListAccessible() override {
    for (const auto& c : connections_) QObject::disconnect(c);
    // The ids are deleted through the layer, which owns the interfaces registered with it.
    dropLines();
  }

  StatusList* list() const { return static_cast<StatusList*>(widget()); }

  int childCount() const override { return list()->count(); }

  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // lines_ grows only when a row past its end is asked for, straight to the full count with 0 in
    // the new slots: with 5 slots and 16000 lines, child(15999) resizes to 16000 and makes one
    // interface. lines_ is mutable because child is const.
    if (lines_.size() <= static_cast<size_t>(index)) lines_.resize(static_cast<size_t>(childCount()), 0);
    QAccessible::Id& id = lines_[static_cast<size_t>(index)];
    // Registering gives the layer the interface and an id; keeping the id means a row asked twice
    // returns the same interface, so comparing interfaces works.
    if (id == 0) id = QAccessible::registerAccessibleInterface(new StatusLineAccessible(list(), index));
    return QAccessible::accessibleInterface(id);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* line = dynamic_cast<const StatusLineAccessible*>(child);
    if (!line) return -1;
    // A line of another list, or one whose row is gone, is no child here.
    if (line->list() != list() || !line->isValid()) return -1;
    return line->row();
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
    // The screen point is mapped to the viewport first; a point off the viewport, as on the frame,
    // finds no line.
    if (!list()->viewport()->rect().contains(point)) return nullptr;
    const QModelIndex index = list()->indexAt(point);
    return index.isValid() ? child(index.row()) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    const int row = list()->currentRow();
    // currentRow is negative when no row is current, which gives no focus child even with the
    // focus.
    return list()->hasFocus() && row >= 0 ? child(row) : nullptr;
  }

 private:
  void dropLines() {
    for (QAccessible::Id id : lines_)
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    lines_.clear();
  }

  mutable std::vector<QAccessible::Id> lines_;  // by row; 0 = not made yet
  std::vector<QMetaObject::Connection> connections_;
};

// The layer asks with a class name; any other name returns nullptr.
QAccessibleInterface* StatusListFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(StatusList::staticMetaObject.className())) return nullptr;
  auto* list = qobject_cast<StatusList*>(object);
  return list ? new StatusListAccessible(list) : nullptr;
}

}  // namespace

void InstallStatusListAccessibility() {
  // A function-local static is initialised once, so the factory is installed once however often
  // this is called.
  [[maybe_unused]] static const bool installed = [] {
    QAccessible::installFactory(&StatusListFactory);
    return true;
  }();
}

}  // namespace wizard
