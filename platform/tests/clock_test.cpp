/*
 * Tests the clock layer on a virtual clock installed by ScopedVirtualClock and on the real clock.
 * Virtual time moves only through Sleep, RunFor and RunUntil. DoEvents delivers only callbacks
 * already due, in due-time order with ties in scheduling order. WindowTimer is checked on both
 * clocks for its pacing, non-reentry, catch-up and changes made from inside its own tick.
 * RealClock is also checked for ordering under a late event loop and for how a sleep answers
 * questions from another thread.
 */
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using platform::CurrentClock;
using platform::DoEvents;
using platform::ScopedVirtualClock;
using platform::Sleep;
using platform::VirtualClock;
using platform::WindowTimer;

namespace {

class VirtualClockTest : public ::testing::Test {
 protected:
  // Each fixture test gets a fresh virtual clock, current for the whole test, so elapsed time
  // starts at zero.
  ScopedVirtualClock clock_;
  VirtualClock& vc() { return clock_.clock(); }
};

}  // namespace

TEST_F(VirtualClockTest, DeliversByDueTimeThenSchedulingOrderAndOnlyWhenPumped) {
  ASSERT_EQ(&CurrentClock(), &vc());
  QStringList seen;
  vc().schedule(30, [&] { seen << "c"; });
  vc().schedule(10, [&] { seen << "a"; });
  vc().schedule(10, [&] { seen << "b"; });
  const auto dropped = vc().schedule(10, [&] { seen << "cancelled"; });
  vc().schedule(0, [&] {
    seen << "z";
    vc().schedule(0, [&] { seen << "z-now"; });  // scheduled for "now": same pump
  });
  vc().cancel(dropped);
  vc().cancel(dropped);
  // The cancelled entry is gone at once and a second cancel of it changes nothing: the four
  // pending are c, a, b and z.
  EXPECT_EQ(vc().pendingCount(), 4);

  // At time 0 only z is due; z-now, scheduled from inside z for time 0, runs in the same pump.
  DoEvents();
  EXPECT_EQ(seen, QStringList({"z", "z-now"}));

  Sleep(20);  // the 10 ms ones fall due, but a sleep lets nothing through
  EXPECT_EQ(seen.size(), 2);
  EXPECT_EQ(vc().elapsedMs(), 20);

  DoEvents();
  EXPECT_EQ(seen, QStringList({"z", "z-now", "a", "b"}));
  EXPECT_EQ(vc().elapsedMs(), 20);  // pumping never moves the time

  // RunFor counts from the current 20 ms: it steps to 30 to run c, then on to 120.
  vc().RunFor(100);
  EXPECT_EQ(seen.last(), "c");
  EXPECT_EQ(vc().elapsedMs(), 120);
  EXPECT_EQ(vc().pendingCount(), 0);
}

TEST_F(VirtualClockTest, RunForStepsToEachCallbackAtItsDueTime) {
  std::vector<std::int64_t> at;
  // Nested schedules count from the time of the scheduling callback: 250+100=350 falls inside the
  // 500 ms run, while 250+900=1150 does not and stays pending.
  vc().schedule(250, [&] {
    at.push_back(vc().elapsedMs());
    vc().schedule(100, [&] { at.push_back(vc().elapsedMs()); });
    vc().schedule(900, [&] { at.push_back(vc().elapsedMs()); });  // beyond the run
  });
  vc().RunFor(500);
  EXPECT_EQ(at, (std::vector<std::int64_t>{250, 350}));
  EXPECT_EQ(vc().elapsedMs(), 500);
  EXPECT_EQ(vc().pendingCount(), 1);
}

TEST_F(VirtualClockTest, RunUntilStopsWhenThePredicateHoldsOrAtTheLimit) {
  bool done = false;
  vc().schedule(700, [&] { done = true; });
  vc().schedule(800, [] {});
  // The predicate is checked between steps, so the run stops at 700 with the 800 callback still
  // pending. The second RunUntil runs that callback and then uses its whole 1000 ms limit from
  // 700, ending at 1700.
  EXPECT_TRUE(vc().RunUntil([&] { return done; }, 5000));
  EXPECT_EQ(vc().elapsedMs(), 700);

  EXPECT_FALSE(vc().RunUntil([] { return false; }, 1000));
  EXPECT_EQ(vc().elapsedMs(), 1700);
  EXPECT_EQ(vc().pendingCount(), 0);

  // Already true: no step at all.
  vc().schedule(10, [] {});
  EXPECT_TRUE(vc().RunUntil([] { return true; }, 1000));
  EXPECT_EQ(vc().elapsedMs(), 1700);
}

TEST_F(VirtualClockTest, NestedPumpingNeverRedeliversTheRunningCallback) {
  int outer = 0;
  int inner = 0;
  vc().schedule(5, [&] {
    ++outer;
    DoEvents();
    vc().RunFor(10);
    Sleep(50);
    DoEvents();
  });
  vc().schedule(5, [&] { ++inner; });
  vc().schedule(12, [&] { ++inner; });
  // Trace: the first callback runs at 5. Its DoEvents runs the other 5 ms callback (inner 1).
  // RunFor(10) reaches 12 for the next (inner 2) and ends at 15. Sleep(50) brings 65, and the
  // running callback is never delivered again.
  vc().RunFor(5);
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(vc().elapsedMs(), 65);
}

TEST_F(VirtualClockTest, NowStartsOnTheFixedDateAndFollowsTheVirtualTime) {
  EXPECT_EQ(platform::Now(), QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
  // The virtual start is 08:00, so Timer, counted in seconds from midnight, starts at 8*3600 =
  // 28800.
  EXPECT_DOUBLE_EQ(platform::Timer(), 8 * 3600.0);
  const std::int64_t start = platform::NowSeconds();
  Sleep(1500);
  EXPECT_DOUBLE_EQ(platform::Timer(), 8 * 3600.0 + 1.5);
  // NowSeconds moves in whole seconds, so 1.5 s later it has moved by one.
  EXPECT_EQ(platform::NowSeconds(), start + 1);

  // A nested scope with its own start time; one second after 23:59:59 rolls over to the next day
  // at midnight.
  ScopedVirtualClock other(QDateTime(QDate(2030, 6, 1), QTime(23, 59, 59)));
  EXPECT_EQ(platform::Now().date(), QDate(2030, 6, 1));
  Sleep(1000);
  EXPECT_EQ(platform::Now(), QDateTime(QDate(2030, 6, 2), QTime(0, 0)));
}

TEST(VirtualClock, ScopesRestoreThePreviousClock) {
  platform::Clock* real = &CurrentClock();
  {
    ScopedVirtualClock outer;
    {
      ScopedVirtualClock inner;
      EXPECT_EQ(&CurrentClock(), &inner.clock());
    }
    EXPECT_EQ(&CurrentClock(), &outer.clock());
  }
  EXPECT_EQ(&CurrentClock(), real);
}

TEST_F(VirtualClockTest, APollingLoopWaitsOutFourMinutesInWellUnderASecond) {
  QElapsedTimer real;
  real.start();
  int polls = 0;
  bool answered = false;
  vc().schedule(300 * 1000, [&] { answered = true; });  // comes too late
  const std::int64_t start = platform::NowSeconds();
  // The loop stops once more than 240 s have passed: 2410 sleeps of 100 ms make 241 s. The answer
  // due at 300 s never comes, and all of it runs in virtual time.
  while (platform::NowSeconds() - start <= 240 && !answered) {
    Sleep(100);
    DoEvents();
    ++polls;
  }
  EXPECT_FALSE(answered);
  EXPECT_EQ(platform::NowSeconds() - start, 241);
  EXPECT_EQ(polls, 2410);
  EXPECT_LT(real.elapsed(), 1000);
}

// --- WindowTimer on the virtual clock -------------------------------------

TEST_F(VirtualClockTest, WindowTimerTicksEveryIntervalAndRestartsOnEnableOrIntervalChange) {
  WindowTimer timer(100);
  std::vector<std::int64_t> ticks;
  auto sub = timer.Tick.subscribe([&] { ticks.push_back(vc().elapsedMs()); });
  vc().RunFor(500);
  EXPECT_TRUE(ticks.empty());  // created disabled

  timer.setEnabled(true);  // t = 500
  vc().RunFor(350);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{600, 700, 800}));

  // Re-enabling at 850 restarts the count, so the next tick is at 950 rather than 900.
  timer.setEnabled(true);  // t = 850: the count starts again
  vc().RunFor(150);
  EXPECT_EQ(ticks.back(), 950);

  // The new interval counts from 1000, giving ticks at 1040 and 1080 in the next 100 ms.
  timer.setInterval(40);  // t = 1000
  vc().RunFor(100);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{600, 700, 800, 950, 1040, 1080}));

  // An interval of 0 gives no ticks even while enabled; after disabling, nothing is left scheduled
  // on the clock.
  timer.setInterval(0);
  vc().RunFor(1000);
  EXPECT_EQ(ticks.size(), 6u);
  timer.setInterval(50);
  timer.setEnabled(false);
  vc().RunFor(1000);
  EXPECT_EQ(ticks.size(), 6u);
  EXPECT_EQ(vc().pendingCount(), 0);
}

TEST_F(VirtualClockTest, WindowTimerNeverReentersAndCatchesUpOnceAfterALongTick) {
  WindowTimer timer(100, true);
  int depth = 0;
  int maxDepth = 0;
  std::vector<std::int64_t> ticks;
  auto sub = timer.Tick.subscribe([&] {
    ticks.push_back(vc().elapsedMs());
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (ticks.size() == 1) {
      for (int i = 0; i < 35; ++i) {  // pumps through 3.5 intervals
        Sleep(10);
        DoEvents();
      }
    }
    --depth;
  });
  // The first tick's pumps move time in 10 ms steps to 450 without re-entering the handler. The
  // ticks due at 200, 300 and 400 become one tick at 450. Pacing then resumes from 450, giving 550
  // and 650.
  vc().RunFor(100);  // the first tick, at 100, runs until 450
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(vc().elapsedMs(), 450);
  // Three ticks were missed: one catch-up tick at once, then the usual pace.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 450}));
  vc().RunFor(200);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 450, 550, 650}));
}

TEST_F(VirtualClockTest, WindowTimerHandlerMayDisableReenableOrChangeItsInterval) {
  struct Case {
    const char* name;
    std::function<void(WindowTimer&)> inFirstTick;
    std::vector<std::int64_t> expected;  // ticks over 600 ms
  };
  const std::vector<Case> cases = {
      {"disable stops it", [](WindowTimer& t) { t.setEnabled(false); }, {100}},
      {"re-enable counts from that moment",
       [](WindowTimer& t) {
         // Re-enabled at 130, after 30 ms inside the tick at 100, so ticks fall at 230, 330, 430
         // and 530. The later 20 ms sleep does not move them.
         Sleep(30);
         t.setEnabled(false);
         t.setEnabled(true);
         Sleep(20);
       },
       {100, 230, 330, 430, 530}},
      {"new interval counts from that moment",
       [](WindowTimer& t) {
         // New interval set at 110, so the next ticks are at 310 and 510.
         Sleep(10);
         t.setInterval(200);
       },
       {100, 310, 510}},
      {"disable then pump lets nothing through",
       [](WindowTimer& t) {
         // The pump after disabling does not deliver the tick that fell due at 200.
         t.setEnabled(false);
         Sleep(250);
         DoEvents();
       },
       {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own clock and timer, so every case starts at time 0.
    ScopedVirtualClock clock;
    WindowTimer timer(100, true);
    std::vector<std::int64_t> ticks;
    auto sub = timer.Tick.subscribe([&] {
      ticks.push_back(clock->elapsedMs());
      if (ticks.size() == 1) c.inFirstTick(timer);
    });
    clock->RunFor(600);
    EXPECT_EQ(ticks, c.expected);
  }
}

TEST_F(VirtualClockTest, WindowTimerDestroyedInsideItsOwnTick) {
  auto timer = std::make_unique<WindowTimer>(50, true);
  int ticks = 0;
  int after = 0;
  auto sub = timer->Tick.subscribe([&] {
    ++ticks;
    // Destroying the timer from inside its own tick leaves the later subscriber uncalled and
    // withdraws the timer's pending tick.
    timer.reset();
  });
  auto later = timer->Tick.subscribe([&] { ++after; });  // not called: the event is gone
  vc().RunFor(500);
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(vc().pendingCount(), 0);
  sub.reset();
  later.reset();
}

TEST(WindowTimer, OutlivesTheClockItWasArmedOn) {
  WindowTimer timer(100);
  int ticks = 0;
  auto sub = timer.Tick.subscribe([&] { ++ticks; });
  {
    ScopedVirtualClock clock;
    timer.setEnabled(true);
    clock->RunFor(250);
    // Ticks at 100 and 200 on this clock; the one due at 300 goes away with the clock.
    EXPECT_EQ(ticks, 2);
  }                        // clock gone with a tick pending on it
  timer.setInterval(200);  // arms on the clock now current
  ScopedVirtualClock next;
  timer.setEnabled(true);
  next->RunFor(400);
  // The new clock adds ticks at 200 and 400 with the 200 ms interval: 2 + 2 = 4.
  EXPECT_EQ(ticks, 4);
  timer.setEnabled(false);
}

// --- RealClock ------------------------------------------------------------

namespace {

// Runs a local event loop until done() holds, at most limitMs.
bool SpinUntil(const std::function<bool()>& done, int limitMs = 10000) {
  // Each pass runs a fresh event loop that quits after about 1 ms, so done() is checked again
  // between passes. The last check reports success even if done() became true on the final pass.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < limitMs) {
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

}  // namespace

TEST(RealClock, RunsCallbacksOnTheEventLoopInDueOrder) {
  platform::RealClock clock;
  QStringList seen;
  const std::int64_t before = clock.elapsedMs();
  clock.schedule(4, [&] { seen << "late"; });
  clock.schedule(0, [&] { seen << "first"; });
  clock.schedule(4, [&] { seen << "late too"; });
  // A machine that held this thread between the calls made "first" due
  // after "late" in real time: then only the order of the ties is known.
  const bool heldBetweenCalls = clock.elapsedMs() - before >= 4;
  // Cancelled before any loop runs, so the spin below waits for exactly three entries.
  const auto dropped = clock.schedule(1, [&] { seen << "cancelled"; });
  clock.cancel(dropped);
  // The loop comes late, as on a busy machine: every callback is overdue
  // when it first runs, and they still run in due order, ties as scheduled.
  QElapsedTimer busy;
  busy.start();
  while (busy.elapsed() < 30) {
  }
  EXPECT_TRUE(SpinUntil([&] { return seen.size() == 3; }));
  EXPECT_LT(seen.indexOf("late"), seen.indexOf("late too")) << seen.join(", ").toStdString();
  if (!heldBetweenCalls) {
    EXPECT_EQ(seen, QStringList({"first", "late", "late too"}));
  }
  EXPECT_GE(clock.elapsedMs(), 4);
  // The real clock's now() follows wall time to within a second.
  EXPECT_LE(std::abs(clock.now().msecsTo(QDateTime::currentDateTime())), 1000);
}

TEST(RealClock, ACallbackThatPumpsEventsGetsTheCallbacksDueMeanwhile) {
  platform::RealClock clock;
  QStringList seen;
  clock.schedule(0, [&] {
    QElapsedTimer t;
    t.start();
    while (!seen.contains("inner") && t.elapsed() < 10000) clock.doEvents();
    seen << "outer";
  });
  clock.schedule(2, [&] { seen << "inner"; });
  EXPECT_TRUE(SpinUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, QStringList({"inner", "outer"}));
}

TEST(RealClock, SleepLetsNothingThroughAndDoEventsDeliversWhatIsDue) {
  platform::RealClock clock;
  int runs = 0;
  clock.schedule(0, [&] { ++runs; });
  // sleep blocks without delivering the callback that is already due; only doEvents runs it.
  clock.sleep(2);
  EXPECT_EQ(runs, 0);
  QElapsedTimer t;
  t.start();
  while (runs == 0 && t.elapsed() < 10000) clock.doEvents();
  EXPECT_EQ(runs, 1);
}

// While a reader is there to answer, the sleep answers as it begins and at
// each question that comes, and otherwise waits whole: a silent reader costs
// it nothing, and a question is answered long before the sleep ends.
TEST(RealClock, ASleepAnswersAsItBeginsAndAtEachQuestionAndOtherwiseWaitsWhole) {
  platform::RealClock clock;
  QElapsedTimer elapsed;
  std::vector<qint64> answeredAt;
  bool asking = false;
  std::thread asker;
  // The hook runs as a sleep begins and at each WakeToAnswer. The asker thread is started from the
  // first call, so its wake comes while the sleep is under way.
  platform::SetAnsweredWhileSleeping([&] {
    answeredAt.push_back(elapsed.elapsed());
    // A question comes from another thread as the sleep begins.
    if (asking && answeredAt.size() == 1) asker = std::thread([] { platform::WakeToAnswer(); });
  });

  elapsed.start();
  clock.sleep(100);
  EXPECT_GE(elapsed.elapsed(), 100);
  EXPECT_EQ(answeredAt.size(), 1u) << "a silent reader woke the sleep";

  answeredAt.clear();
  asking = true;
  elapsed.start();
  clock.sleep(500);
  asker.join();
  EXPECT_GE(elapsed.elapsed(), 500);
  ASSERT_EQ(answeredAt.size(), 2u);
  EXPECT_LT(answeredAt[1], 250) << "the question was answered at the sleep's end";
  // Clearing the hook stops later sleeps from calling into this test's destroyed locals.
  platform::SetAnsweredWhileSleeping(nullptr);
}

TEST(RealClock, WindowTimerTicksAndHandlerCanStopIt) {
  // Outside any ScopedVirtualClock the current clock is a RealClock.
  ASSERT_NE(dynamic_cast<platform::RealClock*>(&CurrentClock()), nullptr);
  WindowTimer timer(1, true);
  int ticks = 0;
  auto sub = timer.Tick.subscribe([&] {
    if (++ticks == 3) timer.setEnabled(false);
  });
  EXPECT_TRUE(SpinUntil([&] { return ticks >= 3; }));
  // Disabling inside the third tick stops the timer; a further 5 ms spin shows that no fourth tick
  // gets through.
  SpinUntil([] { return false; }, 5);
  EXPECT_EQ(ticks, 3);
}
