#include "platform/whole_file.h"

#include "platform/error.h"
#include "platform/kept_copy.h"
#include "platform/process_state.h"

#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace detail {

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemRename(const char* from, const char* to, unsigned flags) {
  return flags == 0 ? ::rename(from, to) : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

const FileCalls kSystemCalls{SystemOpen, ::write, ::fsync, ::fdatasync, ::close, SystemRename, ::link, ::unlink};

std::atomic<const FileCalls*> g_calls{nullptr};
const state::Registration kCallsState(
    "whole-file calls", state::Kind::MustEnd, [] { return g_calls.load() != nullptr; }, [] { g_calls.store(nullptr); });

}  // namespace

const FileCalls& SystemFileCalls() { return kSystemCalls; }

const FileCalls& CurrentFileCalls() {
  const FileCalls* calls = g_calls.load();
  return calls ? *calls : kSystemCalls;
}

void UseFileCalls(const FileCalls* calls) { g_calls.store(calls); }

}  // namespace detail

namespace {

using detail::CurrentFileCalls;

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The file a path names, following links as far as they go (a link to
// nowhere names the file it would make), so that a link stays a link and
// the file behind it takes the new contents.
QByteArray FinalName(const QByteArray& path) {
  QByteArray name = path;
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(name.constData(), target, sizeof target - 1);
    if (n < 0) break;
    const QByteArray link(target, static_cast<qsizetype>(n));
    if (link.startsWith('/')) {
      name = link;
    } else {
      const qsizetype slash = name.lastIndexOf('/');
      name = (slash < 0 ? QByteArray() : name.left(slash + 1)) + link;
    }
  }
  return name;
}

QByteArray FolderOf(const QByteArray& name) {
  const qsizetype slash = name.lastIndexOf('/');
  return slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kRandom = 6;

// The start of the names of the writer's temporaries of the file name: the
// name and ".saving-", cut as a name beside it is (platform::NameBeside) so
// that six random characters after it stay within the file system's limit
// of a name, and two long names that begin alike stay apart.
QByteArray TemporaryStem(const QByteArray& name) {
  const QByteArray pattern = NativeNameBeside(name, QByteArrayLiteral(".saving-XXXXXX"));
  return pattern.left(pattern.size() - kRandom);
}

bool IsRandomPart(const char* part) {
  for (qsizetype i = 0; i < kRandom; ++i)
    if (part[i] == '\0' || !std::strchr(kLetters, part[i])) return false;
  return part[kRandom] == '\0';
}

// The names a writer tries first for its temporary, in this order: a small
// set, so that the next writer under the file's lock finds the ones a write
// cut off left by trying each name, without reading the folder (which may
// hold thousands of files). A writer that finds them all taken (writers
// without the lock at the same time) draws random ones.
constexpr const char* kKnownParts[] = {"000000", "000001", "000002", "000003"};

bool IsDigits(const char* from, qsizetype count) {
  for (qsizetype i = 0; i < count; ++i)
    if (from[i] < '0' || from[i] > '9') return false;
  return true;
}

// Whether the count bytes at middle are the part a copy kept of a file
// (platform::KeepBeside) adds to its name: "<what>-yyyyMMdd-hhmmss[-n]",
// what made of small letters and dashes.
bool IsKeptPart(const char* middle, qsizetype count) {
  qsizetype digit = 0;
  while (digit < count && (middle[digit] < '0' || middle[digit] > '9')) {
    if ((middle[digit] < 'a' || middle[digit] > 'z') && middle[digit] != '-') return false;
    ++digit;
  }
  // what, its dash, the date, a dash and the time.
  if (digit < 2 || middle[digit - 1] != '-' || count - digit < 15 || !IsDigits(middle + digit, 8) ||
      middle[digit + 8] != '-' || !IsDigits(middle + digit + 9, 6))
    return false;
  const qsizetype rest = count - digit - 15;
  return rest == 0 || (rest >= 2 && middle[digit + 15] == '-' && IsDigits(middle + digit + 16, rest - 1));
}

// Whether entry (length bytes) names a temporary of a copy kept of the file
// called name as writes of an earlier version named them:
// "<name>.<kept part>.saving-" and six random characters.
bool IsKeptCopyTemporary(const char* entry, qsizetype length, const QByteArray& name) {
  constexpr qsizetype kSaving = 8;  // ".saving-"
  if (length <= name.size() + 1 + kSaving + kRandom || entry[name.size()] != '.' ||
      std::memcmp(entry, name.constData(), size_t(name.size())) != 0)
    return false;
  const char* saving = entry + length - kRandom - kSaving;
  if (std::memcmp(saving, ".saving-", size_t(kSaving)) != 0 || !IsRandomPart(saving + kSaving)) return false;
  return IsKeptPart(entry + name.size() + 1, saving - entry - name.size() - 1);
}

// Reads the folder for temporaries of stem's file (the file called name)
// that no known name covers: those of writes that found the known names
// taken or of an earlier version's, and of the copies kept of the file,
// which it named apart. Each entry's name is only compared, byte by byte,
// with the two starts such a temporary has: a folder of thousands of other
// files is read in one pass.
void SweepFolder(const QByteArray& stem, const QByteArray& name) {
  const qsizetype slash = stem.lastIndexOf('/');
  const QByteArray start = stem.mid(slash + 1);
  DIR* dir = ::opendir(FolderOf(stem).constData());
  if (!dir) return;
  QByteArray entryPath = stem.left(slash + 1);
  const qsizetype folderLength = entryPath.size();
  while (const dirent* entry = ::readdir(dir)) {
    const char* entryName = entry->d_name;
    // Neither start is empty: one byte rules out most of the folder.
    if (entryName[0] != start.constData()[0] && entryName[0] != name.constData()[0]) continue;
    const qsizetype length = static_cast<qsizetype>(std::strlen(entryName));
    const bool own = length == start.size() + kRandom &&
                     std::memcmp(entryName, start.constData(), static_cast<size_t>(start.size())) == 0 &&
                     IsRandomPart(entryName + start.size());
    if (!own && !IsKeptCopyTemporary(entryName, length, name)) continue;
    entryPath.truncate(folderLength);
    entryPath.append(entryName, length);
    (void)CurrentFileCalls().unlink(entryPath.constData());
  }
  ::closedir(dir);
}

// Removes the temporaries of stem's file (called name) that writes cut off
// left behind: under the file's lock no other writer is writing one. The
// known names are tried one by one; only where one of them is there (a
// write was cut off, so others may have been too, with the known names
// taken) is the folder read, for the names no known one covers.
void RemoveStaleTemporaries(const QByteArray& stem, const QByteArray& name) {
  bool cutOff = false;
  for (const char* part : kKnownParts) {
    const QByteArray temporary = stem + part;
    struct stat st {};
    if (::lstat(temporary.constData(), &st) != 0) continue;
    cutOff = true;
    (void)CurrentFileCalls().unlink(temporary.constData());
  }
  if (cutOff) SweepFolder(stem, name);
}

// Makes a temporary file of stem (six characters after it: a known part, or
// random ones once every known name is taken) with the rights rw-rw-rw-
// less the process's umask, as a new file gets (mkostemp gives rw------- only,
// and reading the umask means changing it for every thread); its name goes
// to name.
int MakeTemporary(const QByteArray& stem, QByteArray& name) {
  const auto make = [&] {
    return CurrentFileCalls().open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  };
  for (const char* part : kKnownParts) {
    name = stem + part;
    const int fd = make();
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem;
    for (qsizetype i = 0; i < kRandom; ++i)
      name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    const int fd = make();
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A file system that refuses a way of placing a file, rather than the file.
bool Refused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// Puts the file temporary in finalName's place only where no file has that
// name: a rename that replaces nothing, or, where the file system has none,
// a second name made and the first removed; where it has neither, a rename
// once no file has the name. 0, or the system's error number (EEXIST: the
// name is taken).
int PlaceAsNew(const QByteArray& temporary, const QByteArray& finalName) {
  const detail::FileCalls& calls = CurrentFileCalls();
  if (calls.rename(temporary.constData(), finalName.constData(), RENAME_NOREPLACE) == 0) return 0;
  if (!Refused(errno)) return errno;
  if (calls.link(temporary.constData(), finalName.constData()) == 0) {
    (void)calls.unlink(temporary.constData());  // one left is the next locked writer's to remove
    return 0;
  }
  if (!Refused(errno) && errno != EPERM) return errno;
  struct stat st {};
  if (::lstat(finalName.constData(), &st) == 0) return EEXIST;
  return calls.rename(temporary.constData(), finalName.constData(), 0) == 0 ? 0 : errno;
}

// Puts folder on the disk: 0, or the system's error number.
int SyncFolder(const QByteArray& folder) {
  const detail::FileCalls& calls = CurrentFileCalls();
  const int fd = calls.open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  // A folder this user may write but not read cannot be opened to be
  // synced: its names are left to the system, as every name was before.
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int error = calls.fsync(fd) == 0 || Refused(errno) ? 0 : errno;
  if (calls.close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

// Why the file finalName could not be replaced, as the system says it,
// and, where that is because its folder has the sticky bit (a folder
// several users share, in which only a file's owner, or the folder's, may
// replace it) and the file is another user's, so said.
QString ReplaceRefusal(int error, const QByteArray& finalName) {
  const QString why = Reason(error);
  if (error != EPERM && error != EACCES) return why;
  struct stat folder {
  }, file{};
  if (::stat(FolderOf(finalName).constData(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 ||
      folder.st_uid == ::geteuid() || ::lstat(finalName.constData(), &file) != 0 || file.st_uid == ::geteuid())
    return why;
  return why + QStringLiteral(" (the folder lets only the file's owner replace it)");
}

}  // namespace

void RemoveCutOffTemporaries(const QString& path) {
  const QByteArray finalName = FinalName(QFile::encodeName(path));
  RemoveStaleTemporaries(TemporaryStem(finalName), finalName.mid(finalName.lastIndexOf('/') + 1));
}

WholeFileWrite WriteWholeFileAs(const QString& path, const QByteArray& bytes, const WholeFileOptions& options) {
  const detail::FileCalls& calls = CurrentFileCalls();
  const QByteArray finalName = FinalName(QFile::encodeName(path));
  // A copy kept of a file is written as a temporary of that file's, so that
  // the file's next writer under its lock removes one a write cut off left.
  const QByteArray stem =
      TemporaryStem(options.temporaryOf.isEmpty() ? finalName : QFile::encodeName(options.temporaryOf));
  if (options.underLock) RemoveStaleTemporaries(stem, finalName.mid(finalName.lastIndexOf('/') + 1));
  QByteArray temporary;
  const int fd = MakeTemporary(stem, temporary);
  if (fd < 0) return {Reason(errno)};
  // The new file takes the old one's permission bits; a new file keeps the
  // usual ones it was made with.
  int error = 0;
  int replaceError = 0;  // the rename over the old file failed so
  struct stat old {};
  if (::stat(finalName.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  // A write the disk cuts short comes back as a short count, the reason on
  // the next write; every byte, and then the sync to disk, is checked before
  // the new file takes the old one's place.
  for (qsizetype done = 0; error == 0 && done < bytes.size();) {
    const ssize_t n = calls.write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) done += n;
    else if (n < 0 && errno != EINTR) error = errno;
    else if (n == 0) error = EIO;
  }
  if (error == 0 && calls.fsync(fd) != 0) error = errno;
  if (calls.close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (options.onlyNew) error = PlaceAsNew(temporary, finalName);
    else if (calls.rename(temporary.constData(), finalName.constData(), 0) != 0) replaceError = error = errno;
  }
  if (error != 0) {
    (void)calls.unlink(temporary.constData());
    return {replaceError != 0 ? ReplaceRefusal(replaceError, finalName) : Reason(error), false,
            options.onlyNew && error == EEXIST};
  }
  // The rename is the folder's: until the folder is on the disk too, a power
  // cut can bring the old file back (or take a new one away).
  if (const int folderError = SyncFolder(FolderOf(finalName)); folderError != 0)
    return {QStringLiteral(
                "%1 (the new file is in place, but its folder could not be written to the disk: a power cut may "
                "undo this save)")
                .arg(Reason(folderError)),
            true};
  return {QString(), true};
}

QString TryWriteWholeFile(const QString& path, const QByteArray& bytes, const WholeFileOptions& options) {
  return WriteWholeFileAs(path, bytes, options).why;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes, const WholeFileOptions& options) {
  const QString why = TryWriteWholeFile(path, bytes, options);
  if (!why.isEmpty()) Raise(err::PathFileAccess, QStringLiteral("Path/File access error: %1: %2").arg(path, why));
}

int SyncData(int fd) { return CurrentFileCalls().fdatasync(fd) == 0 ? 0 : errno; }

QString SyncFolderOf(const QString& path) {
  const int error = SyncFolder(FolderOf(QFile::encodeName(path)));
  return error == 0 ? QString() : Reason(error);
}

bool RemoveFile(const QString& path) { return CurrentFileCalls().unlink(QFile::encodeName(path).constData()) == 0; }

}  // namespace platform
