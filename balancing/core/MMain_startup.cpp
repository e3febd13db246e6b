// The balancing tool's start-up.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_views.h"
#include "common/startup.h"
#include "common/start_switch.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"

namespace MMain {

namespace {

std::unique_ptr<platform::WindowRegistration> g_appWindow;

const platform::state::Registration kAppWindowState(
    "balancing application window", platform::state::Kind::Reset, [] { return g_appWindow != nullptr; },
    [] { g_appWindow.reset(); });

void BringMainToFront(bool restore) {
  if (const auto& bring = CurrentAWBViews().bringMainToFront) bring(restore);
}

common::StartupRules Rules() {
  common::StartupRules rules;
  rules.programName = QString::fromLatin1(kAppTitle);
  rules.passesSwitch = common::switches::WholeLineIsSwitch;
  rules.handOver.texts = {LoadResText(3059), LoadResText(3061), [](const platform::Error& e) {
                            return QStringLiteral("\n\nError: %1\t%2").arg(e.number()).arg(e.description());
                          }};
  rules.handOver.style = platform::mb::OKOnly + platform::mb::Critical;
  // The first copy's main window, found by its title; the restore goes to
  // that window alone.
  rules.firstCopyTitle = LoadResText(101);
  // Before the main window shows (the welcome dialog) the hidden
  // application window answers for it.
  rules.firstCopyApplicationTitle = QString::fromLatin1(kAppTitle);
  rules.restoreFirstCopy = common::Restore::Yes;
  return rules;
}

}  // namespace

bool Main() {
  const common::StartupRules rules = Rules();
  if (!common::PassGate(rules)) return false;
  // From here a step that fails is skipped.
  try {
    if (!common::SingleInstance(rules)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Without a settings store it can read the tool cannot find its jobs: it
  // says so and ends.
  if (!common::CheckSettingsStore(
          {LoadResText(3114), LoadResText(3115), LoadResText(3116), LoadResText(3220), LoadResText(3117)}))
    return false;
  try {
    g_appWindow = common::RegisterApplicationWindow(QString::fromLatin1(kAppTitle), BringMainToFront);
  } catch (const std::exception&) {
  }
  const auto& show = CurrentAWBViews().showMainWindow;
  if (!show) return false;
  show();
  return true;
}

void EndMain() { g_appWindow.reset(); }

}  // namespace MMain
