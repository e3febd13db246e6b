#pragma once
// The configuration builder's shared helpers: its string table, the message
// texts with their "%s" (a text) and "%0" (a number) tokens, the display form
// of program IDs, the version text, the shared templates folder and the
// caption localiser's rule. The window-side helpers (a window's captions, the
// topmost state) live in configbuilder/windows.
#include <QString>
#include <functional>
#include <memory>
#include <variant>

class cCmdLine;
class cRegistryCB;

namespace modMain {

// The program's title, also its settings key and the window title it runs under.
inline constexpr const char* kAppTitle = "Palix Configuration Builder";

// The program's version (this release is 1.1).
struct AppVersion {
  int major = 1;
  int minor = 1;
  int revision = 0;
};
inline constexpr AppVersion CurrentVersion{};

// The settings store of the program run: created by start-up, released when
// the main window unloads.
extern std::shared_ptr<cRegistryCB> g_oRegistry;

// Makes PalixCB's string table the one platform::LoadResString reads, and
// the builder's box the one that tells a help file is not installed.
void UseCBStringTable();

// The string-table entry; never fails: a missing entry gives
// "Internal Error: <number>, Loading String Resource #<id>".
QString LoadResText(int id);

// The first "%s" replaced by sValue (which is not searched again).
QString ReplaceTextToken(const QString& sText, const QString& sValue);

// The first "%0" and its pattern (the token's "0" and every "0" and "." right
// after it) replaced by the number written in that pattern.
QString ReplaceNumberToken(const QString& sText, double dNumber);

// A text used as it is, or a string id loaded; then the number token, then the
// text token filled.
QString FormatMsg(const std::variant<QString, int>& vTextOrId, double dNumber, const QString& sValue);

// String id filled "%s", "%0", "%s" in that order.
QString LoadMsg(int id, const QString& sText1, double dNumber, const QString& sText2);

// 16 characters shown as 6-4-4-2 joined by "-"; any other length unchanged.
QString FormatProgramID(const QString& sProgID);
// True for a character a file or folder name cannot hold: \ / : * ? < > |,
// the double quote and control characters.
bool IsRefusedNameChar(QChar c);

// "major.minor.revision" as "0." "00." "0000".
QString GetAppVersion(const AppVersion& version = CurrentVersion);

// The shared configuration-templates folder, or empty while it does not exist.
QString GetSharedConfigsFolder();

// A caption of the form "NNN:text" (NNN a number, blanks ignored) becomes
// string-table entry NNN; any other caption, or one whose entry cannot be
// loaded, comes back unchanged.
QString LocalizeCaption(const QString& sCaption);

// --- start-up ---------------------------------------------------------------

// The parsed command line: created first by Main; the main window reads it
// while it loads and then releases it.
extern std::shared_ptr<cCmdLine> g_oCmdLine;

// The two answers of the association warning.
struct PCFWarningAnswers {
  bool HideWarning = false;
  bool AssociatePCF = false;
};

// The windows start-up shows, set by the program's main (the core has none).
struct StartupWindows {
  // Shows the association warning modally and gives its answers.
  std::function<PCFWarningAnswers()> ShowPCFWarning;
  // Shows the main window modeless.
  std::function<void()> ShowMainWindow;
};
void SetStartupWindows(StartupWindows windows);

// The program's start-up: hands over to the main menu without the switch or
// a configuration file, asks whether to open another copy while one runs,
// tells a settings store it cannot use, creates the settings store, checks
// the ".pcf" association when no file was named and shows the main window.
// True when the main window was shown (the program runs on); false when the
// program is to end. A main window that cannot be shown raises its error.
bool Main();
// Checks the ".pcf" association, warning when another program owns it.
void CheckPCFAssociation();
// Starts the main menu (by its full path in the program folder) and ends
// the program's start-up; shows why when it cannot be started.
void LaunchPalixMenu();
// The program file the association opens.
QString ProgramFilePath();

}  // namespace modMain
