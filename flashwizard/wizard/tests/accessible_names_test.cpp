// What a screen reader finds in the wizard: only the page in front of the
// technician, and every control named by the one rule.
#include "common/windows/accessible_names.h"
#include "flashwizard/wizard/frmNIError.h"
#include "flashwizard/wizard/frmOptions.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"

#include <QAccessible>
#include <QFrame>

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

TEST_F(WizardTest, EveryControlOfTheWizardsWindowsIsNamedByTheRule) {
  StartAndEnable();
  EXPECT_EQ(common::names::NameRuleBreaches(window.get()), QStringList());
  frmOptions options(window.get());
  EXPECT_EQ(common::names::NameRuleBreaches(&options), QStringList());
  frmNIError niError(window.get());
  platform::testing::ScriptedModals modals;
  modals.onNext([](QWidget* shown) {
    EXPECT_EQ(common::names::NameRuleBreaches(shown), QStringList());
    return 0;
  });
  niError.ShowModal();
}

}  // namespace
