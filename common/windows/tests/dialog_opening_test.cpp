// A dialog's opening: its name, caption, frame and modality, and the Enter
// rule on the buttons it makes (the focused button takes Enter, the default
// button only when no button has the focus; Escape still cancels).
#include "common/windows/controls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using common::windows::Create;
using common::windows::DialogFrame;
using common::windows::DialogOpening;

// OK (the default) and Cancel on the dialog, Help inside a frame, a text box.
class PlainDialog : public QDialog {
 public:
  explicit PlainDialog(DialogFrame frame = {}) {
    const DialogOpening opening(this, "dlgPlain", "900:Plain", frame);
    txtName = Create<QLineEdit>(this, "txtName", {120, 120, 3000, 315});
    auto* fraMore = Create<QGroupBox>(this, "fraMore", {120, 540, 3000, 900});
    cmdHelp = Create<QPushButton>(fraMore, "cmdHelp", {120, 240, 1095, 375}, "Help");
    cmdOK = Create<QPushButton>(this, "cmdOK", {120, 1560, 1095, 375}, "OK");
    cmdCancel = Create<QPushButton>(this, "cmdCancel", {1335, 1560, 1095, 375}, "Cancel");
    cmdOK->setDefault(true);
    for (QPushButton* button : {cmdHelp, cmdOK, cmdCancel})
      connect(button, &QPushButton::clicked, this, [this, button] { pressed << button->objectName(); });
  }

  QLineEdit* txtName;
  QPushButton* cmdHelp;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QStringList pressed;
};

TEST(DialogOpening, NamesCaptionsFramesAndShowsModalAsAsked) {
  PlainDialog usual;
  EXPECT_EQ(usual.objectName(), "dlgPlain");
  EXPECT_EQ(usual.windowTitle(), "900:Plain");
  EXPECT_EQ(usual.windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(usual.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(usual.windowFlags() & Qt::WindowStaysOnTopHint);

  PlainDialog notice({.closeBox = false, .modal = false, .onTop = true});
  EXPECT_EQ(notice.windowModality(), Qt::NonModal);
  EXPECT_FALSE(notice.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(notice.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(DialogOpening, EnterGoesToTheFocusedButtonAndToTheDefaultOnlyWhenNoButtonHasTheFocus) {
  struct Case {
    const char* focused;
    Qt::Key key;
    const char* pressed;
    bool open;  // still shown after the key
  } cases[] = {
      {"cmdOK", Qt::Key_Return, "cmdOK", true},          // the default itself
      {"cmdCancel", Qt::Key_Return, "cmdCancel", true},  // not the default
      {"cmdHelp", Qt::Key_Enter, "cmdHelp", true},       // a button inside a frame, the keypad's Enter
      {"txtName", Qt::Key_Return, "cmdOK", true},        // no button has the focus: the default
      {"cmdCancel", Qt::Key_Escape, "", false},          // Escape cancels the dialog
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    PlainDialog dialog;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
      EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    dialog.show();
    auto* focused = dialog.findChild<QWidget*>(c.focused);
    focused->setFocus();
    QTest::keyClick(focused, c.key);
    EXPECT_EQ(dialog.pressed.join(' '), c.pressed);
    EXPECT_EQ(dialog.isVisible(), c.open);
  }
}

TEST(DialogOpening, AWindowThatIsNoDialogGivesEnterToItsFocusedButton) {
  QWidget window;
  QStringList pressed;
  {
    const DialogOpening opening(&window, "frmWait", "901:Wait", {.closeBox = false, .modal = false});
    auto* cmdCancel = Create<QPushButton>(&window, "cmdCancel", {120, 120, 1095, 375}, "Cancel");
    QObject::connect(cmdCancel, &QPushButton::clicked, &window, [&] { pressed << "cmdCancel"; });
  }
  window.show();
  auto* cmdCancel = window.findChild<QPushButton*>("cmdCancel");
  cmdCancel->setFocus();
  QTest::keyClick(cmdCancel, Qt::Key_Return);
  EXPECT_EQ(pressed.join(' '), "cmdCancel");
}

}  // namespace
