#include "platform/file_lock.h"

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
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

// A wait in the kernel's queue of the lock, on a thread of its own so that
// the waiter can give up: a wait given up ends when the lock comes, lets it
// go at once and closes the file. Waiting in the kernel (not trying now and
// then) gives the lock to a waiter as soon as its holder lets it go, before
// that holder can take it again.
struct KernelWait {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  int error = 0;
};

}  // namespace

FileLock::FileLock(const QString& path, int timeoutMs) : lockPath_(path + QStringLiteral(".lock")) {
  QElapsedTimer waited;
  waited.start();
  const QByteArray native = QFile::encodeName(lockPath_);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    reason_ = QString::fromLocal8Bit(std::strerror(errno));
    error_ = QStringLiteral("cannot open %1: %2").arg(lockPath_, reason_);
    waitedMs_ = waited.elapsed();
    return;
  }
  const auto take = [&] {
    const std::uint64_t next = TakenCount(fd) + 1;
    // Counting is for the waiters only: a lock file that cannot be written
    // still locks.
    (void)!::pwrite(fd, &next, sizeof next, 0);
    fd_ = fd;
    waitedMs_ = waited.elapsed();
  };
  int result = ::flock(fd, LOCK_EX | LOCK_NB);
  if (result == 0) {
    take();
    return;
  }
  int error = errno;
  if ((error == EWOULDBLOCK || error == EINTR) && timeoutMs > 0) {
    auto wait = std::make_shared<KernelWait>();
    std::thread([wait, fd] {
      int r;
      do r = ::flock(fd, LOCK_EX);
      while (r != 0 && errno == EINTR);
      const int e = r == 0 ? 0 : errno;
      std::lock_guard<std::mutex> hold(wait->mutex);
      if (wait->abandoned) {
        ::close(fd);  // closing lets the lock go
        return;
      }
      wait->finished = true;
      wait->error = e;
      wait->done.notify_one();
    }).detach();

    std::unique_lock<std::mutex> hold(wait->mutex);
    std::uint64_t seen = TakenCount(fd);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!wait->finished) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      wait->done.wait_until(hold, std::min(deadline, now + std::chrono::milliseconds(50)));
      if (wait->finished) break;
      const std::uint64_t taken = TakenCount(fd);
      if (taken != seen) {
        // Another holder took it since the last look: the lock is moving, so
        // the wait goes on.
        seen = taken;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      }
    }
    if (wait->finished && wait->error == 0) {
      take();
      return;
    }
    if (!wait->finished) {
      wait->abandoned = true;  // the waiting thread closes the file
      heldElsewhere_ = true;
      error_ = QStringLiteral("%1 is held by another program").arg(lockPath_);
      waitedMs_ = waited.elapsed();
      return;
    }
    error = wait->error;
  } else if (error == EWOULDBLOCK || error == EINTR) {
    heldElsewhere_ = true;
    error_ = QStringLiteral("%1 is held by another program").arg(lockPath_);
    waitedMs_ = waited.elapsed();
    ::close(fd);
    return;
  }
  reason_ = QString::fromLocal8Bit(std::strerror(error));
  error_ = QStringLiteral("cannot lock %1: %2").arg(lockPath_, reason_);
  waitedMs_ = waited.elapsed();
  ::close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace platform
