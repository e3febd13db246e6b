#pragma once
// What every suite program's start-up does before its own work: the switch
// test with the hand-over to the main menu, one copy at a time with the first
// copy brought to the front, the hidden application window, and the texts of
// a failed start.
//
// A program drives it in its own order, for instance:
//
//   if (!common::PassGate(rules)) return;          // handed over to the menu
//   if (!common::SingleInstance(rules)) return;    // the first copy came forward
//   const auto app = common::RegisterApplicationWindow("PalixAWB", onFront);
//   ... the program's own windows ...
#include "common/launch_failure.h"
#include "platform/error.h"
#include "platform/windowdir.h"

#include <QString>
#include <functional>
#include <memory>

namespace common {

// Whether the first copy's window is also restored from minimised when a
// second copy brings it forward; each program's rule says.
enum class Restore : bool { No = false, Yes = true };

// What a second copy does when the first copy's window cannot be brought
// forward: raise error 5, or end all the same.
enum class FirstCopyNotFound { Raise, Ignore };

struct StartupRules {
  // The program's name for the running-copy test.
  QString programName;
  // The program's switch rule (common/start_switch.h).
  std::function<bool(const QString& commandLine)> passesSwitch;
  // The box shown when the main menu cannot be started.
  HandOverBox handOver;
  // The title of the first copy's window that a second copy brings forward.
  QString firstCopyTitle;
  // The title of the first copy's application window, asked instead while
  // the first copy shows no window of that title yet (a dialog before its
  // main window): it brings forward what the first copy shows. Empty: none.
  QString firstCopyApplicationTitle;
  Restore restoreFirstCopy = Restore::No;
  FirstCopyNotFound firstCopyNotFound = FirstCopyNotFound::Ignore;
  // Asked when another copy runs: true opens another copy anyway. Not set:
  // a second copy always ends.
  std::function<bool()> openAnotherCopy;
};

// The switch test on the program's command line. Without the switch, hands
// over to the main menu and returns false: the program is to end.
[[nodiscard]] bool PassGate(const StartupRules& rules);

// One copy at a time: true when this copy is to run. When another copy
// runs (and the program does not open another one anyway), brings the first
// copy's window to the front and returns false: this copy is to end.
[[nodiscard]] bool SingleInstance(const StartupRules& rules);

// Registers the program's hidden application window under title, with the
// application window class, for as long as the result lives. onFront is
// called when another process asks the window to come to the front.
std::unique_ptr<platform::WindowRegistration> RegisterApplicationWindow(const QString& title,
                                                                        std::function<void(bool restore)> onFront);

// The settings store's box at start-up: its title and the program's
// sentences from its string table, each shown after "Error N: description"
// (which names the file).
struct SettingsStoreTexts {
  QString title;
  // The store was damaged and has been set aside, or cannot be read and the
  // program starts without it: it starts with its default settings.
  QString onDefaults;
  // Another program holds the store's lock: the program starts, but saves no
  // setting meanwhile.
  QString unsaved;
  // The store cannot take a change (its lock file cannot be made, or it is
  // of a later version): the program starts, but saves no setting into it.
  QString unwritable;
  // The store cannot be read and the program cannot start without it; empty
  // where it starts on its defaults.
  QString ends;
};

// The settings store, checked as the program starts, before its first
// window: a store that was damaged (and has been set aside), cannot be read,
// cannot take a change, or whose lock another program holds is told in a box. Returns false when
// the program is to end (a store it cannot read and an ends sentence): the
// program has then ended with 1.
[[nodiscard]] bool CheckSettingsStore(const SettingsStoreTexts& texts);

// The text of a failed start: "Error N: description", one space and the
// program's closing sentence.
QString StartupFailureText(const platform::Error& error, const QString& sentence);

}  // namespace common
