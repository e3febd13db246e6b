// The wizard's pages are made with the window, their controls when a page
// first shows or one of its controls is first reached: the start shows the
// intro without making the others, and every control is there when asked.
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "platform/controls/list_view.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace wizardtest {
namespace {

// A page's controls are made: it holds more than the wizard's icon.
bool Built(const frmWizard& w, int page) { return w.fraStep[page]->findChildren<QWidget*>().size() > 1; }

bool OnPage(const frmWizard& w, const QWidget* control, int page) {
  return control && w.fraStep[page]->isAncestorOf(control);
}

TEST_F(WizardTest, TheStartMakesOnlyTheIntroAndAControlReachedMakesItsPageOutOfSight) {
  Start();
  ASSERT_EQ(window->visiblePage(), 0);
  EXPECT_TRUE(Built(*window, 0));
  for (int page = 1; page < frmWizard::StepCount; ++page) EXPECT_FALSE(Built(*window, page)) << "page " << page;

  // Each control reached makes its own page, and that one only, out of sight.
  struct Case {
    int page;
    std::function<QWidget*()> reach;
  };
  const Case cases[] = {
      {1, [&] { return window->lstS1StatusList.get(); }},
      {2, [&] { return window->lblS2FilesFound[3]; }},
      {3, [&] { return window->button(WizardCmd::S3HClearAll); }},
      {4, [&] { return window->cboS3NHProgramIDs.get(); }},
      {5, [&] { return window->lvwS4TargetDevicesList.get(); }},
      {6, [&] { return window->pbarS5DwnldSeqStatus.get(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page);
    QWidget* control = c.reach();
    EXPECT_TRUE(OnPage(*window, control, c.page));
    EXPECT_TRUE(Built(*window, c.page));
    if (c.page + 1 < frmWizard::StepCount) {
      EXPECT_FALSE(Built(*window, c.page + 1));
    }
    EXPECT_TRUE(window->fraStep[c.page]->isHidden());
    EXPECT_FALSE(control->isVisible());
    EXPECT_EQ(window->visiblePage(), 0);
  }
  // The engine's way to the target pages' buttons makes the page too.
  EXPECT_NO_THROW(window->cmdFDWizard(WizardCmd::S3NHSelectAll).setEnabled(false));
  EXPECT_FALSE(window->button(WizardCmd::S3NHSelectAll)->isEnabled());
}

TEST_F(WizardTest, APageMadeAsItShowsShowsItsControlsAndKeepsTheWindowsEnterRule) {
  ASSERT_TRUE(ToImagePage());
  EXPECT_EQ(window->visiblePage(), 2);
  EXPECT_TRUE(window->cboS2Files->isVisible());
  EXPECT_TRUE(window->cmdS2Browse->isVisible());
  EXPECT_FALSE(window->cmdS2Browse->autoDefault());
  EXPECT_FALSE(window->button(WizardCmd::S3HSelectAll)->autoDefault());
  EXPECT_FALSE(window->cmdS5Cancel->autoDefault());
  // The discovery page, made when it showed, is out of sight again.
  EXPECT_TRUE(window->fraStep[1]->isHidden());
  EXPECT_FALSE(window->lstS1StatusList->isVisible());
}

}  // namespace
}  // namespace wizardtest
