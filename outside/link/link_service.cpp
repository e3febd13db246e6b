#include "outside/link/link_service.h"

#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/error.h"

#include <QHash>
#include <QtGlobal>

namespace linksvc {

std::shared_ptr<lonsim::Network> CurrentNetwork() { return lonsim::Network::Current(); }

void CheckFailure(const lonsim::Network& network, const QString& operation) {
  const lonsim::ServiceFailure f = network.serviceFaults().failure(operation);
  if (f.active()) platform::Raise(f.number, f.description, operation);
}

void CheckFailure(const QString& operation) { CheckFailure(*CurrentNetwork(), operation); }

std::shared_ptr<DirectoryEntry> EntryFor(const std::shared_ptr<lonsim::Network>& network, const QString& neuronId) {
  static std::weak_ptr<lonsim::Network> owner;
  static QHash<QString, std::shared_ptr<DirectoryEntry>> entries;
  if (owner.lock() != network) {
    entries.clear();
    owner = network;
  }
  const QString key = neuronId.toUpper();
  auto it = entries.find(key);
  if (it == entries.end()) it = entries.insert(key, std::make_shared<DirectoryEntry>(network, key));
  return it.value();
}

QString KnownLocation(const QString& neuronId, int index) {
  if (index < 0 || index > 1 || neuronId.isEmpty()) return QString();
  try {
    const lonsim::Device* d = CurrentNetwork()->findDevice(neuronId);
    return d ? d->location[index] : QString();
  } catch (const platform::Error&) {
    return QString();
  }
}

void Deliver(const char* what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const platform::Error& e) {
    qWarning("%s: a listener failed: %s", what, e.what());
  } catch (const std::exception& e) {
    qWarning("%s: a listener failed: %s", what, e.what());
  }
}

void Post(int delayMs, std::function<void()> fn) {
  platform::CurrentClock().schedule(delayMs, [fn = std::move(fn)] { Deliver("link services", fn); });
}

}  // namespace linksvc
