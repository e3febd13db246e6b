// The end of the program: whatever the phase, every loop is left, none starts
// again, and the program keeps the status of its first failing end; and the
// one hook for an error nobody caught, the same on either clock.
#include "platform/boundary.h"

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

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

// An error nobody caught in a window timer's handler, the same handler on
// the real clock and on the tests' virtual clock: in both it is reported,
// then the program's own end runs, then the program ends with 1.
class UnhandledError : public ::testing::TestWithParam<bool> {};

TEST_P(UnhandledError, TheSameRaisingHandlerEndsTheProgramInOrderOnEitherClock) {
  const bool realClock = GetParam();
  QStringList log;
  boundary::SetUnhandledErrorEnd({[&](const platform::Error& e) {
                                    log << platform::ErrorText(e);
                                    if (boundary::ProgramEnded()) log << "ended before the report";
                                  },
                                  [&] {
                                    log << "own end";
                                    if (boundary::ProgramEnded()) log << "ended before its own end";
                                  }});
  std::optional<platform::ScopedVirtualClock> virtualClock;
  if (!realClock) virtualClock.emplace();
  platform::WindowTimer timer(10);
  auto tick = timer.Tick.subscribe([&] {
    log << "tick";
    platform::Raise(1234, "The handler failed");
  });
  timer.setEnabled(true);
  if (realClock) {
    QEventLoop main;
    QTimer::singleShot(5000, &main, [&] { main.exit(-2); });
    EXPECT_EQ(main.exec(), 1) << "the end left the loop with 1";
  } else {
    virtualClock->clock().RunFor(15);
  }
  timer.setEnabled(false);
  EXPECT_EQ(log, (QStringList{"tick", "Error 1234: The handler failed", "own end"}));
  EXPECT_TRUE(boundary::ProgramEnded());
  EXPECT_EQ(boundary::ExitStatus(), 1);
}

INSTANTIATE_TEST_SUITE_P(Clocks, UnhandledError, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "RealClock" : "VirtualClock");
                         });
