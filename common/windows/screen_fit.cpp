#include "common/windows/screen_fit.h"

#include "platform/widgets/window_frame.h"

#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

namespace common::windows {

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
  // Fitted again once the window is shown with its own frame.
  QPointer<QWidget> fitted(&body);
  platform::widgets::KeepFrameOnScreen(window, [&window, fitted, design] {
    if (fitted) FitOnScreen(window, *fitted, design);
  });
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
  const QPoint at = window.geometry().topLeft() - QPoint(frame.left(), frame.top());
  const QPoint kept = platform::widgets::KeptOn(area, at, size.grownBy(frame));
  if (kept != at) platform::widgets::PlaceFrameAt(window, kept);
  platform::widgets::KeepFrameOnScreen(window);
}

}  // namespace common::windows
