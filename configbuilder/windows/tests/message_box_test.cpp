/*
 * Tests cfrmMessageBox at two levels. Its static helpers are checked directly against numbers:
 * button set, default button, accelerator letter, button lefts and on-screen placement. The dialog
 * itself is driven through DisplayMsg. ScriptedModals hands the next modal widget to a handler,
 * which shows the box, inspects it, presses keys or buttons and hides it. The test then compares
 * DisplayMsg's return value. Within one test every Show reuses the fixture's single box_, so a
 * later box starts from the state an earlier one left. The OK-after-Yes/No check relies on that
 * reuse.
 */
#include "configbuilder/windows/cfrmMessageBox.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/scripted_modals.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::testing::ScriptedModals;

// The fixture owns one box that every Show of a test reuses. SetUp selects modMain's CB string
// table before any box is used, so captions and messages given by resource number load from it.
class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override { modMain::UseCBStringTable(); }

  // Shows the box with the handler acting on it while it is up.
  long Show(long style, const std::function<void(cfrmMessageBox&)>& act, long icon = 8, short b1 = 0, short b2 = 0,
            const QString& text = "Text") {
    // onNext arms a handler for the next modal widget, so it has to be in place before DisplayMsg
    // opens the box.
    ScriptedModals modals;
    modals.onNext([&](QWidget* w) {
      // A reference dynamic_cast throws std::bad_cast if the modal widget is not a cfrmMessageBox,
      // so a wrong dialog fails the test rather than being driven blindly.
      auto& box = dynamic_cast<cfrmMessageBox&>(*w);
      // Showing first makes focus, visibility and key handling behave as on screen. Hiding
      // afterwards ends a box that act left open.
      box.show();
      act(box);
      box.hide();
      // The tests compare what DisplayMsg returns, not this 0. In ClosedWithoutAButton a handler
      // returning 0 still yields 7.
      return 0;
    });
    // icon defaults to 8, which IconsAndLabelSize shows draws ilsIcons[7] like 0 and 9. b1 and b2
    // default to 0, and passing 1304 and 1305 relabels Yes and No.
    return box_.DisplayMsg("Title", text, icon, style, b1, b2);
  }
  // Lists each visible button as objectName=text in the fixed order Okay, Yes, No, Cancel. The
  // expectations therefore pin which buttons a style shows and their captions, & markers included.
  static QStringList Shown(const cfrmMessageBox& box) {
    QStringList names;
    for (auto* b : {box.cmdOkay, box.cmdYes, box.cmdNo, box.cmdCancel})
      if (b->isVisible()) names << b->objectName() + "=" + b->text();
    return names;
  }
  cfrmMessageBox box_;
};

// A style adds a default-button code to a button-set code, as 1 + 256 and 3 + 768 spell out.
// ButtonSet strips the added part, so 260 gives set 4 and 259 gives 3, while styles 5 to 7 give
// set 0.
TEST(MessageBoxCodes, ButtonSetsDefaultsAndAccelerators) {
  const long sets[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}, {5, 0}, {6, 0}, {7, 0}, {260, 4}, {259, 3}};
  for (auto [style, set] : sets) EXPECT_EQ(cfrmMessageBox::ButtonSet(style), set) << style;
  EXPECT_EQ(cfrmMessageBox::DefaultButton(256), 0);  // ignored for OK alone
  EXPECT_EQ(cfrmMessageBox::DefaultButton(257), 256);
  EXPECT_EQ(cfrmMessageBox::DefaultButton(3 + 768), 768);
  // Accelerator returns the letter after the &, upper-cased, so e&xit gives X. A trailing & or no
  // & at all gives an empty string.
  EXPECT_EQ(cfrmMessageBox::Accelerator("&Continue"), "C");
  EXPECT_EQ(cfrmMessageBox::Accelerator("e&xit"), "X");
  EXPECT_EQ(cfrmMessageBox::Accelerator("OK&"), "");
  EXPECT_EQ(cfrmMessageBox::Accelerator("Cancel"), "");
  // For two and three buttons the lefts step by 1320 and end at 5130 for the last button. A lone
  // button sits at 2625.
  EXPECT_EQ(cfrmMessageBox::ButtonLefts(1), QList<int>{2625});
  EXPECT_EQ(cfrmMessageBox::ButtonLefts(2), (QList<int>{3810, 5130}));
  EXPECT_EQ(cfrmMessageBox::ButtonLefts(3), (QList<int>{2490, 3810, 5130}));
}

// The box is 6450 by 2400 on a 15360 by 11520 screen. Each case checks where Placement puts its
// top-left corner for a position code, with or without the owner rectangle.
TEST(MessageBoxCodes, PlacementBesideAnOwnerStaysOnTheScreen) {
  const cfrmMessageBox::Rect owner{3000, 300, 9000, 6000};
  auto at = [&](long pos, const cfrmMessageBox::Rect* o) {
    const auto r = cfrmMessageBox::Placement(6450, 2400, o, 5400, pos, 15360, 11520);
    return QString("%1,%2").arg(r.left).arg(r.top);
  };
  // With no owner the box is centred on the screen: (15360 − 6450) / 2 = 4455 and (11520 − 2400) /
  // 2 = 4560.
  EXPECT_EQ(at(0, nullptr), "4455,4560");
  // Horizontally 4275 = 3000 + (9000 − 6450) / 2, the middle of the owner's 9000 width.
  EXPECT_EQ(at(0, &owner), "4275,2400");  // centred on the inner area
  EXPECT_EQ(at(1, &owner), "4275,0");     // above, near the top: 0
  // To the left of the owner the left edge would be 3000 − 6450, off the screen, so it is clamped
  // to 0.
  EXPECT_EQ(at(2, &owner), "0,2400");
  // Below the owner the top is 300 + 6000 = 6300.
  EXPECT_EQ(at(3, &owner), "4275,6300");
  // Right of the owner would start at 3000 + 9000 = 12000. It is pulled back to 15360 − 6450 =
  // 8910, the largest left that keeps the box whole.
  EXPECT_EQ(at(4, &owner), "8910,2400");  // right of it, moved back onto the screen
  // An unrecognised position such as 9 gives the same result as position 0.
  EXPECT_EQ(at(9, &owner), "4275,2400");
}

// Style 260 is set 4 (Yes/No) plus 256, so focus and the default both go to cmdNo. Escape then
// ends the box with 7.
TEST_F(MessageBox, YesNoWithNoAsDefaultAnswersNoOnEscape) {
  EXPECT_EQ(Show(260,
                 [](cfrmMessageBox& box) {
                   EXPECT_EQ(Shown(box), (QStringList{"cmdYes=&Yes", "cmdNo=&No"}));
                   EXPECT_EQ(box.focusWidget(), box.cmdNo);
                   EXPECT_TRUE(box.cmdNo->isDefault());
                   EXPECT_EQ(box.windowTitle(), "Title");
                   QTest::keyClick(&box, Qt::Key_Escape);
                 }),
            7);
}

// 1 + 256 is OK/Cancel with the second button as default, so Return on the focused Cancel answers
// 2. Style 2 shows Yes/No/Cancel, and Return on the initially focused button answers 6.
TEST_F(MessageBox, EnterPressesTheDefaultButton) {
  EXPECT_EQ(Show(1 + 256,
                 [](cfrmMessageBox& box) {
                   EXPECT_EQ(Shown(box), (QStringList{"cmdOkay=OK", "cmdCancel=Cancel"}));
                   EXPECT_EQ(box.focusWidget(), box.cmdCancel);
                   QTest::keyClick(box.focusWidget(), Qt::Key_Return);
                 }),
            2);
  EXPECT_EQ(Show(2,
                 [](cfrmMessageBox& box) {
                   EXPECT_EQ(Shown(box), (QStringList{"cmdYes=&Yes", "cmdNo=&No", "cmdCancel=Cancel"}));
                   QTest::keyClick(box.focusWidget(), Qt::Key_Return);
                 }),
            6);
  // 3 + 768 moves focus to the third button. The handler presses nothing, so Show's hide ends the
  // box with 2, as closing a style-3 box does.
  EXPECT_EQ(Show(3 + 768, [](cfrmMessageBox& box) { EXPECT_EQ(box.focusWidget(), box.cmdCancel); }), 2);
  // ButtonSet gives set 0 for style 6, so only OK is shown, and the unanswered box returns 1.
  EXPECT_EQ(Show(6, [](cfrmMessageBox& box) { EXPECT_EQ(Shown(box), QStringList{"cmdOkay=OK"}); }), 1);
}

// Return presses whichever button has focus, even while cmdYes is the default. The loop afterwards
// checks that no button is autoDefault, since a focused autoDefault button would take over as
// default.
TEST_F(MessageBox, EnterPressesTheFocusedButtonNotTheDefault) {
  EXPECT_EQ(Show(3,
                 [](cfrmMessageBox& box) {
                   EXPECT_TRUE(box.cmdYes->isDefault());
                   box.cmdNo->setFocus();
                   QTest::keyClick(&box, Qt::Key_Return);
                 }),
            7);
  for (auto* b : {box_.cmdOkay, box_.cmdYes, box_.cmdNo, box_.cmdCancel}) EXPECT_FALSE(b->autoDefault());
}

// b1 = 1304 and b2 = 1305 relabel Yes and No as &Continue and &Abort, so C presses the first and
// Shift+A the second. The Shift modifier does not stop the letter from matching.
TEST_F(MessageBox, LetterKeysOfTheShownCaptionsOnly) {
  EXPECT_EQ(Show(
                4, [](cfrmMessageBox& box) { QTest::keyClick(&box, Qt::Key_C); }, 8, 1304, 1305),
            6);
  EXPECT_EQ(Show(
                4,
                [](cfrmMessageBox& box) {
                  EXPECT_EQ(Shown(box), (QStringList{"cmdYes=&Continue", "cmdNo=&Abort"}));
                  EXPECT_EQ(box.cmdNo->accessibleName(), "Abort");
                  QTest::keyClick(&box, Qt::Key_A, Qt::ShiftModifier);
                },
                8, 1304, 1305),
            7);
  // An OK box after a Yes/No question: the captions are back, Y does nothing.
  EXPECT_EQ(Show(0,
                 [](cfrmMessageBox& box) {
                   // Key must be cleared when the reused box shows plain OK, so the letters of the
                   // earlier boxes no longer react. Y, keypad 1 and F1 leave it open.
                   EXPECT_EQ(box.Key(1), "");
                   EXPECT_EQ(box.Key(2), "");
                   QTest::keyClick(&box, Qt::Key_Y);
                   EXPECT_TRUE(box.isVisible());
                   QTest::keyClick(&box, Qt::Key_1, Qt::KeypadModifier);
                   QTest::keyClick(&box, Qt::Key_F1);
                   EXPECT_TRUE(box.isVisible());
                 }),
            1);
  EXPECT_EQ(Show(3,
                 [](cfrmMessageBox& box) {
                   // A fresh Yes/No/Cancel box has its Y back, and N presses cmdNo for 7.
                   EXPECT_EQ(box.Key(1), "Y");
                   QTest::keyClick(&box, Qt::Key_N);
                 }),
            7);
}

// Each close answers with its set's cancelling code: 1 for OK alone, 2 where Cancel exists, 7 for
// Yes/No.
TEST_F(MessageBox, ClosedWithoutAButtonAnswersAsItsCancelButton) {
  const long answers[][2] = {{0, 1}, {1, 2}, {3, 2}, {4, 7}};
  for (auto [style, answer] : answers)
    EXPECT_EQ(Show(style, [](cfrmMessageBox& box) { box.close(); }), answer) << style;
  ScriptedModals modals;
  modals.onNext([](QWidget*) { return 0; });  // never shown, never answered
  // A handler that neither shows nor answers still gets 7 for Yes/No with cmdNo as default (4 +
  // 256).
  EXPECT_EQ(box_.DisplayMsg("T", "M", 1, 4 + 256), 7);
}

// Icons 0, 9 and 8 all draw ilsIcons[7], while icon 1 draws ilsIcons[0]. The message is padded
// with a blank line above and below, hence " \nShort\n ".
TEST_F(MessageBox, IconsAndLabelSize) {
  for (long icon : {0L, 9L, 8L})
    Show(
        0, [&](cfrmMessageBox& box) { EXPECT_EQ(box.imgIcon->pixmap().toImage(), box.ilsIcons[7].toImage()) << icon; },
        icon);
  Show(
      0,
      [](cfrmMessageBox& box) {
        EXPECT_EQ(box.imgIcon->pixmap().toImage(), box.ilsIcons[0].toImage());
        EXPECT_EQ(box.lblMessage->height(), twips::ToPixelsY(1170));
        EXPECT_EQ(box.lblMessage->text(), " \nShort\n ");
      },
      1, 0, 0, "Short");
  // Long lines wrap, a long path anywhere, and the box grows to show them all.
  const QString path = "/home/tech/Sites/" + QString(120, 'W') + "/Room 101 north wing.pcf";
  const QString question =
      "The file \"" + path + "\" is a read-only file.  Are you sure you want to delete this read-only file?";
  // Both a 300-character run without spaces and a sentence holding a 120-character path must wrap
  // into more than four lines within 5610 twips. The buttons and the box grow below the text.
  for (const QString& text : {QString(300, 'W'), question}) {
    Show(
        3,
        [&](cfrmMessageBox& box) {
          EXPECT_LE(box.lblMessage->width(), twips::ToPixelsX(5610));
          EXPECT_LE(box.lblMessage->sizeHint().width(), box.lblMessage->width());
          EXPECT_GE(box.lblMessage->height(), box.lblMessage->sizeHint().height());
          EXPECT_GT(box.lblMessage->text().count('\n'), 3);
          // mid(2) and chop(2) strip the " \n" and "\n " padding. Dropping newlines and blanks on
          // both sides then proves no character is lost or reordered by wrapping.
          QString shown = box.lblMessage->text().mid(2);
          shown.chop(2);
          QString plain = text;
          EXPECT_EQ(shown.remove('\n').remove(' '), plain.remove(' '));  // every character, in order
          EXPECT_GE(box.cmdYes->y(), box.lblMessage->geometry().bottom());
          EXPECT_GE(box.height(), box.cmdYes->geometry().bottom());
        },
        1, 0, 0, text);
  }
  // All eight icons must be 32 by 32 pixels. IconKeys names the one that fails.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(box_.ilsIcons[i].size(), QSize(32, 32)) << cfrmMessageBox::IconKeys[i];
}

// InstallAsDefault makes this box the one cFileOps asks through, so DeleteFile's confirmation
// reaches the handler. The two subscriptions answer the current folder and file, and the file
// disappears only if the Yes click got through.
TEST_F(MessageBox, FileOperationsAskThroughTheSharedBox) {
  cfrmMessageBox::InstallAsDefault();
  const QString folder = platform::testing::MakeTempFolder("box");
  const QString file = folder + "/Box.pcf";
  QFile(file).open(QIODevice::WriteOnly);
  cFileOps ops;
  auto s1 = ops.GetCurrentFolder.subscribe([&](QString& f) { f = folder; });
  auto s2 = ops.GetCurrentFile.subscribe([&](QString& f) { f = file; });
  ScriptedModals modals;
  modals.onNext([](QWidget* w) {
    auto& box = dynamic_cast<cfrmMessageBox&>(*w);
    EXPECT_EQ(box.windowTitle(), "Delete File");
    EXPECT_EQ(box.lblMessage->text(), " \nAre you sure you want to delete the file \"Box.pcf\"?\n ");
    box.cmdYes->click();
    return 0;
  });
  ops.DeleteFile();
  EXPECT_FALSE(QFile::exists(file));
  // Default() returns the same object on every call.
  EXPECT_EQ(&cfrmMessageBox::Default(), &cfrmMessageBox::Default());
}

// Saves five boxes and a sheet of the icons as PNGs in PALIX_SCREENSHOT_DIR. The test is skipped
// when the variable is unset.
TEST_F(MessageBox, Pictures) {
  const QString dir = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "PALIX_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  struct Shot {
    const char* name;
    long icon, style;
    short b1, b2;
    QString text;
  } shots[] = {
      {"msgbox-delete", 1, 260, 0, 0, "Are you sure you want to delete the file \"Box 12.pcf\"?"},
      {"msgbox-critical", 8, 0, 0, 0, modMain::LoadMsg(5002, "/home/tech/Configs/Box 12.pcf", 53, "File not found")},
      {"msgbox-continue", 4, 4, 1304, 1305, "Replace?"},
      {"msgbox-yesnocancel", 3, 259, 0, 0, "The file \"ro.pcf\" is a read-only file.  Delete it?"},
      {"msgbox-long", 1, 3, 0, 0,
       "The file \"/home/tech/Configuration Files/North Wing Renovation 2026/Level 3/VAV Box 3-117 "
       "Conference.pcf\" is a read-only file.  Are you sure you want to delete this read-only file?"},
  };
  for (const Shot& s : shots)
    Show(
        s.style, [&](cfrmMessageBox& box) { EXPECT_TRUE(box.grab().save(dir + "/" + s.name + ".png")); }, s.icon, s.b1,
        s.b2, s.text);
  // A strip of eight 40-pixel cells with each icon drawn 4 pixels in. The painter's scope ends
  // before save so all painting has finished.
  QPixmap sheet(8 * 40, 40);
  sheet.fill(Qt::white);
  {
    QPainter p(&sheet);
    for (int i = 0; i < 8; ++i) p.drawPixmap(4 + 40 * i, 4, box_.ilsIcons[i]);
  }
  EXPECT_TRUE(sheet.save(dir + "/msgbox-icons.png"));
}

}  // namespace
