/*
 * Process-wide helpers shared by the link and flash services: access to the current simulated
 * network, raising the service failures its description sets, a cache of directory entry objects
 * tied to one network, a count of started discoveries, device location look-up and deferred calls
 * on the clock. The entry cache and the discovery count are each registered as resettable process
 * state, so a reset empties them.
 */
#include "outside/link/link_service.h"

#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/process_state.h"

#include <QHash>

namespace linksvc {

std::shared_ptr<lonsim::Network> CurrentNetwork() { return lonsim::Network::Current(); }

// Raises only when the network marks this operation's failure active, with the failure's own
// number and description and the operation as its source.
void CheckFailure(const lonsim::Network& network, const QString& operation) {
  const lonsim::ServiceFailure f = network.serviceFaults().failure(operation);
  if (f.active()) platform::Raise(f.number, f.description, operation);
}

void CheckFailure(const QString& operation) { CheckFailure(*CurrentNetwork(), operation); }

namespace {

// The directory entries handed out, for the network they belong to.
std::weak_ptr<lonsim::Network> g_entriesOwner;
QHash<QString, std::shared_ptr<DirectoryEntry>> g_entries;
// Reports leftover state while any entry is cached; its reset drops both the entries and the
// network they belonged to.
const platform::state::Registration kEntriesState(
    "link directory entries", platform::state::Kind::Reset, [] { return !g_entries.isEmpty(); },
    [] {
      g_entries.clear();
      g_entriesOwner.reset();
    });

quint64 g_discoveries = 0;
const platform::state::Registration kDiscoveriesState(
    "link discovery count", platform::state::Kind::Reset, [] { return g_discoveries != 0; }, [] { g_discoveries = 0; });

}  // namespace

quint64 DiscoveryCount() { return g_discoveries; }
void NoteDiscoveryStarted() { ++g_discoveries; }

std::shared_ptr<DirectoryEntry> EntryFor(const std::shared_ptr<lonsim::Network>& network, const QString& neuronId) {
  // A different network (or an expired owner) empties the cache first, so an entry, and any name a
  // program wrote on it, never leaks across networks.
  if (g_entriesOwner.lock() != network) {
    g_entries.clear();
    g_entriesOwner = network;
  }
  // Keys are upper case: "05c1a2000101" and "05C1A2000101" share one entry, whose Neuron ID is
  // stored upper case.
  const QString key = neuronId.toUpper();
  auto it = g_entries.find(key);
  if (it == g_entries.end()) it = g_entries.insert(key, std::make_shared<DirectoryEntry>(network, key));
  return it.value();
}

QString KnownLocation(const QString& neuronId, int index) {
  // Only indexes 0 and 1 exist; a network look-up failure also yields "".
  if (index < 0 || index > 1 || neuronId.isEmpty()) return QString();
  try {
    const lonsim::Device* d = CurrentNetwork()->findDevice(neuronId);
    return d ? d->location[index] : QString();
  } catch (const platform::Error&) {
    return QString();
  }
}

void Post(int delayMs, std::function<void()> fn) { platform::CurrentClock().schedule(delayMs, std::move(fn)); }

}  // namespace linksvc
