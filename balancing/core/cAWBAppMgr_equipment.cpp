// The manager's handling of the Equipment tab (setpoints, the device shown). Until it is built, its events are
// only noted by name, so that the routing can be followed.
#include "balancing/core/cAWBAppMgr.h"

void cAWBAppMgr::EquipmentTabPending(const char* sEvent) {
  m_pendingEvents.push_back(QStringLiteral("equipment.") + QLatin1String(sEvent));
}
