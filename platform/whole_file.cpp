#include "platform/whole_file.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

// The temporary file's name pattern beside name: the name with six random
// characters after it, its own part cut (on a whole character) so that the
// whole stays within the file system's limit of a name.
QByteArray TemporaryPattern(const QByteArray& name) {
  constexpr qsizetype kSuffix = 7;  // ".XXXXXX"
  const qsizetype slash = name.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray() : name.left(slash + 1);
  QByteArray base = name.mid(slash + 1);
  const long longest = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
  const qsizetype limit = (longest > 0 ? longest : NAME_MAX) - kSuffix;
  if (base.size() > limit) {
    qsizetype cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xc0) == 0x80) --cut;  // not inside a character
    base.truncate(cut);
  }
  return folder + base + ".XXXXXX";
}

// Makes the temporary file of pattern (its X's filled in) with the rights
// rw-rw-rw- less the process's umask, as a new file gets (mkostemp gives
// rw------- only, and reading the umask means changing it for every thread).
int MakeTemporary(QByteArray& pattern) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const qsizetype start = pattern.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (qsizetype i = start; i < pattern.size(); ++i)
      pattern[i] = kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    const int fd = ::open(pattern.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

QString TryWriteWholeFile(const QString& path, const QByteArray& bytes) {
  const QByteArray finalName = FinalName(QFile::encodeName(path));
  QByteArray temporary = TemporaryPattern(finalName);
  const int fd = MakeTemporary(temporary);
  if (fd < 0) return Reason(errno);
  // The new file takes the old one's permission bits; a new file keeps the
  // usual ones it was made with.
  int error = 0;
  struct stat old {};
  if (::stat(finalName.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  // A write the disk cuts short comes back as a short count, the reason on
  // the next write; every byte, and then the sync to disk, is checked before
  // the new file takes the old one's place.
  for (qsizetype done = 0; error == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) done += n;
    else if (n < 0 && errno != EINTR) error = errno;
    else if (n == 0) error = EIO;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.constData(), finalName.constData()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.constData());
    return Reason(error);
  }
  return QString();
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
  const QString why = TryWriteWholeFile(path, bytes);
  if (!why.isEmpty()) Raise(err::PathFileAccess, QStringLiteral("Path/File access error: %1: %2").arg(path, why));
}

}  // namespace platform
