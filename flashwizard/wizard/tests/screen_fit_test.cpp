// At a scale factor of 2 on a 1280 x 1024 screen, and on a laptop's 1366 x 768
// and 1024 x 768: the wizard on each page and its dialogs keep to the screen,
// frame and all, and every control the keyboard reaches lies on it or on a
// body that scrolls it into view; the page's heading and the buttons' row
// stay in sight as the keys move; a list's columns, the devices' Status
// among them, in the list's view.
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmOptions.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "platform/controls/list_view.h"
#include "platform/testing/widgets/screen_checks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <vector>

namespace wizardtest {
namespace {

using platform::testing::OffScreen;
using platform::testing::OutOfReach;
using platform::testing::OutOfSight;
using platform::testing::OutOfView;

class WizardScreenFit : public WizardTest {
 protected:
  static void Kept(QWidget* window, const QString& where) {
    const QSize device = platform::testing::DeviceScreenSize();
    platform::testing::SaveShot(*window,
                                where + QStringLiteral("_scale_2_%1x%2").arg(device.width()).arg(device.height()));
    EXPECT_EQ(OffScreen(*window), QString()) << where.toStdString();
    EXPECT_EQ(OutOfReach(*window), QStringList()) << where.toStdString();
  }

  // Every column the list shows lies across its view, its header and each
  // row's cell, as the list opens; on a screen with the room for them (not
  // 1024 x 768), each column as wide as its widest text.
  static void ColumnsInView(const controls::ListView& list) {
    SCOPED_TRACE(list.objectName().toStdString());
    EXPECT_EQ(OutOfSight(list), QString());
    const bool room = platform::testing::DeviceScreenSize().width() > 1024;
    const int view = list.viewport()->width();
    for (int column = 0; column < list.columnCount(); ++column) {
      if (list.isColumnHidden(column)) continue;
      const QString header = list.headerItem()->text(column);
      const int left = list.header()->sectionViewportPosition(column);
      EXPECT_TRUE(left >= 0 && left + list.header()->sectionSize(column) <= list.header()->viewport()->width())
          << header.toStdString() << " header at " << left << " of " << list.header()->viewport()->width();
      for (int row = 0; row < list.count(); ++row) {
        const QRect cell = list.visualRect(list.model()->index(row, column));
        EXPECT_TRUE(cell.left() >= 0 && cell.right() < view)
            << header.toStdString() << " of row " << row << " at " << cell.left() << " to " << cell.right()
            << " in a view of " << view;
      }
      if (room) {
        EXPECT_GE(list.columnWidth(column), static_cast<const QAbstractItemView&>(list).sizeHintForColumn(column))
            << header.toStdString();
      }
    }
  }
};

// Run by the test below in a process of its own, at that scale on that screen.
TEST_F(WizardScreenFit, DISABLED_ThePagesAndDialogsKeepToTheScreenAndTheirControlsCanBeReached) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->devicePixelRatio(), 2.0);
  const QSize device = platform::testing::DeviceScreenSize();
  ASSERT_TRUE(device == QSize(1280, 1024) || device == QSize(1366, 768) || device == QSize(1024, 768))
      << device.width();
  StartAndEnable();
  ASSERT_TRUE(Discover());
  Kept(window.get(), "discovery");
  // Round the discovery page by Tab: the heading and every button of the
  // row beneath stay in sight wherever the keys are.
  QApplication::setActiveWindow(window.get());
  QWidget* const first = window->lstS1StatusList;
  first->setFocus(Qt::TabFocusReason);
  const std::vector<QWidget*> beside = {window->findChild<QWidget*>("lblS1Txt"), window->button(WizardCmd::Help),
                                        window->button(WizardCmd::Settings),     window->button(WizardCmd::Back),
                                        window->button(WizardCmd::Next),         window->button(WizardCmd::Cancel)};
  for (int i = 0; i < 20; ++i) {
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(OutOfSight(*at), QString());
    for (const QWidget* part : beside)
      EXPECT_EQ(OutOfSight(*part), QString()) << "with the keys on " << at->objectName().toStdString();
    QTest::keyClick(at, Qt::Key_Tab);
    if (QApplication::focusWidget() == first) break;
  }
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC100-210"));
  {
    platform::testing::ScriptedBoxes boxes;
    boxes.expect(wizardtest::Title, wizardtest::Silent);
    Click(WizardCmd::Next);
  }
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  Kept(window.get(), "targets");
  ColumnsInView(*window->lvwS3HTargetDevicesList);
  Tick(H(), 0);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  Kept(window.get(), "confirm");
  ColumnsInView(*window->lvwS4TargetDevicesList);
  // Tab from the page reaches the buttons, each in view.
  QApplication::setActiveWindow(window.get());
  window->button(WizardCmd::Back)->setFocus(Qt::TabFocusReason);
  for (WizardCmd next : {WizardCmd::Download, WizardCmd::Cancel}) {
    QWidget* const target = window->button(next);
    for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString();
    EXPECT_EQ(OutOfView(*target), QString());
  }
  Click(WizardCmd::Back);
  Click(WizardCmd::Back);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  Kept(window.get(), "image");
  {
    frmOptions options(window.get());
    options.show();
    platform::DoEvents();
    Kept(&options, "settings");
  }
  {
    frmNIError error(window.get());
    error.InitLink(nullptr);
    error.Form_Load();
    error.show();
    platform::DoEvents();
    Kept(&error, "interface error");
  }
}

TEST(WizardScreen, AtAScaleFactorOfTwoTheWizardAndItsDialogsFitADesktopAndALaptopScreen) {
  for (const QSize screen : {QSize(1280, 1024), QSize(1366, 768), QSize(1024, 768)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
    const platform::testing::ChildRun child =
        platform::testing::RunOwnTestsAtScaleTwoOn(screen, QStringLiteral("WizardScreenFit.DISABLED_*"));
    EXPECT_TRUE(child.finished) << child.output;
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
  }
}

}  // namespace
}  // namespace wizardtest
