// The real message box and modal show, offscreen.
#include "platform/boundary.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/real_modal.h"
#include "platform/testing/widgets/scripted_modals.h"
#include "platform/whole_file.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <functional>
#include <signal.h>
#include <sys/resource.h>

using platform::MsgBox;
using platform::ShowModal;
using platform::testing::ScriptedModals;
namespace mb = platform::mb;
namespace mr = platform::mr;

namespace {

using platform::testing::RealBoxes;

// Turns each button on the box into its standard button and puts them in a set, so the comparison
// ignores the order and placement of the buttons; a button that is not a standard one goes in as
// NoButton.
QSet<QMessageBox::StandardButton> ButtonsOf(QMessageBox* box) {
  QSet<QMessageBox::StandardButton> set;
  for (QAbstractButton* b : box->buttons()) set.insert(box->standardButton(b));
  return set;
}

}  // namespace

// Each style is a sum of a button set, an icon and a default-button flag. The real box must show
// exactly that, and clicking its default must make MsgBox return the matching answer. YesNo with
// DefaultButton3 names a third button that is not there, and the case expects the default to fall
// back to Yes.
TEST(RealBox, MapsStylesToButtonsIconAndDefault) {
  using SB = QMessageBox::StandardButton;
  struct Case {
    int style;
    QSet<SB> buttons;
    QMessageBox::Icon icon;
    SB defaultButton;
    int answer;  // clicking the default button
  };
  const std::vector<Case> cases = {
      {mb::OKOnly, {SB::Ok}, QMessageBox::NoIcon, SB::Ok, mr::OK},
      {mb::OKCancel + mb::Information + mb::DefaultButton2,
       {SB::Ok, SB::Cancel},
       QMessageBox::Information,
       SB::Cancel,
       mr::Cancel},
      {mb::AbortRetryIgnore + mb::Critical + mb::DefaultButton3,
       {SB::Abort, SB::Retry, SB::Ignore},
       QMessageBox::Critical,
       SB::Ignore,
       mr::Ignore},
      {mb::YesNoCancel + mb::Question + mb::DefaultButton2,
       {SB::Yes, SB::No, SB::Cancel},
       QMessageBox::Question,
       SB::No,
       mr::No},
      {mb::YesNo + mb::DefaultButton3, {SB::Yes, SB::No}, QMessageBox::NoIcon, SB::Yes, mr::Yes},
      {mb::RetryCancel + mb::Exclamation, {SB::Retry, SB::Cancel}, QMessageBox::Warning, SB::Retry, mr::Retry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    RealBoxes boxes;
    boxes.then([&](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), "Check");
      // The markup and the ampersand reach the box unchanged and, with the plain text format, show
      // as written rather than as bold.
      EXPECT_EQ(box->text(), "<b>Line & more</b>");
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(ButtonsOf(box), c.buttons);
      EXPECT_EQ(box->icon(), c.icon);
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
      box->defaultButton()->click();
    });
    // MsgBox shows the real box, and the handler given to then runs while it is up and ends it.
    EXPECT_EQ(MsgBox("<b>Line & more</b>", c.style, "Check"), c.answer);
  }
}

// Escape and the close button never choose a destructive answer, whichever
// button has the focus: Cancel where there is one, No on Yes and No, OK on OK
// alone; on Abort, Retry and Ignore they do nothing and the box stays up.
TEST(RealBox, EscapeAndTheCloseButtonNeverChooseADestructiveAnswer) {
  struct Case {
    int buttons;
    int answer;  // 0: the box stays up
  };
  const Case cases[] = {
      {mb::OKOnly, mr::OK},          {mb::OKCancel, mr::Cancel}, {mb::AbortRetryIgnore, 0},
      {mb::YesNoCancel, mr::Cancel}, {mb::YesNo, mr::No},        {mb::RetryCancel, mr::Cancel},
  };
  // Six button sets, each with Escape and with the close button, and each with the first or the
  // second button as default: 24 boxes in all.
  for (const Case& c : cases) {
    for (const bool escape : {true, false}) {
      for (const int defaultButton : {mb::DefaultButton1, mb::DefaultButton2}) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << (escape ? ", Escape" : ", close button")
                                        << ", default " << defaultButton / 256 + 1);
        // The rule MsgBox follows is checked on its own as well as through the box.
        EXPECT_EQ(platform::EscapeAnswer(c.buttons), c.answer);
        RealBoxes boxes;
        boxes.then([&](QMessageBox* box) {
          // The focus is moved to the default button first, so the answer cannot depend on which
          // button Escape or the close happened to reach.
          box->defaultButton()->setFocus();
          if (escape) QTest::keyClick(box, Qt::Key_Escape);
          else box->close();
        });
        // Where Escape and the close do nothing, a second handler runs on the same box, sees it
        // still shown and ends it with Retry; that is why Retry is the answer expected then.
        if (c.answer == 0) {
          boxes.then([](QMessageBox* box) {
            EXPECT_TRUE(box->isVisible()) << "the box stays up";
            box->button(QMessageBox::Retry)->click();
          });
        }
        EXPECT_EQ(MsgBox("Go on?", c.buttons + defaultButton, "Check"), c.answer == 0 ? mr::Retry : c.answer);
      }
    }
  }
}

// An empty title gives the application's name. The owner passed last becomes the box's parent, and
// with no help file there is no Help button.
TEST(RealBox, TakesTheProgramNameAndOwner) {
  QWidget owner;
  RealBoxes boxes;
  boxes.then([&](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), QCoreApplication::applicationName());
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(ButtonsOf(box).contains(QMessageBox::Help), false);
    box->defaultButton()->click();
  });
  EXPECT_EQ(MsgBox("Hello", mb::OKOnly, QString(), QString(), 0, &owner), mr::OK);
}

TEST(RealBox, HelpButtonShowsHelpAndKeepsTheBoxUp) {
  platform::ClearHelpRequests();
  // The help file does not exist, so each request also goes to the missing-help report.
  const QString file = platform::testing::TestRoot() + "/missing/PalixAWB.chm";
  QList<platform::HelpRequest> reported;  // the program's own box would say so
  platform::SetMissingHelpReport([&](const platform::HelpRequest& r) { reported << r; });
  RealBoxes boxes;
  boxes.then([&](QMessageBox* box) {
    QAbstractButton* help = box->button(QMessageBox::Help);
    ASSERT_NE(help, nullptr);
    help->click();
    help->click();
    // Lets any close a click might have queued happen before the box is checked to be still shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isVisible());
    box->button(QMessageBox::No)->click();
  });
  // Two clicks on Help give two requests, each carrying the file and context 4021 passed as
  // MsgBox's fourth and fifth arguments.
  EXPECT_EQ(MsgBox("Keep?", mb::YesNo, "Check", file, 4021), mr::No);
  const auto requests = platform::HelpRequests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].helpFile, file);
  EXPECT_EQ(requests[0].context, 4021);
  ASSERT_EQ(reported.size(), 2);
  EXPECT_EQ(reported[0].helpFile, file);
  EXPECT_EQ(reported[0].context, 4021);
}

// ---- modal windows

TEST(ShowModal, ScriptedHandlersRunInOrderWithTheWindow) {
  // Handlers are used up in the order given, one for each ShowModal. Each is handed the window and
  // its return value becomes ShowModal's result; the window itself is never shown.
  ScriptedModals modals;
  QDialog first;
  QWidget second;
  modals.onNext([&](QWidget* w) {
    EXPECT_EQ(w, &first);
    return 5;
  });
  modals.onNext([&](QWidget* w) {
    EXPECT_EQ(w, &second);
    return 9;
  });
  EXPECT_EQ(modals.remaining(), 2);
  EXPECT_EQ(ShowModal(&first), 5);
  EXPECT_EQ(ShowModal(&second), 9);
  EXPECT_EQ(modals.remaining(), 0);
  EXPECT_FALSE(first.isVisible());
}

TEST(ShowModal, AnUnexpectedModalFailsNamingTheWindow) {
  ScriptedModals modals;
  QLabel label;
  label.setWindowTitle("Select job");
  int result = -1;
  // With no handler left, ShowModal fails the test without stopping it, naming the window's class
  // and title, and returns 0.
  EXPECT_NONFATAL_FAILURE(result = ShowModal(&label), "class QLabel, title \"Select job\"");
  EXPECT_EQ(result, 0);
  // A handler still unused when its ScriptedModals goes out of scope fails the test with "never
  // shown".
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedModals unused;
        unused.onNext([](QWidget*) { return 1; });
      },
      "never shown");
}

TEST(ShowModal, RealDialogReturnsItsResult) {
  QDialog dialog;
  // The timer fires inside the wait ShowModal runs, while the dialog is shown modal; done(7) ends
  // that wait with 7.
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    dialog.done(7);
  });
  EXPECT_EQ(ShowModal(&dialog), 7);
  EXPECT_FALSE(dialog.isVisible());
}

// A plain widget is made application modal only while shown. Its hiding ends the wait with 0, and
// its modality is set back to NonModal.
TEST(ShowModal, RealWidgetIsApplicationModalUntilHidden) {
  QWidget widget;
  bool checked = false;
  QTimer::singleShot(0, &widget, [&] {
    EXPECT_TRUE(widget.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &widget);
    checked = true;
    widget.hide();
  });
  EXPECT_EQ(ShowModal(&widget), 0);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(widget.isVisible());
  EXPECT_EQ(widget.windowModality(), Qt::NonModal);

  // A window that deletes itself on close ends the wait as well.
  auto* closing = new QWidget;
  // The close deletes the widget; the wait still ends and gives 0, and so does a null window.
  closing->setAttribute(Qt::WA_DeleteOnClose);
  QTimer::singleShot(0, closing, [closing] { closing->close(); });
  EXPECT_EQ(ShowModal(closing), 0);
  EXPECT_EQ(ShowModal(nullptr), 0);
}

TEST(ShowModal, AfterTheProgramHasEndedNothingOpens) {
  // Once the program has ended, ShowModal returns 0 without showing anything. The timer then fires
  // only in the processEvents below, where it finds the dialog hidden.
  platform::boundary::EndProgram(0);
  QDialog dialog;
  bool shown = false;
  // Were it shown, this would see it and close it again.
  QTimer::singleShot(0, &dialog, [&] {
    shown = dialog.isVisible();
    if (shown) dialog.done(7);
  });
  QWidget widget;
  EXPECT_EQ(ShowModal(&dialog), 0);
  EXPECT_EQ(ShowModal(&widget), 0);
  QApplication::processEvents();
  EXPECT_FALSE(shown) << "a modal dialog opened after the program ended";
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(widget.isVisible());
}

// ---- what a program's main installs

TEST(Install, AWritePastTheFileSizeLimitFailsWithItsErrorAndTheProgramGoesOn) {
  struct sigaction before {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  // SIGXFSZ is set to its default action, which ends the process, so that only Install can make
  // the write below survive; the old action is kept to restore.
  ASSERT_EQ(::sigaction(SIGXFSZ, &byDefault, &before), 0);
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);

  platform::widgets::Install();
  // The test's own boxes again (the tests' main installs these).
  platform::SetRealBoxes(platform::testing::AnswerUnexpectedBox, platform::widgets::ShowRealModal);
  struct rlimit lower = limit;
  // Only the soft limit is lowered, to 4096 bytes, so the 16 KiB write passes it and the limit can
  // be raised again afterwards.
  lower.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
  // Without the signal ignored, the kernel ends this process here.
  const QString path = platform::testing::MakeTempFolder("limit") + "/big";
  const QString why = platform::TryWriteWholeFile(path, QByteArray(16 * 1024, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &before, nullptr);

  // The write fails with the text of EFBIG and leaves no partial file behind.
  EXPECT_EQ(why, "File too large");
  EXPECT_FALSE(QFileInfo::exists(path));
}
