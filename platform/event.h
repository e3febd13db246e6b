#pragma once
// Multicast events in place of the original's object events.
//
//   platform::Event<int, QString&> Changed;
//   auto sub = Changed.subscribe([](int n, QString& s) { s = "seen"; });
//   QString text; Changed.raise(1, text);   // listeners may change by-reference args
//
// Listeners run in subscription order. A Subscription unsubscribes when it is
// dropped or reset. A listener may unsubscribe itself or others, subscribe new
// listeners (they are not called by the raise in progress), or release the
// object that owns the event during a raise: the raise then stops calling
// listeners and returns without touching the released event.
//
// A listener (or a posted task) of an object that others may release holds
// it only weakly, through WhileAlive:
//
//   subs_.push_back(source.Changed.subscribe(
//       platform::WhileAlive(weak_from_this(), [](Owner& self, int n) { self.onChanged(n); })));
//
// or, for an owner that may also be made outside a shared_ptr,
// platform::WhileAlive(*this, ...).
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> release) : release_(std::move(release)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept : release_(std::move(other.release_)) { other.release_ = nullptr; }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      release_ = std::move(other.release_);
      other.release_ = nullptr;
    }
    return *this;
  }
  ~Subscription() { reset(); }

  void reset() {
    if (release_) {
      auto r = std::move(release_);
      release_ = nullptr;
      r();
    }
  }
  bool active() const { return static_cast<bool>(release_); }

 private:
  std::function<void()> release_;
};

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { state_->alive = false; }

  [[nodiscard]] Subscription subscribe(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
    state_->listeners.push_back(slot);
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Subscription([weakState, weakSlot] {
      if (auto s = weakSlot.lock()) s->active = false;
      if (auto st = weakState.lock()) {
        if (st->raising == 0) st->compact();
      }
    });
  }

  template <typename... CallArgs>
  void raise(CallArgs&&... args) const {
    std::shared_ptr<State> st = state_;  // keeps the list valid if the owner goes away
    std::vector<std::shared_ptr<Slot>> snapshot = st->listeners;
    ++st->raising;
    try {
      for (auto& slot : snapshot) {
        if (!st->alive) break;
        if (slot->active) slot->handler(args...);
      }
    } catch (...) {
      --st->raising;
      throw;
    }
    --st->raising;
    if (st->raising == 0 && st->alive) st->compact();
  }

  std::size_t listenerCount() const {
    std::size_t n = 0;
    for (auto& s : state_->listeners) n += s->active ? 1 : 0;
    return n;
  }

 private:
  struct Slot {
    Handler handler;
    bool active;
  };
  struct State {
    std::vector<std::shared_ptr<Slot>> listeners;
    int raising = 0;
    bool alive = true;
    void compact() {
      std::erase_if(listeners, [](const std::shared_ptr<Slot>& s) { return !s->active; });
    }
  };
  std::shared_ptr<State> state_;
};

// A listener that calls handler(owner, args...) while the owner lives,
// holding it until the handler has returned (a handler may release it),
// and does nothing once the owner is gone.
template <typename Owner, typename Handler>
auto WhileAlive(std::weak_ptr<Owner> owner, Handler handler) {
  return [owner = std::move(owner), handler = std::move(handler)](auto&&... args) {
    if (const std::shared_ptr<Owner> held = owner.lock()) handler(*held, args...);
  };
}

// The same for an owner that is shared or not (one made on its own, outside
// a shared_ptr, as a test may make it): a shared owner is held for the call
// and is passed over once it is gone, as above; one that was not shared when
// the listener was made is called as it stands, its listeners ending with it.
template <typename Owner, typename Handler>
auto WhileAlive(Owner& owner, Handler handler) {
  auto weak = owner.weak_from_this();
  const bool shared = !weak.expired();
  return [&owner, weak = std::move(weak), shared, handler = std::move(handler)](auto&&... args) {
    if (!shared) {
      handler(owner, args...);
    } else if (const auto held = weak.lock()) {
      handler(owner, args...);
    }
  };
}

}  // namespace platform
