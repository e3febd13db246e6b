// Every window as it is shown (the tests' main fits them as the programs'
// do): one that fits its screen shows as it is; one of a fixed size that
// does not scrolls, its controls at their places with their texts and tab
// order, each the keys reach brought into view whole; one that may be
// resized is bounded. And, on a desktop with a real window manager, a window
// sized before its frame is known is fitted again with that frame.
#include "platform/testing/private_desktop.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/screen_checks.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/window_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::testing::NotWhollyInView;
using platform::testing::OffScreen;
using platform::testing::OutOfReach;

// The room a window has on the screen, frame and all.
QSize Room(QWidget& window) {
  return QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(platform::widgets::FrameOf(window));
}

// A dialog of the design's kind: controls at their places, a caption at
// the top, a box, a tick and OK and Cancel at the bottom right corner, and
// a control kept hidden.
struct Placed {
  explicit Placed(const QSize& design) {
    dialog->setObjectName(QStringLiteral("dlgPlaced"));
    const int w = design.width(), h = design.height();
    caption = Make<QLabel>("lblCaption", {10, 10, 200, 24}, "&Name:");
    text = Make<QLineEdit>("txtName", {10, 40, 200, 24});
    caption->setBuddy(text);
    hidden = Make<QPushButton>("cmdHidden", {10, 80, 80, 30}, "Hidden");
    hidden->hide();
    tick = Make<QCheckBox>("chkLaunch", {10, h - 40, 200, 30}, "&Launch");
    ok = Make<QPushButton>("cmdOK", {w - 180, h - 40, 80, 30}, "OK");
    cancel = Make<QPushButton>("cmdCancel", {w - 90, h - 40, 80, 30}, "Cancel");
    QWidget::setTabOrder(text, tick);
    QWidget::setTabOrder(tick, ok);
    QWidget::setTabOrder(ok, cancel);
    dialog->setFixedSize(design);
  }

  template <typename T>
  T* Make(const char* name, const QRect& at, const QString& caption = QString()) {
    auto* control = new T(dialog.get());
    control->setObjectName(QLatin1String(name));
    control->setGeometry(at);
    if constexpr (!std::is_same_v<T, QLineEdit>) control->setText(caption);
    controls.push_back(control);
    places.push_back(at);
    return control;
  }

  std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
  QLabel* caption;
  QLineEdit* text;
  QPushButton* hidden;
  QCheckBox* tick;
  QPushButton* ok;
  QPushButton* cancel;
  std::vector<QWidget*> controls;
  std::vector<QRect> places;
};

// Tab from the box round the dialog: the controls it stops at, each in view
// whole as it is reached.
QStringList TabRound(QWidget& dialog, QWidget* first) {
  QApplication::setActiveWindow(&dialog);
  first->setFocus(Qt::TabFocusReason);
  QStringList stops;
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    if (!focus) break;
    stops << focus->objectName();
    EXPECT_EQ(NotWhollyInView(*focus), QString()) << "reached by Tab";
    if (focus == first) break;
  }
  return stops;
}

TEST(ShowFit, AWindowThatFitsShowsAsItIsAndOneOfAFixedSizeThatDoesNotScrollsWithItsControlsAsTheyWere) {
  QDialog probe;
  probe.show();
  const QSize room = Room(probe);
  probe.hide();
  const struct {
    const char* what;
    QSize design;
    bool scrolls;
  } cases[] = {
      {"smaller than the room", room - QSize(100, 100), false},
      {"the room itself", room, false},
      {"taller", QSize(room.width() - 200, room.height() + 180), true},
      {"wider", QSize(room.width() + 250, room.height() - 200), true},
      {"wider and taller", room + QSize(250, 180), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Placed placed(c.design);
    placed.dialog->show();
    QApplication::processEvents();
    QDialog& dialog = *placed.dialog;
    EXPECT_EQ(OffScreen(dialog), QString());
    EXPECT_EQ(OutOfReach(dialog), QStringList());
    auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("scrFitted"));
    ASSERT_EQ(area != nullptr, c.scrolls);
    if (c.scrolls) {
      EXPECT_EQ(area->widget()->size(), c.design);
      EXPECT_LE(dialog.width(), room.width());
      EXPECT_LE(dialog.height(), room.height());
    } else {
      EXPECT_EQ(dialog.size(), c.design);
    }
    // Each control where it was, on the window or on its body, its text and
    // its being hidden as they were.
    QWidget* holder = c.scrolls ? area->widget() : &dialog;
    for (std::size_t i = 0; i < placed.controls.size(); ++i) {
      const QWidget* control = placed.controls[i];
      EXPECT_EQ(control->parentWidget(), holder) << control->objectName().toStdString();
      EXPECT_EQ(control->geometry(), placed.places[i]) << control->objectName().toStdString();
      EXPECT_EQ(control->isHidden(), control == placed.hidden) << control->objectName().toStdString();
    }
    EXPECT_EQ(placed.caption->text(), "&Name:");
    EXPECT_EQ(placed.caption->buddy(), placed.text);
    EXPECT_EQ(TabRound(dialog, placed.text), (QStringList{"chkLaunch", "cmdOK", "cmdCancel", "txtName"}));
    // Shown again, it keeps its fitting.
    dialog.hide();
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(OffScreen(dialog), QString());
    EXPECT_EQ(dialog.findChildren<QScrollArea*>(QStringLiteral("scrFitted")).size(), c.scrolls ? 1 : 0);
  }
}

// The control that has the focus as a dialog opens (the one its code gave
// it, at the bottom) is brought into view.
TEST(ShowFit, TheControlThatHasTheFocusAsADialogOpensIsInView) {
  QDialog probe;
  probe.show();
  const QSize room = Room(probe);
  probe.hide();
  Placed placed(room + QSize(0, 200));
  placed.ok->setFocus();
  placed.dialog->show();
  QApplication::setActiveWindow(placed.dialog.get());
  QApplication::processEvents();
  ASSERT_NE(placed.dialog->findChild<QScrollArea*>(QStringLiteral("scrFitted")), nullptr);
  ASSERT_EQ(QApplication::focusWidget(), placed.ok);
  EXPECT_EQ(NotWhollyInView(*placed.ok), QString());
}

TEST(ShowFit, ADialogLaidOutTallerThanItsScreenScrollsAndOneThatMayBeResizedIsBounded) {
  // Laid out and fixed at its layout's size, as a message box is.
  QDialog box;
  auto* layout = new QVBoxLayout(&box);
  QList<QLabel*> lines;
  for (int i = 0; i < 60; ++i) layout->addWidget(lines.emplace_back(new QLabel(QStringLiteral("Line %1").arg(i))));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  layout->addWidget(ok);
  box.setFixedSize(box.sizeHint());
  const QSize design = box.size();
  box.show();
  QApplication::processEvents();
  const QSize room = Room(box);
  ASSERT_GT(design.height(), room.height());
  auto* area = box.findChild<QScrollArea*>(QStringLiteral("scrFitted"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->widget()->layout(), layout);
  EXPECT_EQ(area->widget()->size(), design);
  EXPECT_EQ(OffScreen(box), QString());
  EXPECT_EQ(OutOfReach(box), QStringList());
  EXPECT_TRUE(lines.last()->isVisible());
  platform::widgets::BringIntoView(*ok);
  EXPECT_EQ(NotWhollyInView(*ok), QString());

  // A window whose controls can take less room is bounded, not put in a
  // scroll area.
  QDialog list;
  auto* column = new QVBoxLayout(&list);
  column->addWidget(new QListWidget());
  list.resize(Room(list) + QSize(300, 300));
  list.show();
  QApplication::processEvents();
  EXPECT_EQ(list.findChild<QScrollArea*>(QStringLiteral("scrFitted")), nullptr);
  EXPECT_EQ(OffScreen(list), QString());
}

// A window that may be resized, but not down to what its screen holds (its
// layout's least height, or its least width, more than the screen's), is
// not merely bounded: bounded, it would keep its least size and its OK
// below or beside the screen. It scrolls, its OK in reach and in view.
TEST(ShowFit, AWindowThatMayBeResizedButNotSoSmallAsItsScreenScrolls) {
  for (const Qt::Orientation tooLarge : {Qt::Vertical, Qt::Horizontal}) {
    SCOPED_TRACE(tooLarge == Qt::Vertical ? "its least height" : "its least width");
    QDialog probe;
    probe.show();
    const QSize room = Room(probe);
    probe.hide();
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgResizable"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QListWidget());  // what takes the room the window is given
    auto* least = new QLabel(QStringLiteral("Least"));
    least->setMinimumSize(tooLarge == Qt::Vertical ? QSize(100, room.height() + 200) : QSize(room.width() + 200, 20));
    layout->addWidget(least);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(ok);
    ok->setFocus();
    dialog.resize(room + QSize(300, 300));
    ASSERT_NE(dialog.minimumSize(), dialog.maximumSize());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    EXPECT_NE(dialog.findChild<QScrollArea*>(QStringLiteral("scrFitted")), nullptr);
    EXPECT_EQ(OffScreen(dialog), QString());
    EXPECT_EQ(OutOfReach(dialog), QStringList());
    platform::widgets::BringIntoView(*ok);
    EXPECT_EQ(NotWhollyInView(*ok), QString());
  }
}

// A window of 300 x 200 in which a body of the size given is to scroll (the
// test gives the area its body once the body's controls are made).
struct ScrollingProbe {
  explicit ScrollingProbe(const QSize& bodySize) {
    window.setObjectName(QStringLiteral("wndProbe"));
    window.setFixedSize(300, 200);
    area = platform::widgets::ScrollingArea(&window);
    area->setObjectName(QStringLiteral("scrOuter"));
    area->setGeometry(window.rect());
    body = new QWidget(&window);  // the window's until the area takes it
    body->setObjectName(QStringLiteral("fraBody"));
    body->setFixedSize(bodySize);
  }
  QWidget window;
  QScrollArea* area = nullptr;
  QWidget* body = nullptr;
};

// A control brought into view is in view whole, its lower right corner as
// well as its top left, in its scroll area and in each area that holds that
// one; a control larger than the view shows from its top left; the view
// scrolls no further than that needs.
TEST(BringIntoView, AControlBroughtIntoViewIsInViewWholeItsLowerRightCornerToo) {
  ScrollingProbe probe(QSize(1000, 800));
  QWidget& window = probe.window;
  QScrollArea* outer = probe.area;
  QWidget* body = probe.body;
  QScrollArea* inner = platform::widgets::ScrollingArea(body);
  inner->setObjectName(QStringLiteral("scrInner"));
  inner->setGeometry(600, 500, 200, 150);
  auto* innerBody = new QWidget();
  innerBody->setObjectName(QStringLiteral("fraInner"));
  innerBody->setFixedSize(500, 400);
  inner->setWidget(innerBody);
  outer->setWidget(body);
  const auto button = [](QWidget* parent, const char* name, const QRect& at) {
    auto* b = new QPushButton(QString::fromLatin1(name), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    return b;
  };
  QPushButton* start = button(body, "cmdStart", {10, 10, 80, 30});
  QPushButton* lowerRight = button(body, "cmdLowerRight", {900, 750, 90, 40});
  QPushButton* right = button(body, "cmdRight", {880, 20, 110, 30});
  QPushButton* below = button(body, "cmdBelow", {20, 760, 80, 30});
  QPushButton* nested = button(innerBody, "cmdNested", {400, 350, 90, 40});
  QPushButton* large = button(body, "cmdLarge", {100, 300, 400, 300});
  window.show();
  QApplication::processEvents();
  const QSize view = outer->viewport()->size();
  for (QPushButton* control : {lowerRight, right, below, nested, large}) {
    SCOPED_TRACE(control->objectName().toStdString());
    for (QScrollArea* area : {outer, inner}) {
      area->horizontalScrollBar()->setValue(0);
      area->verticalScrollBar()->setValue(0);
    }
    platform::widgets::BringIntoView(*control);
    EXPECT_EQ(NotWhollyInView(*control), QString());
  }
  // Scrolled just so far as shows the corner: the captions left of it and
  // the headings above stay in sight where there is room.
  outer->horizontalScrollBar()->setValue(0);
  outer->verticalScrollBar()->setValue(0);
  platform::widgets::BringIntoView(*lowerRight);
  EXPECT_EQ(outer->horizontalScrollBar()->value(), 990 - view.width());
  EXPECT_EQ(outer->verticalScrollBar()->value(), 790 - view.height());
  platform::widgets::BringIntoView(*large);
  EXPECT_EQ(outer->horizontalScrollBar()->value(), 100);
  EXPECT_EQ(outer->verticalScrollBar()->value(), 300);

  // Tab brings each control in so, the one nested in the inner area too.
  QApplication::setActiveWindow(&window);
  QWidget::setTabOrder(start, lowerRight);
  QWidget::setTabOrder(lowerRight, nested);
  QWidget::setTabOrder(nested, right);
  start->setFocus(Qt::TabFocusReason);
  for (QPushButton* next : {lowerRight, nested, right}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(NotWhollyInView(*next), QString()) << "reached by Tab";
  }
}

// A table taller than the view it scrolls in (its header rows at its top,
// the cell the keys are in far below): Tab into it shows that cell with its
// row, the row's first cell beside it and as much above as the view holds,
// and so do the keys that move the cell on. A table the view holds whole
// shows whole.
TEST(BringIntoView, ATablesCurrentCellIsBroughtIntoViewWithItsRow) {
  ScrollingProbe probe(QSize(500, 900));
  QWidget& window = probe.window;
  QScrollArea* area = probe.area;
  QWidget* body = probe.body;
  auto* before = new QPushButton(QStringLiteral("Start"), body);
  before->setObjectName(QStringLiteral("cmdStart"));
  before->setGeometry(10, 10, 80, 30);
  auto* table = new QTableWidget(30, 3, body);
  table->setObjectName(QStringLiteral("fgResults"));
  table->setGeometry(10, 60, 260, 820);
  table->verticalHeader()->setDefaultSectionSize(25);
  area->setWidget(body);
  table->setCurrentCell(20, 1);
  QWidget::setTabOrder(before, table);
  window.show();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  ASSERT_LT(area->viewport()->height(), table->height());
  // What the view shows of a cell of the table.
  const auto cut = [&](int row, int column) {
    const QRect cell = table->visualRect(table->model()->index(row, column));
    const QRect shown(table->viewport()->mapTo(area->viewport(), cell.topLeft()), cell.size());
    return area->viewport()->rect().contains(shown)
               ? QString()
               : QStringLiteral("row %1, column %2 at %3,%4").arg(row).arg(column).arg(shown.x()).arg(shown.y());
  };
  before->setFocus(Qt::TabFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), table);
  EXPECT_EQ(cut(20, 1), QString()) << "reached by Tab";
  EXPECT_EQ(cut(20, 0), QString()) << "its row's first cell";
  EXPECT_EQ(cut(19, 1), QString()) << "the row above";
  EXPECT_EQ(NotWhollyInView(*table), QString());
  for (int row = 21; row < 30; ++row) {
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->currentRow(), row);
    EXPECT_EQ(cut(row, 1), QString()) << "moved on by the keys";
  }
  QTest::keyClick(table, Qt::Key_Up);
  EXPECT_EQ(cut(28, 1), QString()) << "moved back by the keys";

  // Held whole by the view, the table shows whole as it did.
  table->setGeometry(10, 60, 260, 120);
  area->verticalScrollBar()->setValue(0);
  before->setFocus(Qt::TabFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), table);
  EXPECT_EQ(NotWhollyInView(*table), QString());
}

// Run by the test below on a desktop of its own with a real window manager,
// whose frame a window learns only once mapped: each window is the
// program's only one, sized before its frame is known by a frame of none.
TEST(ShowFitOnADesktop, DISABLED_EachWindowIsFittedAgainOnceItsFrameIsKnown) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->geometry().size(), QSize(1024, 768));
  const QSize big = screen->availableGeometry().size() + QSize(100, 100);
  // Once its frame is known and it has been kept on the screen with it.
  const auto framed = [](QWidget& window) {
    const bool known = QTest::qWaitFor(
        [&] {
          const QWindow* handle = window.windowHandle();
          return handle && handle->isExposed() && !handle->frameMargins().isNull() && OffScreen(window).isEmpty();
        },
        30000);
    EXPECT_TRUE(known) << OffScreen(window).toStdString();
    window.hide();
    QApplication::processEvents();
  };
  {
    // A dialog of a fixed size, fitted as it shows.
    SCOPED_TRACE("fixed");
    Placed placed(big);
    placed.dialog->show();
    framed(*placed.dialog);
    EXPECT_NE(placed.dialog->findChild<QScrollArea*>(QStringLiteral("scrFitted")), nullptr);
  }
  {
    // A window that may be resized, kept on its screen.
    SCOPED_TRACE("resizable");
    QWidget window;
    window.resize(big);
    platform::widgets::KeepOnScreen(window);
    window.show();
    framed(window);
  }
  {
    // A window whose body its own code fits.
    SCOPED_TRACE("fitted by itself");
    QWidget window;
    QWidget* body = platform::widgets::ScrollingBody(window);
    platform::widgets::FitOnScreen(window, *body, big);
    window.show();
    framed(window);
  }
}

TEST(ShowFitOnADesktop, AWindowSizedBeforeItsFrameIsKnownIsFittedAgainWithIt) {
  platform::testing::PrivateDesktop desktop;
  QString why;
  switch (
      desktop.start(QStringLiteral("1024x768"), &why, platform::testing::PrivateDesktop::Parts::WithWindowManager)) {
    case platform::testing::PrivateDesktop::Started::Skipped: GTEST_SKIP() << why.toStdString();
    case platform::testing::PrivateDesktop::Started::Failed: FAIL() << why.toStdString();
    case platform::testing::PrivateDesktop::Started::Yes: break;
  }
  const platform::testing::ChildRun child =
      platform::testing::RunOwnTests(QStringLiteral("ShowFitOnADesktop.DISABLED_*"),
                                     {QStringLiteral("-platform"), QStringLiteral("xcb")}, desktop.settings());
  EXPECT_TRUE(child.finished) << child.output;
  EXPECT_EQ(child.exitCode, 0) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

}  // namespace
