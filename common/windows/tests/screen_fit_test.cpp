// A window fitted to its screen: it keeps within the screen's free area, and
// its body scrolls so that every part of it can be brought into view, with a
// scroll bar only where one is needed.
#include "common/windows/screen_fit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using common::windows::FitOnScreen;
using common::windows::ScrollingBody;

struct Fitted {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QWidget* body = ScrollingBody(*window);
  QScrollArea* area() const { return window->findChild<QScrollArea*>(QStringLiteral("scrBody")); }
};

// The room a window has on the screen, frame and all.
QSize Room(QWidget& window) {
  return QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(common::windows::FrameOf(window));
}

int Bar(const QWidget& area) { return area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area); }

// Whether the whole body can be scrolled into the area's view, across and
// down, and which bars the area shows.
struct Reach {
  bool across = false, down = false;
  bool barAcross = false, barDown = false;
};

Reach ReachOf(const QScrollArea& area) {
  const QWidget& body = *area.widget();
  const QSize view = area.viewport()->size();
  return {view.width() + area.horizontalScrollBar()->maximum() >= body.width(),
          view.height() + area.verticalScrollBar()->maximum() >= body.height(), area.horizontalScrollBar()->isVisible(),
          area.verticalScrollBar()->isVisible()};
}

TEST(FitOnScreen, AWindowTakesTheDesignOrTheRoomAndItsBodyScrollsToEveryPartWithBarsOnlyWhereNeeded) {
  Fitted probe;
  const QSize room = Room(*probe.window);
  const int bar = Bar(*probe.area());
  struct Case {
    const char* what;
    QSize design;
    bool barAcross, barDown;
  };
  const Case cases[] = {
      {"smaller than the room", room - QSize(100, 100), false, false},
      {"the room itself", room, false, false},
      {"wider, with room beneath for the bar across", QSize(room.width() + 200, room.height() - 2 * bar), true, false},
      {"wider, its height within a bar of the room's", QSize(room.width() + 200, room.height() - bar / 2), true, true},
      {"wider, as high as the room", QSize(room.width() + 200, room.height()), true, true},
      {"taller, with room beside for the bar down", QSize(room.width() - 2 * bar, room.height() + 200), false, true},
      {"taller, its width within a bar of the room's", QSize(room.width() - bar / 2, room.height() + 200), true, true},
      {"taller, as wide as the room", QSize(room.width(), room.height() + 200), true, true},
      {"wider and taller", room + QSize(300, 300), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fitted fitted;
    FitOnScreen(*fitted.window, *fitted.body, c.design);
    fitted.window->show();
    QApplication::processEvents();
    EXPECT_EQ(fitted.body->size(), c.design);
    EXPECT_LE(fitted.window->width(), room.width());
    EXPECT_LE(fitted.window->height(), room.height());
    EXPECT_EQ(fitted.area()->geometry(), fitted.window->rect());
    const Reach reach = ReachOf(*fitted.area());
    EXPECT_TRUE(reach.across);
    EXPECT_TRUE(reach.down);
    EXPECT_EQ(reach.barAcross, c.barAcross);
    EXPECT_EQ(reach.barDown, c.barDown);
    // No more window than the body and its bars need.
    EXPECT_LE(fitted.window->width(), c.design.width() + (c.barDown ? bar : 0));
    EXPECT_LE(fitted.window->height(), c.design.height() + (c.barAcross ? bar : 0));
  }
}

// A body whose parts take the room there is, laid out wider than the room
// and a little less high, in a window whose style draws its scroll bars
// thicker than the style's metric: the bar across would cover the lowest
// controls, so the body scrolls down too, to every one of them.
TEST(FitOnScreen, ABodyWiderThanTheRoomScrollsDownWhereItsBarAcrossWouldCoverItsLowestControls) {
  Fitted fitted;
  fitted.window->setStyleSheet(
      QStringLiteral("QScrollBar:horizontal { height: 30px; } QScrollBar:vertical { width: 30px; }"));
  const QSize room = Room(*fitted.window);
  ASSERT_LT(Bar(*fitted.area()), 20);
  auto* lowest = new QPushButton(QStringLiteral("Lowest"), fitted.body);
  QSize given;
  FitOnScreen(*fitted.window, *fitted.body, room, [&](const QSize& r) {
    given = r;
    const QSize needs(r.width() + 150, r.height() - 20);
    lowest->setGeometry(0, needs.height() - 24, 80, 24);
    return needs;
  });
  fitted.window->show();
  QApplication::processEvents();
  EXPECT_EQ(given, room);
  EXPECT_EQ(fitted.window->size(), room);
  const Reach reach = ReachOf(*fitted.area());
  EXPECT_TRUE(reach.barAcross);
  EXPECT_TRUE(reach.barDown);
  EXPECT_TRUE(reach.across);
  EXPECT_TRUE(reach.down);
  fitted.area()->ensureWidgetVisible(lowest, 0, 0);
  const QRect shown(lowest->mapTo(fitted.area()->viewport(), QPoint(0, 0)), lowest->size());
  EXPECT_TRUE(fitted.area()->viewport()->rect().contains(shown))
      << shown.y() << " in " << fitted.area()->viewport()->height();
}

}  // namespace
