// The manager's handling of the Overrides tab. Until it is built, its events are
// only noted by name, so that the routing can be followed.
#include "balancing/core/cAWBAppMgr.h"

void cAWBAppMgr::OverridesPending(const char* sEvent) {
  m_pendingEvents.push_back(QStringLiteral("overrides.") + QLatin1String(sEvent));
}
