/*
 * Simulates the network-interface driver over the current simulated network. ldv_open checks that
 * the named interface exists and can open, then records it in a process-wide table of handles, and
 * ldv_close removes it again. The driver list under HKLM is seeded from the network's interfaces
 * only while its key is missing, and DriverNames seeds before listing.
 */
#include "outside/helpers/lonworks_drivers.h"

#include "outside/lonsim/network.h"
#include "platform/error.h"
#include "platform/process_state.h"
#include "platform/registry.h"

#include <QMap>
#include <QtDebug>

namespace helpers {

namespace {

// The open driver handles and their interfaces. The table lives to the very
// end of the process: a link let go during exit closes its handle here,
// whatever was destroyed before it.
QMap<short, QString>& OpenHandles() {
  static auto* handles = new QMap<short, QString>;
  return *handles;
}

// Registers the handle table with the process state under "open driver handles": its check reports
// whether any handle is still open, and its reset empties the table.
const platform::state::Registration kOpenHandlesState(
    "open driver handles", platform::state::Kind::MustEnd, [] { return !OpenHandles().isEmpty(); },
    [] { OpenHandles().clear(); });

}  // namespace

int ldv_open(const QString& name, short& handle) {
  std::shared_ptr<lonsim::Network> network;
  try {
    // A network that fails to load is logged and then treated like an unknown interface name.
    network = lonsim::Network::Current();
  } catch (const platform::Error& e) {
    qWarning().noquote() << e.description();
    return LDV_NOT_FOUND;
  }
  const lonsim::NetworkInterface* ni = network->findInterface(name);
  // A blank or all-space name is refused even when findInterface matches it.
  if (!ni || name.trimmed().isEmpty()) return LDV_NOT_FOUND;
  // An openError of 0 falls back to LDV_DEVICE_ERR, so an interface marked as not opening never
  // reports LDV_OK.
  if (!ni->opens) return ni->openError != 0 ? ni->openError : LDV_DEVICE_ERR;
  auto& open = OpenHandles();
  // The check uses the interface's own name, so opening "lon1" while "LON1" is open gives
  // LDV_ALREADY_OPEN.
  for (const QString& n : open)
    if (n.compare(ni->name, Qt::CaseInsensitive) == 0) return LDV_ALREADY_OPEN;
  // Takes the lowest free handle from 1 (with 1 and 3 open, the next is 2), so closed handles are
  // reused.
  short h = 1;
  while (open.contains(h)) ++h;
  open.insert(h, ni->name);
  handle = h;
  return LDV_OK;
}

// A null name becomes "" and so gives LDV_NOT_FOUND.
int ldv_open(const char* name, short& handle) { return ldv_open(QString::fromLocal8Bit(name ? name : ""), handle); }

int ldv_close(short handle) { return OpenHandles().remove(handle) > 0 ? LDV_OK : LDV_NOT_OPEN; }

void SeedDriverList() {
  platform::RegistryStore store;
  // An existing key is left alone, even when the network's interfaces have changed since it was
  // seeded.
  if (store.KeyExists(platform::Hive::HKLM, QLatin1String(kDriversKey))) return;
  std::shared_ptr<lonsim::Network> network;
  try {
    network = lonsim::Network::Current();
  } catch (const platform::Error& e) {
    qWarning().noquote() << e.description();
    return;
  }
  // The key is created before its subkeys, so a network with no interfaces still leaves the key
  // present, and later calls do not seed again.
  store.CreateKey(platform::Hive::HKLM, QLatin1String(kDriversKey));
  for (const lonsim::NetworkInterface& ni : network->interfaces())
    store.CreateKey(platform::Hive::HKLM, QLatin1String(kDriversKey) + '\\' + ni.name);
}

QStringList DriverNames() {
  SeedDriverList();
  return platform::RegistryStore().SubKeys(platform::Hive::HKLM, QLatin1String(kDriversKey));
}

}  // namespace helpers
