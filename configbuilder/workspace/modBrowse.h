#pragma once
// The folder-browse dialog of the configuration builder. The dialog opens at
// the folder it was given (the program's folder when none is given) and shows
// the path of the highlighted folder in its status line, shortened to 44
// characters by leaving out folders after the root. The dialog itself is the
// window side's (a folder-choosing dialog it installs); tests install a
// script. Without a dialog installed, browsing chooses nothing.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace modBrowse {

// Option flags of the dialog.
inline constexpr int StatusTextFlag = 4;
inline constexpr int EditBoxFlag = 16;
inline constexpr int ComputersFlag = 0x1000;
inline constexpr int PrintersFlag = 0x2000;
inline constexpr int IncludeFilesFlag = 0x4000;

// The longest path the status line shows unshortened.
inline constexpr int StatusPathLength = 44;

// What the dialog tells its callback.
enum class BrowseMessage {
  Initialized,  // the dialog has opened
  SelChanged,   // another item is highlighted
};

// What the callback can ask of an open dialog.
class BrowseDialog {
 public:
  virtual ~BrowseDialog() = default;
  virtual void SetSelection(const QString& sPath) = 0;
  virtual void SetStatusText(const QString& sText) = 0;
};

// The callback: the dialog, the message and, for SelChanged, the file-system
// path of the highlighted item (empty for an item without one).
using BrowseCallback = std::function<int(BrowseDialog& dlg, BrowseMessage uMsg, const QString& sPath)>;

struct BrowseRequest {
  QWidget* owner = nullptr;
  QString title;  // shown above the folders
  int flags = 0;
  BrowseCallback callback;
};

// The folder-choosing dialog.
class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // Shows the dialog modally, calling the request's callback as it opens and
  // as the highlighted item changes. Returns the file-system path of the
  // chosen item (empty for an item without one), or nothing when the user
  // cancelled; raises when the dialog cannot be opened.
  virtual std::optional<QString> Choose(const BrowseRequest& request) = 0;
};

// Installs the dialog (nullptr: none).
void SetFolderChooser(std::shared_ptr<FolderChooser> chooser);

// The dialog's flags: always the status line; the edit box on request; then
// printers, else computers, else files.
int BrowseFlags(bool bEditBox, bool bPrinters, bool bComputers, bool bIncludeFiles);

// The path as the status line shows it: a path of more than 44 characters
// keeps its root and as many of its last folders as fit, the rest shown as
// "/.../"; the last folder is always shown whole.
QString StatusPath(const QString& sPath);

// The dialog's callback: preselects the folder the dialog was opened with and
// shows the highlighted folder's path in the status line. Always 0.
int BrowseCallbackProc(BrowseDialog& dlg, BrowseMessage uMsg, const QString& sPath);

// The folder chosen in the dialog, owned by hwndOwner and titled sTitle,
// opened at sInitialFolder; empty when the user cancelled or the dialog could
// not be opened.
QString BrowseForFolder(QWidget* hwndOwner, const QString& sTitle, const QString& sInitialFolder, bool bEditBox,
                        bool bPrinters, bool bComputers, bool bIncludeFiles);

}  // namespace modBrowse
