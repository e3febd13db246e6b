/*
 * Shows a cell's whole display text as a tool tip when the cell cuts it. An event filter on the
 * view's viewport handles tool-tip events. The view owns the filter, and TipCutCells finds it
 * again by its object name, so it is installed only once. Cells with a tool tip of their own, or
 * with no text, are left to the view. For any other cell, the filter measures the text against the
 * cell's width, less the margins and any picture or tick box, and shows the tip itself only when
 * the text does not fit.
 */
#include "platform/controls/cut_cell_tips.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace controls {

namespace {

class CutCellTips : public QObject {
 public:
  explicit CutCellTips(QAbstractItemView& view) : QObject(&view), view_(view) {
    setObjectName(QStringLiteral("palixCutCellTips"));
    view.viewport()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || watched != view_.viewport()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_.indexAt(help->pos());
    // Returning false lets the view show the cell's own tool tip as usual.
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty()) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return false;
    const QRect cell = view_.visualRect(index);
    const QStyle* style = view_.style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view_) + 1;
    // What stands before the text in its cell: a picture, a tick box.
    int before = index.data(Qt::DecorationRole).isValid() ? view_.iconSize().width() + 2 * margin : 0;
    if (index.data(Qt::CheckStateRole).isValid())
      before += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view_) + 2 * margin;
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view_.font());
    const int width = cell.width() - 2 * margin - before;
    // A view that wraps its texts cuts one only where its lines pass the cell.
    const bool cut = view_.property("wordWrap").toBool()
                         ? metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height() >
                               cell.height()
                         : metrics.horizontalAdvance(text) > width;
    if (!cut) return false;
    QToolTip::showText(help->globalPos(), text, view_.viewport(), cell);
    // Returning true keeps the view from handling the same tool-tip event again.
    return true;
  }

 private:
  QAbstractItemView& view_;
};

}  // namespace

void TipCutCells(QAbstractItemView& view) {
  if (!view.findChild<CutCellTips*>(QStringLiteral("palixCutCellTips"), Qt::FindDirectChildrenOnly))
    new CutCellTips(view);
}

}  // namespace controls
