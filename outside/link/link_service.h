#pragma once
// What the link and flash services share inside: the network in use, the
// service faults, the device directory's entry objects and safe delivery of
// events from the message loop.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace lonsim {
class Network;
}
namespace linksvc {

class DirectoryEntry;

// The network the services run on (lonsim::Network::Current()).
std::shared_ptr<lonsim::Network> CurrentNetwork();

// Raises the failure the network description gives for a service operation
// ("LinkManager.Open", ...), when it gives one.
void CheckFailure(const QString& operation);
void CheckFailure(const lonsim::Network& network, const QString& operation);

// The directory entry object of a device: one per device and network, so a
// name written by a program is kept while the process runs.
std::shared_ptr<DirectoryEntry> EntryFor(const std::shared_ptr<lonsim::Network>& network, const QString& neuronId);

// The location text (index 0 or 1) the network gives the device, "" when none.
QString KnownLocation(const QString& neuronId, int index);

// How many discoveries the live links of this process have started (what
// is read once per discovery goes stale when this changes).
quint64 DiscoveryCount();
void NoteDiscoveryStarted();

// Runs fn on the message loop after delayMs. A failure raised by fn (an
// event listener's) was caught by nobody: the clock hands it to the one
// hook (platform/boundary.h), which reports it and ends the program.
void Post(int delayMs, std::function<void()> fn);

}  // namespace linksvc
