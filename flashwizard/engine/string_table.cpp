#include "flashwizard/engine/string_table.h"

#include "platform/help.h"
#include "platform/msgbox.h"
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

constexpr int kTitle = 101;
constexpr int kHelpNotInstalled = 7010;

// The help file looked for ("?") and the topic ("!"), in the wizard's box.
void ReportMissingHelp(const platform::HelpRequest& request) {
  QString text = Res(kHelpNotInstalled);
  // The topic first: the path may hold a "!" of its own.
  if (const int topic = text.indexOf(QLatin1Char('!')); topic >= 0)
    text.replace(topic, 1, QString::number(request.context));
  if (const int file = text.indexOf(QLatin1Char('?')); file >= 0) text.replace(file, 1, request.helpFile);
  platform::MsgBox(text, platform::mb::OKOnly + platform::mb::Exclamation, Res(kTitle));
}

}  // namespace

void UseFDWStringTable() {
  initFDWResources();
  platform::UseStringTable(QStringLiteral(":/strings/PalixFDW.txt"));
  g_inUse = true;
  platform::SetMissingHelpReport(ReportMissingHelp);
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
