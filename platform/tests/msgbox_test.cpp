#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

using platform::MessageBoxRequest;
using platform::MsgBox;
using platform::ShowModal;
using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedModals;
namespace mb = platform::mb;
namespace mr = platform::mr;

namespace {

// The messages of the test failures that action reports, kept from the test.
std::vector<std::string> FailuresOf(const std::function<void()>& action) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    action();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

// Runs action on the real message box once it is up; stops looking when the
// driver goes out of scope.
class BoxDriver {
 public:
  explicit BoxDriver(std::function<void(QMessageBox*)> action) : action_(std::move(action)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      timer_.stop();
      action_(box);
    });
    timer_.start(0);
  }
  bool ran() const { return !timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void(QMessageBox*)> action_;
};

QSet<QMessageBox::StandardButton> ButtonsOf(QMessageBox* box) {
  QSet<QMessageBox::StandardButton> set;
  for (QAbstractButton* b : box->buttons()) set.insert(box->standardButton(b));
  return set;
}

}  // namespace

// ---- the scripted responder

TEST(ScriptedBoxes, AnswersInOrderAndRecordsEveryBox) {
  ScriptedBoxes boxes;
  boxes.expect("Flash", "Download now?").buttons(mb::YesNo).icon(mb::Question).answer(mr::No);
  boxes.expect("Flash", "Done.").answer(mr::OK);
  EXPECT_EQ(boxes.remaining(), 2);

  EXPECT_EQ(MsgBox("Download now?", mb::YesNo + mb::Question, "Flash"), mr::No);
  EXPECT_EQ(boxes.remaining(), 1);
  EXPECT_EQ(MsgBox("Done.", mb::OKOnly + mb::Information, "Flash", "help.chm", 12), mr::OK);
  EXPECT_EQ(boxes.remaining(), 0);

  ASSERT_EQ(boxes.shown().size(), 2);
  const MessageBoxRequest& done = boxes.shown()[1];
  EXPECT_EQ(done.text, "Done.");
  EXPECT_EQ(done.icon(), mb::Information);
  EXPECT_EQ(done.helpFile, "help.chm");
  EXPECT_EQ(done.context, 12);
}

TEST(ScriptedBoxes, WithoutAnAnswerTheDefaultButtonAnswers) {
  ScriptedBoxes boxes;
  boxes.expect("T", "a");
  boxes.expect("T", "b");
  boxes.expect("T", "c");
  EXPECT_EQ(MsgBox("a", mb::YesNoCancel + mb::DefaultButton3, "T"), mr::Cancel);
  EXPECT_EQ(MsgBox("b", mb::AbortRetryIgnore + mb::DefaultButton2, "T"), mr::Retry);
  EXPECT_EQ(MsgBox("c", mb::OKCancel + mb::DefaultButton3, "T"), mr::OK);  // no third button
}

TEST(ScriptedBoxes, AnEmptyTitleMatchesTheProgramName) {
  ScriptedBoxes boxes;
  boxes.expect(QCoreApplication::applicationName(), "one").answer(mr::OK);
  boxes.expect("", "two").answer(mr::OK);
  EXPECT_EQ(MsgBox("one"), mr::OK);
  EXPECT_EQ(MsgBox("two"), mr::OK);
}

TEST(ScriptedBoxes, EachCheckedFieldMustMatch) {
  struct Case {
    const char* name;
    std::function<void(ScriptedBoxes::Expectation&)> expect;
    const char* differs;
  };
  const std::vector<Case> cases = {
      {"buttons", [](auto& e) { e.buttons(mb::OKCancel); }, "differs in: buttons"},
      {"icon", [](auto& e) { e.icon(mb::Critical); }, "differs in: icon"},
      {"default", [](auto& e) { e.defaultButton(1); }, "differs in: default"},
      {"help file", [](auto& e) { e.help("other.chm", 7); }, "differs in: help"},
      {"help context", [](auto& e) { e.help("awb.chm", 8); }, "differs in: help"},
      {"title", [](auto&) {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString title = c.differs ? "Balance" : "Other";
    int answer = 0;
    const auto failures = FailuresOf([&] {
      ScriptedBoxes boxes;
      c.expect(boxes.expect(title, "Save the job?").answer(mr::Yes));
      answer = MsgBox("Save the job?", mb::YesNoCancel + mb::Question + mb::DefaultButton2, "Balance", "awb.chm", 7);
    });
    // The box is refused (answered Cancel), and the expectation, never met,
    // is reported again at the end.
    EXPECT_EQ(answer, mr::Cancel);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("title \"Balance\", text \"Save the job?\", style 291"), std::string::npos)
        << failures[0];
    EXPECT_NE(failures[0].find("help \"awb.chm\" context 7"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("expected: title \"" + title.toStdString() + "\""), std::string::npos) << failures[0];
    const std::string differs = c.differs ? c.differs : "differs in: title";
    EXPECT_NE(failures[0].find(differs), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("never shown"), std::string::npos) << failures[1];
  }
}

TEST(ScriptedBoxes, AnUnexpectedBoxFailsTheTestAndIsAnsweredSafely) {
  ScriptedBoxes boxes;
  int answer = 0;
  EXPECT_NONFATAL_FAILURE(answer = MsgBox("Disk full", mb::RetryCancel, "Save"),
                          "Unexpected message box: title \"Save\", text \"Disk full\"");
  EXPECT_EQ(answer, mr::Cancel);
  EXPECT_NONFATAL_FAILURE(answer = MsgBox("Overwrite?", mb::YesNo, "Save"), "text \"Overwrite?\"");
  EXPECT_EQ(answer, mr::OK);  // no Cancel on the box
  EXPECT_EQ(boxes.shown().size(), 2);
}

TEST(ScriptedBoxes, ExpectedBoxesNeverShownFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedBoxes boxes;
        boxes.expect("Flash", "Shown").answer(mr::OK);
        boxes.expect("Flash", "Never shown").icon(mb::Exclamation);
        MsgBox("Shown", mb::OKOnly, "Flash");
      },
      "title \"Flash\", text \"Never shown\", icon 48");
}

TEST(ScriptedBoxes, NestedScriptsRestoreTheOuterOne) {
  ScriptedBoxes outer;
  outer.expect("T", "outer").answer(mr::Retry);
  {
    ScriptedBoxes inner;
    inner.expect("T", "inner").answer(mr::Ignore);
    EXPECT_EQ(MsgBox("inner", mb::AbortRetryIgnore, "T"), mr::Ignore);
  }
  EXPECT_EQ(MsgBox("outer", mb::RetryCancel, "T"), mr::Retry);
  EXPECT_TRUE(outer.shown().size() == 1 && outer.shown()[0].text == "outer");
}

// ---- the real box, offscreen

TEST(MsgBox, RealBoxMapsStylesToButtonsIconAndDefault) {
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
      {mb::OKCancel + mb::Information + mb::DefaultButton2, {SB::Ok, SB::Cancel}, QMessageBox::Information,
       SB::Cancel, mr::Cancel},
      {mb::AbortRetryIgnore + mb::Critical + mb::DefaultButton3, {SB::Abort, SB::Retry, SB::Ignore},
       QMessageBox::Critical, SB::Ignore, mr::Ignore},
      {mb::YesNoCancel + mb::Question + mb::DefaultButton2, {SB::Yes, SB::No, SB::Cancel}, QMessageBox::Question,
       SB::No, mr::No},
      {mb::YesNo + mb::DefaultButton3, {SB::Yes, SB::No}, QMessageBox::NoIcon, SB::Yes, mr::Yes},
      {mb::RetryCancel + mb::Exclamation, {SB::Retry, SB::Cancel}, QMessageBox::Warning, SB::Retry, mr::Retry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    BoxDriver driver([&](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), "Check");
      EXPECT_EQ(box->text(), "<b>Line & more</b>");
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(ButtonsOf(box), c.buttons);
      EXPECT_EQ(box->icon(), c.icon);
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
      box->defaultButton()->click();
    });
    EXPECT_EQ(MsgBox("<b>Line & more</b>", c.style, "Check"), c.answer);
    EXPECT_TRUE(driver.ran());
  }
}

TEST(MsgBox, RealBoxEscapeAndCloseAnswerCancelElseTheFirstButton) {
  struct Case {
    int style;
    bool escape;  // else the window's close button
    int answer;
  };
  const std::vector<Case> cases = {
      {mb::OKCancel, true, mr::Cancel},        {mb::YesNoCancel + mb::DefaultButton1, true, mr::Cancel},
      {mb::RetryCancel, false, mr::Cancel},    {mb::YesNo + mb::DefaultButton2, true, mr::Yes},
      {mb::AbortRetryIgnore, false, mr::Abort}, {mb::OKOnly, true, mr::OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    BoxDriver driver([&](QMessageBox* box) {
      if (c.escape)
        QTest::keyClick(box, Qt::Key_Escape);
      else
        box->close();
    });
    EXPECT_EQ(MsgBox("Stop?", c.style, "Check"), c.answer);
    EXPECT_TRUE(driver.ran());
  }
}

TEST(MsgBox, RealBoxTakesTheProgramNameAndOwner) {
  QWidget owner;
  BoxDriver driver([&](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), QCoreApplication::applicationName());
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(ButtonsOf(box).contains(QMessageBox::Help), false);
    box->defaultButton()->click();
  });
  EXPECT_EQ(MsgBox("Hello", mb::OKOnly, QString(), QString(), 0, &owner), mr::OK);
  EXPECT_TRUE(driver.ran());
}

TEST(MsgBox, RealBoxHelpButtonShowsHelpAndKeepsTheBoxUp) {
  platform::ClearHelpRequests();
  const QString file = platform::testing::TestRoot() + "/missing/PalixAWB.chm";
  BoxDriver driver([&](QMessageBox* box) {
    QAbstractButton* help = box->button(QMessageBox::Help);
    ASSERT_NE(help, nullptr);
    help->click();
    help->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isVisible());
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MsgBox("Keep?", mb::YesNo, "Check", file, 4021), mr::No);
  EXPECT_TRUE(driver.ran());
  const auto requests = platform::HelpRequests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].helpFile, file);
  EXPECT_EQ(requests[0].context, 4021);
}

// ---- modal windows

TEST(ShowModal, ScriptedHandlersRunInOrderWithTheWindow) {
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
  EXPECT_NONFATAL_FAILURE(result = ShowModal(&label), "class QLabel, title \"Select job\"");
  EXPECT_EQ(result, 0);
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedModals unused;
        unused.onNext([](QWidget*) { return 1; });
      },
      "never shown");
}

TEST(ShowModal, RealDialogReturnsItsResult) {
  QDialog dialog;
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    dialog.done(7);
  });
  EXPECT_EQ(ShowModal(&dialog), 7);
  EXPECT_FALSE(dialog.isVisible());
}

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
  closing->setAttribute(Qt::WA_DeleteOnClose);
  QTimer::singleShot(0, closing, [closing] { closing->close(); });
  EXPECT_EQ(ShowModal(closing), 0);
  EXPECT_EQ(ShowModal(nullptr), 0);
}
