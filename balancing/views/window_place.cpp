#include "balancing/views/window_place.h"

#include "platform/msgbox.h"
#include "platform/widgets/window_frame.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace awbviews {

namespace {

using platform::widgets::FrameOf;
using platform::widgets::KeptOn;

QSize FrameSize(QWidget& window) { return window.size().grownBy(FrameOf(window)); }

// Moves the window's frame to the place nearest the one given that keeps it
// on the screen's free area, now and once the window is shown with its own
// frame.
void PlaceKept(QWidget& window, const QScreen* screen, const QPoint& place) {
  if (screen) platform::widgets::PlaceFrameAt(window, KeptOn(screen->availableGeometry(), place, FrameSize(window)));
  platform::widgets::KeepFrameOnScreen(window);
}

}  // namespace

void CentreOn(QWidget& window, const QWidget* owner) {
  if (!owner || !owner->isVisible()) return;
  const QPoint centre = owner->geometry().center();
  const QSize frame = FrameSize(window);
  PlaceKept(window, owner->screen(), centre - QPoint(frame.width() / 2, frame.height() / 2));
}

void MoveOnScreen(QWidget& window, const QPoint& place) { PlaceKept(window, window.screen(), place); }

Flow ShowModalOver(QWidget& dialog, QWidget* owner) {
  const QPointer<QWidget> alive(owner);
  CentreOn(dialog, owner);
  platform::widgets::BelongToOpener(dialog, owner);
  (void)platform::ShowModal(&dialog);
  return alive ? Flow::GoOn : Flow::Ended;
}

}  // namespace awbviews
