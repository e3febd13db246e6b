// The manager's handling of air balancing (its window and grids). Until it is built, its events are
// only noted by name, so that the routing can be followed.
#include "balancing/core/cAWBAppMgr.h"

void cAWBAppMgr::AirBalancePending(const char* sEvent) {
  m_pendingEvents.push_back(QStringLiteral("airbalance.") + QLatin1String(sEvent));
}
