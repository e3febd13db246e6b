#include "flashwizard/engine/string_table.h"

#include "platform/process_state.h"
#include "platform/strings.h"

#include <QtGlobal>

// Resources of a static library must be registered by name, outside any namespace.
static void initFDWResources() { Q_INIT_RESOURCE(PalixFDW); }

namespace fdw {

namespace {

bool g_inUse = false;

// Reset, the next text read installs the table again.
const platform::state::Registration kStringTable(
    "PalixFDW string table", platform::state::Kind::Reset, [] { return g_inUse; }, [] { g_inUse = false; });

void ensureTable() {
  if (!g_inUse) UseFDWStringTable();
}

}  // namespace

void UseFDWStringTable() {
  initFDWResources();
  platform::UseStringTable(QStringLiteral(":/strings/PalixFDW.txt"));
  g_inUse = true;
}

QString Res(int id) {
  ensureTable();
  return platform::LoadResString(id);
}

bool HasRes(int id) {
  ensureTable();
  return platform::HasResString(id);
}

}  // namespace fdw
