// The air-balance set-up dialog offscreen: its presets, the rules of its OK
// on the number of outlets and the fan configuration, Cancel, and a modal
// show through its own loop.
#include "balancing/core/awb_strings.h"
#include "balancing/views/fAirBalanceSetup.h"
#include "common/windows/accessible_names.h"
#include "outside/jobs/units_helper.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/real_modal.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using platform::mr::No;
using platform::mr::OK;
using platform::mr::Yes;

class SetupDialogTest : public ::testing::Test {
 protected:
  // Made after the string table is in place: its captions are localised when it is made.
  void SetUp() override {
    awb::UseAWBStringTable();
    dialog_ = std::make_unique<fAirBalanceSetup>();
  }
  struct Result {
    bool ok;
    long fan, maker, inlet, outlets;
  };
  // OKClicked fills the four out-parameters and returns whether OK was accepted; Result{} zeroes
  // them first.
  Result result() const {
    Result r{};
    r.ok = dialog_->OKClicked(r.fan, r.maker, r.inlet, r.outlets);
    return r;
  }
  // Button 0 of cmdOKCancelHelp is OK; the modal test reaches the same button by its object name
  // "cmdOKCancelHelp0", and Cancel as "cmdOKCancelHelp1".
  void ok() { dialog_->cmdOKCancelHelp[0]->click(); }
  // Queues the one message OK shows for an outlet count outside 1 to 20, answered with OK; each
  // test later checks through remaining() that no queued message went unshown.
  void expectOutOfRange() {
    boxes_.expect("Number of Outlets Out of Range", "You must enter a number between 1 and 20.")
        .buttons(platform::mb::OKOnly)
        .answer(OK);
  }

  // Declared before dialog_, so the dialog is destroyed first and the scripted boxes outlive it.
  platform::testing::ScriptedBoxes boxes_;
  std::unique_ptr<fAirBalanceSetup> dialog_;
};

TEST_F(SetupDialogTest, InitShowsTheBoxAsReadAndHandsItBackUntilChanged) {
  // Arguments are the unit's name, fan option index, maker option index, inlet list index and
  // outlet count, as the checks below read them back.
  dialog_->Init("VAV-101", 2, 1, 3, 4);
  EXPECT_EQ(dialog_->windowTitle(), "Air Balancing Setup - VAV-101");
  EXPECT_TRUE(dialog_->optFanConfig[2]->isChecked());
  EXPECT_TRUE(dialog_->optBoxMfr[1]->isChecked());
  const jobs::UnitsHelper names;
  ASSERT_EQ(dialog_->cboInlet->count(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(dialog_->cboInlet->itemText(i), names.InletSizeName(i));
  EXPECT_EQ(dialog_->cboInlet->currentIndex(), 3);
  EXPECT_EQ(dialog_->txtOutlets->text(), "4");
  // Only the outlet count is for the technician to set.
  EXPECT_FALSE(dialog_->fra[2]->isEnabled());
  EXPECT_FALSE(dialog_->fra[0]->isEnabled());
  EXPECT_TRUE(dialog_->fra[1]->isEnabled());
  // With no OK click, OKClicked reports false yet still hands back the values Init set.
  const Result r = result();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ((std::vector<long>{r.fan, r.maker, r.inlet, r.outlets}), (std::vector<long>{2, 1, 3, 4}));
  EXPECT_EQ(common::names::NameRuleBreaches(dialog_.get()), QStringList{});
  // A fan configuration or maker without an option is the caller's error.
  EXPECT_THROW(dialog_->Init("x", 3, 0, 0, 0), platform::Error);
  EXPECT_THROW(dialog_->Init("x", 0, 2, 0, 0), platform::Error);
}

TEST_F(SetupDialogTest, OKTakesAnOutletCountFromOneToTwentyAndAsksBeforeChangingAStoredOne) {
  struct Case {
    long stored;
    const char* typed;
    int asked;  // 0 none, 3014 asked (answered as below), 3018 refused
    int answer;
    bool accepted;
    long outlets;
    const char* shownAfter;
  };
  // Each row reads: stored count, typed text, message shown (3014 the change question, 3018 out of
  // range), answer, accepted, outlets returned, text left in the box. For example, {4, "3", 3014,
  // No, ...}: the technician declines, so the stored 4 comes back and the dialog stays open.
  const Case cases[] = {
      {0, "3", 0, 0, true, 3, "3"},        {4, "3", 3014, Yes, true, 3, "3"},  {4, "3", 3014, No, false, 4, "4"},
      {4, "4", 0, 0, true, 4, "4"},        {4, "0", 3018, OK, false, 4, "4"},  {4, "21", 3018, OK, false, 4, "4"},
      {0, "abc", 3018, OK, false, 0, "1"}, {0, ".5", 3018, OK, false, 0, "1"}, {0, "9.", 0, 0, true, 9, "9."},
      {0, "20", 0, 0, true, 20, "20"},     {0, "", 3018, OK, false, 0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " '" << c.typed << "'");
    // Init on each round resets the dialog; show() is needed because an accepted OK hides it and a
    // refused one leaves it visible, which the checks below rely on.
    dialog_->Init("VAV-101", 1, 0, 0, c.stored);
    dialog_->show();
    dialog_->txtOutlets->setText(c.typed);
    if (c.asked == 3014)
      boxes_
          .expect("Number of Outlets Error",
                  "The number of outlets has changed. Previously stored information will be deleted.\n\nDo you want "
                  "to use the new value?")
          .buttons(platform::mb::YesNo)
          .defaultButton(2)
          .answer(c.answer);
    if (c.asked == 3018) expectOutOfRange();
    ok();
    const Result r = result();
    EXPECT_EQ(r.ok, c.accepted);
    EXPECT_EQ(r.outlets, c.outlets);
    EXPECT_EQ(dialog_->txtOutlets->text(), c.shownAfter);
    // Still visible exactly when the OK was refused.
    EXPECT_EQ(dialog_->isVisible(), !c.accepted);
    EXPECT_EQ(boxes_.remaining(), 0);
  }
  // The box holds two characters; typing beeps for what is not 0 to 20.
  EXPECT_EQ(dialog_->txtOutlets->maxLength(), 2);
  // OutletTextAllowed filters keystrokes, so partial text such as "" or ".5" gets through here
  // even though OK refuses it in the table above.
  for (const char* text : {"", "0", "20", "9.", ".5"}) EXPECT_TRUE(fAirBalanceSetup::OutletTextAllowed(text)) << text;
  for (const char* text : {"21", "ab", "-1", "1x"}) EXPECT_FALSE(fAirBalanceSetup::OutletTextAllowed(text)) << text;
}

TEST_F(SetupDialogTest, ABoxWithoutOutletsStartsAtACountThatOKTakes) {
  dialog_->Init("VAV-101", 0, 0, 0, 0);
  // A stored count of 0 is shown as "1", so OK accepts the box as it stands.
  EXPECT_EQ(dialog_->txtOutlets->text(), "1");
  dialog_->show();
  ok();  // no message: accepted as shown
  const Result r = result();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.outlets, 1);
  EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(SetupDialogTest, AnotherFanConfigurationIsAskedAboutOnlyWhenOutletsAreStored) {
  const QString question =
      "The fan configuration value has changed. Previously stored information will be deleted.\n\nDo you want to "
      "use the new value?";
  // Declined: the stored option is selected again; the outlet count still goes through.
  dialog_->Init("VAV-101", 2, 1, 3, 4);
  dialog_->optFanConfig[1]->setChecked(true);
  // The stored fan option is 2 and 4 outlets are stored, so choosing option 1 brings up the
  // question.
  boxes_.expect("Fan Configuration Error", question).defaultButton(2).answer(No);
  ok();
  EXPECT_TRUE(dialog_->optFanConfig[2]->isChecked());
  // Declining puts fan 2 back, yet the result is still accepted because the outlet count did not
  // change.
  EXPECT_EQ(result().fan, 2);
  EXPECT_TRUE(result().ok);
  // Taken.
  dialog_->optFanConfig[1]->setChecked(true);
  boxes_.expect("Fan Configuration Error", question).answer(Yes);
  ok();
  EXPECT_EQ(result().fan, 1);
  // No outlets stored: taken without a question, and the inlet as listed.
  dialog_->Init("VAV-101", 2, 1, 3, 0);
  dialog_->optFanConfig[0]->setChecked(true);
  dialog_->cboInlet->setCurrentIndex(5);
  dialog_->txtOutlets->setText("2");
  ok();
  const Result r = result();
  EXPECT_EQ((std::vector<long>{r.fan, r.maker, r.inlet, r.outlets}), (std::vector<long>{0, 1, 5, 2}));
}

TEST_F(SetupDialogTest, ShownModalCancelLeavesTheResultUnaccepted) {
  dialog_->Init("VAV-101", 2, 1, 3, 4);
  // Each then-step runs on the dialog once it is shown inside the modal loop: the first types 21
  // and posts an OK, which is refused and the box restored to "4"; the second checks this and
  // posts Cancel.
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* shown) {
        shown->findChild<QLineEdit*>("txtOutlets")->setText("21");
        const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
        // A screenshot is saved only when AWB_SCREENSHOT_DIR names a folder.
        if (!dir.isEmpty()) shown->grab().save(QDir(dir).filePath("air_balance_setup.png"));
        platform::testing::PostClick(shown, "cmdOKCancelHelp0");
      })
      .then([](QWidget* shown) {
        EXPECT_TRUE(shown->isVisible());  // refused: still open
        EXPECT_EQ(shown->findChild<QLineEdit*>("txtOutlets")->text(), "4");
        platform::testing::PostClick(shown, "cmdOKCancelHelp1");
      });
  // Queued before ShowModal because the out-of-range message comes up inside the loop.
  expectOutOfRange();
  (void)platform::ShowModal(dialog_.get());
  EXPECT_FALSE(result().ok);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_FALSE(loop.closedAfterSteps());
}

}  // namespace
