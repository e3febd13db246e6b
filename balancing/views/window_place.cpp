/*
 * Places the tool's windows: moves a window's frame to a point kept on its screen, and shows a
 * dialog modal over its owner, telling the caller whether the owner outlived the modal loop.
 */
#include "balancing/views/window_place.h"

#include "platform/msgbox.h"
#include "platform/widgets/window_frame.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace awbviews {

void MoveOnScreen(QWidget& window, const QPoint& place) {
  // The window's size is grown by its frame, so the whole frame fits the available area.
  if (const QScreen* screen = window.screen())
    platform::widgets::PlaceFrameAt(window, platform::widgets::KeptOn(screen->availableGeometry(), place,
                                                                      window.size().grownBy(
                                                                          platform::widgets::FrameOf(window))));
  platform::widgets::KeepFrameOnScreen(window);
}

Flow ShowModalOver(QWidget& dialog, QWidget* owner) {
  // The guard turns null if the owner is deleted during the modal loop, and it starts null for no
  // owner; either case returns Flow::Ended.
  const QPointer<QWidget> alive(owner);
  CentreOn(dialog, owner);
  platform::widgets::BelongToOpener(dialog, owner);
  (void)platform::ShowModal(&dialog);
  return alive ? Flow::GoOn : Flow::Ended;
}

}  // namespace awbviews
