#pragma once
// An exclusive lock on a file that the kernel drops with its holder: a holder
// that dies, however it dies, never blocks the living. It locks "<path>.lock"
// (made when missing, never removed, so two lockers always meet on the same
// file) with flock(2). Two FileLocks on one path exclude each other also
// within one process.
#include <QString>

namespace platform {

class FileLock {
 public:
  // Waits up to timeoutMs of real time for the lock. A wait is a bounded
  // system wait, not program time: it never runs the program's clock.
  explicit FileLock(const QString& path, int timeoutMs = 20000);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True when the lock is held; else error() says why not.
  bool locked() const { return fd_ >= 0; }
  // Why the lock could not be taken ("" while it is held).
  const QString& error() const { return error_; }
  // The lock file's path.
  const QString& lockPath() const { return lockPath_; }

 private:
  QString lockPath_;
  QString error_;
  int fd_ = -1;
};

}  // namespace platform
