// The manager's handling of the Water tab (the valve grid). Until it is built, its events are
// only noted by name, so that the routing can be followed.
#include "balancing/core/cAWBAppMgr.h"

void cAWBAppMgr::WaterPending(const char* sEvent) {
  m_pendingEvents.push_back(QStringLiteral("water.") + QLatin1String(sEvent));
}
