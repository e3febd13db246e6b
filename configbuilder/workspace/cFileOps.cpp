/*
 * Creates, deletes and renames files and folders in the workspace's current folder, and builds
 * unique names from templates in the string table. The current folder and file come from the
 * GetCurrentFolder and GetCurrentFile events, and results go out through FolderCreated,
 * FileDeleted and FolderDeleted. m_oFolder and m_oFile keep the last acquired paths and are reused
 * while they are still present. Failures are reported in message boxes. PathExists and
 * MakeUniqueName also raise OperationEnded after their message, and the public entry points catch
 * it and end quietly.
 */
#include "configbuilder/workspace/cFileOps.h"

#include "configbuilder/workspace/fs_error.h"
#include "configbuilder/workspace/fs_util.h"
#include "configbuilder/workspace/message_box_cb.h"
#include "configbuilder/workspace/modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fsutil;

namespace {

// Titles and texts of the string table.
constexpr int DeleteErrorTitle = 5000;
constexpr int FolderAccessFailed = 5001;
constexpr int FileAccessFailed = 5002;
constexpr int FileDeleteFailed = 5003;
constexpr int FolderDeleteFailed = 5004;
constexpr int RenameErrorTitle = 5010;
constexpr int FolderTemplateBad = 5015;
constexpr int FileTemplateBad = 5016;
constexpr int NameNotAllowed = 5019;
constexpr int CreateFolderTitle = 5020;
constexpr int ExistenceTestFailed = 5021;
constexpr int FolderCreateFailed = 5022;
constexpr int ReadOnlyFilePrefix = 5200;
constexpr int ReadOnlyFolderPrefix = 5201;
constexpr int DeleteFileTitle = 5300;
constexpr int DeleteFileQuestion = 5301;
constexpr int DeleteFolderQuestion = 5302;
constexpr int DeleteFolderFiles = 5303;
constexpr int DeleteFolderEnd = 5304;
constexpr int DeleteFolderTitle = 5305;
constexpr int ConfirmRenameTitle = 5310;

// Raised by PathExists and MakeUniqueName after their message was shown.
constexpr long OperationEnded = 51;

// Renames without replacing anything that took the new name meanwhile.
int RenameNoReplace(const QString& from, const QString& to) {
  // With RENAME_NOREPLACE the call fails with EEXIST when the target exists, instead of
  // overwriting it; the result is 0 on success or the errno.
  if (::renameat2(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData(), RENAME_NOREPLACE) == 0)
    return 0;
  // EINVAL or ENOSYS means the kernel or file system does not support the flag; any other error is
  // returned as it is.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the existence test before stands.
  return ::rename(Native(from).constData(), Native(to).constData()) == 0 ? 0 : errno;
}

}  // namespace

QString cFileOps::AddPCFExtension(const QString& name, bool bIsFile) {
  // Checks the last four characters without regard to case, so "Room 5" becomes "Room 5.pcf" while
  // "Room 12.PCF" is kept; folders never get the extension.
  if (bIsFile && name.right(4).toUpper() != QLatin1String(".PCF")) return name + QStringLiteral(".pcf");
  return name;
}

// The bound path is reused only if it is the same path and is still a folder or file of the right
// kind. Otherwise it is cleared, an empty path fails without a message, and a missing one is
// reported as ENOENT with the folder or file text.
bool cFileOps::Acquire(std::optional<QString>& bound, const QString& path, bool folder, int title) {
  const auto present = [folder](const QString& p) { return folder ? IsFolder(p) : IsFile(p); };
  if (bound && *bound == path && present(path)) return true;
  // Cleared first, so a failed acquire never leaves the old path bound.
  bound.reset();
  if (path.isEmpty()) return false;
  if (!present(path)) {
    const platform::Error e = fserror::FromErrno(ENOENT, !folder);
    ReportError(title, folder ? FolderAccessFailed : FileAccessFailed, path, e);
    return false;
  }
  bound = path;
  return true;
}

bool cFileOps::AcquireFolder(const QString& path, int title) { return Acquire(m_oFolder, path, true, title); }

bool cFileOps::AcquireFile(const QString& path, int title) { return Acquire(m_oFile, path, false, title); }

bool cFileOps::AcquireCurrentFolder(int title) {
  QString sCurrFolder;
  // If no listener fills the string, it stays empty and acquiring fails without a message.
  GetCurrentFolder.raise(sCurrFolder);
  return AcquireFolder(sCurrFolder, title);
}

bool cFileOps::PathExists(const QString& path, int title) {
  struct stat st {};
  // lstat does not follow links, so a dangling link also counts as taken.
  if (::lstat(Native(path).constData(), &st) == 0) return true;
  // Only "no such entry" answers mean absent; any other failure, such as a denied search, is
  // reported and ends the operation.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  ReportError(title, ExistenceTestFailed, path, fserror::FromErrno(errno, true));
  platform::Raise(OperationEnded);
}

// An empty name means a folder. The plain template is tried first, then the numbered one with n =
// 2, 3 and so on until a candidate does not exist. The numbered template must contain %0, and for
// files also %s, or the operation ends after a message.
QString cFileOps::MakeUniqueName(QString folderPath, const QString& name, int plainId, int numberedId, int title) {
  const bool bIsFile = !name.isEmpty();
  const QString numbered = modMain::LoadResText(numberedId);
  if (!numbered.contains(QLatin1String("%0")) || (bIsFile && !numbered.contains(QLatin1String("%s")))) {
    Report(title, modMain::LoadResText(bIsFile ? FileTemplateBad : FolderTemplateBad));
    platform::Raise(OperationEnded);
  }
  folderPath = WithSeparator(folderPath);
  QString candidate =
      folderPath + AddPCFExtension(modMain::ReplaceTextToken(modMain::LoadResText(plainId), name), bIsFile);
  for (int n = 2; PathExists(candidate, title); ++n)
    candidate = folderPath +
                AddPCFExtension(modMain::ReplaceTextToken(modMain::ReplaceNumberToken(numbered, n), name), bIsFile);
  return candidate;
}

void cFileOps::CreateFolder() {
  try {
    if (!AcquireCurrentFolder(CreateFolderTitle)) return;
    const QString path = MakeUniqueName(*m_oFolder, QString(), NewFolderName, NewFolderNumbered, CreateFolderTitle);
    if (path.isEmpty()) return;
    // Unbound while the folder is made, so a failed mkdir leaves nothing bound; on success the new
    // folder becomes the bound one.
    m_oFolder.reset();
    // The process umask reduces the 0777 mode.
    if (::mkdir(Native(path).constData(), 0777) != 0) {
      ReportError(CreateFolderTitle, FolderCreateFailed, NameOf(path), fserror::FromErrno(errno, false));
      return;
    }
    m_oFolder = path;
    FolderCreated.raise(path, NameOf(path));
  } catch (...) {
    // Its message has been shown.
  }
}

bool cFileOps::RemoveFile(const QString& path, bool bInFolder) {
  if (!AcquireFile(path, DeleteErrorTitle)) return false;
  const QString name = NameOf(path);
  const bool readOnly = IsReadOnly(path);
  // A plain file in a folder deletion goes without a question. A single deletion, or a read-only
  // file, asks first, and only a folder deletion offers Cancel.
  if (readOnly || !bInFolder) {
    const QString prefix = readOnly ? modMain::ReplaceTextToken(modMain::LoadResText(ReadOnlyFilePrefix), name)
                                    : QString();
    const long answer =
        Ask(DeleteFileTitle, prefix + modMain::ReplaceTextToken(modMain::LoadResText(DeleteFileQuestion), name),
            MessageBoxCB::IconDelete,
            (bInFolder ? MessageBoxCB::YesNoCancel : MessageBoxCB::YesNo) + MessageBoxCB::DefaultButton2);
    // Cancel stops the whole folder deletion, while No keeps this file and lets the loop go on.
    if (answer == MessageBoxCB::ResultCancel) return false;
    if (answer != MessageBoxCB::ResultYes) return true;
  }
  // Read-only or not, the entry goes (a link as a link); the file's own write
  // bit plays no part in that here, so it is never touched, nor that of a
  // file a link points to.
  if (::unlink(Native(path).constData()) != 0) {
    const int error = errno;
    ReportError(DeleteErrorTitle, FileDeleteFailed, name, fserror::FromErrno(error, true));
    return false;
  }
  m_oFile.reset();
  FileDeleted.raise(path);
  return true;
}

void cFileOps::DeleteFile() {
  try {
    if (!AcquireCurrentFolder(DeleteErrorTitle)) return;
    QString sCurrFile;
    GetCurrentFile.raise(sCurrFile);
    // With no current file, nothing happens.
    if (!sCurrFile.isEmpty()) RemoveFile(sCurrFile, false);
  } catch (...) {
    // Ends silently.
  }
}

void cFileOps::DeleteFolder() {
  try {
    if (!AcquireCurrentFolder(DeleteErrorTitle)) return;
    // Copied because m_oFolder is reset before FolderDeleted is raised with the path.
    const QString folder = *m_oFolder;
    const QString name = NameOf(folder);
    // A folder that is a link is removed as the link; the folder it points
    // to and its files stay as they are.
    if (IsLink(folder)) return DeleteFolderLink(folder);
    const bool readOnly = IsReadOnly(folder);
    QString question;
    if (readOnly) question += modMain::ReplaceTextToken(modMain::LoadResText(ReadOnlyFolderPrefix), name);
    question += modMain::ReplaceTextToken(modMain::LoadResText(DeleteFolderQuestion), name);
    // The warning about files is added only when the folder holds any.
    if (!FilesOf(folder).isEmpty()) question += modMain::LoadResText(DeleteFolderFiles);
    question += modMain::LoadResText(DeleteFolderEnd);
    if (Ask(DeleteFolderTitle, question, MessageBoxCB::IconDelete,
            MessageBoxCB::YesNo + MessageBoxCB::DefaultButton2) != MessageBoxCB::ResultYes)
      return;

    // Removing the files of a read-only folder needs its write bit: it is
    // lifted for the deletion and put back when the folder stays.
    if (readOnly) SetOwnerWrite(folder, true);
    const auto keep = [&] {
      if (readOnly) SetOwnerWrite(folder, false);
    };
    for (const QString& file : FilesOf(folder)) {
      // Every early exit after the write bit is lifted goes through keep, so a folder that stays
      // gets its read-only state back.
      if (!RemoveFile(file, true)) return keep();
    }
    // A file declined with No is still there, so the folder stays.
    if (!FilesOf(folder).isEmpty()) return keep();
    // Only the empty folder goes: a sub-folder that appeared meanwhile makes
    // the removal fail, and is reported.
    if (::rmdir(Native(folder).constData()) != 0) {
      // errno is saved before keep, whose call may overwrite it.
      const int error = errno;
      keep();
      ReportError(DeleteErrorTitle, FolderDeleteFailed, name, fserror::FromErrno(error, false));
      return;
    }
    m_oFolder.reset();
    FolderDeleted.raise(folder);
  } catch (...) {
    // Ends silently.
  }
}

void cFileOps::DeleteFolderLink(const QString& link) {
  const QString name = NameOf(link);
  const QString question = modMain::ReplaceTextToken(modMain::LoadResText(DeleteFolderQuestion), name) +
                           modMain::LoadResText(DeleteFolderEnd);
  if (Ask(DeleteFolderTitle, question, MessageBoxCB::IconDelete, MessageBoxCB::YesNo + MessageBoxCB::DefaultButton2) !=
      MessageBoxCB::ResultYes)
    return;
  if (::unlink(Native(link).constData()) != 0) {
    ReportError(DeleteErrorTitle, FolderDeleteFailed, name, fserror::FromErrno(errno, false));
    return;
  }
  m_oFolder.reset();
  FolderDeleted.raise(link);
}

bool cFileOps::RenameFile(const QString& sOldName, const QString& sNewName, QString& sNewNamePath) {
  try {
    if (!AcquireFile(sOldName, RenameErrorTitle)) return false;
    return RenameItem(m_oFile, false, sNewName, sNewNamePath, {5017, 5018, 5312, 5014});
  } catch (...) {
    return false;
  }
}

bool cFileOps::RenameFolder(const QString& sOldName, const QString& sNewName, QString& sNewNamePath) {
  try {
    if (!AcquireFolder(sOldName, RenameErrorTitle)) return false;
    return RenameItem(m_oFolder, true, sNewName, sNewNamePath, {5011, 5012, 5311, 5013});
  } catch (...) {
    return false;
  }
}

bool cFileOps::RenameItem(std::optional<QString>& item, bool folder, const QString& sNewName, QString& sNewNamePath,
                          const RenameTexts& texts) {
  // An empty name cancels without a message.
  if (sNewName.isEmpty()) return false;
  // A name, not a path: whatever way the text got here, it stays in the folder.
  if (sNewName.contains('/') || sNewName.contains(QChar(0)) || sNewName == QLatin1String(".") ||
      sNewName == QLatin1String("..")) {
    Report(RenameErrorTitle, modMain::ReplaceTextToken(modMain::LoadResText(NameNotAllowed), sNewName));
    return false;
  }
  const QString oldPath = *item;
  const QString oldName = NameOf(oldPath);
  // A name that differs only in case counts as unchanged and is not renamed.
  if (sNewName.compare(oldName, Qt::CaseInsensitive) == 0) return false;
  const QString target = WithSeparator(ParentOf(oldPath)) + sNewName;
  if (IsFolder(target)) {
    Report(RenameErrorTitle, modMain::ReplaceTextToken(modMain::LoadResText(texts.folderClash), sNewName));
    return false;
  }
  if (IsFile(target)) {
    Report(RenameErrorTitle, modMain::ReplaceTextToken(modMain::LoadResText(texts.fileClash), sNewName));
    return false;
  }
  // A read-only item is renamed only after the user confirms.
  if (IsReadOnly(oldPath)) {
    // Old name for the first "%s", new name for the second (neither searched again).
    const QString question = modMain::LoadMsg(texts.readOnly, oldName, 0, sNewName);
    if (Ask(ConfirmRenameTitle, question, MessageBoxCB::IconRename,
            MessageBoxCB::YesNo + MessageBoxCB::DefaultButton2) != MessageBoxCB::ResultYes)
      return false;
  }
  if (const int error = RenameNoReplace(oldPath, target); error != 0) {
    const platform::Error e = fserror::FromErrno(error, !folder);
    Report(RenameErrorTitle, modMain::FormatMsg(texts.failed, e.number(), e.description()));
    return false;
  }
  // The binding follows the item to its new path, which the caller also receives.
  item = target;
  sNewNamePath = target;
  return true;
}
