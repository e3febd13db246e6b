// The end of the program: whatever the phase, every loop is left, none starts
// again, and the program keeps the status of its first failing end.
#include "platform/boundary.h"

#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace boundary = platform::boundary;

TEST(ProgramEnd, LeavesTheRunningLoopAndStartsNoOtherKeepingTheFirstFailingStatus) {
  EXPECT_FALSE(boundary::ProgramEnded());
  EXPECT_EQ(boundary::ExitStatus(), 0);

  // Ended inside a loop (a dialog's, say): the loop is left with the status.
  QEventLoop dialog;
  QTimer::singleShot(0, [] { boundary::EndProgram(1); });
  QTimer::singleShot(5000, &dialog, [&] { dialog.exit(-2); });
  EXPECT_EQ(dialog.exec(), 1);
  EXPECT_TRUE(boundary::ProgramEnded());

  // A later, orderly end does not take the failure back.
  boundary::EndProgram(0);
  EXPECT_EQ(boundary::ExitStatus(), 1);

  // Nothing runs on: no loop, no main loop, no box (the box is not asked for).
  QEventLoop next;
  QTimer::singleShot(5000, &next, [&] { next.exit(-2); });
  EXPECT_NE(next.exec(), -2) << "a loop started after the end";
  EXPECT_EQ(boundary::RunEventLoop(), 1) << "what main returns";
  platform::testing::ScriptedBoxes none;
  EXPECT_EQ(platform::MsgBox("Save?", platform::mb::YesNo, "Late"), platform::mr::No);
  EXPECT_TRUE(none.shown().isEmpty());
}

TEST(ProgramEnd, AnOrderlyEndBeforeAnyLoopEndsWithZero) {
  boundary::EndProgram(0);
  EXPECT_TRUE(boundary::ProgramEnded());
  EXPECT_EQ(boundary::RunEventLoop(), 0);
}

// After each test the loops run again (the test before this one ended the
// program).
TEST(ProgramEnd, TheNextTestRunsItsLoopsAgain) {
  EXPECT_FALSE(boundary::ProgramEnded());
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
  EXPECT_EQ(loop.exec(), 7);
}
