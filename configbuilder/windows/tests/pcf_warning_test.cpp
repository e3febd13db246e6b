/*
 * Tests the file-association warning dialog, whose texts come from the builder's string table. The
 * first test checks its texts, tab order, layout and centring on the primary screen. The second
 * drives one modal run per row and compares the pair of flags that Ask returns with the check box
 * and the closing action. The third swaps message 1250 in a copy of the table for a longer one and
 * checks that the box and window grow.
 */
#include "configbuilder/windows/cfrmPCFWarning.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/strings.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PCFWarning : public ::testing::Test {
 protected:
  // Each test starts from the builder's own table, because the third test switches to a rewritten
  // copy.
  void SetUp() override { modMain::UseCBStringTable(); }
};

TEST_F(PCFWarning, LoadsLocalisedWithCloseFirstAndNoDefaultButton) {
  cfrmPCFWarning dlg;
  EXPECT_EQ(dlg.windowTitle(), "File Association Warning");
  EXPECT_TRUE(dlg.lblWarning->text().startsWith("The PCF file extension is no longer associated"));
  EXPECT_EQ(dlg.chkHideWarning->text(), "&Do not show this warning again");
  EXPECT_EQ(dlg.cmdAssociate->accessibleName(), "Associate");
  // No button is the default, and Associate is not auto-default either.
  EXPECT_FALSE(dlg.cmdAssociate->isDefault() || dlg.cmdClose->isDefault() || dlg.cmdAssociate->autoDefault());
  // Walks the focus chain past widgets that take no focus, such as labels and the frame; the
  // do-while never returns the starting widget itself.
  const auto nextStop = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus);
    return w;
  };
  EXPECT_EQ(nextStop(dlg.cmdClose), dlg.chkHideWarning);
  EXPECT_EQ(nextStop(dlg.chkHideWarning), dlg.cmdAssociate);
  // The box holds the message, the check box and buttons stand below it, the
  // buttons at the right with Close last.
  const QRect box = dlg.picWarning->geometry();
  // The label's geometry is relative to the box, so it is shifted by the box's top-left before the
  // containment test.
  EXPECT_TRUE(box.contains(dlg.lblWarning->geometry().translated(box.topLeft())));
  EXPECT_GT(dlg.chkHideWarning->y(), box.bottom());
  EXPECT_GT(dlg.cmdClose->y(), dlg.chkHideWarning->geometry().bottom());
  EXPECT_EQ(dlg.cmdAssociate->y(), dlg.cmdClose->y());
  EXPECT_LT(dlg.cmdAssociate->geometry().right(), dlg.cmdClose->x());
  EXPECT_LT(dlg.cmdClose->geometry().right(), dlg.width());
  EXPECT_LE(box.right(), dlg.width());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // A tolerance of two pixels allows for the integer halving of odd widths and heights.
  EXPECT_NEAR(dlg.x() + dlg.width() / 2, screen.center().x(), 2);
  EXPECT_NEAR(dlg.y() + dlg.height() / 2, screen.center().y(), 2);
  dlg.show();
  EXPECT_TRUE(dlg.grab().save(platform::testing::MakeTempFolder("grab") + "/cfrmPCFWarning.png"));
}

TEST_F(PCFWarning, TheAnswersAsTheButtonsAndTheCheckBoxLeaveThem) {
  enum class End { Associate, Close, Escape, CloseBox };
  struct Row {
    int clicks;  // on the check box
    End end;
    bool hide;
    bool associate;
  };
  // Each click toggles the check box, so hide is true exactly when the click count is odd,
  // whatever ends the dialog; for example {3, Escape} gives hide true. Associate is true only for
  // the Associate button.
  const Row rows[] = {{0, End::Associate, false, true}, {1, End::Associate, true, true},
                      {0, End::Close, false, false},    {1, End::Close, true, false},
                      {2, End::Escape, false, false},   {1, End::CloseBox, true, false},
                      {3, End::Escape, true, false}};
  for (const Row& r : rows) {
    platform::testing::ScriptedModals modals;
    modals.onNext([&](QWidget* w) {
      auto* dlg = qobject_cast<cfrmPCFWarning*>(w);
      for (int i = 0; i < r.clicks; ++i) QTest::mouseClick(dlg->chkHideWarning, Qt::LeftButton);
      switch (r.end) {
        case End::Associate: dlg->cmdAssociate->click(); break;
        case End::Close: dlg->cmdClose->click(); break;
        case End::Escape: QTest::keyClick(dlg, Qt::Key_Escape); break;
        case End::CloseBox: dlg->close(); break;
      }
      // Runs inside the modal callback, right after the ending action, so each of the four ends
      // must itself hide the dialog.
      EXPECT_FALSE(dlg->isVisible());
      return 0;
    });
    // Ask returns the check box's state and whether Associate was chosen.
    const auto [hide, associate] = cfrmPCFWarning::Ask();
    EXPECT_EQ(hide, r.hide) << r.clicks << static_cast<int>(r.end);
    EXPECT_EQ(associate, r.associate) << r.clicks << static_cast<int>(r.end);
  }
}

TEST_F(PCFWarning, ALongerMessageGrowsTheBoxAndTheWindow) {
  cfrmPCFWarning standard;
  // The table holds one message per line, as its number, a tab and the text.
  QFile table(":/strings/PalixCB.txt");
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(table.readAll());
  // The "\\n" pairs stay in the file as a backslash and n, and the table turns them into line
  // breaks, which gives twelve lines of text.
  const QString longer =
      "1250\tEine viel laengere Meldung, die das Fenster breiter macht als die englische Fassung es je tat,"
      " ueber mehrere Zeilen\\nZeile zwei\\nZeile drei\\nZeile vier\\nZeile fuenf\\nZeile sechs\\nZeile sieben"
      "\\nZeile acht\\nZeile neun\\nZeile zehn\\nZeile elf\\nZeile zwoelf";
  // With the multiline option, ^ and $ match at each line, so only the line of message 1250 is
  // replaced and [^\n]* stops at its end.
  text.replace(QRegularExpression("^1250\\t[^\\n]*$", QRegularExpression::MultilineOption), longer);
  const QString path = platform::testing::MakeTempFolder("strings") + "/PalixCB.txt";
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text.toUtf8());
  out.close();
  // Dialogs built from now on read the rewritten copy; the standard dialog above was built before
  // the switch.
  platform::UseStringTable(path);
  cfrmPCFWarning translated;
  EXPECT_GT(translated.picWarning->width(), standard.picWarning->width());
  EXPECT_GT(translated.picWarning->height(), standard.picWarning->height());
  EXPECT_GT(translated.width(), standard.width());
  EXPECT_GT(translated.cmdClose->y(), standard.cmdClose->y());
  EXPECT_GT(translated.cmdClose->x(), standard.cmdClose->x());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR(translated.x() + translated.width() / 2, screen.center().x(), 2);
  // Puts the builder's table back so the rest of the program sees its usual texts again.
  modMain::UseCBStringTable();
}

}  // namespace
