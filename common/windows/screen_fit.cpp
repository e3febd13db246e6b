#include "common/windows/screen_fit.h"

#include "platform/widgets/window_frame.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

namespace common::windows {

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
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty()) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return false;
    const QRect cell = view_.visualRect(index);
    const int margin = view_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view_) + 1;
    const int icon = index.data(Qt::DecorationRole).isValid() ? view_.iconSize().width() + 2 * margin : 0;
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view_.font());
    const int width = cell.width() - 2 * margin - icon;
    // A view that wraps its texts cuts one only where its lines pass the cell.
    const bool cut = view_.property("wordWrap").toBool()
                         ? metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height() >
                               cell.height()
                         : metrics.horizontalAdvance(text) > width;
    if (!cut) return false;
    QToolTip::showText(help->globalPos(), text, view_.viewport(), cell);
    return true;
  }

 private:
  QAbstractItemView& view_;
};

}  // namespace

QMargins FrameOf(QWidget& window) { return platform::widgets::FrameOf(window); }

QWidget* ScrollingBody(QWidget& window) {
  auto* area = new QScrollArea(&window);
  area->setObjectName(QStringLiteral("scrBody"));
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // the keyboard reaches the controls, not the area
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("fraBody"));
  area->setWidget(body);
  return body;
}

void FitOnScreen(QWidget& window, QWidget& body, const QSize& design) {
  FitOnScreen(window, body, design, [design](const QSize&) { return design; });
}

void FitOnScreen(QWidget& window, QWidget& body, const QSize& design,
                 const std::function<QSize(const QSize& room)>& layout) {
  // Fitted again once the window is shown with its own frame.
  QPointer<QWidget> fitted(&body);
  platform::widgets::KeepFrameOnScreen(window, [&window, fitted, design, layout] {
    if (fitted) FitOnScreen(window, *fitted, design, layout);
  });
  // The room the screen has for the window's inside, and the room the body
  // is laid out in: the design's size, or as much of it as the screen holds.
  QSize screenRoom = design;
  if (const QScreen* screen = window.screen())
    screenRoom = screen->availableGeometry().size().shrunkBy(FrameOf(window));
  const QSize room = design.boundedTo(screenRoom);
  const QSize needs = layout(room);
  body.setFixedSize(needs);
  // A scroll bar where the body is larger than the window, and where the
  // other bar leaves it too little room; the window takes the room a bar
  // needs where its screen has it, beyond the design's size.
  QSize size = needs.boundedTo(screenRoom);
  const auto* area = body.parentWidget() ? qobject_cast<QScrollArea*>(body.parentWidget()->parentWidget()) : nullptr;
  // A bar as thick as the area lays it out (its size hint), which a style
  // may make thicker than its metric.
  const int metric = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  const int barAcross = area ? std::max(metric, area->horizontalScrollBar()->sizeHint().height()) : metric;
  const int barDown = area ? std::max(metric, area->verticalScrollBar()->sizeHint().width()) : metric;
  bool across = needs.width() > size.width();
  bool down = needs.height() > size.height();
  if (across) size.setHeight(std::min(screenRoom.height(), needs.height() + barAcross));
  if (down) size.setWidth(std::min(screenRoom.width(), needs.width() + barDown));
  down = down || (across && needs.height() > size.height() - barAcross);
  across = across || (down && needs.width() > size.width() - barDown);
  window.setFixedSize(size);
  for (QWidget* w = body.parentWidget(); w && w != &window; w = w->parentWidget()) {
    auto* scroll = qobject_cast<QScrollArea*>(w);
    if (!scroll) continue;
    scroll->setGeometry(0, 0, size.width(), size.height());
    scroll->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
}

void KeepOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QMargins frame = FrameOf(window);
  const QRect area = screen->availableGeometry();
  const QSize size = window.size().boundedTo(area.size().shrunkBy(frame));
  if (size != window.size()) window.resize(size);
  const QPoint at = window.geometry().topLeft() - QPoint(frame.left(), frame.top());
  const QPoint kept = platform::widgets::KeptOn(area, at, size.grownBy(frame));
  if (kept != at) platform::widgets::PlaceFrameAt(window, kept);
  platform::widgets::KeepFrameOnScreen(window);
}

void TipCutCells(QAbstractItemView& view) {
  if (!view.findChild<CutCellTips*>(QStringLiteral("palixCutCellTips"), Qt::FindDirectChildrenOnly))
    new CutCellTips(view);
}

}  // namespace common::windows
