#pragma once
// One home for process-wide state. The programs keep module-level objects (the
// current network, the link and flash services, string tables, responders,
// caches, driver handles); each registers here how to tell whether it is set
// and how to reset it, next to where it is defined:
//
//   namespace {
//   std::shared_ptr<Network> g_network;
//   const platform::state::Registration kNetworkState(
//       "lonsim network", platform::state::Kind::MustEnd,
//       [] { return g_network != nullptr; }, [] { g_network.reset(); });
//   }
//
// The tests' main resets every registered item after each test, and fails a
// test that left a MustEnd item set, naming it. Programs never call Reset.
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::state {

enum class Kind {
  Reset,    // a cache or setting: reset quietly after each test
  MustEnd,  // a network, link, service or open handle: a test must end it itself
};

class Registration {
 public:
  Registration(const char* name, Kind kind, std::function<bool()> isSet, std::function<void()> reset);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  int id_;
};

// Names of the MustEnd items that are set now.
QStringList Leftovers();

// Resets every registered item that is set, the most recently registered
// first (what was set up later may rest on what came before).
void ResetAll();

// Names of every registered item (for diagnostics).
QStringList Registered();

}  // namespace platform::state
