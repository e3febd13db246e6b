/*
 * Sets up file-system conditions for tests, most of them as objects that undo their change when
 * they go. Where an object offers why(), it records why the change could not be made. Mounts are
 * made only after OwnNamespace has put the calling thread in a private mount namespace. The
 * file-size limit pairs a lowered RLIMIT_FSIZE with an ignored SIGXFSZ, and FifoWatch runs a timer
 * thread that opens a FIFO when the test has not returned in time.
 */
#include "platform/testing/file_system_cases.h"

#include "platform/file_lock.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::testing {

namespace {

// The capabilities that pass over permission bits.
constexpr unsigned long long kOverrides = (1ULL << CAP_DAC_OVERRIDE) | (1ULL << CAP_DAC_READ_SEARCH) |
                                          (1ULL << CAP_FOWNER);

// Capability version 3 splits each 64-bit set into two 32-bit halves, with data[0] holding the low
// half and data[1] the high half.
bool GetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

unsigned long long Effective(const __user_cap_data_struct (&data)[2]) {
  // Joins the two halves: data[1].effective 0x1 with data[0].effective 0x2 gives 0x100000002.
  return data[0].effective | (static_cast<unsigned long long>(data[1].effective) << 32);
}

void SetEffective(__user_cap_data_struct (&data)[2], unsigned long long effective) {
  data[0].effective = static_cast<__u32>(effective);
  data[1].effective = static_cast<__u32>(effective >> 32);
}

QString ErrnoText(const char* what) {
  return QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// The calling thread's own mount namespace, made once; empty when made.
QString OwnNamespace() {
  // Tracked per thread, because unshare moves only the calling thread; later calls on that thread
  // reuse the namespace.
  static thread_local bool made = false;
  if (made) return QString();
  if (::unshare(CLONE_NEWNS) != 0) return ErrnoText("no mount namespace of our own (unshare)");
  // Nothing mounted from here on reaches the namespace we came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return ErrnoText("mounts cannot be made private");
  made = true;
  return QString();
}

}  // namespace

PermissionsChecked::PermissionsChecked() {
  __user_cap_data_struct data[2]{};
  if (!GetCaps(data)) return;
  effective_ = Effective(data);
  // There is nothing to drop, so dropped_ stays false and the destructor leaves the set alone.
  if ((effective_ & kOverrides) == 0) return;
  SetEffective(data, effective_ & ~kOverrides);
  dropped_ = SetCaps(data);
}

PermissionsChecked::~PermissionsChecked() {
  // The whole effective set saved at construction is restored, but only when the constructor
  // dropped something.
  if (!dropped_) return;
  __user_cap_data_struct data[2]{};
  if (!GetCaps(data)) return;
  SetEffective(data, effective_);
  SetCaps(data);
}

ScopedMount ScopedMount::Tmpfs(const QString& at, long long bytes) {
  ScopedMount m;
  m.why_ = OwnNamespace();
  if (!m.why_.isEmpty()) return m;
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
  if (::mount("palix-test", QFile::encodeName(at).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
    m.why_ = ErrnoText("no tmpfs can be mounted");
  else m.at_ = at;
  return m;
}

ScopedMount ScopedMount::Bind(const QString& from, const QString& at) {
  ScopedMount m;
  m.why_ = OwnNamespace();
  if (!m.why_.isEmpty()) return m;
  if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND, nullptr) != 0)
    m.why_ = ErrnoText("no bind mount can be made");
  else m.at_ = at;
  return m;
}

ScopedMount::ScopedMount(ScopedMount&& other) noexcept : at_(std::move(other.at_)), why_(std::move(other.why_)) {
  // Clearing other.at_ means only the moved-to object unmounts, because an empty at_ makes the
  // destructor do nothing.
  other.at_.clear();
}

ScopedMount::~ScopedMount() {
  // MNT_DETACH detaches the mount even while files under it are still open.
  if (!at_.isEmpty()) ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(long long bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (::getrlimit(RLIMIT_FSIZE, &limit_) != 0) {
    why_ = ErrnoText("the file-size limit cannot be read (getrlimit)");
    return;
  }
  // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with EFBIG
  // instead of ending the process; action_ keeps the old action for the destructor.
  if (::sigaction(SIGXFSZ, &ignore, &action_) != 0) {
    why_ = ErrnoText("SIGXFSZ cannot be ignored (sigaction)");
    return;
  }
  struct rlimit lower = limit_;
  lower.rlim_cur = static_cast<rlim_t>(bytes);
  // The soft limit cannot exceed the hard one: with a hard limit of 1000 and bytes of 5000, the
  // soft limit is set to 1000.
  if (limit_.rlim_max != RLIM_INFINITY && lower.rlim_cur > limit_.rlim_max) lower.rlim_cur = limit_.rlim_max;
  if (::setrlimit(RLIMIT_FSIZE, &lower) != 0) {
    why_ = ErrnoText("no file-size limit can be set (setrlimit)");
    ::sigaction(SIGXFSZ, &action_, nullptr);
    return;
  }
  set_ = true;
}

// Saving the previous value lets these scopes nest, each destructor restoring the value it found.
ScopedKernelLockRefusal::ScopedKernelLockRefusal(int error) : before_(platform::detail::gRefuseKernelLocks) {
  platform::detail::gRefuseKernelLocks = error;
}

ScopedKernelLockRefusal::~ScopedKernelLockRefusal() { platform::detail::gRefuseKernelLocks = before_; }

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!set_) return;
  ::setrlimit(RLIMIT_FSIZE, &limit_);
  ::sigaction(SIGXFSZ, &action_, nullptr);
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
}

FifoWatch::FifoWatch(const QString& fifo, int flags) {
  thread_ = std::thread([this, fifo, flags] {
    std::unique_lock<std::mutex> hold(mutex_);
    // Returns at once if returned() sets the flag within ten seconds; otherwise the thread opens
    // the far end of the FIFO.
    if (done_.wait_for(hold, std::chrono::seconds(10), [this] { return returned_; })) return;
    fired_ = true;
    // O_NONBLOCK keeps this open from waiting itself, so the thread always ends.
    const int fd = ::open(QFile::encodeName(fifo).constData(), flags | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
}

FifoWatch::~FifoWatch() {
  if (thread_.joinable()) (void)returned();
}

bool FifoWatch::returned() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    returned_ = true;
  }
  done_.notify_one();
  thread_.join();
  return fired_;
}

}  // namespace platform::testing
