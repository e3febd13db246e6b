#include "balancing/views/window_place.h"

#include "balancing/views/fAWBMain.h"
#include "platform/msgbox.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace awbviews {

void CentreOn(QWidget& window, const QWidget* owner) {
  if (!owner || !owner->isVisible()) return;
  const QPoint centre = owner->geometry().center();
  QRect placed(centre.x() - window.width() / 2, centre.y() - window.height() / 2, window.width(), window.height());
  if (const QScreen* screen = owner->screen()) {
    const QRect area = screen->availableGeometry();
    placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() - placed.width() + 1)));
    placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() - placed.height() + 1)));
  }
  window.move(placed.topLeft());
}

Flow ShowModalOver(QWidget& dialog, IAWBMain& owner) {
  CentreOn(dialog, fAWBMain::WidgetOf(owner));
  (void)platform::ShowModal(&dialog);
  return fAWBMain::Alive(owner) ? Flow::GoOn : Flow::Ended;
}

}  // namespace awbviews
