// The wizard's pages are made with the window, their controls when a page
// first shows or one of its controls is first reached: the start shows the
// intro without making the others, and every control is there when asked.
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "platform/controls/list_view.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <functional>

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

// A page's label keeps the sizes it measured, so each must be QLabel's own
// for the label as it stands: a change of its text, font or margins is
// measured again, and its widest word fits its minimum width.
TEST(WizardLabel, ItsSizesAreQLabelsOwnAndFollowItsTextFontAndMargins) {
  QWidget page;
  QLabel* label = wizard::layout::label(QStringLiteral("Step 1."), &page);
  QLabel plain;
  plain.setWordWrap(true);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"as made", [] {}},
      {"a longer text",
       [&] {
         label->setText(
             QStringLiteral("Image files contain the data that updates the firmware in your "
                            "controllers. Click Help for more information."));
       }},
      {"a larger bold font",
       [&] {
         QFont f = label->font();
         f.setBold(true);
         f.setPointSize(f.pointSize() + 4);
         label->setFont(f);
       }},
      {"margins", [&] { label->setContentsMargins(6, 2, 9, 4); }},
      {"a text of one long word", [&] { label->setText(QStringLiteral("Neuron-ID-and-program-ID-of-the-device")); }},
      {"a picture",
       [&] {
         QPixmap picture(40, 30);
         picture.fill(Qt::blue);
         label->setPixmap(picture);
       }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    if (label->text().isEmpty()) plain.setPixmap(label->pixmap());
    else plain.setText(label->text());
    plain.setFont(label->font());
    plain.setContentsMargins(label->contentsMargins());
    for (int width : {90, 200, 420}) {
      (void)label->heightForWidth(width);  // asked twice: the second is the one kept
      EXPECT_EQ(label->heightForWidth(width), plain.heightForWidth(width)) << width;
    }
    const QSize hint = label->sizeHint();
    if (label->text().isEmpty()) {
      EXPECT_EQ(hint, plain.sizeHint());
      continue;
    }
    EXPECT_EQ(hint.height(), plain.heightForWidth(hint.width()));
    int widest = 0;
    for (const QString& word : label->text().split(QLatin1Char(' ')))
      widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
    const QMargins m = label->contentsMargins();
    EXPECT_GE(label->minimumSizeHint().width(), widest + m.left() + m.right());
    EXPECT_LE(label->minimumSizeHint().height(), hint.height());
  }
}

}  // namespace
}  // namespace wizardtest
