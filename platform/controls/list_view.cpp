/*
 * Shows rows as the top-level items of a tree widget, keeping each row's key in a user role and,
 * for check boxes, the last tick seen, so that a technician's tick can be told from any other item
 * change. Each column's own width is kept in ownWidths_; shareTheView decides the widths shown,
 * shrinking wide columns when the viewport is too narrow. A header drag is counted as sizing by
 * hand only while a mouse button is held on the header and no shares are being set. Once it is,
 * the sharing stops for good. settingCheck_ is raised around code edits so itemChanged stays
 * silent.
 */
#include "platform/controls/list_view.h"

#include "platform/boundary.h"
#include "platform/controls/cut_cell_tips.h"
#include "platform/controls/list_view_accessible.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <algorithm>

namespace controls {

namespace {
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kCheckedRole = Qt::UserRole + 2;  // the check state last seen
}  // namespace

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  InstallListViewAccessibility(this);
  AnnounceCurrentOnFocus(this);
  TipCutCells(*this);
  // A column the technician sizes by hand: the widths are the technician's.
  header()->viewport()->installEventFilter(this);
  platform::boundary::Connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    // sectionResized also fires when code sets a width, so only a resize under a held header
    // button counts as by hand.
    if (!headerPressed_ || sharing_) return;
    sizedByHand_ = true;
    // A column past the stored widths is marked as sized by hand but keeps no width of its own.
    if (column < ownWidths_.size()) ownWidths_[column] = width;
  });
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { emit columnClick(column); });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int column) {
    if (column != 0 || !checkboxes_ || settingCheck_) return;
    const bool now = it->checkState(0) == Qt::Checked;
    // itemChanged fires for text and colour changes too; only a tick that differs from the stored
    // one raises itemCheck.
    if (it->data(0, kCheckedRole).toBool() == now) return;
    it->setData(0, kCheckedRole, now);
    emit itemCheck(indexOfTopLevelItem(it));
  });
  connect(this, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* it, int) { emit rowClick(indexOfTopLevelItem(it)); });
}

void ListView::setColumns(const QStringList& headers) {
  setColumnCount(static_cast<int>(headers.size()));
  setHeaderLabels(headers);
  shareTheView();
}

void ListView::setColumnHiddenAt(int column, bool hidden) {
  setColumnHidden(column, hidden);
  shareTheView();
}

void ListView::setColumnWidth(int column, int width) {
  if (column < 0 || column >= columnCount()) return;
  // New columns are padded with the header's default width.
  ownWidths_.resize(columnCount(), header()->defaultSectionSize());
  ownWidths_[column] = width;
  // After sizing by hand the width is shown at once; otherwise the sharing decides.
  if (sizedByHand_) QTreeWidget::setColumnWidth(column, width);
  else shareTheView();
}

int ListView::ownColumnWidth(int column) const {
  return column >= 0 && column < ownWidths_.size() ? ownWidths_[column] : header()->defaultSectionSize();
}

void ListView::shareTheView() {
  if (sharing_ || sizedByHand_) return;
  // Setting widths below fires sectionResized; the rollback clears sharing_ on every return.
  const QScopedValueRollback<bool> setting(sharing_, true);
  ownWidths_.resize(columnCount(), header()->defaultSectionSize());
  QList<int> columns;  // those shown
  int total = 0;
  for (int column = 0; column < columnCount(); ++column) {
    if (isColumnHidden(column)) continue;
    columns << column;
    total += ownWidths_[column];
  }
  QList<int> widths = ownWidths_;
  const int room = viewport()->width();
  if (total > room) {
    // The widest columns narrow first, to the widest share that keeps every
    // column in the room, each no narrower than its header's text.
    QList<int> least = ownWidths_;
    int widest = 0;
    for (int column : columns) {
      // A column already narrower than its header text gets least equal to its own width, so it
      // never shrinks.
      least[column] = std::min(ownWidths_[column], header()->sectionSizeHint(column));
      widest = std::max(widest, ownWidths_[column]);
    }
    const auto widthAt = [&](int share) {
      int sum = 0;
      for (int column : columns) sum += std::clamp(share, least[column], ownWidths_[column]);
      return sum;
    };
    int share = 0;
    // Binary search for the largest share whose clamped widths fit. For example, with room 300,
    // own widths 200, 150 and 50, and least widths 80, 60 and 40, share 125 sums to 300 while 126
    // sums to 302. The widths become 125, 125 and 50. If even the least widths overflow, share
    // stays 0 and each column takes its least width. Rounding middle up lets the loop end.
    for (int high = widest; share < high;) {
      const int middle = (share + high + 1) / 2;
      if (widthAt(middle) <= room) share = middle;
      else high = middle - 1;
    }
    for (int column : columns) widths[column] = std::clamp(share, least[column], ownWidths_[column]);
  }
  // Only changed widths are set, to avoid needless resize signals.
  for (int column : columns)
    if (columnWidth(column) != widths[column]) QTreeWidget::setColumnWidth(column, widths[column]);
}

bool ListView::viewportEvent(QEvent* event) {
  const bool handled = QTreeWidget::viewportEvent(event);
  // Called after the base class so the viewport already has its new width.
  if (event->type() == QEvent::Resize) shareTheView();
  return handled;
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
      headerPressed_ = true;
    else if (event->type() == QEvent::MouseButtonRelease) headerPressed_ = false;
  }
  return QTreeWidget::eventFilter(watched, event);
}

void ListView::setCheckboxes(bool on) { checkboxes_ = on; }

int ListView::add(const QString& key, const QString& text) {
  auto* it = new QTreeWidgetItem(this);
  // Building the item fires itemChanged, which must not count as a technician's tick.
  settingCheck_ = true;
  it->setText(0, text);
  it->setData(0, kKeyRole, key);
  if (checkboxes_) {
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(0, Qt::Unchecked);
    // Stored so the first click is compared with unticked.
    it->setData(0, kCheckedRole, false);
  }
  settingCheck_ = false;
  return indexOfTopLevelItem(it);
}

void ListView::clearRows() { clear(); }

int ListView::findKey(const QString& key) const {
  // The first row with a matching key wins if keys repeat.
  for (int i = 0; i < count(); ++i)
    if (topLevelItem(i)->data(0, kKeyRole).toString() == key) return i;
  return -1;
}

QTreeWidgetItem* ListView::item(int row) const { return topLevelItem(row); }

QString ListView::key(int row) const { return item(row) ? item(row)->data(0, kKeyRole).toString() : QString(); }
QString ListView::text(int row) const { return item(row) ? item(row)->text(0) : QString(); }
QString ListView::subItem(int row, int i) const { return item(row) ? item(row)->text(i) : QString(); }

void ListView::setSubItem(int row, int i, const QString& value) {
  if (auto* it = item(row)) {
    settingCheck_ = true;
    it->setText(i, value);
    settingCheck_ = false;
  }
}

bool ListView::checked(int row) const { return item(row) && item(row)->checkState(0) == Qt::Checked; }

void ListView::setChecked(int row, bool on) {
  auto* it = item(row);
  // Lists without check boxes ignore ticks from code.
  if (!it || !checkboxes_) return;
  settingCheck_ = true;
  it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  it->setData(0, kCheckedRole, on);
  settingCheck_ = false;
}

void ListView::setRowColor(int row, const QColor& color) {
  if (auto* it = item(row)) {
    settingCheck_ = true;
    // Every column is coloured, but rowColor reads only column 0.
    for (int c = 0; c < columnCount(); ++c) it->setForeground(c, color);
    settingCheck_ = false;
  }
}

QColor ListView::rowColor(int row) const { return item(row) ? item(row)->foreground(0).color() : QColor(); }

int ListView::selectedRow() const {
  const auto items = selectedItems();
  return items.isEmpty() ? -1 : indexOfTopLevelItem(items.first());
}

void ListView::setSelectedRow(int row) {
  if (auto* it = item(row)) {
    setCurrentItem(it);
    it->setSelected(true);
  } else {
    // An out-of-range row clears the selection.
    clearSelection();
  }
}

void ListView::sortBy(int column, bool descending) {
  sortColumn_ = column;
  descending_ = descending;
  // Sorts once: rows added later are not put in order, and row indices change after the sort.
  sortItems(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

}  // namespace controls
