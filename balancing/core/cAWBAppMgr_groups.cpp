// The manager's handling of the Groups tab and the job report. Until it is built, its events are
// only noted by name, so that the routing can be followed.
#include "balancing/core/cAWBAppMgr.h"

void cAWBAppMgr::GroupsPending(const char* sEvent) {
  m_pendingEvents.push_back(QStringLiteral("groups.") + QLatin1String(sEvent));
}
