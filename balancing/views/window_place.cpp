#include "balancing/views/window_place.h"

#include "platform/msgbox.h"

#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace awbviews {

namespace {

// The window's frame around its inside (none known before the window has one).
QMargins FrameOf(QWidget& window) {
  (void)window.winId();  // the native window, whose frame is known
  return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

// The frame's top left nearest the place that keeps a frame of that size on
// the screen's free area.
QPoint KeptOn(const QScreen* screen, const QPoint& place, const QSize& frame) {
  if (!screen) return place;
  const QRect area = screen->availableGeometry();
  return {std::max(area.left(), std::min(place.x(), area.right() - frame.width() + 1)),
          std::max(area.top(), std::min(place.y(), area.bottom() - frame.height() + 1))};
}

QSize FrameSize(QWidget& window) {
  const QMargins frame = FrameOf(window);
  return window.size().grownBy(frame);
}

}  // namespace

void CentreOn(QWidget& window, const QWidget* owner) {
  if (!owner || !owner->isVisible()) return;
  const QPoint centre = owner->geometry().center();
  const QSize frame = FrameSize(window);
  window.move(KeptOn(owner->screen(), centre - QPoint(frame.width() / 2, frame.height() / 2), frame));
}

void MoveOnScreen(QWidget& window, const QPoint& place) {
  window.move(KeptOn(window.screen(), place, FrameSize(window)));
}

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
  body.setFixedSize(design);
  QSize size = design;
  if (const QScreen* screen = window.screen()) {
    const QMargins frame = FrameOf(window);
    size = size.boundedTo(screen->availableGeometry().size().shrunkBy(frame));
  }
  window.setFixedSize(size);
  for (QWidget* w = body.parentWidget(); w && w != &window; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area) continue;
    area->setGeometry(0, 0, size.width(), size.height());
    // A scroll bar where the body is larger than the window, and where the
    // other bar leaves it too little room.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    bool across = design.width() > size.width();
    const bool down = design.height() > size.height() || (across && design.height() > size.height() - bar);
    across = across || (down && design.width() > size.width() - bar);
    area->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
}

Flow ShowModalOver(QWidget& dialog, QWidget* owner) {
  const QPointer<QWidget> alive(owner);
  CentreOn(dialog, owner);
  (void)platform::ShowModal(&dialog);
  return alive ? Flow::GoOn : Flow::Ended;
}

}  // namespace awbviews
