#include "platform/clock.h"

#include "platform/boundary.h"
#include "platform/process_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Clocks alive in this process, each with a serial number that is never
// reused, so that a timer armed on a clock that has since gone away can tell
// without touching it.
std::mutex g_liveMutex;
std::unordered_map<const Clock*, std::uint64_t> g_live;
std::uint64_t g_nextSerial = 0;

std::uint64_t RegisterClock(const Clock* clock) {
  std::lock_guard lock(g_liveMutex);
  const std::uint64_t serial = ++g_nextSerial;
  g_live[clock] = serial;
  return serial;
}

void UnregisterClock(const Clock* clock) {
  std::lock_guard lock(g_liveMutex);
  g_live.erase(clock);
}

std::uint64_t SerialOf(const Clock* clock) {
  std::lock_guard lock(g_liveMutex);
  auto it = g_live.find(clock);
  return it == g_live.end() ? 0 : it->second;
}

std::atomic<Clock*> g_current{nullptr};
// A clock a test installed and never took away goes with the test.
const state::Registration kCurrentClockState(
    "installed clock", state::Kind::Reset, [] { return g_current.load() != nullptr; },
    [] { g_current.store(nullptr); });

// The real clock in force when no other one is installed. Never destroyed:
// it may be used while static objects are torn down, after the application
// object is gone.
Clock& DefaultRealClock() {
  static RealClock* clock = new RealClock();
  return *clock;
}

int ClampDelay(std::int64_t ms) {
  return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

void ProcessQtEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the real clock's callbacks from one Qt timer, armed for the earliest
// one due. The callbacks wait in one queue in due order, as on the virtual
// clock, so a loop that comes late still runs them in that order: one due at
// 0 ms before one due at 4 ms, and two due at the same time as they were
// scheduled.
class Dispatcher : public QObject {
 public:
  Dispatcher() { elapsed_.start(); }

  CallbackId add(int delayMs, std::function<void()> fn) {
    const CallbackId id = ++nextId_;
    const std::int64_t due = elapsed_.elapsed() + std::max(delayMs, 0);
    queue_.emplace(std::make_pair(due, id), std::move(fn));
    dueOf_.emplace(id, due);
    arm();
    return id;
  }

  void remove(CallbackId id) {
    auto it = dueOf_.find(id);
    if (it == dueOf_.end()) return;
    queue_.erase(std::make_pair(it->second, id));
    dueOf_.erase(it);
    arm();
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != timerId_) return;
    killTimer(timerId_);
    timerId_ = 0;
    armedFor_ = -1;
    // One callback a timer event, so that Qt's own events pass between two
    // that are due at once. It leaves the queue before it runs: a callback
    // that pumps events cannot run it again.
    if (!queue_.empty() && queue_.begin()->first.first <= elapsed_.elapsed()) {
      auto it = queue_.begin();
      std::function<void()> fn = std::move(it->second);
      dueOf_.erase(it->first.second);
      queue_.erase(it);
      // Armed for the next one first: a callback that waits in a message
      // pump for a later callback gets it.
      arm();
      // An exception must not unwind through Qt's event dispatch: nobody
      // caught it, and it goes to the one hook.
      try {
        fn();
      } catch (...) {
        boundary::EndOnUnhandledError();
      }
    }
    arm();
  }

 private:
  // Points the one timer at the earliest due callback (none when the queue
  // is empty). Without an event loop on this thread nothing ever runs.
  void arm() {
    if (queue_.empty()) {
      if (timerId_ != 0) killTimer(timerId_);
      timerId_ = 0;
      armedFor_ = -1;
      return;
    }
    const std::int64_t due = queue_.begin()->first.first;
    if (timerId_ != 0 && armedFor_ == due) return;
    if (timerId_ != 0) killTimer(timerId_);
    timerId_ = startTimer(ClampDelay(due - elapsed_.elapsed()), Qt::PreciseTimer);
    armedFor_ = timerId_ != 0 ? due : -1;
  }

  QElapsedTimer elapsed_;
  CallbackId nextId_ = 0;
  // Keyed by (due time, id): ids grow, so ties keep the scheduling order.
  std::map<std::pair<std::int64_t, CallbackId>, std::function<void()>> queue_;
  std::unordered_map<CallbackId, std::int64_t> dueOf_;
  int timerId_ = 0;
  std::int64_t armedFor_ = -1;
};

std::mutex g_answerMutex;
std::function<void()> g_answer;
const state::Registration kAnswerState(
    "answered while sleeping", state::Kind::Reset,
    [] {
      std::lock_guard lock(g_answerMutex);
      return static_cast<bool>(g_answer);
    },
    [] {
      std::lock_guard lock(g_answerMutex);
      g_answer = nullptr;
    });

std::function<void()> AnsweredWhileSleeping() {
  std::lock_guard lock(g_answerMutex);
  return g_answer;
}

// A sleep waits on the condition until its end or until a question comes:
// each WakeToAnswer() counts one more, and a sleep wakes when the count is no
// longer the one it last answered.
std::mutex g_wakeMutex;
std::condition_variable g_wake;
std::uint64_t g_questions = 0;

const QDateTime& DefaultVirtualStart() {
  static const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
  return start;
}

}  // namespace

// ---------------------------------------------------------------------------
// Current clock

Clock& CurrentClock() {
  Clock* clock = g_current.load();
  return clock ? *clock : DefaultRealClock();
}

void SetCurrentClock(Clock* clock) { g_current.store(clock); }

void SetAnsweredWhileSleeping(std::function<void()> answer) {
  std::lock_guard lock(g_answerMutex);
  g_answer = std::move(answer);
}

void WakeToAnswer() {
  {
    std::lock_guard lock(g_wakeMutex);
    ++g_questions;
  }
  g_wake.notify_all();
}

// ---------------------------------------------------------------------------
// RealClock

struct RealClock::Impl {
  QElapsedTimer elapsed;
  std::unique_ptr<Dispatcher> dispatcher;  // made on the first schedule
};

RealClock::RealClock() : d(std::make_unique<Impl>()) {
  d->elapsed.start();
  RegisterClock(this);
}

RealClock::~RealClock() { UnregisterClock(this); }

std::int64_t RealClock::elapsedMs() const { return d->elapsed.elapsed(); }

QDateTime RealClock::now() const { return QDateTime::currentDateTime(); }

void RealClock::sleep(int ms) {
  if (ms <= 0) return;
  const std::function<void()> answer = AnsweredWhileSleeping();
  if (!answer) {
    const std::int64_t until = d->elapsed.elapsed() + ms;
    for (std::int64_t left = ms; left > 0; left = until - d->elapsed.elapsed())
      QThread::msleep(static_cast<unsigned long>(left));
    return;
  }
  // Whole, but woken by each question that comes; it ends on time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock lock(g_wakeMutex);
  for (;;) {
    const std::uint64_t seen = g_questions;
    lock.unlock();
    answer();
    lock.lock();
    if (!g_wake.wait_until(lock, until, [&] { return g_questions != seen; })) break;
  }
}

void RealClock::doEvents() { ProcessQtEvents(); }

CallbackId RealClock::schedule(int delayMs, std::function<void()> fn) {
  if (!d->dispatcher) d->dispatcher = std::make_unique<Dispatcher>();
  return d->dispatcher->add(delayMs, std::move(fn));
}

void RealClock::cancel(CallbackId id) {
  if (d->dispatcher) d->dispatcher->remove(id);
}

// ---------------------------------------------------------------------------
// VirtualClock

struct VirtualClock::Impl {
  QDateTime start;
  std::int64_t nowMs = 0;
  CallbackId nextId = 0;
  // Keyed by (due time, id): ids grow, so ties keep the scheduling order.
  std::map<std::pair<std::int64_t, CallbackId>, std::function<void()>> queue;
  std::unordered_map<CallbackId, std::int64_t> dueOf;

  // Delivers the earliest callback due by now; false when none is due. The
  // entry leaves the queue before it runs, so nested pumping cannot deliver
  // it again.
  bool deliverOne() {
    if (queue.empty() || queue.begin()->first.first > nowMs) return false;
    auto it = queue.begin();
    std::function<void()> fn = std::move(it->second);
    dueOf.erase(it->first.second);
    queue.erase(it);
    // As on the real clock: an error nobody caught goes to the one hook.
    try {
      fn();
    } catch (...) {
      boundary::EndOnUnhandledError();
    }
    return true;
  }

  // Everything due now, then Qt's pending events, until neither has more.
  void pump() {
    for (;;) {
      ProcessQtEvents();
      bool delivered = false;
      while (deliverOne()) delivered = true;
      if (!delivered) break;
    }
  }

  // The due time of the next queued callback if it falls by limit.
  bool nextDueBy(std::int64_t limit, std::int64_t& due) const {
    if (queue.empty() || queue.begin()->first.first > limit) return false;
    due = queue.begin()->first.first;
    return true;
  }
};

VirtualClock::VirtualClock(QDateTime start) : d(std::make_unique<Impl>()) {
  d->start = start.isValid() ? start : DefaultVirtualStart();
  RegisterClock(this);
}

VirtualClock::~VirtualClock() { UnregisterClock(this); }

std::int64_t VirtualClock::elapsedMs() const { return d->nowMs; }

QDateTime VirtualClock::now() const { return d->start.addMSecs(d->nowMs); }

void VirtualClock::sleep(int ms) {
  if (ms > 0) d->nowMs += ms;
}

void VirtualClock::doEvents() { d->pump(); }

CallbackId VirtualClock::schedule(int delayMs, std::function<void()> fn) {
  const CallbackId id = ++d->nextId;
  const std::int64_t due = d->nowMs + std::max(delayMs, 0);
  d->queue.emplace(std::make_pair(due, id), std::move(fn));
  d->dueOf.emplace(id, due);
  return id;
}

void VirtualClock::cancel(CallbackId id) {
  auto it = d->dueOf.find(id);
  if (it == d->dueOf.end()) return;
  d->queue.erase(std::make_pair(it->second, id));
  d->dueOf.erase(it);
}

void VirtualClock::RunFor(std::int64_t ms) {
  const std::int64_t end = d->nowMs + std::max<std::int64_t>(ms, 0);
  std::int64_t due = 0;
  while (d->nextDueBy(end, due)) {
    d->nowMs = std::max(d->nowMs, due);
    d->pump();
  }
  d->nowMs = std::max(d->nowMs, end);
}

bool VirtualClock::RunUntil(const std::function<bool()>& pred, std::int64_t limitMs) {
  const std::int64_t end = d->nowMs + std::max<std::int64_t>(limitMs, 0);
  std::int64_t due = 0;
  for (;;) {
    if (pred()) return true;
    if (!d->nextDueBy(end, due)) break;
    d->nowMs = std::max(d->nowMs, due);
    d->pump();
  }
  d->nowMs = std::max(d->nowMs, end);
  return pred();
}

int VirtualClock::pendingCount() const { return static_cast<int>(d->queue.size()); }

// ---------------------------------------------------------------------------
// ScopedVirtualClock

ScopedVirtualClock::ScopedVirtualClock(QDateTime start) : clock_(std::move(start)), previous_(g_current.load()) {
  SetCurrentClock(&clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() { SetCurrentClock(previous_); }

// ---------------------------------------------------------------------------
// Free functions

void Sleep(int ms) { CurrentClock().sleep(ms); }

void DoEvents() { CurrentClock().doEvents(); }

QDateTime Now() { return CurrentClock().now(); }

std::int64_t NowSeconds() { return Now().toSecsSinceEpoch(); }

double Timer() { return Now().time().msecsSinceStartOfDay() / 1000.0; }

// ---------------------------------------------------------------------------
// WindowTimer
//
// A timer schedules its next tick on the clock that is current when it arms
// (on enabling, on an interval change, after each tick). A timer armed on a
// clock that is later replaced keeps waiting on that clock until it arms
// again; one armed on a clock that has been destroyed never ticks from it.

struct WindowTimer::State {
  WindowTimer* owner = nullptr;  // null once the timer is destroyed
  int interval = 0;
  bool enabled = false;

  // The pending tick: the clock it was scheduled on and its due time there.
  Clock* clock = nullptr;
  std::uint64_t clockSerial = 0;
  CallbackId pending = 0;
  std::int64_t dueAt = 0;
  std::uint64_t generation = 0;  // invalidates ticks that were not cancelled

  // While the handler runs: whether it asked for a fresh count, and when.
  bool inTick = false;
  bool restart = false;
  std::int64_t restartAt = 0;
};

WindowTimer::WindowTimer() : s_(std::make_shared<State>()) { s_->owner = this; }

WindowTimer::WindowTimer(int intervalMs, bool enabled) : WindowTimer() {
  s_->interval = std::max(intervalMs, 0);
  setEnabled(enabled);
}

WindowTimer::~WindowTimer() {
  disarm();
  s_->owner = nullptr;
}

int WindowTimer::Interval() const { return s_->interval; }

void WindowTimer::setInterval(int ms) {
  ms = std::max(ms, 0);
  if (ms == s_->interval) return;
  s_->interval = ms;
  if (s_->inTick) {
    s_->restart = true;
    s_->restartAt = CurrentClock().elapsedMs();
    return;
  }
  if (s_->enabled && ms > 0) {
    arm(ms);
  } else {
    disarm();
  }
}

bool WindowTimer::Enabled() const { return s_->enabled; }

void WindowTimer::setEnabled(bool enabled) {
  s_->enabled = enabled;
  if (s_->inTick) {
    // The next tick is armed when the handler returns.
    if (enabled) {
      s_->restart = true;
      s_->restartAt = CurrentClock().elapsedMs();
    }
    return;
  }
  if (enabled && s_->interval > 0) {
    arm(s_->interval);
  } else {
    disarm();
  }
}

void WindowTimer::arm(std::int64_t dueFromNowMs) {
  disarm();
  Clock& clock = CurrentClock();
  const int delay = ClampDelay(dueFromNowMs);
  const std::uint64_t generation = ++s_->generation;
  s_->clock = &clock;
  s_->clockSerial = SerialOf(&clock);
  s_->dueAt = clock.elapsedMs() + delay;
  const auto fire = [generation](State& s) {
    if (!s.owner || s.generation != generation) return;
    s.pending = 0;
    s.owner->fire();
  };
  s_->pending = clock.schedule(delay, WhileAlive(std::weak_ptr<State>(s_), fire));
}

void WindowTimer::disarm() {
  if (s_->pending != 0) {
    // Cancel only on a clock that is still alive (its serial still matches).
    if (s_->clockSerial != 0 && SerialOf(s_->clock) == s_->clockSerial) s_->clock->cancel(s_->pending);
    s_->pending = 0;
  }
  ++s_->generation;
}

void WindowTimer::fire() {
  std::shared_ptr<State> s = s_;  // outlives this timer if the handler destroys it
  const std::int64_t lastDue = s->dueAt;
  const Clock* lastClock = s->clock;
  s->inTick = true;
  s->restart = false;

  auto resume = [this, s, lastDue, lastClock] {
    s->inTick = false;
    if (!s->owner) return;  // destroyed by its own handler
    if (!s->enabled || s->interval <= 0) return;
    Clock& clock = CurrentClock();
    const std::int64_t now = clock.elapsedMs();
    std::int64_t next;
    if (s->restart) {
      next = s->restartAt + s->interval;
    } else if (&clock != lastClock) {
      next = now + s->interval;
    } else {
      next = lastDue + s->interval;
    }
    arm(std::max<std::int64_t>(next - now, 0));  // a single catch-up tick when late
  };

  try {
    Tick.raise();
  } catch (...) {
    resume();
    throw;
  }
  resume();
}

}  // namespace platform
