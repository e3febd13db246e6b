// A dialog's opening: its name, caption, frame and modality, and the Enter
// rule on the buttons it makes (the focused button takes Enter, the default
// button only when no button has the focus; Escape still cancels).
#include "common/windows/controls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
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

// A dialog with a text box, a frame of three choices top to bottom (made
// bottom first, with a tab chain that follows them) and OK.
class ChoiceDialog : public QDialog {
 public:
  ChoiceDialog() {
    const DialogOpening opening(this, "dlgChoice", "902:Choice");
    txtName = Create<QLineEdit>(this, "txtName", {120, 120, 3000, 315});
    auto* fraFormat = Create<QGroupBox>(this, "fraFormat", {120, 540, 3000, 1400}, "Format");
    for (int i = 0; i < 3; ++i) {
      optFormat[i] = Create<QRadioButton>(fraFormat, qPrintable(QStringLiteral("optFormat%1").arg(i)),
                                          {120, 240.0 + (2 - i) * 360, 2600, 300}, QStringLiteral("Format %1").arg(i));
      connect(optFormat[i], &QRadioButton::clicked, this, [this, i] { clicked << i; });
    }
    cmdOK = Create<QPushButton>(this, "cmdOK", {120, 2040, 1095, 375}, "OK");
    common::windows::SetTabOrder({txtName, optFormat[2], optFormat[1], optFormat[0], cmdOK});
    optFormat[0]->setChecked(true);  // the bottom one, as a load would
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focused(), k, m); }

  QLineEdit* txtName;
  QRadioButton* optFormat[3];
  QPushButton* cmdOK;
  QList<int> clicked;
};

TEST(DialogOpening, TabReachesARadioGroupAtItsCheckedButtonAndTheArrowsCheck) {
  ChoiceDialog dialog;
  dialog.show();
  dialog.activateWindow();
  QApplication::setActiveWindow(&dialog);
  dialog.txtName->setFocus(Qt::OtherFocusReason);
  dialog.key(Qt::Key_Tab);
  EXPECT_EQ(dialog.focused(), dialog.optFormat[0]);
  dialog.key(Qt::Key_Tab);
  EXPECT_EQ(dialog.focused(), dialog.cmdOK);
  dialog.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(dialog.focused(), dialog.optFormat[0]);

  // Up goes to the button above and checks it, as a click does; down from the
  // bottom wraps to the top; a disabled choice is passed by.
  dialog.key(Qt::Key_Up);
  EXPECT_EQ(dialog.focused(), dialog.optFormat[1]);
  EXPECT_TRUE(dialog.optFormat[1]->isChecked());
  dialog.optFormat[0]->setEnabled(false);
  dialog.key(Qt::Key_Down);
  EXPECT_EQ(dialog.focused(), dialog.optFormat[2]);
  EXPECT_TRUE(dialog.optFormat[2]->isChecked());
  EXPECT_EQ(dialog.clicked, QList<int>({1, 2}));

  // A choice made from code moves the tab stop with it.
  dialog.optFormat[0]->setEnabled(true);
  dialog.optFormat[1]->setChecked(true);
  QApplication::processEvents();
  dialog.txtName->setFocus(Qt::OtherFocusReason);
  dialog.key(Qt::Key_Tab);
  EXPECT_EQ(dialog.focused(), dialog.optFormat[1]);
  dialog.cmdOK->setFocus(Qt::OtherFocusReason);
  dialog.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(dialog.focused(), dialog.optFormat[1]);
}

}  // namespace
