/*
 * Runs the start-up steps every program shares: the switch gate, the single-copy test, the hidden
 * application window and the settings-store check. Each step takes its behaviour from the rules or
 * texts the program passes. PassGate and SingleInstance only tell the program to end.
 * CheckSettingsStore shows its box itself.
 */
#include "common/startup.h"

#include "common/window_classes.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

#include <optional>

namespace common {

bool PassGate(const StartupRules& rules) {
  // A program with no switch rule never passes and always hands over.
  if (rules.passesSwitch && rules.passesSwitch(platform::CommandLine())) return true;
  // The hand-over's result is not used: false is returned whether or not the main menu started.
  HandOverToMainMenu(rules.handOver);
  return false;
}

bool SingleInstance(const StartupRules& rules) {
  if (!platform::PrevInstance(rules.programName)) return true;
  if (rules.openAnotherCopy && rules.openAnotherCopy()) return true;
  const bool restore = rules.restoreFirstCopy == Restore::Yes;
  bool broughtForward = platform::windows::BringToFront(rules.firstCopyTitle, restore);
  if (!broughtForward && !rules.firstCopyApplicationTitle.isEmpty())
    broughtForward = platform::windows::BringToFront(rules.firstCopyApplicationTitle, restore);
  // The error is raised only when neither title found a window and the rule says Raise; otherwise
  // this copy just ends.
  if (!broughtForward && rules.firstCopyNotFound == FirstCopyNotFound::Raise)
    platform::Raise(platform::err::InvalidProcedureCall);
  return false;
}

std::unique_ptr<platform::WindowRegistration> RegisterApplicationWindow(const QString& title,
                                                                        std::function<void(bool restore)> onFront) {
  return std::make_unique<platform::WindowRegistration>(title, QString::fromLatin1(windowclass::Application),
                                                        std::move(onFront));
}

bool CheckSettingsStore(const SettingsStoreTexts& texts) {
  // A writer holds the lock for a few milliseconds; one that keeps it this
  // long holds on to it.
  constexpr int kLockWaitMs = 1000;
  const platform::RegistryStore store;
  QString sentence;
  bool goesOn = true;
  std::optional<platform::Error> problem;
  try {
    (void)store.KeyExists(platform::Hive::HKLM, QString());
  } catch (const platform::Error& e) {
    problem = e;
    // Only an access error combined with a non-empty ends sentence stops the program; any other
    // read error lets it start on its defaults.
    goesOn = e.number() != platform::err::PathFileAccess || texts.ends.isEmpty();
    sentence = goesOn ? texts.onDefaults : texts.ends;
  }
  if (!problem) {
    // The lock check runs only when reading worked. A failure there lets the program go on, and
    // heldElsewhere chooses between the unsaved and unwritable sentences.
    bool heldElsewhere = false;
    try {
      store.CheckWritable(kLockWaitMs, &heldElsewhere);
    } catch (const platform::Error& e) {
      problem = e;
      sentence = heldElsewhere ? texts.unsaved : texts.unwritable;
    }
  }
  if (!problem) return true;
  // The store's reason and the program's sentence are two sentences.
  QString reason = platform::ErrorText(*problem);
  // The period is added only when the reason lacks one, so the two sentences are always separated.
  if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
  // Exclamation marks a program that goes on, and Critical one that ends.
  platform::MsgBox(reason + QLatin1Char(' ') + sentence,
                   platform::mb::OKOnly + (goesOn ? platform::mb::Exclamation : platform::mb::Critical), texts.title);
  if (!goesOn) platform::boundary::EndProgram(1);
  return goesOn;
}

QString StartupFailureText(const platform::Error& error, const QString& sentence) {
  return platform::ErrorText(error) + QLatin1Char(' ') + sentence;
}

}  // namespace common
