#include "balancing/core/awb_strings.h"

#include "balancing/core/MMain.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

#include <QtGlobal>

// Resources of a static library must be registered by name, outside any namespace.
static void initAWBResources() { Q_INIT_RESOURCE(PalixAWB); }

namespace awb {

namespace {

constexpr long kHelpNotInstalled = 3096;

// The help file looked for in the message's "|", then the topic.
void ReportMissingHelp(const platform::HelpRequest& request) {
  const QString text = MMain::LoadResText(kHelpNotInstalled + 1).replace(QLatin1Char('|'), request.helpFile) +
                       QLatin1Char(' ') + QString::number(request.context);
  MMain::ShowResMessage(kHelpNotInstalled, text, platform::mb::Exclamation);
}

}  // namespace

void UseAWBStringTable() {
  initAWBResources();
  platform::UseStringTable(QStringLiteral(":/strings/PalixAWB.txt"));
  platform::SetMissingHelpReport(ReportMissingHelp);
}

QString Res(int id) { return platform::LoadResString(id); }

}  // namespace awb
