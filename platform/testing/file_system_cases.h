#pragma once
// File-system cases a test makes for itself: rights that are checked even
// when the tests run as root, mounts (a second mount of a folder, a tiny
// file system that fills up) in a mount namespace of the test's own, so
// nothing reaches the machine's mounts, and a file-size limit. Each reports
// why it cannot be made, for the test to skip with that reason.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <signal.h>
#include <thread>
#include <sys/resource.h>

namespace platform::testing {

// While it lives, the calling thread holds no capability that overrides file
// permission bits (root keeps its user id but is refused what the bits
// refuse). Where the thread has none, it changes nothing.
class PermissionsChecked {
 public:
  PermissionsChecked();
  ~PermissionsChecked();
  PermissionsChecked(const PermissionsChecked&) = delete;
  PermissionsChecked& operator=(const PermissionsChecked&) = delete;

 private:
  bool dropped_ = false;
  unsigned long long effective_ = 0;
};

// While it lives, every kernel lock a platform::FileLock of the process
// (and of a child it forks) tries fails with error (ENOLCK, EIO), as
// on a file system that refuses locks (a network share with no lock service).
class ScopedKernelLockRefusal {
 public:
  explicit ScopedKernelLockRefusal(int error);
  ~ScopedKernelLockRefusal();
  ScopedKernelLockRefusal(const ScopedKernelLockRefusal&) = delete;
  ScopedKernelLockRefusal& operator=(const ScopedKernelLockRefusal&) = delete;

 private:
  int before_;
};

// A mount made in the calling thread's own mount namespace (created, with
// nothing propagated back, at the first mount of the process), removed when
// it goes. ok() false: the machine does not allow it, why() says why.
class ScopedMount {
 public:
  // A tmpfs of at most bytes mounted on the folder at.
  static ScopedMount Tmpfs(const QString& at, long long bytes);
  // The folder from mounted a second time on the folder at.
  static ScopedMount Bind(const QString& from, const QString& at);

  ScopedMount(ScopedMount&& other) noexcept;
  ScopedMount& operator=(ScopedMount&&) = delete;
  ~ScopedMount();

  bool ok() const { return !at_.isEmpty(); }
  QString why() const { return why_; }

 private:
  ScopedMount() = default;
  QString at_;
  QString why_;
};

// While it lives, no file of the process can grow past bytes (RLIMIT_FSIZE,
// which any user may lower): a write past it fails with EFBIG, as the
// programs have it (platform::FailWritesPastFileSizeLimit), where SIGXFSZ
// would otherwise end the test. The old limit and signal action come back
// when it goes. ok() false: the limit cannot be set, why() says why.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(long long bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  bool ok() const { return why_.isEmpty(); }
  QString why() const { return why_; }

 private:
  struct rlimit limit_ {};
  struct sigaction action_ {};
  bool set_ = false;
  QString why_;
};

// Opens the far end of the FIFO at fifo (with flags, never waiting) when
// the code under test has not returned within a bound, so that a test of
// code that would wait on it for ever ends (and fails).
class FifoWatch {
 public:
  FifoWatch(const QString& fifo, int flags);
  ~FifoWatch();
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;
  // Ends the watch: True when it had to open the FIFO.
  bool returned();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool returned_ = false;
  std::atomic<bool> fired_ = false;
  std::thread thread_;
};

// The bytes of a file ("" when it cannot be read), and a file written with
// bytes (a test failure when it cannot be).
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

}  // namespace platform::testing
