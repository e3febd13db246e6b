// Which window a box or modal window belongs to, and its frame on the
// screen, offscreen.
#include "platform/msgbox.h"
#include "platform/testing/widgets/real_modal.h"
#include "platform/widgets/window_frame.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using platform::testing::RealBoxes;
namespace mb = platform::mb;

QWindow* TransientOf(QWidget* window) {
  return window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
}

void ShowActive(QWidget& window) {
  window.resize(320, 200);
  window.show();
  QApplication::processEvents();
  QApplication::setActiveWindow(&window);
}

}  // namespace

TEST(BelongToOpener, BoxesAndModalWindowsAreTransientForTheWindowTheyOpenOver) {
  QWidget main;
  main.setObjectName("main");
  ShowActive(main);
  QWidget other;
  other.setObjectName("other");
  other.show();
  auto* inOther = new QLabel(&other);
  QApplication::processEvents();
  QApplication::setActiveWindow(&main);

  RealBoxes boxes;
  const auto answeredOver = [&](QWidget* expected) {
    boxes.then([expected](QMessageBox* box) {
      EXPECT_EQ(TransientOf(box), expected->windowHandle()) << expected->objectName().toStdString();
      box->defaultButton()->click();
    });
  };
  // No owner: the active window; an owner: its window, active or not.
  answeredOver(&main);
  platform::MsgBox("Over the active window");
  answeredOver(&other);
  platform::MsgBox("Over its owner", mb::OKOnly, QString(), QString(), 0, inOther);

  // A dialog without a parent, and a box and a dialog it opens in turn.
  QApplication::setActiveWindow(&main);
  QDialog outer;
  outer.setObjectName("outer");
  QDialog inner;
  bool ran = false;
  QTimer::singleShot(0, &outer, [&] {
    EXPECT_EQ(TransientOf(&outer), main.windowHandle());
    answeredOver(&outer);
    platform::MsgBox("Over the dialog");
    QTimer::singleShot(0, &inner, [&] {
      EXPECT_EQ(TransientOf(&inner), outer.windowHandle());
      ran = true;
      inner.done(1);
    });
    (void)platform::ShowModal(&inner);
    outer.done(1);
  });
  (void)platform::ShowModal(&outer);
  EXPECT_TRUE(ran);

  // Shown again later over another window, the dialog belongs to that one;
  // an owner the caller gave stays.
  ShowActive(other);
  QTimer::singleShot(0, &outer, [&] {
    EXPECT_EQ(TransientOf(&outer), other.windowHandle());
    outer.done(1);
  });
  (void)platform::ShowModal(&outer);
  platform::widgets::BelongToOpener(outer, &main);
  QTimer::singleShot(0, &outer, [&] {
    EXPECT_EQ(TransientOf(&outer), main.windowHandle());
    outer.done(1);
  });
  (void)platform::ShowModal(&outer);
}

TEST(BelongToOpener, NoWindowShownLeavesTheDialogOnItsOwn) {
  QDialog first;
  EXPECT_EQ(platform::widgets::OpenerOf(first), nullptr);
  platform::widgets::BelongToOpener(first);
  EXPECT_EQ(TransientOf(&first), nullptr);
  // A window is never its own opener, nor opened over one that belongs to it.
  ShowActive(first);
  QDialog second;
  platform::widgets::BelongToOpener(second, &first);
  EXPECT_EQ(TransientOf(&second), first.windowHandle());
  ShowActive(second);
  EXPECT_EQ(platform::widgets::OpenerOf(first), nullptr);
}

// However a window was placed before the window system framed it, once shown
// its frame lies on the screen's free area.
TEST(KeepFrameOnScreen, AShownWindowsFrameIsMovedOntoTheScreensFreeArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize size(240, 120);
  const QPoint places[] = {
      {area.right() - 100, area.bottom() - 40},  // past the bottom right
      {area.left() - 30, area.top() - 20},       // the title bar above the top
      {area.left() + 40, area.top() + 30},       // on the screen: it stays
  };
  for (const QPoint& place : places) {
    QDialog dialog;
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setGeometry(QRect(place, size));
    platform::widgets::KeepFrameOnScreen(dialog);
    dialog.show();
    QApplication::processEvents();
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << place.x() << "," << place.y() << " framed at " << frame.x() << "," << frame.y()
                                      << " " << frame.width() << "x" << frame.height();
    if (area.contains(QRect(place, size).marginsAdded(platform::widgets::FrameOf(dialog)))) {
      EXPECT_EQ(dialog.geometry().topLeft(), place);
    }
  }
}

// The frame of a window not yet framed is that of one shown, and placing by
// it puts the frame, not the inside, at the place.
TEST(PlaceFrameAt, PutsTheFramesTopLeftAtThePlace) {
  QWidget shown;
  ShowActive(shown);
  const QMargins frame = platform::widgets::FrameOf(shown);
  QDialog dialog;
  dialog.resize(200, 100);
  EXPECT_EQ(platform::widgets::FrameOf(dialog), frame);
  const QPoint place(60, 50);
  platform::widgets::PlaceFrameAt(dialog, place);
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(dialog.frameGeometry().topLeft(), place);
}

// A dialog made without an owner opens over the window it opens from,
// centred on it, or as near as keeps it on the screen; over no shown window
// it stays where it is.
TEST(CentreOn, ADialogOpensCentredOnItsOpenerAndKeptOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget opener;
  opener.setGeometry(area.left() + 100, area.top() + 80, 400, 300);
  opener.show();
  QApplication::processEvents();
  QDialog dialog;
  dialog.resize(200, 100);
  platform::widgets::CentreOn(dialog, &opener);
  dialog.show();
  QApplication::processEvents();
  EXPECT_LE((dialog.frameGeometry().center() - opener.geometry().center()).manhattanLength(), 2)
      << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
  dialog.hide();

  QDialog wide;
  wide.resize(area.width() - 20, 100);
  platform::widgets::CentreOn(wide, &opener);
  wide.show();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(wide.frameGeometry()));
  EXPECT_EQ(wide.frameGeometry().left(), area.left());
  wide.hide();

  opener.hide();
  QDialog alone;
  alone.move(30, 40);
  platform::widgets::CentreOn(alone, &opener);
  EXPECT_EQ(alone.pos(), QPoint(30, 40));
}
