#include "balancing/core/awb_strings.h"

#include "platform/strings.h"

#include <QtGlobal>

// Resources of a static library must be registered by name, outside any namespace.
static void initAWBResources() { Q_INIT_RESOURCE(PalixAWB); }

namespace awb {

void UseAWBStringTable() {
  initAWBResources();
  platform::UseStringTable(QStringLiteral(":/strings/PalixAWB.txt"));
}

QString Res(int id) { return platform::LoadResString(id); }

}  // namespace awb
