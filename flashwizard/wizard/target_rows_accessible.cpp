/*
 * Announces to a screen reader each tick or untick of a target list's rows. AnnounceTicks gives
 * the list a TickAnnouncer as its child, so it lives as long as the list. The announcer watches
 * column 0's changes and keeps each top-level item's last seen tick, so only a changed tick goes
 * on. That change becomes a state-change event for the row's first cell, sent to the listener
 * SetTickListener set, or else to the accessibility layer.
 */
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/target_rows_accessible.h"

#include "platform/controls/list_view.h"
#include "platform/process_state.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QHash>
#include <QObject>
#include <QTreeWidgetItem>

namespace wizard {

namespace {

TickListener g_tickListener;
// The process state can ask whether a listener is set and set it back to none.
const platform::state::Registration kTickListenerState(
    "target list tick listener", platform::state::Kind::Reset, [] { return static_cast<bool>(g_tickListener); },
    [] { g_tickListener = nullptr; });

// Keeps each row's last announced tick, so that other changes of the row
// (its texts, its colour) announce nothing.
class TickAnnouncer : public QObject {
 public:
  explicit TickAnnouncer(controls::ListView* list) : QObject(list), list_(list) {
    common::boundary::Connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
      if (column == 0 && item) changed(item);
    });
    common::boundary::Connect(list->model(), &QAbstractItemModel::modelAboutToBeReset, this,
                              [this] { ticked_.clear(); });
    common::boundary::Connect(list->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                              [this](const QModelIndex& parent, int first, int last) {
                                if (parent.isValid()) return;
                                // The table is keyed by item pointer; a removed row is forgotten
                                // before it goes.
                                for (int row = first; row <= last; ++row) ticked_.remove(list_->topLevelItem(row));
                              });
  }

 private:
  void changed(QTreeWidgetItem* item) {
    if (!(item->flags() & Qt::ItemIsUserCheckable)) return;
    const bool ticked = item->checkState(0) == Qt::Checked;
    const auto seen = ticked_.find(item);
    // A change of the row's text leaves the tick as it was and announces nothing.
    if (seen != ticked_.end() && *seen == ticked) return;
    const bool known = seen != ticked_.end();
    ticked_.insert(item, ticked);
    // A row seen first unticked is only recorded.
    if (!known && !ticked) return;  // a new row starts unticked
    // With no listener and no reader listening, nothing is built.
    if (!g_tickListener && !QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list_);
    QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
    if (!table) return;
    const int row = list_->indexOfTopLevelItem(item);
    QAccessibleInterface* cell = row >= 0 ? table->cellAt(row, 0) : nullptr;
    if (!cell) return;
    QAccessible::State changes;
    changes.checked = true;
    QAccessibleStateChangeEvent event(list_, changes);
    // The event names the cell by its index among the list interface's children.
    event.setChild(iface->indexOfChild(cell));
    if (g_tickListener) g_tickListener(event);
    else QAccessible::updateAccessibility(&event);
  }

  controls::ListView* list_;
  QHash<const QTreeWidgetItem*, bool> ticked_;
};

}  // namespace

void AnnounceTicks(controls::ListView* list) {
  if (list) new TickAnnouncer(list);
}

void SetTickListener(TickListener listener) { g_tickListener = std::move(listener); }

}  // namespace wizard
