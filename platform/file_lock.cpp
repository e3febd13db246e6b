#include "platform/file_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

FileLock::FileLock(const QString& path, int timeoutMs) : lockPath_(path + QStringLiteral(".lock")) {
  const QByteArray native = QFile::encodeName(lockPath_);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = QStringLiteral("cannot open %1: %2").arg(lockPath_, QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  QDeadlineTimer deadline(timeoutMs);
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = QStringLiteral("cannot lock %1: %2").arg(lockPath_, QString::fromLocal8Bit(std::strerror(errno)));
      break;
    }
    if (deadline.hasExpired()) {
      error_ = QStringLiteral("%1 is held by another program").arg(lockPath_);
      break;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
  ::close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace platform
