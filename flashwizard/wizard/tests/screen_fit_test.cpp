// At a scale factor of 2 on a 1280 x 1024 screen: the wizard on each page and
// its dialogs keep to the screen, frame and all, and every control the
// keyboard reaches lies on it or on a body that scrolls it into view.
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmOptions.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "platform/testing/widgets/screen_checks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace wizardtest {
namespace {

using platform::testing::OffScreen;
using platform::testing::OutOfReach;
using platform::testing::OutOfView;

class WizardScreenFit : public WizardTest {
 protected:
  static void Kept(QWidget* window, const QString& where) {
    platform::testing::SaveShot(*window, where + "_scale_2");
    EXPECT_EQ(OffScreen(*window), QString()) << where.toStdString();
    EXPECT_EQ(OutOfReach(*window), QStringList()) << where.toStdString();
  }
};

// Run by the test below in a process of its own, at that scale on that screen.
TEST_F(WizardScreenFit, DISABLED_ThePagesAndDialogsKeepToTheScreenAndTheirControlsCanBeReached) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->devicePixelRatio(), 2.0);
  ASSERT_EQ(screen->geometry().size() * 2, QSize(1280, 1024));
  ToTargets("PVC100-210", [](platform::testing::ScriptedBoxes& b) { b.expect(wizardtest::Title, wizardtest::Silent); });
  Kept(window.get(), "targets");
  Tick(H(), 0);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  Kept(window.get(), "confirm");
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

TEST(WizardScreen, AtAScaleFactorOfTwoTheWizardAndItsDialogsFitA1280By1024Screen) {
  const platform::testing::ChildRun child =
      platform::testing::RunOwnTestsAtScaleTwoOnA1280By1024Screen("WizardScreenFit.DISABLED_*");
  EXPECT_TRUE(child.finished) << child.output;
  EXPECT_EQ(child.exitCode, 0) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

}  // namespace
}  // namespace wizardtest
