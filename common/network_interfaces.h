#pragma once
// The network interfaces that the network-interface boxes of the suite's
// dialogs offer (the wizard's and the balancing tool's error and settings
// dialogs): every installed interface but the "PIPE" interface, in the
// order of the interface list, with the configured one picked out.
#include "outside/lonsim/types.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace common {

// The interface that is never offered (exact, case-sensitive name).
inline constexpr const char* kPipeInterface = lonsim::kPipeInterface;

struct InterfaceOffer {
  QStringList names;
  // Index in names of the configured interface (exact, case-sensitive
  // match), -1 when it is not among them.
  int configured = -1;
};

// The offer from an interface list of count items whose names nameAt gives
// (asked once per item, in order).
InterfaceOffer OfferInterfaces(int count, const std::function<QString(int index)>& nameAt, const QString& configured);

}  // namespace common
