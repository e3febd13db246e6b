#pragma once
// The start-up rules of the suite's three tools as each program hands them to
// the shared start-up, with the texts their string tables hold. The tests and
// the start-up peer drive the shared start-up with them as the programs do.
#include "common/startup.h"
#include "common/start_switch.h"
#include "platform/msgbox.h"

#include <QString>

namespace commontest {

inline common::StartupRules WizardRules() {
  common::StartupRules rules;
  rules.programName = QStringLiteral("PalixFDW");
  rules.passesSwitch = common::switches::FirstTokenCarriesSwitch;
  rules.handOver.texts = common::SuiteLauncherTexts(QStringLiteral("application launcher"));
  rules.firstCopyTitle = QStringLiteral("Palix Flash Download Wizard");
  rules.restoreFirstCopy = common::Restore::No;
  rules.firstCopyNotFound = common::FirstCopyNotFound::Raise;
  return rules;
}

// The launcher sentences of the balancing tool's and the builder's string
// tables (which end them at the colon), with each one's error line.
inline common::LaunchFailureTexts TableLauncherTexts(std::function<QString(const platform::Error&)> errorLine) {
  return {QStringLiteral("The Palix Service Tool application launcher could not find the following file:\n\n"),
          QStringLiteral("The Palix Service Tool application launcher could not launch the selected application:\n\n"),
          std::move(errorLine)};
}

inline common::StartupRules BalancingRules() {
  common::StartupRules rules;
  rules.programName = QStringLiteral("PalixAWB");
  rules.passesSwitch = common::switches::WholeLineIsSwitch;
  rules.handOver.texts = TableLauncherTexts([](const platform::Error& e) {
    return QStringLiteral("\n\nError: %1\t%2").arg(e.number()).arg(e.description());
  });
  rules.handOver.style = platform::mb::OKOnly + platform::mb::Critical;
  rules.firstCopyTitle = QStringLiteral("Palix Air and Water Balancing Tool");
  rules.restoreFirstCopy = common::Restore::Yes;
  return rules;
}

inline common::StartupRules BuilderRules() {
  common::StartupRules rules = BalancingRules();
  rules.programName = QStringLiteral("PalixCB");
  rules.passesSwitch = common::switches::WholeLineIsSwitchOrPcfFile;
  rules.handOver.texts = TableLauncherTexts([](const platform::Error& e) {
    return QStringLiteral("\n\n     Error: (%1)  %2\n").arg(e.number()).arg(e.description());
  });
  rules.handOver.style = platform::mb::OKOnly;
  rules.firstCopyTitle = QStringLiteral("Palix Configuration Builder");
  rules.openAnotherCopy = [] {
    return platform::MsgBox(QStringLiteral("Palix Configuration Builder is already running.\n\n"
                                           "Do you want to open another instance?"),
                            platform::mb::YesNo + platform::mb::Question,
                            QStringLiteral("Palix Configuration Builder")) == platform::mr::Yes;
  };
  return rules;
}

inline common::StartupRules RulesOf(const QString& program) {
  if (program == QLatin1String("wizard")) return WizardRules();
  if (program == QLatin1String("balancing")) return BalancingRules();
  return BuilderRules();
}

// The wizard's closing sentence of a failed start.
inline const QString kWizardShutDown = QStringLiteral(" The wizard will now shut down.");

// Drives the shared start-up as the program does, up to where the program's
// own windows would open; says how far it came.
enum class Reached { HandedOver, SecondCopyEnded, Failed, Runs };

inline Reached DriveStartUp(const QString& program) {
  const common::StartupRules rules = RulesOf(program);
  if (!common::PassGate(rules)) return Reached::HandedOver;
  if (program == QLatin1String("wizard")) {
    // The wizard reports a failure of its start-up and ends.
    try {
      if (!common::SingleInstance(rules)) return Reached::SecondCopyEnded;
    } catch (const platform::Error& e) {
      platform::MsgBox(common::StartupFailureText(e, kWizardShutDown), platform::mb::OKOnly + platform::mb::Critical,
                       rules.firstCopyTitle);
      return Reached::Failed;
    }
    return Reached::Runs;
  }
  // The other two skip a failing step.
  return common::SingleInstance(rules) ? Reached::Runs : Reached::SecondCopyEnded;
}

}  // namespace commontest
