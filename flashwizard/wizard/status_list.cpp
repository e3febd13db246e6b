#include "flashwizard/wizard/status_list.h"

#include "common/windows/announcement.h"
#include "flashwizard/wizard/status_list_accessible.h"
#include "platform/controls/accessible_event.h"

#include <QAccessible>
#include <QEvent>
#include <QPersistentModelIndex>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>

namespace wizard {

namespace {
// The space the item delegate leaves around a line's text.
constexpr int TextMargin = 8;

// The parent, once the layer gives every status list the interface of its
// lines. Installed before the list is built: where a reader listens, the
// view's setModel tells of the model's reset, which makes the list's
// interface there and then, and the layer keeps the one it made. Installed
// after, the first list (the discovery page's) kept a scroll area's, which
// has no lines.
QWidget* WithLinesInterface(QWidget* parent) {
  InstallStatusListAccessibility();
  return parent;
}
}  // namespace

StatusList::StatusList(QWidget* parent)
    : QAbstractItemView(WithLinesInterface(parent)), model_(new QStandardItemModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int StatusList::count() const { return model_->rowCount(); }

QStandardItem* StatusList::item(int row) const { return model_->item(row); }

void StatusList::addItem(const QString& text) {
  auto* line = new QStandardItem(text);
  line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  model_->appendRow(line);
  // Heard as it is written, the way a log is (a blank line parts the others and says nothing).
  if (isVisible()) common::speech::Announce(this, text);
}

void StatusList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  // The reader follows the current line as the arrows move it.
  if (!current.isValid() || !hasFocus() || following_) return;
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(current.row());
  controls::SendAccessibleEvent(event);
}

void StatusList::focusInEvent(QFocusEvent* event) {
  QAbstractItemView::focusInEvent(event);
  // The reader's focus moves on to the line the list is on, right after the
  // list's own focus event; the line, not whichever the window has made
  // current by then.
  const QPersistentModelIndex line = currentIndex();
  if (!line.isValid()) return;
  QMetaObject::invokeMethod(
      this,
      [this, line] {
        if (!hasFocus() || !line.isValid() || currentIndex() != line) return;
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(line.row());
        controls::SendAccessibleEvent(focus);
      },
      Qt::QueuedConnection);
}

void StatusList::clear() {
  model_->removeRows(0, model_->rowCount());
  widest_ = 0;
  updateGeometries();
  viewport()->update();
}

int StatusList::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void StatusList::setCurrentRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  if (!index.isValid()) return;
  // The window following its newest line moves no reader: the line is announced as it is added.
  const bool wasFollowing = following_;
  following_ = true;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::Clear);
  following_ = wasFollowing;
  scrollTo(index);
}

int StatusList::rowHeight() const {
  // Measured on the first line, as the delegate lays it out, then kept.
  if (rowHeight_ > 0) return rowHeight_;
  const QModelIndex first = model_->index(0, 0);
  if (!first.isValid()) return fontMetrics().height() + 2;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  rowHeight_ = std::max(itemDelegate()->sizeHint(option, first).height(), 1);
  return rowHeight_;
}

int StatusList::rowsInSight() const { return std::max(1, viewport()->height() / rowHeight()); }

QRect StatusList::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model_) return {};
  const int h = rowHeight();
  return {-horizontalOffset(), index.row() * h - verticalOffset(), std::max(viewport()->width(), widest_), h};
}

void StatusList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int h = rowHeight();
  const int top = index.row() * h;
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  switch (hint) {
    case PositionAtTop: bar->setValue(top); break;
    case PositionAtBottom: bar->setValue(top + h - height); break;
    case PositionAtCenter: bar->setValue(top + h / 2 - height / 2); break;
    case EnsureVisible:
      if (top < bar->value()) bar->setValue(top);
      else if (top + h > bar->value() + height) bar->setValue(top + h - height);
      break;
  }
}

QModelIndex StatusList::indexAt(const QPoint& point) const {
  if (point.y() < 0) return {};
  return model_->index((point.y() + verticalOffset()) / rowHeight(), 0);
}

QModelIndex StatusList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = count();
  if (rows == 0) return {};
  int row = currentRow();
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious: row = std::max(0, row - 1); break;
    case MoveDown:
    case MoveNext: row = row < 0 ? 0 : row + 1; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = rows - 1; break;
    case MovePageUp: row = std::max(0, row - rowsInSight()); break;
    case MovePageDown: row = row + rowsInSight(); break;
    default: break;
  }
  return model_->index(std::clamp(row, 0, rows - 1), 0);
}

int StatusList::horizontalOffset() const { return horizontalScrollBar()->value(); }

int StatusList::verticalOffset() const { return verticalScrollBar()->value(); }

bool StatusList::isIndexHidden(const QModelIndex&) const { return false; }

void StatusList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
  const int rows = count();
  if (rows == 0) return;
  const QRect r = rect.normalized();
  const int h = rowHeight();
  const int first = std::clamp((r.top() + verticalOffset()) / h, 0, rows - 1);
  const int last = std::clamp((r.bottom() + verticalOffset()) / h, 0, rows - 1);
  selectionModel()->select(QItemSelection(model_->index(first, 0), model_->index(last, 0)), flags);
}

QRegion StatusList::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    const QRect top = visualRect(range.topLeft());
    const QRect bottom = visualRect(range.bottomRight());
    region += top.united(bottom);
  }
  return region;
}

void StatusList::updateGeometries() {
  const int h = rowHeight();
  QScrollBar* v = verticalScrollBar();
  v->setSingleStep(h);
  v->setPageStep(viewport()->height());
  v->setRange(0, std::max(0, count() * h - viewport()->height()));
  QScrollBar* w = horizontalScrollBar();
  w->setSingleStep(h);
  w->setPageStep(viewport()->width());
  w->setRange(0, std::max(0, widest_ - viewport()->width()));
  QAbstractItemView::updateGeometries();
}

void StatusList::paintEvent(QPaintEvent*) {
  const int rows = count();
  if (rows == 0) return;
  QPainter painter(viewport());
  const int h = rowHeight();
  const int first = std::clamp(verticalOffset() / h, 0, rows - 1);
  const int last = std::clamp((verticalOffset() + viewport()->height()) / h, 0, rows - 1);
  const QModelIndex current = currentIndex();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model_->index(row, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
    itemDelegate()->paint(&painter, option, index);
  }
}

void StatusList::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  const QFontMetrics metrics = fontMetrics();
  for (int row = start; row <= end; ++row)
    widest_ = std::max(widest_, metrics.horizontalAdvance(model_->item(row)->text()) + TextMargin);
  updateGeometries();
  viewport()->update();
}

void StatusList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    rowHeight_ = 0;
    updateGeometries();
  }
  QAbstractItemView::changeEvent(event);
}

}  // namespace wizard
