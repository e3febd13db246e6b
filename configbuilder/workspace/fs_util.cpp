/*
 * Wraps POSIX stat, lstat, chmod and directory reading, converting each path through Qt's
 * file-name encoding. Failing calls give false or an empty result instead of raising. The message
 * helpers take their title from a string id and show it in the program's message box.
 */
#include "configbuilder/workspace/fs_util.h"

#include "configbuilder/workspace/message_box_cb.h"
#include "configbuilder/workspace/modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace fsutil {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

namespace {
// stat follows links, so a link reports what its target is.
bool StatOf(const QString& path, struct stat& st) { return ::stat(Native(path).constData(), &st) == 0; }
}  // namespace

bool IsFolder(const QString& path) {
  struct stat st {};
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

// A directory entry that is not a folder (a dangling link counts as a file).
bool IsFile(const QString& path) {
  struct stat st {};
  if (::lstat(Native(path).constData(), &st) != 0) return false;
  // lstat succeeds first, so for a dangling link stat fails and the negation makes it a file.
  return !StatOf(path, st) || !S_ISDIR(st.st_mode);
}

bool IsReadOnly(const QString& path) {
  struct stat st {};
  // Only the owner's write bit is checked; a read-only mount or the group and other bits are not.
  return StatOf(path, st) && (st.st_mode & S_IWUSR) == 0;
}

bool IsLink(const QString& path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool SameEntry(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  return StatOf(a, sa) && StatOf(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Sets or lifts the owner's write bit; False when the mode cannot be changed.
bool SetOwnerWrite(const QString& path, bool writable) {
  struct stat st {};
  if (!StatOf(path, st)) return false;
  const mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~S_IWUSR);
  // The 07777 mask keeps only the permission and special bits and drops the file-type bits.
  return ::chmod(Native(path).constData(), mode & 07777) == 0;
}

QString NameOf(const QString& path) { return QFileInfo(path).fileName(); }

QString ParentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

QString WithSeparator(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

QStringList FilesOf(const QString& folder) { return ReadFolder(folder).files; }

FolderEntries ReadFolder(const QString& folder) {
  FolderEntries entries;
  DIR* dir = ::opendir(Native(folder).constData());
  if (!dir) return entries;
  const QString prefix = WithSeparator(folder);
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    // Only "." and ".." are skipped; other names beginning with a dot are kept.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // A link counts as what it leads to; one to nothing is a file.
      struct stat st {};
      // The entry is looked up relative to the open folder and links are followed; a failed lookup
      // counts as a file.
      isFolder = ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (isFolder) entries.subFolder = true;
    else entries.files.append(prefix + QFile::decodeName(name));
  }
  ::closedir(dir);
  return entries;
}

long Ask(int titleId, const QString& text, long icon, long style, short btn1, short btn2) {
  return messagebox::Default().DisplayMsg(modMain::LoadResText(titleId), text, icon, style, btn1, btn2);
}

// The button result is dropped, since OK is the only choice.
void Report(int titleId, const QString& text) { Ask(titleId, text, MessageBoxCB::IconCritical, MessageBoxCB::OKOnly); }

void ReportError(int titleId, int textId, const QString& name, const platform::Error& e) {
  Report(titleId, modMain::LoadMsg(textId, name, e.number(), e.description()));
}

}  // namespace fsutil
