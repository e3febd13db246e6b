#include "platform/file_lock.h"

#include "platform/kept_copy.h"

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// The number of times the lock was taken, kept at the start of the lock file
// (0 for an empty one: a file left by a holder killed while making it).
std::uint64_t TakenCount(int fd) {
  std::uint64_t n = 0;
  return ::pread(fd, &n, sizeof n, 0) == static_cast<ssize_t>(sizeof n) ? n : 0;
}

// How long a waiter pauses between two tries of a held lock: short at first,
// so that a lock let go soon is taken soon, then longer.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{20};

// flock(LOCK_EX | LOCK_NB): 0 when taken, else the error number.
int TryKernelLock(int fd) {
  if (detail::gRefuseKernelLocks != 0) return detail::gRefuseKernelLocks;
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

}  // namespace

FileLock::FileLock(const QString& path, int timeoutMs, int mode) : lockPath_(LockPathOf(path)) {
  QElapsedTimer waited;
  waited.start();
  const QByteArray native = QFile::encodeName(lockPath_);
  // A lock file removed (removeLockFile) or put in another's place while it
  // was being taken locks nothing: the lock is taken again on the file that
  // now bears the name.
  for (;;) {
    Take(native, timeoutMs, mode);
    waitedMs_ = waited.elapsed();
    if (fd_ < 0) return;
    struct stat held {
    }, named{};
    if (::fstat(fd_, &held) == 0 && ::stat(native.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

void FileLock::Take(const QByteArray& native, int timeoutMs, int mode) {
  // Made here, the file gets its mode whole (the umask would take the other
  // users' right to note themselves); found, it is opened as it is.
  bool made = false;
  int fd = -1;
  int openError = 0;
  for (int tries = 0; fd < 0 && tries < 4; ++tries) {
    fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      made = true;
      (void)::fchmod(fd, mode_t(mode));
      break;
    }
    if (errno != EEXIST) {
      openError = errno;
      break;
    }
    fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    openError = errno;
    if (fd < 0 && openError != ENOENT) break;  // else removed meanwhile: made again
  }
  // A lock file another user made may be one this user can only read: it
  // still locks (only the count and the note go unwritten).
  if (fd < 0 && openError == EACCES) fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    errorNumber_ = openError;
    reason_ = QString::fromLocal8Bit(std::strerror(openError));
    error_ = QStringLiteral("cannot open %1: %2").arg(lockPath_, reason_);
    return;
  }
  const auto take = [&] {
    const std::uint64_t next = TakenCount(fd) + 1;
    // Counting is for the waiters only: a lock file that cannot be written
    // still locks.
    (void)!::pwrite(fd, &next, sizeof next, 0);
    fd_ = fd;
    error_.clear();
    reason_.clear();
    errorNumber_ = 0;
    heldElsewhere_ = false;
  };
  int error = TryKernelLock(fd);
  if (error == 0) {
    take();
    return;
  }
  // A held lock is tried again now and then, each try on its own and never
  // left waiting: a wait that is given up has taken nothing, so the lock is
  // free for the next one the moment its holder lets it go.
  if ((error == EWOULDBLOCK || error == EINTR) && timeoutMs > 0) {
    std::uint64_t seen = TakenCount(fd);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = kFirstPause;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, kLongestPause);
      error = TryKernelLock(fd);
      if (error == 0) {
        take();
        return;
      }
      if (error != EWOULDBLOCK && error != EINTR) break;
      const std::uint64_t taken = TakenCount(fd);
      if (taken != seen) {
        // Another holder took it since the last look: the lock is moving, so
        // the wait goes on.
        seen = taken;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      }
    }
  }
  if (error == EWOULDBLOCK || error == EINTR) {
    heldElsewhere_ = true;
    errorNumber_ = 0;
    error_ = QStringLiteral("%1 is held by another program").arg(lockPath_);
    ::close(fd);
    return;
  }
  errorNumber_ = error;
  reason_ = QString::fromLocal8Bit(std::strerror(error));
  error_ = QStringLiteral("cannot lock %1: %2").arg(lockPath_, reason_);
  // A lock file made for a lock the file system refuses locks no one: it
  // goes again while it is still the empty one made here.
  struct stat st {
  }, named{};
  if (made && ::fstat(fd, &st) == 0 && st.st_size == 0 && ::lstat(native.constData(), &named) == 0 &&
      named.st_dev == st.st_dev && named.st_ino == st.st_ino)
    (void)::unlink(native.constData());
  ::close(fd);
}

bool FileLock::setNote(const QByteArray& note) {
  if (fd_ < 0) return false;
  const qsizetype at = sizeof(std::uint64_t);
  return ::pwrite(fd_, note.constData(), size_t(note.size()), at) == static_cast<ssize_t>(note.size()) &&
         ::ftruncate(fd_, at + note.size()) == 0;
}

QByteArray FileLock::Note(const QString& path) {
  QFile file(LockPathOf(path));
  // Only a plain file is read: nothing at the lock's name can keep the reader waiting.
  const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  const QByteArray bytes = file.read(64 * 1024);
  return bytes.size() > qsizetype(sizeof(std::uint64_t)) ? bytes.mid(sizeof(std::uint64_t)) : QByteArray();
}

// "<path>.lock", or a name cut to fit where that one would not.
QString FileLock::LockPathOf(const QString& path) { return NameBeside(path, QStringLiteral(".lock")); }

bool FileLock::LockFileExists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(LockPathOf(path)).constData(), &st) == 0;
}

bool FileLock::removeLockFile() {
  if (fd_ < 0) return false;
  // Unlinked while held: a locker that opened it meanwhile finds, once it
  // has the lock, that the name no longer leads to it, and tries again.
  const bool removed = ::unlink(QFile::encodeName(lockPath_).constData()) == 0;
  const int error = errno;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  errno = error;
  return removed;
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace platform
