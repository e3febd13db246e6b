/*
 * Runs the folder-browse dialog through whatever FolderChooser SetFolderChooser installed.
 * BrowseForFolder stores the initial folder in m_sBrowseFolder, then passes the chooser a request
 * that carries the flags from BrowseFlags and BrowseCallbackProc. When the dialog opens, the
 * callback reads that stored folder back. As the highlight moves, it shortens the path with
 * StatusPath for the status line. Both file-level values are registered as Reset process state.
 */
#include "configbuilder/workspace/modBrowse.h"

#include "platform/app.h"
#include "platform/process_state.h"

#include <QStringList>

namespace modBrowse {

namespace {

// The folder the next dialog preselects.
QString m_sBrowseFolder;
std::shared_ptr<FolderChooser> g_chooser;

// The first lambda tells whether a folder is held; the second clears it.
const platform::state::Registration kBrowseFolderState(
    "configuration builder browse folder", platform::state::Kind::Reset, [] { return !m_sBrowseFolder.isEmpty(); },
    [] { m_sBrowseFolder.clear(); });
const platform::state::Registration kChooserState(
    "configuration builder folder dialog", platform::state::Kind::Reset, [] { return g_chooser != nullptr; },
    [] { g_chooser.reset(); });

}  // namespace

void SetFolderChooser(std::shared_ptr<FolderChooser> chooser) { g_chooser = std::move(chooser); }

int BrowseFlags(bool bEditBox, bool bPrinters, bool bComputers, bool bIncludeFiles) {
  int flags = StatusTextFlag;
  if (bEditBox) flags |= EditBoxFlag;
  // Only one of printers, computers and files is set, in that priority. For example, bPrinters and
  // bComputers both true give 4 | 0x2000.
  if (bPrinters) flags |= PrintersFlag;
  else if (bComputers) flags |= ComputersFlag;
  else if (bIncludeFiles) flags |= IncludeFilesFlag;
  return flags;
}

QString StatusPath(const QString& sPath) {
  // A path within the limit is shown as it is.
  if (sPath.size() <= StatusPathLength) return sPath;
  const QStringList pieces = sPath.split('/');
  // The root: "//server" for a network path, else the first piece (the drive,
  // or nothing before the leading "/").
  const bool network = sPath.startsWith(QStringLiteral("//")) && pieces.size() >= 4;
  const qsizetype rootPiece = network ? 2 : 0;
  const QString root = network ? QStringLiteral("//") + pieces[2] : pieces[0];
  const qsizetype last = pieces.size() - 1;
  // With at most one piece after the root nothing can be left out, so even a long path comes back
  // whole.
  if (last - rootPiece <= 1) return sPath;

  QString tail = pieces[last];
  // Folders are added from the end until the next one would pass the limit. For "C:/Program
  // Files/Palix/Configs/Templates/Archive/old.pcft" (57 characters), Archive, Templates and
  // Configs fit, at 23, 33 and 41 characters. Adding Palix would give 47, so the result is
  // "C:/.../Configs/Templates/Archive/old.pcft".
  for (qsizetype i = last - 1; i > rootPiece; --i) {
    // Next to the root nothing would be skipped, so the candidate is measured with a plain "/".
    const QString gap = i == rootPiece + 1 ? QStringLiteral("/") : QStringLiteral("/.../");
    if ((root + gap + pieces[i] + '/' + tail).size() > StatusPathLength) return root + QStringLiteral("/.../") + tail;
    tail = pieces[i] + '/' + tail;
  }
  // Every piece fitted: the path itself (which is longer than the limit, so
  // the walk has stopped before this).
  return sPath;
}

// Initialized falls back to the program folder when no initial folder was given and keeps it for
// later openings. An empty SelChanged path leaves the status text as it was.
int BrowseCallbackProc(BrowseDialog& dlg, BrowseMessage uMsg, const QString& sPath) {
  switch (uMsg) {
    case BrowseMessage::Initialized:
      if (m_sBrowseFolder.isEmpty()) m_sBrowseFolder = platform::ProgramFolder();
      dlg.SetSelection(m_sBrowseFolder);
      break;
    case BrowseMessage::SelChanged:
      if (!sPath.isEmpty()) dlg.SetStatusText(StatusPath(sPath));
      break;
  }
  return 0;
}

QString BrowseForFolder(QWidget* hwndOwner, const QString& sTitle, const QString& sInitialFolder, bool bEditBox,
                        bool bPrinters, bool bComputers, bool bIncludeFiles) {
  // Stored before the chooser check, because the callback reads it while Choose runs.
  m_sBrowseFolder = sInitialFolder;
  // The local copy keeps the chooser alive for the whole Choose call, even if it is replaced
  // meanwhile.
  const std::shared_ptr<FolderChooser> chooser = g_chooser;
  if (!chooser) return QString();
  try {
    const std::optional<QString> chosen = chooser->Choose(
        {hwndOwner, sTitle, BrowseFlags(bEditBox, bPrinters, bComputers, bIncludeFiles), &BrowseCallbackProc});
    // A cancelled dialog and an item without a path both give an empty string.
    return chosen.value_or(QString());
  } catch (...) {
    // The dialog could not be opened: nothing chosen.
    return QString();
  }
}

}  // namespace modBrowse
