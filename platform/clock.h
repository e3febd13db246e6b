#pragma once
// Time, waiting and the message pump, in one place for every program.
//
// All waits, timers, time-outs and polling loops go through the current Clock.
// Programs run on the RealClock (the Qt event loop). Tests install a
// VirtualClock, on which time moves only when the code sleeps or the test runs
// the loop forward, so a 240-second time-out takes milliseconds.
//
// Free functions (Sleep, DoEvents, Now, ...) act on the current clock.
//
// VirtualClock semantics:
//  - Time starts at 2026-01-05 08:00:00.000 local time unless set otherwise,
//    and is kept in milliseconds.
//  - Sleep(ms) advances the time by ms and lets nothing through: callbacks that
//    fall due meanwhile stay queued until the next DoEvents or run.
//  - DoEvents() delivers, in due-time order (ties in the order they were
//    scheduled), every callback already due at the current time, including
//    ones that a delivered callback schedules for "now"; it also lets pending
//    Qt events through (posted events, widget events) when an application
//    object exists. It never advances the time.
//  - RunFor(ms) moves the time forward to each due callback in turn, delivers
//    it (as DoEvents does), and ends with the time exactly ms later.
//    RunUntil(pred, limitMs) does the same but stops as soon as pred() holds
//    (checked before each step), and returns whether it held.
//  - A callback may sleep, pump (DoEvents) or schedule; nested pumping is
//    allowed and never delivers the callback that is running.
//  - An error a callback raises (a timer's handler's too) goes, on both
//    clocks alike, to the one hook for an error nobody caught
//    (platform/boundary.h): it is reported and the program ends.
//  - Now() is the current virtual date and time; NowSeconds() the same in
//    whole seconds since the epoch, for code that compares dates in seconds.
//
// WindowTimer (both clocks):
//  - Interval in ms, Enabled, and a Tick event. Ticks come every Interval ms
//    while enabled and the interval is above 0.
//  - Setting Enabled to True or changing Interval (re)starts the count from now.
//  - A tick never re-enters itself: while its handler runs (even when it
//    pumps), the timer does not tick again. After the handler returns, the
//    next tick is due one interval after the one just delivered, or at once
//    (a single catch-up tick) when that moment has already passed.
//  - A handler that disables the timer stops it; one that re-enables it or
//    changes its interval restarts the count from that moment.
//  - A timer schedules on the clock that is current when it arms (on enabling,
//    on an interval change, after each tick); a negative interval counts as 0.
#include "platform/event.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

using CallbackId = std::uint64_t;

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds on a monotonic scale (virtual: since the clock's start date).
  virtual std::int64_t elapsedMs() const = 0;
  // The current local date and time.
  virtual QDateTime now() const = 0;
  // Blocks for ms milliseconds; delivers nothing.
  virtual void sleep(int ms) = 0;
  // Lets due callbacks and pending window messages through.
  virtual void doEvents() = 0;
  // Runs fn once on the message loop after delayMs (0: at the next pump).
  virtual CallbackId schedule(int delayMs, std::function<void()> fn) = 0;
  // Cancels a scheduled callback; no effect once it ran or was cancelled.
  virtual void cancel(CallbackId id) = 0;
};

// The clock in force. A RealClock is created on first use unless a test
// installed another one.
Clock& CurrentClock();
// Installs clock as the current one (nullptr restores the real clock). The
// caller keeps ownership and must uninstall it before destroying it.
void SetCurrentClock(Clock* clock);

class RealClock : public Clock {
 public:
  RealClock();
  ~RealClock() override;
  std::int64_t elapsedMs() const override;
  QDateTime now() const override;
  void sleep(int ms) override;
  void doEvents() override;
  CallbackId schedule(int delayMs, std::function<void()> fn) override;
  void cancel(CallbackId id) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(QDateTime start = QDateTime());
  ~VirtualClock() override;
  std::int64_t elapsedMs() const override;
  QDateTime now() const override;
  void sleep(int ms) override;
  void doEvents() override;
  CallbackId schedule(int delayMs, std::function<void()> fn) override;
  void cancel(CallbackId id) override;

  void RunFor(std::int64_t ms);
  bool RunUntil(const std::function<bool()>& pred, std::int64_t limitMs);
  // Number of callbacks still queued (cancelled ones excluded).
  int pendingCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Installs a VirtualClock for the lifetime of this object (tests).
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(QDateTime start = QDateTime());
  ~ScopedVirtualClock();
  VirtualClock& clock() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
  Clock* previous_;
};

// What the real clock's sleep answers while it waits: a screen reader's
// questions to the program's windows, which the accessibility layer sets
// (platform/controls/accessible_event.h). The sleep runs it as it begins and
// each time WakeToAnswer() is called while it waits, on the sleeping thread;
// it answers what waits. Between those the sleep waits whole: a silent
// reader costs nothing. Nothing of the program's own runs: the wait still
// delivers no callback, timer, input or window message. A reader that gets
// no answer for a second takes the program for dead and drops what it was
// told, and the program waits so for every device it asks. nullptr: the
// sleep answers nothing. The virtual clock never calls it.
void SetAnsweredWhileSleeping(std::function<void()> answer);
// From any thread: a reader's question waits to be answered. A real clock's
// sleep under way wakes to answer it; one that begins later answers it as it
// begins.
void WakeToAnswer();

// The original's free functions, on the current clock.
void Sleep(int ms);
void DoEvents();
QDateTime Now();
std::int64_t NowSeconds();
// Seconds since midnight, as a fraction (the original's Timer function).
double Timer();

// A window timer, driven by the current clock (see the semantics above).
class WindowTimer {
 public:
  WindowTimer();
  explicit WindowTimer(int intervalMs, bool enabled = false);
  ~WindowTimer();
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;

  int Interval() const;
  void setInterval(int ms);
  bool Enabled() const;
  void setEnabled(bool enabled);

  Event<> Tick;

 private:
  void arm(std::int64_t dueFromNowMs);
  void disarm();
  void fire();
  struct State;
  std::shared_ptr<State> s_;
};

}  // namespace platform
