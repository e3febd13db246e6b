/*
 * Starts the wizard process and holds its four long-lived objects in file-level shared pointers
 * that the accessors hand out. Main passes the start-up gate; StartWizard then checks for a single
 * instance and a readable settings store and registers the application window. It makes the
 * program state manager and log manager directly, and the wizard state manager and wizard through
 * the WizardParts factories, which SetWizardParts must provide first. The wizard state manager is
 * initialised with the program state manager before the wizard is shown, and then the supplied
 * message loop runs. Both pieces of file state register reset hooks so that tests can clear them.
 */
#include "flashwizard/engine/MMain.h"

#include "common/startup.h"
#include "common/start_switch.h"
#include "common/window_classes.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/engine/fd_wizard_state_mgr.h"
#include "flashwizard/engine/ni_error_dialog.h"
#include "flashwizard/engine/string_table.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"
#include "platform/windowdir.h"

#include <optional>

namespace MMain {

namespace {

// Empty until SetWizardParts fills it; StartWizard needs both factories.
WizardParts g_parts;

// The long-lived objects.
std::shared_ptr<CFDStateMgr> g_stateMgr;
std::shared_ptr<IFDWizardStateMgr> g_wizardStateMgr;
std::shared_ptr<CFDLogMgr> g_logMgr;
std::shared_ptr<IFDWizard> g_wizard;

// The wizard state manager first, then the program state manager, then the
// window; the log manager stays until the process ends.
void ReleaseObjects() {
  g_wizardStateMgr.reset();
  g_stateMgr.reset();
  // Resetting drops only this module's reference; holders elsewhere keep the objects alive.
  g_wizard.reset();
}

// The first lambda is true while any part is set; the second empties them all.
const platform::state::Registration kPartsState(
    "wizard start-up parts", platform::state::Kind::Reset,
    [] {
      return g_parts.createWizardStateMgr || g_parts.createWizard || g_parts.createNIErrorDialog ||
             g_parts.runMessageLoop;
    },
    [] { g_parts = {}; });
// This reset also clears the log manager, which ReleaseObjects keeps.
const platform::state::Registration kObjectsState(
    "wizard long-lived objects", platform::state::Kind::Reset,
    [] { return g_stateMgr || g_wizardStateMgr || g_logMgr || g_wizard; },
    [] {
      ReleaseObjects();
      g_logMgr.reset();
    });

void bringWizardToFront(bool restore) {
  // It does nothing while no wizard exists.
  if (auto wizard = FDWizard()) wizard->bringToFront(restore);
}

// The wizard's start-up rules: the first piece of the command line carries
// the switch; a second copy brings the wizard window forward without
// restoring it, and fails when there is none.
common::StartupRules Rules() {
  common::StartupRules rules;
  rules.programName = QString::fromLatin1(kAppTitle);
  rules.passesSwitch = common::switches::FirstTokenCarriesSwitch;
  rules.handOver.texts = common::SuiteLauncherTexts(QStringLiteral("application launcher"));
  rules.restoreFirstCopy = common::Restore::No;
  rules.firstCopyNotFound = common::FirstCopyNotFound::Raise;
  return rules;
}

}  // namespace

void SetWizardParts(WizardParts parts) { g_parts = std::move(parts); }

void Main() {
  // When the gate refuses (for example the switch is missing), nothing is created.
  if (!common::PassGate(Rules())) return;
  StartWizard();
}

void StartWizard() {
  std::optional<platform::Error> pending;
  std::unique_ptr<platform::WindowRegistration> appWindow;
  std::unique_ptr<platform::WindowRegistration> wizardWindow;
  try {
    common::StartupRules rules = Rules();
    // The first-copy title is set only here, so the gate in Main runs without it.
    rules.firstCopyTitle = fdw::Res(101);
    // These early returns come before any object exists, so there is nothing to release.
    if (!common::SingleInstance(rules)) return;
    // Without a settings store it can read the wizard knows no network
    // interface: it says so and ends.
    if (!common::CheckSettingsStore(
            {fdw::Res(101), fdw::Res(3302), fdw::Res(3303), fdw::Res(7070), fdw::Res(3301).trimmed()}))
      return;
    // The application window registration lives until StartWizard returns, outliving the wizard
    // window registration.
    appWindow = common::RegisterApplicationWindow(QString::fromLatin1(kAppTitle), bringWizardToFront);

    g_stateMgr = std::make_shared<CFDStateMgr>();
    // Both factories are checked before either is called; the program state manager already made
    // stays set until it is released.
    if (!g_parts.createWizardStateMgr || !g_parts.createWizard) platform::Raise(platform::err::ObjectRequired);
    g_wizardStateMgr = g_parts.createWizardStateMgr();
    g_logMgr = std::make_shared<CFDLogMgr>();
    g_wizard = g_parts.createWizard();
    // A factory that returns an empty pointer raises the same error as a missing factory.
    if (!g_wizardStateMgr || !g_wizard) platform::Raise(platform::err::ObjectRequired);

    // Init comes before Show, so the program state manager is in place when the window's load
    // starts the wizard.
    g_wizardStateMgr->Init(g_stateMgr);
    g_wizard->Show();
    wizardWindow = std::make_unique<platform::WindowRegistration>(fdw::Res(101),
                                                                  QString::fromLatin1(common::windowclass::Wizard),
                                                                  bringWizardToFront);

    // Without a loop, StartWizard goes straight on to release the objects.
    if (g_parts.runMessageLoop) g_parts.runMessageLoop();
  } catch (const std::exception&) {
    // The error is captured inside the handler because it is reported only after the wizard window
    // registration is dropped.
    pending = platform::CurrentError();
  }
  // The wizard window registration is dropped on both the normal and the error path, before the
  // message box.
  wizardWindow.reset();
  if (pending) {
    platform::MsgBox(common::StartupFailureText(*pending, fdw::Res(3301)),
                     platform::mb::OKOnly + platform::mb::Critical, fdw::Res(101));
    platform::boundary::EndProgram(1);
  }
  ReleaseObjects();
}

std::shared_ptr<CFDStateMgr> FDStateMgr() { return g_stateMgr; }
std::shared_ptr<IFDWizardStateMgr> FDWizardStateMgr() { return g_wizardStateMgr; }
std::shared_ptr<CFDLogMgr> FDLogMgr() { return g_logMgr; }
std::shared_ptr<IFDWizard> FDWizard() { return g_wizard; }

std::unique_ptr<NIErrorDialog> CreateNIErrorDialog() {
  // Empty when no dialog factory was set.
  return g_parts.createNIErrorDialog ? g_parts.createNIErrorDialog() : nullptr;
}

// Unlike StartWizard, this calls no Init and checks nothing, so any mix of empty and set objects
// can be installed.
void InstallObjects(std::shared_ptr<CFDStateMgr> stateMgr, std::shared_ptr<IFDWizardStateMgr> wizardStateMgr,
                    std::shared_ptr<CFDLogMgr> logMgr, std::shared_ptr<IFDWizard> wizard) {
  g_stateMgr = std::move(stateMgr);
  g_wizardStateMgr = std::move(wizardStateMgr);
  g_logMgr = std::move(logMgr);
  g_wizard = std::move(wizard);
}

}  // namespace MMain
