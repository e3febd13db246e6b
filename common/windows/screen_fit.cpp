#include "common/windows/screen_fit.h"

#include "platform/widgets/window_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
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

// The value that shows the span [from, from + length) of a body in a view
// of that length, wholly where it fits, else from its start: of the values
// that do, the least, so that the view keeps as much as it can of what lies
// before the span (a row's captions at its left, a page's heading above).
int Into(int from, int length, int view) { return length <= view ? std::max(0, from + length - view) : from; }

// Qt's own area brings only the caret of a text box or the current cell of
// a list into view: this one brings the whole control the keyboard reaches.
class WholeControlArea : public QScrollArea {
 public:
  explicit WholeControlArea(QWidget* parent) : QScrollArea(parent) {}

 protected:
  bool focusNextPrevChild(bool next) override {
    if (!QWidget::focusNextPrevChild(next)) return false;
    if (QWidget* focus = QApplication::focusWidget()) BringIntoView(*focus);
    return true;
  }
};

// A tab's page that scrolls: the page itself until the holder is first
// shown, then the page in a scroll area (made only for a page that shows).
class ScrollingPageHolder : public QWidget {
 public:
  ScrollingPageHolder(QWidget& page, const QString& areaName) : page_(page), areaName_(areaName) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&page);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    if (!area_) Wrap();
    QWidget::showEvent(event);
  }

 private:
  void Wrap() {
    area_ = ScrollingArea(this);
    area_->setObjectName(areaName_);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus);  // the keyboard reaches the page's controls, not the area
    area_->setWidgetResizable(true);
    delete layout()->replaceWidget(&page_, area_);
    area_->setWidget(&page_);
    // The holder's own background shows through, as under a plain page.
    area_->viewport()->setAutoFillBackground(false);
    page_.setAutoFillBackground(false);
    area_->show();
  }

  QWidget& page_;
  const QString areaName_;
  QScrollArea* area_ = nullptr;
};

}  // namespace

QWidget* ScrollingPage(QWidget& page, const QString& areaName) { return new ScrollingPageHolder(page, areaName); }

void BringIntoView(QWidget& control) {
  // From the innermost area out, each showing what the ones inside it show.
  const QWidget* shown = &control;
  QRect part = control.rect();
  for (QWidget* p = control.parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(p);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(shown)) continue;
    const QRect at(shown->mapTo(area->widget(), part.topLeft()), part.size());
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    across->setValue(Into(at.x(), at.width(), area->viewport()->width()));
    down->setValue(Into(at.y(), at.height(), area->viewport()->height()));
    part =
        QRect(area->widget()->mapTo(area->viewport(), at.topLeft()), at.size()).intersected(area->viewport()->rect());
    shown = area->viewport();
    if (part.isEmpty()) return;
  }
}

QScrollArea* ScrollingArea(QWidget* parent) { return new WholeControlArea(parent); }

QMargins FrameOf(QWidget& window) { return platform::widgets::FrameOf(window); }

QWidget* ScrollingBody(QWidget& window) {
  QScrollArea* area = ScrollingArea(&window);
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

namespace {

// The window's size bounded to what its screen's free area holds with the
// window's frame; false without a screen.
bool BoundToScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return false;
  const QSize size = window.size().boundedTo(screen->availableGeometry().size().shrunkBy(FrameOf(window)));
  if (size != window.size()) window.resize(size);
  return true;
}

}  // namespace

void KeepOnScreen(QWidget& window) {
  if (!BoundToScreen(window)) return;
  const QMargins frame = FrameOf(window);
  const QRect area = window.screen()->availableGeometry();
  const QPoint at = window.geometry().topLeft() - QPoint(frame.left(), frame.top());
  const QPoint kept = platform::widgets::KeptOn(area, at, window.size().grownBy(frame));
  if (kept != at) platform::widgets::PlaceFrameAt(window, kept);
  // Bounded again once the window is shown with its own frame (a title bar
  // taller than the one it was sized by would put its lowest line, the
  // status line, below the screen), then moved onto the screen.
  QPointer<QWidget> bounded(&window);
  platform::widgets::KeepFrameOnScreen(window, [bounded] {
    if (bounded) (void)BoundToScreen(*bounded);
  });
}

void TipCutCells(QAbstractItemView& view) {
  if (!view.findChild<CutCellTips*>(QStringLiteral("palixCutCellTips"), Qt::FindDirectChildrenOnly))
    new CutCellTips(view);
}

}  // namespace common::windows
