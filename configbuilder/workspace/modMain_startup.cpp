// The builder's start-up, on the suite's shared start-up.
#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "common/start_switch.h"
#include "common/startup.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"
#include "platform/registry.h"

namespace modMain {

std::shared_ptr<cCmdLine> g_oCmdLine;

namespace {

StartupWindows g_windows;

const platform::state::Registration kCmdLineState(
    "configuration builder command line", platform::state::Kind::Reset, [] { return g_oCmdLine != nullptr; },
    [] { g_oCmdLine.reset(); });
const platform::state::Registration kStartupWindowsState(
    "configuration builder start-up windows", platform::state::Kind::Reset,
    [] { return g_windows.ShowPCFWarning || g_windows.ShowMainWindow; }, [] { g_windows = StartupWindows(); });

common::HandOverBox HandOverBox() {
  common::HandOverBox box;
  box.title = LoadResText(5100);
  box.texts.notFound = LoadResText(5101);
  box.texts.notLaunched = LoadResText(5102);
  box.texts.errorLine = [](const platform::Error& e) {
    return FormatMsg(5104, static_cast<double>(e.number()), e.description());
  };
  box.style = platform::mb::OKOnly;
  return box;
}

common::StartupRules Rules() {
  common::StartupRules rules;
  rules.programName = QStringLiteral("PalixCB");
  rules.firstCopyTitle = LoadResText(101);
  rules.restoreFirstCopy = common::Restore::Yes;
  rules.firstCopyNotFound = common::FirstCopyNotFound::Ignore;
  rules.openAnotherCopy = [] {
    return platform::MsgBox(LoadResText(120), platform::mb::YesNo + platform::mb::Question,
                            QString::fromLatin1(kAppTitle)) == platform::mr::Yes;
  };
  return rules;
}

}  // namespace

void SetStartupWindows(StartupWindows windows) { g_windows = std::move(windows); }

QString ProgramFilePath() { return platform::ProgramPath(QStringLiteral("PalixCB")); }

bool Main() {
  g_oCmdLine = std::make_shared<cCmdLine>();
  g_oCmdLine->Parse(common::switches::TrimBlanks(platform::CommandLine()));
  if (!g_oCmdLine->IsFromPalix() && !g_oCmdLine->IsValidPCF()) {
    LaunchPalixMenu();
    return false;
  }
  // From here on a failing step is skipped.
  try {
    if (!common::SingleInstance(Rules())) {
      g_oCmdLine.reset();
      return false;
    }
  } catch (...) {
  }
  // A settings store the builder cannot use is told; it goes on with its
  // default settings.
  try {
    (void)common::CheckSettingsStore(
        {QString::fromLatin1(kAppTitle), LoadResText(125), LoadResText(126), LoadResText(5440), QString()});
  } catch (...) {
  }
  try {
    g_oRegistry = std::make_shared<cRegistryCB>();
  } catch (...) {
  }
  if (!g_oCmdLine->IsValidPCF()) {
    CheckPCFAssociation();
    platform::DoEvents();
  }
  // Without its main window the builder would run on unseen: a window that
  // cannot be shown is an error that ends the program (main reports it).
  if (g_windows.ShowMainWindow) g_windows.ShowMainWindow();
  return true;
}

void CheckPCFAssociation() {
  try {
    if (!g_oRegistry) return;
    const QString path = ProgramFilePath();
    short state = 0;
    bool hideWarning = false;
    {
      // One look at the settings store for the check; the warning's answers
      // and whatever follows read it anew.
      const platform::RegistryReadScope settingsRead;
      state = g_oRegistry->VerifyPCFAssociation(path);
      if (state == -1) hideWarning = g_oRegistry->HideAssociationWarning();
    }
    if (state == -1) {
      if (hideWarning) return;
      if (!g_windows.ShowPCFWarning) return;
      const PCFWarningAnswers answers = g_windows.ShowPCFWarning();
      g_oRegistry->setHideAssociationWarning(answers.HideWarning);
      if (answers.AssociatePCF) state = 0;
    }
    if (state == 0) g_oRegistry->AssociatePCF(path);
  } catch (...) {
  }
}

void LaunchPalixMenu() {
  try {
    common::HandOverToMainMenu(HandOverBox());
  } catch (...) {
  }
  g_oCmdLine.reset();
}

}  // namespace modMain
