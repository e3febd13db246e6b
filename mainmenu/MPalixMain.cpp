#include "mainmenu/MPalixMain.h"

#include "common/startup.h"
#include "mainmenu/FPalixMain.h"
#include "mainmenu/frmRestart.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/process_state.h"
#include "platform/strings.h"

#include <QFileInfo>
#include <memory>

using helpers::LonTalkSettings;

static void InitMainMenuResources() { Q_INIT_RESOURCE(mainmenu); }

namespace MPalixMain {

FPalixMain* g_frmMainMenu = nullptr;

namespace {

const platform::state::Registration kMenuWindowState(
    "main menu window", platform::state::Kind::Reset, [] { return g_frmMainMenu != nullptr; },
    [] { g_frmMainMenu = nullptr; });

// The full path of the tool's program file, once it is certain that the tool
// can be started again: the argument has something to pass on, the folder is
// set and readable, and the program file in it can be run.
QString RestartProgramPath(const QStringList& elements, const QString& folder) {
  if (elements.size() < 2) {
    platform::Raise(platform::err::InvalidProcedureCall,
                    QStringLiteral("Invalid procedure call or argument: the restart argument \"%1\" has no \"/\"")
                        .arg(elements.join('/')));
  }
  if (folder.isEmpty()) {
    platform::Raise(platform::err::PathNotFound,
                    QStringLiteral("Path not found: no folder is set for the LonTalk service tool"));
  }
  const QFileInfo folderInfo(folder);
  if (!folderInfo.isDir() || !folderInfo.isReadable() || !folderInfo.isExecutable()) {
    platform::Raise(platform::err::PathNotFound, QStringLiteral("Path not found: %1").arg(folder));
  }
  const QString program = folder + '/' + QString::fromLatin1(kServiceToolProgram);
  const QFileInfo programInfo(program);
  if (!programInfo.exists()) {
    platform::Raise(platform::err::FileNotFound, QStringLiteral("File not found: %1").arg(program));
  }
  if (!programInfo.isFile() || !programInfo.isExecutable()) {
    platform::Raise(platform::err::PermissionDenied, QStringLiteral("Permission denied: %1").arg(program));
  }
  return program;
}

}  // namespace

void UseStrings() {
  static const bool resources = (InitMainMenuResources(), true);
  (void)resources;
  platform::UseStringTable(QStringLiteral(":/strings/Palix.txt"));
}

int Main() {
  try {
    UseStrings();
    const auto appWindow = common::RegisterApplicationWindow(QString::fromLatin1(kAppWindowTitle), [](bool restore) {
      if (g_frmMainMenu) g_frmMainMenu->BringToFront(restore);
    });
    // Every copy counts as a running copy, a restart as much as a menu: a
    // normal start while either runs ends at once.
    (void)platform::PrevInstance(QString::fromLatin1(ProgramName));
    const QStringList elements = SplitArguments(platform::CommandLine());
    if (elements.isEmpty()) {
      StartMainMenu();
    } else {
      RestartMode(elements);
    }
    return 0;
  } catch (const std::exception&) {
    platform::boundary::ReportUnhandledError(platform::CurrentError());
  }
  return 1;
}

void StartMainMenu() {
  // A second menu activates the first one's window, without restoring it,
  // and ends whether or not it found it.
  common::StartupRules rules;
  rules.programName = QString::fromLatin1(ProgramName);
  try {
    rules.firstCopyTitle = platform::LoadResString(101);
  } catch (const platform::Error&) {
  }
  if (!common::SingleInstance(rules)) return;
  struct Release {
    ~Release() { g_frmMainMenu = nullptr; }
  } release;
  auto window = std::make_unique<FPalixMain>();
  g_frmMainMenu = window.get();
  window->InitMainMenu();
  platform::ShowModal(window.get());
}

void RestartMode(const QStringList& elements) {
  const LonTalkSettings settings;
  // Checked before anything is stopped, so that the tool is never left
  // stopped for want of something to start it with.
  const QString program = RestartProgramPath(elements, settings.ServiceToolFolder());

  platform::Sleep(kRestartFirstWaitMs);
  auto notice = std::make_unique<frmRestart>();
  notice->Show();
  platform::DoEvents();
  platform::Sleep(kRestartSecondWaitMs);

  platform::StartProgram(program, {'/' + elements.at(1)});
  notice->close();
}

QStringList SplitArguments(const QString& text) {
  if (text.isEmpty()) return {};
  return text.split('/');
}

long EnumWindowsProc(const platform::WindowEntry* hWnd, long) {
  if (!g_frmMainMenu) return 0;
  return g_frmMainMenu->NextEnumWindows(hWnd);
}

void EnumWindows(long (*proc)(const platform::WindowEntry*, long), long lParam) {
  const QList<platform::WindowEntry> entries = platform::windows::List();
  for (const platform::WindowEntry& entry : entries) {
    if (proc(&entry, lParam) == 0) break;
  }
}

}  // namespace MPalixMain
