#pragma once
// An exclusive lock on a file that the kernel drops with its holder: a holder
// that dies, however it dies, never blocks the living. It locks "<path>.lock"
// (under a name cut to fit where that one would be too long for the file
// system: platform::NameBeside; made when missing and removed only by
// removeLockFile, so two lockers always meet on the same file) with
// flock(2). Two FileLocks on one path exclude each other also within one
// process.
//
// A waiter tries the lock again and again, pausing between tries (at most
// 20 ms), and never leaves a try waiting in the kernel: a wait that ends,
// taken or given up, holds nothing afterwards, so a lock let go is free for
// the next at once. Each holder counts itself in the lock file (8 bytes, the
// number of times the lock was taken), so a waiter can tell a lock that
// changes hands from one that is stuck: the wait ends in failure only when no
// one took the lock for the whole time-out, never while other holders come
// and go. After the count
// the holder may keep a note (who holds it), for those who find it held.
#include <QByteArray>
#include <QString>

namespace platform {

namespace detail {
// For tests of a file system that refuses every lock (a network share with
// no lock service): while not 0, each kernel lock a FileLock tries fails
// with this error number (ENOLCK, EIO), as such a file system's would.
inline int gRefuseKernelLocks = 0;
}  // namespace detail

class FileLock {
 public:
  // Waits for the lock until timeoutMs of real time pass in which no other
  // holder took it (0: one try). A wait is a bounded system wait, not
  // program time: it never runs the program's clock.
  // A lock file it makes gets mode, whatever the umask: in a folder other
  // users share, each holder can write its count and note in it. One made
  // by another user that this one may only read still locks. A lock file it
  // made where the file system refuses the lock (not held by another) is
  // removed again: it would lock no one.
  explicit FileLock(const QString& path, int timeoutMs = 20000, int mode = 0600);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True when the lock is held; else error() says why not.
  bool locked() const { return fd_ >= 0; }
  // Why the lock could not be taken ("" while it is held).
  const QString& error() const { return error_; }
  // Whether it could not be taken because another holder kept it; else
  // reason() is the system's reason ("Permission denied", ...).
  bool heldElsewhere() const { return heldElsewhere_; }
  const QString& reason() const { return reason_; }
  // The system's error number behind reason() (0 while held or held elsewhere).
  int errorNumber() const { return errorNumber_; }
  // The lock file's path.
  const QString& lockPath() const { return lockPath_; }
  // Real milliseconds the lock took to take (or to fail).
  qint64 waitedMs() const { return waitedMs_; }

  // Keeps note in the lock file in place of an earlier holder's; False when
  // the lock is not held or the file cannot be written.
  bool setNote(const QByteArray& note);
  // The note in the lock file of path (as given to the constructor): ""
  // when there is none or nothing plain stands there. Read without the lock.
  static QByteArray Note(const QString& path);
  // Whether anything stands at the lock file's name of path.
  static bool LockFileExists(const QString& path);
  // The lock file's name of path (with its folder).
  static QString LockPathOf(const QString& path);
  // Removes the lock file, for a file that goes (its lockers then make a new
  // one), and lets the lock go; False when it was not held or not removed
  // (errno then the removal's reason).
  bool removeLockFile();

 private:
  void Take(const QByteArray& native, int timeoutMs, int mode);
  QString lockPath_;
  QString error_;
  QString reason_;
  bool heldElsewhere_ = false;
  int errorNumber_ = 0;
  int fd_ = -1;
  qint64 waitedMs_ = 0;
};

}  // namespace platform
