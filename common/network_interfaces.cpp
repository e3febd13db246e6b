/*
 * Filters an interface list down to the names offered, skipping the pipe interface and finding the
 * configured name.
 */
#include "common/network_interfaces.h"

namespace common {

InterfaceOffer OfferInterfaces(int count, const std::function<QString(int index)>& nameAt, const QString& configured) {
  InterfaceOffer offer;
  for (int i = 0; i < count; ++i) {
    const QString name = nameAt(i);
    if (name == QLatin1String(kPipeInterface)) continue;
    offer.names << name;
    // The index counts only names that were kept; with a repeated name, the last match wins.
    if (name == configured) offer.configured = static_cast<int>(offer.names.size()) - 1;
  }
  return offer;
}

}  // namespace common
