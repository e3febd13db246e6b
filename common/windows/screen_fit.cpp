#include "common/windows/screen_fit.h"

#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace common::windows {

QMargins FrameOf(QWidget& window) {
  (void)window.winId();  // the native window, whose frame is known
  return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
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

void KeepOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QMargins frame = FrameOf(window);
  const QRect area = screen->availableGeometry();
  const QSize size = window.size().boundedTo(area.size().shrunkBy(frame));
  if (size != window.size()) window.resize(size);
  const QSize outer = size.grownBy(frame);
  const QPoint at = window.pos();
  const QPoint kept(std::max(area.left(), std::min(at.x(), area.right() - outer.width() + 1)),
                    std::max(area.top(), std::min(at.y(), area.bottom() - outer.height() + 1)));
  if (kept != at) window.move(kept);
}

}  // namespace common::windows
