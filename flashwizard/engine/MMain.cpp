#include "flashwizard/engine/MMain.h"

#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/FDWizard.h"
#include "flashwizard/engine/FDWizardStateMgr.h"
#include "flashwizard/engine/NIErrorDialog.h"
#include "flashwizard/engine/StringTable.h"
#include "platform/app.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/windowdir.h"

#include <optional>

namespace MMain {

namespace {

constexpr const char* MainMenuProgram = "Palix";

WizardParts g_parts;
BusyCallPolicy g_busyPolicy;

// The long-lived objects.
std::shared_ptr<CFDStateMgr> g_stateMgr;
std::shared_ptr<IFDWizardStateMgr> g_wizardStateMgr;
std::shared_ptr<CFDLogMgr> g_logMgr;
std::shared_ptr<IFDWizard> g_wizard;

void bringWizardToFront(bool restore) {
  if (auto wizard = FDWizard()) wizard->bringToFront(restore);
}

}  // namespace

void SetWizardParts(WizardParts parts) { g_parts = std::move(parts); }

bool PassesSwitchTest(const QString& commandLine) {
  // Only the first piece counts; an empty command line has none.
  if (commandLine.isEmpty()) return false;
  const QString token = commandLine.section(QLatin1Char(' '), 0, 0);
  return token.toUpper().contains(QLatin1String("/FULL"));
}

QString HandOverMessage(long number, const QString& description, const QString& programPath) {
  QString parts[3];
  if (number == platform::err::FileNotFound) {
    parts[0] = "The Palix Service Tool application launcher could not find the following file: \n\n";
  } else {
    parts[0] = "The Palix Service Tool application launcher could not launch the selected application: \n\n";
    parts[2] = "\n\nError: " + QString::number(number) + "     " + description + "    \n";
  }
  parts[1] = "     " + programPath;
  return parts[0] + parts[1] + parts[2];
}

void HandOver() {
  // The main menu is started by its full path in the program folder, so the
  // search path never decides which program runs.
  const QString path = platform::ProgramPath(MainMenuProgram);
  try {
    platform::StartProgram(path);
  } catch (const platform::Error& e) {
    platform::MsgBox(HandOverMessage(e.number(), e.description(), path), platform::mb::OKOnly,
                     "Error Launching Product");
  }
}

void Main() {
  if (PassesSwitchTest(platform::CommandLine())) {
    StartWizard();
    return;
  }
  HandOver();
}

QString StartupFailureText(long number, const QString& description) {
  return "Error " + QString::number(number) + ": " + description + " " + fdw::Res(3301);
}

const BusyCallPolicy& OutsideCallBusyPolicy() { return g_busyPolicy; }

void StartWizard() {
  std::optional<platform::Error> pending;
  std::unique_ptr<platform::WindowRegistration> appWindow;
  std::unique_ptr<platform::WindowRegistration> wizardWindow;
  try {
    if (platform::PrevInstance(AppTitle)) {
      if (!platform::windows::BringToFront(fdw::Res(101), true))
        platform::Raise(platform::err::InvalidProcedureCall, "Invalid procedure call or argument");
      return;
    }
    appWindow = std::make_unique<platform::WindowRegistration>(AppTitle, AppWindowClass, bringWizardToFront);

    g_busyPolicy.timeoutMs = 300000;
    g_busyPolicy.title = fdw::Res(101);
    g_busyPolicy.text = fdw::Res(5057);

    g_stateMgr = std::make_shared<CFDStateMgr>();
    if (!g_parts.createWizardStateMgr || !g_parts.createWizard)
      platform::Raise(platform::err::ObjectRequired, "Object required");
    g_wizardStateMgr = g_parts.createWizardStateMgr();
    g_logMgr = std::make_shared<CFDLogMgr>();
    g_wizard = g_parts.createWizard();
    if (!g_wizardStateMgr || !g_wizard) platform::Raise(platform::err::ObjectRequired, "Object required");

    g_wizardStateMgr->Init(g_stateMgr);
    g_wizard->Show();
    wizardWindow = std::make_unique<platform::WindowRegistration>(fdw::Res(101), WizardWindowClass, bringWizardToFront);

    if (g_parts.runMessageLoop) g_parts.runMessageLoop();
  } catch (const platform::Error& e) {
    pending = e;
  } catch (const std::exception& e) {
    pending = platform::Error(0, QString::fromLocal8Bit(e.what()));
  }
  wizardWindow.reset();
  if (pending) {
    platform::MsgBox(StartupFailureText(pending->number(), pending->description()),
                     platform::mb::OKOnly + platform::mb::Critical, fdw::Res(101));
  }
  // The wizard state manager first, then the program state manager, then the
  // window; the log manager stays until the process ends.
  g_wizardStateMgr.reset();
  g_stateMgr.reset();
  g_wizard.reset();
}

std::shared_ptr<CFDStateMgr> FDStateMgr() { return g_stateMgr; }
std::shared_ptr<IFDWizardStateMgr> FDWizardStateMgr() { return g_wizardStateMgr; }
std::shared_ptr<CFDLogMgr> FDLogMgr() { return g_logMgr; }
std::shared_ptr<IFDWizard> FDWizard() { return g_wizard; }

std::unique_ptr<NIErrorDialog> CreateNIErrorDialog() {
  return g_parts.createNIErrorDialog ? g_parts.createNIErrorDialog() : nullptr;
}

void InstallObjects(std::shared_ptr<CFDStateMgr> stateMgr, std::shared_ptr<IFDWizardStateMgr> wizardStateMgr,
                    std::shared_ptr<CFDLogMgr> logMgr, std::shared_ptr<IFDWizard> wizard) {
  g_stateMgr = std::move(stateMgr);
  g_wizardStateMgr = std::move(wizardStateMgr);
  g_logMgr = std::move(logMgr);
  g_wizard = std::move(wizard);
}

}  // namespace MMain
