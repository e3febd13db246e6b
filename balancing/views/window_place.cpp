#include "balancing/views/window_place.h"

#include "common/windows/screen_fit.h"
#include "platform/msgbox.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace awbviews {

namespace {

using common::windows::FrameOf;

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

Flow ShowModalOver(QWidget& dialog, QWidget* owner) {
  const QPointer<QWidget> alive(owner);
  CentreOn(dialog, owner);
  (void)platform::ShowModal(&dialog);
  return alive ? Flow::GoOn : Flow::Ended;
}

}  // namespace awbviews
