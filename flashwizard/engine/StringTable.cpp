#include "flashwizard/engine/StringTable.h"

#include "platform/strings.h"

#include <QtGlobal>

// Resources of a static library must be registered by name, outside any namespace.
static void initFDWResources() { Q_INIT_RESOURCE(PalixFDW); }

namespace fdw {

void UseFDWStringTable() {
  initFDWResources();
  platform::UseStringTable(QStringLiteral(":/strings/PalixFDW.txt"));
}

QString Res(int id) { return platform::LoadResString(id); }

}  // namespace fdw
