#pragma once
// The ".pcf" association of the user's desktop, kept beside the one in the
// registry store: a shared-mime-info type for "*.pcf" whose glob outweighs
// the types that already claim the extension, a .desktop file that opens a
// file with the configuration builder, and that file as the type's default in
// mimeapps.list. Everything is written for the current user only, below
// $XDG_DATA_HOME and $XDG_CONFIG_HOME, each file whole in place of the old
// one (platform/whole_file.h).
#include <QString>
#include <functional>
#include <optional>

namespace pcfdesktop {

inline constexpr const char* MimeType = "application/x-palix-config";
inline constexpr const char* DesktopFileName = "palix-cb.desktop";
inline constexpr const char* PackageFileName = "palix-config.xml";

// The user's data and configuration folders ($XDG_DATA_HOME, else
// ~/.local/share; $XDG_CONFIG_HOME, else ~/.config). Empty when the home
// folder is not known (HOME unset, empty, relative or the root): then
// nothing of the desktop association is read or written, and the paths
// below are empty too.
QString DataHome();
QString ConfigHome();

QString PackageFilePath();   // <data home>/mime/packages/palix-config.xml
QString DesktopFilePath();   // <data home>/applications/palix-cb.desktop
QString MimeAppsListPath();  // <config home>/mimeapps.list

// The Exec line's command for the program file sAppPath (quoted and escaped
// as desktop entries require); empty for a path that cannot be written there
// (one holding a line break or another control character).
QString ExecCommand(const QString& sAppPath);

// The glob weight that outweighs every other type claiming "*.pcf" in the
// shared-mime-info databases of the data folders (at least 60, at most 100).
int GlobWeight();

// The header every configuration file starts with, which tells the type
// apart from other "*.pcf" files, and the priority of that rule.
inline constexpr const char* Signature = "Palix Configuration File";
inline constexpr int MagicPriority = 50;

// A file of the association that could not be read or written.
struct Failure {
  enum class Step { Read, Write };
  Step step;
  QString path;
  long number;
  QString description;
};

// Writes the three entries, all or none: a mimeapps.list that is there but
// cannot be read (or is no UTF-8 text) is left as it is and nothing is
// written; a write that fails puts back the entries written before it. The
// failure is returned; nothing when all were written (or no home folder is
// known).
[[nodiscard]] std::optional<Failure> Write(const QString& sAppPath);

// Our own entries, for a caller that found that no other program owns
// "*.pcf" (AnotherProgramOwns), and what the desktop's database makes of a
// configuration file: the one compiled into the user's data folder
// (<data home>/mime: globs2, magic, subclasses, as update-mime-database
// writes them) must type it as ours. Where the user's folder holds no
// compiled database (the tool is not installed, or never ran there), the
// entries alone decide.
enum class State {
  Ours,     // every entry there and opening sAppPath, and the file typed as ours
  Missing,  // an entry missing, or the database types the file otherwise: nothing usable is registered
  Other,    // another command is registered
};
State Verify(const QString& sAppPath);

// True when mimeapps.list names another program as the type's default.
bool OtherProgramChosen();

// True when another program owns "*.pcf" on the desktop: it is chosen for our
// type, or another type claims the glob at least as heavily as our package
// does (or ours is not declared) and a program is registered for that type
// (mimeapps.list, defaults.list or mimeinfo.cache in the user's or the
// system's folders).
bool AnotherProgramOwns();

// mimeapps.list's text with the type's default set to the desktop file; every
// other line kept as it stands.
QString WithDefault(const QString& mimeAppsText);

// Tells the desktop that the associations changed: rebuilds the user's
// shared-mime-info database where update-mime-database is installed (started,
// not waited for). Tests install their own notifier (nullptr: the standard one).
using Notifier = std::function<void()>;
void SetNotifier(Notifier notifier);
void NotifyAssociationChanged();

}  // namespace pcfdesktop
