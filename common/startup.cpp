#include "common/startup.h"

#include "common/window_classes.h"
#include "platform/app.h"
#include "platform/msgbox.h"

namespace common {

bool PassGate(const StartupRules& rules) {
  if (rules.passesSwitch && rules.passesSwitch(platform::CommandLine())) return true;
  HandOverToMainMenu(rules.handOver);
  return false;
}

bool SingleInstance(const StartupRules& rules) {
  if (!platform::PrevInstance(rules.programName)) return true;
  if (rules.openAnotherCopy && rules.openAnotherCopy()) return true;
  const bool broughtForward =
      platform::windows::BringToFront(rules.firstCopyTitle, rules.restoreFirstCopy == Restore::Yes);
  if (!broughtForward && rules.firstCopyNotFound == FirstCopyNotFound::Raise)
    platform::Raise(platform::err::InvalidProcedureCall);
  return false;
}

std::unique_ptr<platform::WindowRegistration> RegisterApplicationWindow(const QString& title,
                                                                        std::function<void(bool restore)> onFront) {
  return std::make_unique<platform::WindowRegistration>(title, QString::fromLatin1(windowclass::Application),
                                                        std::move(onFront));
}

QString StartupFailureText(const platform::Error& error, const QString& sentence) {
  return platform::ErrorText(error) + QLatin1Char(' ') + sentence;
}

void ReportUnhandledError(const platform::Error& error) {
  platform::MsgBox(platform::ErrorText(error), platform::mb::OKOnly + platform::mb::Critical);
}

}  // namespace common
