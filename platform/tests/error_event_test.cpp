#include "platform/error.h"
#include "platform/event.h"
#include "platform/keyed_collection.h"

#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

using platform::Error;
using platform::Event;
using platform::KeyedCollection;
using platform::Subscription;

TEST(Event, ListenersRunInOrderAndMayChangeByReferenceArguments) {
  Event<int, QString&> changed;
  QStringList order;
  auto a = changed.subscribe([&](int n, QString& s) {
    order << "a";
    s += QString::number(n);
  });
  auto b = changed.subscribe([&](int, QString& s) {
    order << "b";
    s += "!";
  });
  QString text;
  changed.raise(7, text);
  EXPECT_EQ(order, QStringList({"a", "b"}));
  EXPECT_EQ(text, "7!");
}

TEST(Event, UnsubscribeAndReleaseDuringRaiseAreSafe) {
  auto owner = std::make_unique<Event<>>();
  int calls = 0;
  Subscription second;
  auto first = owner->subscribe([&] {
    ++calls;
    second.reset();  // drop the next listener from inside the raise
  });
  second = owner->subscribe([&] { ++calls; });
  owner->raise();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(owner->listenerCount(), 1u);

  // The owner of the event is released by a listener: the raise stops there.
  Subscription killer = owner->subscribe([&] { owner.reset(); });
  auto after = owner->subscribe([&] { ++calls; });
  owner->raise();
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(calls, 2);
  first.reset();  // unsubscribing after the event is gone does nothing
  after.reset();
}

TEST(Event, AWhileAliveListenerHoldsItsOwnerForTheCallAndDoesNothingOnceItIsGone) {
  struct Owner {
    std::vector<int> seen;
    bool gone = false;
  };
  Event<int&> changed;
  auto owner = std::make_shared<Owner>();
  const std::weak_ptr<Owner> weak = owner;
  auto sub = changed.subscribe(platform::WhileAlive(weak, [&owner](Owner& self, int& n) {
    owner.reset();  // the listener lets its owner go: it stays for the rest of the call
    self.seen.push_back(n);
    n = -1;
  }));
  int n = 7;
  changed.raise(n);
  EXPECT_EQ(n, -1);  // a by-reference argument reaches the handler as such
  EXPECT_TRUE(weak.expired());

  // Gone: the listener is still subscribed but the handler never runs.
  n = 8;
  changed.raise(n);
  EXPECT_EQ(n, 8);
}

// An owner that may be made outside a shared_ptr: on its own it is called
// as it stands; shared, it is held for the call and passed over once gone.
TEST(Event, AWhileAliveListenerOfAnOwnerSharedOrNot) {
  struct Owner : std::enable_shared_from_this<Owner> {
    int calls = 0;
  };
  Event<> changed;
  Owner alone;
  auto aloneSub = changed.subscribe(platform::WhileAlive(alone, [](Owner& self) { ++self.calls; }));
  changed.raise();
  EXPECT_EQ(alone.calls, 1);

  int sharedCalls = 0;
  auto shared = std::make_shared<Owner>();
  const std::weak_ptr<Owner> weak = shared;
  auto sharedSub = changed.subscribe(platform::WhileAlive(*shared, [&](Owner& self) {
    shared.reset();  // it stays for the rest of the call
    sharedCalls = ++self.calls;
  }));
  changed.raise();
  EXPECT_EQ(sharedCalls, 1);
  EXPECT_TRUE(weak.expired());
  changed.raise();
  EXPECT_EQ(sharedCalls, 1);
  EXPECT_EQ(alone.calls, 3);
}

TEST(KeyedCollection, KeysIgnoreCaseAndMissingKeysRaiseError5) {
  KeyedCollection<int> c;
  c.Add(1, "00A1B2C3D4E5");
  c.Add(2, "ffeeddccbbaa");
  c.Add(3);
  EXPECT_EQ(c.Item("00a1b2c3d4e5"), 1);
  EXPECT_EQ(c.Item("FFEEDDCCBBAA"), 2);
  EXPECT_EQ(c.Count(), 3);
  try {
    c.Item("nothing");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 5);
  }
  EXPECT_THROW(c.Add(9, "FFEEDDCCBBAA"), Error);
  c.Remove("00A1B2C3D4E5");
  EXPECT_EQ(c.At(0), 2);
  EXPECT_EQ(c.Item("ffeeddccbbaa"), 2);
  EXPECT_THROW(c.At(5), Error);
}

// Removals interleaved with look-ups, positions and iteration keep the
// order and every key, against a plain list doing the same.
TEST(KeyedCollection, RemovalsInterleavedWithLookupsKeepOrderAndKeys) {
  KeyedCollection<int> c;
  std::vector<int> model;
  for (int i = 0; i < 200; ++i) {
    c.Add(i, QString("K%1").arg(i));
    model.push_back(i);
  }
  for (int round = 0; model.size() > 3; ++round) {
    const int gone = model[(round * 7) % model.size()];
    if (round % 3 == 0) c.RemoveAt(static_cast<int>((round * 7) % model.size()));
    else c.Remove(QString("k%1").arg(gone));
    model.erase(std::find(model.begin(), model.end(), gone));
    EXPECT_FALSE(c.Contains(QString("K%1").arg(gone)));
    ASSERT_EQ(c.Count(), static_cast<int>(model.size()));
    const int probe = model[(round * 5) % model.size()];
    EXPECT_EQ(c.Item(QString("K%1").arg(probe)), probe);
    EXPECT_EQ(c.indexOf(QString("K%1").arg(probe)), static_cast<int>((round * 5) % model.size()));
    if (round % 10 == 0) {
      std::vector<int> seen;
      for (int v : c) seen.push_back(v);
      EXPECT_EQ(seen, model);
      EXPECT_EQ(c.At(static_cast<int>(model.size()) - 1), model.back());
    }
  }
  c.Add(999, "K0");  // a removed key may come back
  EXPECT_EQ(c.Item("K0"), 999);
}
