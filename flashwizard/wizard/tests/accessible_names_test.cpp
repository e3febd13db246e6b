// What a screen reader finds in the wizard: only the page in front of the
// technician, and every control named by the one rule.
#include "common/windows/accessible_names.h"
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmOptions.h"
#include "flashwizard/wizard/frmStep3Status.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "platform/testing/widgets/screen_checks.h"

#include <QAccessible>
#include <QFrame>
#include <algorithm>

namespace {

using namespace wizardtest;

TEST_F(WizardTest, OnlyThePageInFrontIsShowingToAScreenReader) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  for (int page = 0; page < frmWizard::StepCount; ++page) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window->fraStep[page]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state().invisible, page != 1) << "page " << page;
    EXPECT_EQ(window->fraStep[page]->isHidden(), page != 1) << "page " << page;
  }
  EXPECT_EQ(window->visiblePage(), 1);
}

// Every page in front as the technician reaches it, and every dialog.
TEST_F(WizardTest, EveryControlOfTheWizardsWindowsIsNamedByTheRule) {
  QList<int> walked;
  const auto walk = [&] {
    SCOPED_TRACE(testing::Message() << "page " << window->visiblePage());
    walked << window->visiblePage();
    // The navigation bar's "&Settings" and the targets pages' "&Select All"
    // are the wizard's own captions, both on S.
    const QStringList designed = {"cmdFDWizard10: Alt+S is also the access key of cmdFDWizard6",
                                  "cmdFDWizard10: Alt+S is also the access key of cmdFDWizard8"};
    QStringList breaches = common::names::NameRuleBreaches(window.get());
    breaches.removeIf([&](const QString& b) { return designed.contains(b); });
    EXPECT_EQ(breaches, QStringList());
  };
  // Another maker's image for the page of its targets.
  UseAnotherMakersImage();
  StartAndEnable();
  walk();
  ASSERT_TRUE(Discover());
  walk();
  Click(WizardCmd::Next);
  walk();
  for (const char* entry : {"RS20-16", "PVC100-210"}) {
    window->cboS2Files->setCurrentIndex(window->cboS2Files->findText(entry));
    {
      platform::testing::ScriptedBoxes boxes;
      boxes.expect(Title, Silent);
      Click(WizardCmd::Next);
    }
    ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets) << entry;
    walk();
    if (QString(entry) == "RS20-16") Click(WizardCmd::Back);
  }
  Tick(H(), 0);
  Click(WizardCmd::Next);
  walk();
  Click(WizardCmd::Download);
  clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  walk();
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
  // The download page's Cancel stops the download; the bar's leaves the wizard.
  EXPECT_EQ(window->cmdS5Cancel->accessibleName(), "Cancel Download");
  EXPECT_EQ(window->button(WizardCmd::Cancel)->accessibleName(), "Cancel");

  // Each dialog as it shows.
  frmOptions options(window.get());
  options.show();
  EXPECT_EQ(common::names::NameRuleBreaches(&options), QStringList());
  options.hide();
  frmStep3Status status(window.get());
  status.show();
  EXPECT_EQ(common::names::NameRuleBreaches(&status), QStringList());
  status.hide();
  frmNIError niError(window.get());
  platform::testing::ScriptedModals modals;
  modals.onNext([](QWidget* shown) {
    shown->show();
    EXPECT_EQ(common::names::NameRuleBreaches(shown), QStringList());
    shown->hide();
    return 0;
  });
  niError.ShowModal();
}

// The walk above, of every window of the wizard, at twice the size on a
// laptop's screens: each window fits, its controls in reach and in view.
TEST(WizardScreen, AtAScaleFactorOfTwoEveryWindowOfTheWizardFitsALaptopScreen) {
  QStringList checked;
  EXPECT_EQ(platform::testing::EveryWindowShownOnALaptop(
                QStringLiteral("WizardTest.EveryControlOfTheWizardsWindowsIsNamedByTheRule"), &checked),
            QStringList());
  EXPECT_TRUE(checked.contains(QStringLiteral("frmWizard"))) << checked.join(' ').toStdString();
}

}  // namespace
