// Enter in the balancing tool's welcome, air-balance set-up and new-group
// dialogs offscreen: the focused button takes it, the default button only
// when no button has the focus. The key is given to the dialog as a window
// that has not seen its button take the focus gets it (the focus set while
// the window was not active, by code or an assistive tool).
#include "balancing/core/awb_strings.h"
#include "balancing/views/fAirBalanceSetup.h"
#include "balancing/views/fDlgCreateNewGroup.h"
#include "balancing/views/fWelcome.h"
#include "platform/testing/scripted_boxes.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { awb::UseAWBStringTable(); }
  // Enter with the focus on the given widget of a shown dialog.
  static void Enter(QDialog& dialog, QWidget* focused) {
    dialog.show();
    focused->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
  }
  static void NoButtonIsAutoDefault(QDialog& dialog) {
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
      EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
  }

  platform::testing::ScriptedBoxes boxes_;
};

TEST_F(DialogKeysTest, TheWelcomeDialog) {
  struct Case {
    int focused;  // a button, or -1: an option
    bool ok;
  } cases[] = {
      {1, false},  // Exit
      {0, true},   // New Job...
      {-1, true},  // no button: the default, New Job...
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    fWelcome dialog;
    dialog.setJobListData({});
    NoButtonIsAutoDefault(dialog);
    Enter(dialog, c.focused < 0 ? static_cast<QWidget*>(dialog.optWelcome[0]) : dialog.cmdOKCancelHelp[c.focused]);
    QString name;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.OKClicked(name), c.ok);
  }
}

TEST_F(DialogKeysTest, TheAirBalanceSetupDialog) {
  for (bool onCancel : {true, false}) {
    SCOPED_TRACE(onCancel);
    fAirBalanceSetup dialog;
    dialog.Init("VAV-101", 0, 0, 0, 4);
    NoButtonIsAutoDefault(dialog);
    Enter(dialog, onCancel ? static_cast<QWidget*>(dialog.cmdOKCancelHelp[1]) : dialog.txtOutlets);
    long fan = 0, maker = 0, inlet = 0, outlets = 0;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.OKClicked(fan, maker, inlet, outlets), !onCancel);
  }
}

TEST_F(DialogKeysTest, TheNewGroupDialog) {
  for (bool onCancel : {true, false}) {
    SCOPED_TRACE(onCancel);
    fDlgCreateNewGroup dialog;
    NoButtonIsAutoDefault(dialog);
    dialog.txtNewName->setText("Floor 2");
    Enter(dialog, onCancel ? static_cast<QWidget*>(dialog.CancelButton) : dialog.txtNewName);
    QString name;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.OKClicked(name), !onCancel);
    EXPECT_EQ(name, onCancel ? QString() : QStringLiteral("Floor 2"));
  }
}

}  // namespace
