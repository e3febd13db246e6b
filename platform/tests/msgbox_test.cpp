/*
 * Tests MsgBox against ScriptedBoxes, which answers boxes while it is installed. Each expect()
 * queues one expected box, with the fields it checks and an optional answer. Boxes are matched
 * against that queue in order, and every box shown is recorded. A box that differs from its
 * expectation, or that nobody expected, fails the running test without stopping it and is never
 * answered Yes. Expectations still unmet when the script is destroyed fail the test at that point.
 * Child runs of this binary show that such a failure ends only its own test.
 */
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"

#include <QCoreApplication>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

using platform::MessageBoxRequest;
using platform::MsgBox;
using platform::testing::ScriptedBoxes;
namespace mb = platform::mb;
namespace mr = platform::mr;

namespace {

// The messages of the test failures that action reports, kept from the test.
std::vector<std::string> FailuresOf(const std::function<void()>& action) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // While the reporter lives, failures from action on this thread land in results instead of
    // failing the enclosing test. This includes failures from destructors of objects action
    // creates, such as a ScriptedBoxes reporting an unmet expectation.
    action();
  }
  std::vector<std::string> messages;
  // Only the message of each caught failure is kept; the tests below look for fragments of it.
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

}  // namespace

// ---- the scripted responder

TEST(ScriptedBoxes, AnswersInOrderAndRecordsEveryBox) {
  ScriptedBoxes boxes;
  // expect() returns an Expectation whose setters chain. buttons and icon are checked against the
  // style, while answer is only the reply given.
  boxes.expect("Flash", "Download now?").buttons(mb::YesNo).icon(mb::Question).answer(mr::No);
  boxes.expect("Flash", "Done.").answer(mr::OK);
  EXPECT_EQ(boxes.remaining(), 2);

  // The style is a sum of a button set and an icon, and it matches an expectation that names the
  // same two parts separately.
  EXPECT_EQ(MsgBox("Download now?", mb::YesNo + mb::Question, "Flash"), mr::No);
  EXPECT_EQ(boxes.remaining(), 1);
  // This expectation checks neither buttons nor icon, so the Information icon passes. The help
  // file and context are still recorded on the shown box.
  EXPECT_EQ(MsgBox("Done.", mb::OKOnly + mb::Information, "Flash", "help.chm", 12), mr::OK);
  EXPECT_EQ(boxes.remaining(), 0);

  ASSERT_EQ(boxes.shown().size(), 2);
  const MessageBoxRequest& done = boxes.shown()[1];
  EXPECT_EQ(done.text, "Done.");
  EXPECT_EQ(done.icon(), mb::Information);
  EXPECT_EQ(done.helpFile, "help.chm");
  EXPECT_EQ(done.context, 12);
}

// With no answer scripted, the box's default button answers.
TEST(ScriptedBoxes, WithoutAnAnswerTheDefaultButtonAnswers) {
  ScriptedBoxes boxes;
  boxes.expect("T", "a");
  boxes.expect("T", "b");
  boxes.expect("T", "c");
  EXPECT_EQ(MsgBox("a", mb::YesNoCancel + mb::DefaultButton3, "T"), mr::Cancel);
  EXPECT_EQ(MsgBox("b", mb::AbortRetryIgnore + mb::DefaultButton2, "T"), mr::Retry);
  // OKCancel has no third button, so DefaultButton3 falls back to the first, OK.
  EXPECT_EQ(MsgBox("c", mb::OKCancel + mb::DefaultButton3, "T"), mr::OK);  // no third button
}

// MsgBox given no title uses the application name, and an expectation with an empty title matches
// that same name.
TEST(ScriptedBoxes, AnEmptyTitleMatchesTheProgramName) {
  ScriptedBoxes boxes;
  boxes.expect(QCoreApplication::applicationName(), "one").answer(mr::OK);
  boxes.expect("", "two").answer(mr::OK);
  EXPECT_EQ(MsgBox("one"), mr::OK);
  EXPECT_EQ(MsgBox("two"), mr::OK);
}

// In each case exactly one field of the expectation differs from the box shown. The title case
// changes nothing through expect; its title differs instead.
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
    // Only the title case has a null differs, and it expects "Other" where "Balance" is shown.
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
    // There is one failure when the mismatching box is shown and one when the script, destroyed
    // inside FailuresOf, reports the expectation as never shown.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("title \"Balance\", text \"Save the job?\", style 291"), std::string::npos)
        << failures[0];
    EXPECT_NE(failures[0].find("help \"awb.chm\" context 7"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("expected: title \"" + title.toStdString() + "\""), std::string::npos) << failures[0];
    // The title case has no text of its own, so the title message is looked for.
    const std::string differs = c.differs ? c.differs : "differs in: title";
    EXPECT_NE(failures[0].find(differs), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("never shown"), std::string::npos) << failures[1];
  }
}

TEST(ScriptedBoxes, AnUnexpectedBoxFailsTheTestAndIsAnsweredSafely) {
  ScriptedBoxes boxes;
  int answer = 0;
  // An installed script with an empty queue treats every box as unexpected. RetryCancel gets
  // Cancel.
  EXPECT_NONFATAL_FAILURE(answer = MsgBox("Disk full", mb::RetryCancel, "Save"),
                          "Unexpected message box: title \"Save\", text \"Disk full\"");
  EXPECT_EQ(answer, mr::Cancel);
  EXPECT_NONFATAL_FAILURE(answer = MsgBox("Overwrite?", mb::YesNo, "Save"), "text \"Overwrite?\"");
  EXPECT_EQ(answer, mr::No);  // never Yes
  EXPECT_EQ(boxes.shown().size(), 2);
}

// What the tests' main answers while no ScriptedBoxes is installed: the
// running test fails, naming the box, and nothing blocks.
TEST(ScriptedBoxes, ABoxWithNoScriptInstalledFailsTheTestNamingIt) {
  // No script is installed here, so the handler installed by the tests' main answers. Its message
  // names the box and adds that no boxes were expected.
  int answer = 0;
  EXPECT_NONFATAL_FAILURE(answer = MsgBox("Disk full", mb::RetryCancel + mb::Critical, "Save"),
                          "Unexpected message box: title \"Save\", text \"Disk full\"");
  EXPECT_EQ(answer, mr::Cancel);
  EXPECT_NONFATAL_FAILURE(answer = MsgBox("Overwrite?", mb::YesNo, "Save"), "no message boxes were expected");
  EXPECT_EQ(answer, mr::No);
}

// Run only by the test below, in a child process, as a test run by hand that
// shows a box nobody expected.
TEST(ScriptedBoxesPlant, DISABLED_ShowsABoxNobodyExpects) {
  // Each box gets the cautious answer: Cancel where there is one, OK where OK is all there is.
  EXPECT_EQ(MsgBox("Nobody expects this", mb::OKCancel, "Plant"), mr::Cancel);
  EXPECT_EQ(MsgBox("Nor this", mb::OKOnly, "Plant"), mr::OK);
}

TEST(ScriptedBoxes, AnUnexpectedBoxFailsOnlyItsTestAndTheRunGoesOn) {
  // The filter adds the IndexedList tests so that their OK lines prove the run went on after the
  // planted failure.
  const platform::testing::ChildRun child = platform::testing::RunOwnTests("ScriptedBoxesPlant.*:IndexedList.*");
  const std::string& out = child.output;
  ASSERT_TRUE(child.finished) << out;  // never brought down
  // The one failed test alone accounts for the exit code 1.
  EXPECT_EQ(child.exitCode, 1) << out;
  EXPECT_NE(out.find("title \"Plant\", text \"Nobody expects this\""), std::string::npos) << out;
  EXPECT_NE(out.find("title \"Plant\", text \"Nor this\""), std::string::npos) << out;
  EXPECT_NE(out.find("[  FAILED  ] ScriptedBoxesPlant.DISABLED_ShowsABoxNobodyExpects"), std::string::npos) << out;
  EXPECT_NE(out.find("[       OK ] IndexedList."), std::string::npos) << out;
}

TEST(ScriptedBoxes, ExpectedBoxesNeverShownFailTheTest) {
  // The script is created and destroyed inside the macro, so the unmet expectation's failure is
  // caught there. The message lists the fields that expectation set.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedBoxes boxes;
        boxes.expect("Flash", "Shown").answer(mr::OK);
        boxes.expect("Flash", "Never shown").icon(mb::Exclamation);
        MsgBox("Shown", mb::OKOnly, "Flash");
      },
      "title \"Flash\", text \"Never shown\", icon 48");
}

// SetRealBoxes with two nulls leaves no handler at all, so the fallback answers of MsgBox itself
// are seen.
TEST(MsgBox, WithNothingInstalledABoxIsAnsweredAsEscapeWouldElseAbort) {
  // What a program gets before its real boxes are installed.
  platform::SetRealBoxes(nullptr, nullptr);
  const std::pair<int, int> cases[] = {
      {mb::OKOnly, mr::OK},          {mb::OKCancel, mr::Cancel}, {mb::AbortRetryIgnore, mr::Abort},
      {mb::YesNoCancel, mr::Cancel}, {mb::YesNo, mr::No},        {mb::RetryCancel, mr::Cancel}};
  for (const auto& [style, answer] : cases) EXPECT_EQ(MsgBox("Stop?", style, "Check"), answer) << style;
  // This reinstalls the tests' own handler so that later tests in this process still fail on
  // unexpected boxes.
  platform::SetRealBoxes(platform::testing::AnswerUnexpectedBox, nullptr);
}

// Destroying the inner script brings back the outer one, whose queue and record the inner box
// never touched.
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
