#include "outside/jobs/job_store.h"

#include "outside/jobs/job_file.h"
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/kept_copy.h"
#include "platform/process_state.h"
#include "platform/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace jobs {

bool IsPlainJobName(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QLatin1String("..")))
    return false;
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control) return false;
  return true;
}

QString JobFilePath(const QString& jobsFolder, const QString& jobName) {
  const QDir folder(jobsFolder);
  const QString plain = jobName + QStringLiteral(".awb");
  if (!QFileInfo::exists(folder.filePath(plain))) {
    // A file whose extension is written in another case (".AWB") is the job's file too.
    for (const QString& file : folder.entryList({jobName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
      if (file.size() == plain.size() && file.startsWith(jobName) && file.right(4).toUpper() == QLatin1String(".AWB"))
        return folder.filePath(file);
  }
  return folder.filePath(plain);
}

namespace {
constexpr int kOpenLockWaitMs = 50;
}  // namespace

JobStore& JobStore::Global() {
  static JobStore store;  // keeps nothing between calls
  return store;
}

namespace {

// Opens the job file at path for reading into file, never waiting on it;
// False when there is none. Raises 75 when it cannot be opened or is no
// plain file (a pipe, a device or a folder).
bool OpenJobFile(const QString& path, QFile& file) {
  QString why;
  switch (detail::OpenPlainFile(path, QIODevice::ReadOnly, file, &why)) {
    case detail::PlainFile::Missing: return false;
    case detail::PlainFile::NotPlain: platform::Raise(platform::err::PathFileAccess, detail::NotPlainText(path));
    case detail::PlainFile::CannotOpen:
      platform::Raise(platform::err::PathFileAccess, QStringLiteral("%1: %2").arg(path, why));
    case detail::PlainFile::Opened: break;
  }
  return true;
}

// Up to count more bytes of the job file at path open in file (fewer only
// at its end), read by the system's own calls so that a failure names the
// system's error. Raises 75 when it cannot be read.
QByteArray ReadMore(const QString& path, QFile& file, qint64 count) {
  QByteArray bytes(count, Qt::Uninitialized);
  qint64 done = 0;
  while (done < count) {
    const ssize_t n = ::read(file.handle(), bytes.data() + done, size_t(count - done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      platform::Raise(platform::err::PathFileAccess,
                      QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    done += n;
  }
  bytes.truncate(done);
  return bytes;
}

// The bytes of a job file, or nothing when it does not exist.
std::optional<QByteArray> ReadBytes(const QString& path) {
  QFile file;
  if (!OpenJobFile(path, file)) return std::nullopt;
  constexpr qint64 kChunk = 256 * 1024;
  QByteArray bytes;
  for (;;) {
    const QByteArray more = ReadMore(path, file, kChunk);
    bytes += more;
    if (more.size() < kChunk) return bytes;
  }
}

// The first line of a small system file, without its end ("" when it
// cannot be read).
QByteArray FirstLineOf(const QByteArray& path) {
  QFile file(QFile::decodeName(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readLine(256).trimmed();
}

// The id of the computer's boot and of the computer, read once.
const QByteArray& BootId() {
  static const QByteArray id = FirstLineOf("/proc/sys/kernel/random/boot_id");
  return id;
}
const QByteArray& MachineId() {
  static const QByteArray id = FirstLineOf("/etc/machine-id");
  return id;
}

// Whether /proc shows the processes of this process's pid namespace: its
// /proc/self is this process's own number. Else (a /proc of another
// namespace, or none) the numbers it shows are not the ones notes give.
// Read once a process (a forked child reads its own).
bool ProcShowsThisNamespace() {
  thread_local pid_t of = 0;
  thread_local bool shows = false;
  if (of != ::getpid()) {
    of = ::getpid();
    char target[32];
    const ssize_t n = ::readlink("/proc/self", target, sizeof target - 1);
    shows = n > 0 && QByteArray(target, n) == QByteArray::number(of);
  }
  return shows;
}

// This process's pid namespace: the inode /proc/self/ns/pid names ("" when
// it cannot be read), read once a process.
const QByteArray& OwnPidNamespace() {
  thread_local pid_t of = 0;
  thread_local QByteArray ns;
  if (of != ::getpid()) {
    of = ::getpid();
    char target[64];
    const ssize_t n = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    const QByteArray link = n > 0 ? QByteArray(target, n) : QByteArray();  // "pid:[4026531836]"
    const qsizetype open = link.indexOf('['), close = link.lastIndexOf(']');
    ns = open >= 0 && close > open + 1 ? link.mid(open + 1, close - open - 1) : QByteArray();
  }
  return ns;
}

// When the process pid started, in clock ticks since the boot (the 22nd
// field of /proc/<pid>/stat); 0 when /proc shows no such process.
qint64 StartOf(qint64 pid) {
  const QByteArray stat = FirstLineOf("/proc/" + QByteArray::number(pid) + "/stat");
  // The name (2nd field) may hold spaces and parentheses: the fields count from its end.
  const qsizetype end = stat.lastIndexOf(')');
  if (end < 0) return 0;
  const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
  constexpr int kStartAfterName = 22 - 3;  // fields 3, 4, ... follow the name
  return fields.size() > kStartAfterName ? fields[kStartAfterName].toLongLong() : 0;
}

// This process's start, read once a process (a forked child reads its own);
// 0 where /proc does not show this process's namespace.
qint64 OwnStart() {
  thread_local pid_t of = 0;
  thread_local qint64 started = 0;
  if (of != ::getpid()) {
    of = ::getpid();
    started = ProcShowsThisNamespace() ? StartOf(of) : 0;
  }
  return started;
}

const QString& ThisHost() {
  static const QString host = QSysInfo::machineHostName();
  return detail::gHolderHostName.isEmpty() ? host : detail::gHolderHostName;
}

// This copy's note in the lock of a job it holds: user, computer, since
// (UTC) and process, a line each, then a line of what tells this process
// apart: "started <start> boot <boot id> machine <machine id> pidns <pid
// namespace>" (words read in pairs: copies that do not know a pair pass it
// over). Copies that know only the first four lines read those.
QByteArray HolderNote() {
  static const QByteArray who =
      [] {
        QString user;
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) user = QString::fromLocal8Bit(pw->pw_name);
        if (user.isEmpty()) user = qEnvironmentVariable("USER");
        return user;
      }()
          .toUtf8();
  const auto line = [](QString text) {
    for (QChar& c : text)
      if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return text.toUtf8() + '\n';
  };
  QByteArray process = "started " + QByteArray::number(OwnStart()) + " boot " + BootId() + " machine " + MachineId();
  if (!OwnPidNamespace().isEmpty()) process += " pidns " + OwnPidNamespace();
  return line(QString::fromUtf8(who)) + line(ThisHost()) + line(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)) +
         line(QString::number(::getpid())) + process + '\n';
}

// Where a noted holder runs, as far as its note tells.
enum class Runs { Elsewhere, ThisBoot, EarlierBoot };
Runs WhereRuns(const JobHolder& holder) {
  if (holder.host != ThisHost()) return Runs::Elsewhere;
  const bool machineKnown = !holder.machine.isEmpty() && !MachineId().isEmpty();
  // Two computers of one name are told apart by their ids.
  if (machineKnown && holder.machine.toUtf8() != MachineId()) return Runs::Elsewhere;
  // A note of an older copy says nothing more: this computer, as its name says.
  if (holder.boot.isEmpty() || BootId().isEmpty()) return Runs::ThisBoot;
  if (holder.boot.toUtf8() == BootId()) return Runs::ThisBoot;
  // Another boot: of this computer when its id says so, else of one of the same name.
  return machineKnown ? Runs::EarlierBoot : Runs::Elsewhere;
}

// What this copy can tell of a noted holder's process: Gone (ended, or its
// number now another process's), There, or Unseen: it may be there, and
// this copy cannot tell (another computer's; a note of another pid
// namespace, whose numbers are not this one's; a process /proc does not
// show, as it hides another account's, while the system says a process of
// that number is there). A holder this copy cannot see counts as there, and
// the technician may take the job over from it.
enum class Seen { Gone, There, Unseen };
Seen SeenHolder(const JobHolder& holder) {
  switch (WhereRuns(holder)) {
    case Runs::Elsewhere: return Seen::Unseen;
    case Runs::EarlierBoot: return Seen::Gone;
    case Runs::ThisBoot: break;
  }
  if (!holder.pidns.isEmpty() && holder.pidns.toLatin1() != OwnPidNamespace()) return Seen::Unseen;
  if (holder.pid <= 0) return Seen::Unseen;
  if (const qint64 start = ProcShowsThisNamespace() ? StartOf(holder.pid) : 0; start > 0)
    return holder.started > 0 && start != holder.started ? Seen::Gone : Seen::There;
  // /proc does not show it: no such process, or one hidden from this copy.
  if (::kill(pid_t(holder.pid), 0) == 0) return holder.started > 0 ? Seen::Unseen : Seen::There;
  return errno == ESRCH ? Seen::Gone : Seen::Unseen;  // EPERM: another account's process is there
}

// Whose note names this computer and a process that is gone.
bool NamesAProcessGone(const JobHolder& holder) { return SeenHolder(holder) == Seen::Gone; }

bool NamesThisProcess(const JobHolder& holder) {
  return WhereRuns(holder) == Runs::ThisBoot && holder.pid == ::getpid() &&
         (holder.started == 0 || holder.started == OwnStart()) &&
         (holder.pidns.isEmpty() || holder.pidns.toLatin1() == OwnPidNamespace());
}

// The holder a note names (HolderNote), as it was written.
JobHolder NotedHolder(const QByteArray& note) {
  const QList<QByteArray> lines = note.split('\n');
  JobHolder holder;
  if (lines.size() < 4) return holder;
  holder.user = QString::fromUtf8(lines[0]);
  holder.host = QString::fromUtf8(lines[1]);
  holder.since = QDateTime::fromString(QString::fromUtf8(lines[2]), Qt::ISODate);
  holder.pid = lines[3].toLongLong();
  if (lines.size() > 4 && lines[4].startsWith("started ")) {
    const QList<QByteArray> words = lines[4].split(' ');
    for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
      if (words[i] == "started") holder.started = words[i + 1].toLongLong();
      else if (words[i] == "boot") holder.boot = QString::fromLatin1(words[i + 1]);
      else if (words[i] == "machine") holder.machine = QString::fromLatin1(words[i + 1]);
      else if (words[i] == "pidns") holder.pidns = QString::fromLatin1(words[i + 1]);
    }
  }
  return holder;
}

JobHolder HolderOf(const QByteArray& note) {
  // A note left by a holder that has ended on this computer (the one now
  // holding could not write its own) names no one.
  const JobHolder holder = NotedHolder(note);
  return NamesAProcessGone(holder) ? JobHolder{} : holder;
}

// The journals kept beside a job file (job_store.h).
QStringList KeptJournals(const QString& journalPath) {
  return platform::KeptCopies(journalPath, {QStringLiteral("damaged"), QStringLiteral("other-file")});
}

// Keeps a journal as it was found beside the job: a copy of its bytes, as
// it stays the job's journal until the job is next written whole (one copy
// for the same bytes), or, when it could not be read (or is no journal of
// the job's, set aside by its holder), the file itself.
// Returns the name it is kept under, or "" with the reason in whyNot.
QString KeepJournal(const QString& journalPath, const char* what, const std::optional<QByteArray>& bytes,
                    QString* whyNot) {
  if (bytes) return detail::KeepBeside(journalPath, what, *bytes, whyNot);
  const QString aside = platform::FreeKeptName(journalPath, QString::fromLatin1(what));
  if (QFile journal(journalPath); !journal.rename(aside)) {
    *whyNot = journal.errorString();
    return QString();
  }
  return QFileInfo(aside).fileName();
}

// "3", "3 and 5", "3, 5 and 9"; ten numbers at most, then how many more.
QString LineList(const QList<int>& lines) {
  constexpr int kShown = 10;
  QStringList shown;
  for (int i = 0; i < lines.size() && i < kShown; ++i) shown << QString::number(lines[i]);
  if (lines.size() > kShown)
    return shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(lines.size() - kShown);
  if (shown.size() == 1) return shown.first();
  const QString last = shown.takeLast();
  return shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// What the technician is told of a journal that gave less than it holds.
QString JournalNotice(const QString& journalName, const JournalFold& fold, const QString& unreadable) {
  if (!unreadable.isEmpty())
    return QStringLiteral("%1 could not be read (%2), so none of the devices it holds were taken in.")
        .arg(journalName, unreadable);
  if (!fold.ofThisFile && fold.damaged.isEmpty())
    return fold.records == 1 ? QStringLiteral(
                                   "%1 belongs to another version of the job file, so the device record it holds was "
                                   "not taken in.")
                                   .arg(journalName)
                             : QStringLiteral(
                                   "%1 belongs to another version of the job file, so none of the %2 device records "
                                   "it holds were taken in.")
                                   .arg(journalName)
                                   .arg(fold.records);
  if (!fold.ofThisFile)
    return fold.records == 0
               ? QStringLiteral("The first line of %1 could not be read; it holds no device record.").arg(journalName)
               : QStringLiteral(
                     "The first line of %1 could not be read, so none of the %2 device records it "
                     "holds were taken in.")
                     .arg(journalName)
                     .arg(fold.records);
  const QString which = fold.damaged.size() == 1 ? QStringLiteral("Line %1 of %2 could not be read and was left out")
                                                 : QStringLiteral("Lines %1 of %2 could not be read and were left out");
  const QString rest = fold.folded == 0 ? QStringLiteral("it holds no other device record.")
                       : fold.folded == 1
                           ? QStringLiteral("its other device record was taken in.")
                           : QStringLiteral("its other %1 device records were taken in.").arg(fold.folded);
  return which.arg(LineList(fold.damaged), journalName) + QStringLiteral("; ") + rest;
}

}  // namespace

QString JobHolder::Text() const {
  if (user.isEmpty() && host.isEmpty()) {
    if (pid > 0 && writing == Writing::Opening)
      return QStringLiteral("another copy of the program (process %1 on this computer, which is opening the job)")
          .arg(pid);
    if (pid > 0 && writing == Writing::TakingOver)
      return QStringLiteral("another copy of the program (process %1 on this computer, which is taking the job over)")
          .arg(pid);
    return QStringLiteral("another copy of the program (it did not say whose)");
  }
  QString text = QStringLiteral("%1 on the computer %2").arg(user, host);
  if (since.isValid())
    text += QStringLiteral(", since %1").arg(since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
  return text;
}

detail::PlainFile detail::OpenPlainFile(const QString& path, QIODevice::OpenMode mode, QFile& file, QString* why) {
  const bool append = mode.testFlag(QIODevice::Append);
  // Appended to and read back (ReadWrite | Append) through one descriptor.
  const bool readToo = append && mode.testFlag(QIODevice::ReadOnly);
  const QIODevice::OpenMode appendMode = (readToo ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Append;
  const int flags = (append ? (readToo ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC |
                    O_NOCTTY;
  // A reading is opened through the file calls' table, so that a test can make its open fail.
  const QByteArray native = QFile::encodeName(path);
  const int fd = append ? ::open(native.constData(), flags, 0666)
                        : platform::detail::CurrentFileCalls().open(native.constData(), flags, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && !append) return PlainFile::Missing;
    // A pipe no one reads opens for writing as "no such device"; a folder as "is a directory".
    if (error == ENXIO || error == EISDIR) return PlainFile::NotPlain;
    // The failed call's own reason: a second open for the text may go otherwise.
    file.setFileName(path);
    if (why) *why = QString::fromLocal8Bit(std::strerror(error));
    return PlainFile::CannotOpen;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return PlainFile::NotPlain;
  }
  // A plain file never waits: the descriptor may block as any other.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, append ? appendMode : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (why) *why = file.errorString();
    return PlainFile::CannotOpen;
  }
  return PlainFile::Opened;
}

QString detail::NotPlainText(const QString& path) {
  return QStringLiteral("%1 is not a plain file (a pipe, a device or a folder stands in its place)")
      .arg(QDir::toNativeSeparators(path));
}

bool detail::NotPlainAt(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) return !S_ISREG(st.st_mode);
  // A link that leads nowhere is no file: a save puts one in its place.
  return false;
}

QString detail::ResolvedJobFile(const QString& path) {
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return resolved.isEmpty() ? path : resolved;
}

QString detail::HolderFilePath(const QString& jobFile) {
  return platform::NameBeside(jobFile, QStringLiteral(".held"));
}

namespace {

bool SameHolder(const JobHolder& a, const JobHolder& b) {
  return a.user == b.user && a.host == b.host && a.pid == b.pid && a.since == b.since && a.started == b.started &&
         a.boot == b.boot && a.machine == b.machine && a.pidns == b.pidns;
}

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What stands at a name where a plain file was looked for.
QString WhatStands(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder stands in its place");
  if (S_ISLNK(st.st_mode)) return QStringLiteral("a link stands in its place");
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("a pipe stands in its place");
  return QStringLiteral("a device stands in its place");
}

// The system calls that make, replace and remove the holder file and its
// claims (detail::UseHolderFileCalls).
std::atomic<const platform::detail::FileCalls*> g_holderCalls{nullptr};
const platform::state::Registration kHolderCallsState(
    "holder-file calls", platform::state::Kind::MustEnd, [] { return g_holderCalls.load() != nullptr; },
    [] { g_holderCalls.store(nullptr); });
const platform::detail::FileCalls& Calls() {
  const platform::detail::FileCalls* calls = g_holderCalls.load();
  return calls ? *calls : platform::detail::SystemFileCalls();
}

// A copy that finds another taking a holder file over waits this long for
// it to be done before it is told who holds the job.
constexpr qint64 kTakeOverWaitMs = 2000;
// A holder file or claim found empty, cut short or unreadable may be one
// being written this moment (by an older copy, which makes the file before
// it writes its note, or where the file system makes no links) for this
// long after its last change (twice as long where the file system keeps
// whole seconds: a file made late in a second is stamped at its start), or
// before it (a stamp ahead of this computer's clock, on a share whose
// server's clock runs ahead or in a folder copied back, is judged by its
// distance, not held for as long as it is ahead); after that it holds no
// one.
constexpr qint64 kBeingWrittenNs = 1'000'000'000;
// The most claims a take-over climbs (one a copy ended at its claim's
// rename left): claims left past it go from the top first
// (RemoveClaimsFromTheTop).
constexpr int kMostClaims = 4096;

// The n-th claim of the holder file of jobFile: the first claims the
// holder file, each one after claims the one before it.
QString ClaimPath(const QString& jobFile, int n) {
  return platform::NameBeside(jobFile, QStringLiteral(".held.claim-%1").arg(n));
}
// The name a copy writes its note under before it links it into place:
// ".held.new-" and mark (OwnNoteMark). Older copies wrote theirs as
// ".held.new" (mark empty), or, while that one was taken, ".held.new-" and
// six random characters.
QString OwnNotePath(const QString& jobFile, const QByteArray& mark) {
  return platform::NameBeside(jobFile, mark.isEmpty() ? QStringLiteral(".held.new")
                                                      : QStringLiteral(".held.new-") + QString::fromLatin1(mark));
}
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kRandom = 6;
// This copy's mark in the names of its own: its process's number (eight hex
// digits) and six characters drawn from the system's randomness (copies
// forked from one process draw their own), so that no other copy takes the
// name, and a holder that finds it left tells by it whether its writer is
// still there.
constexpr qsizetype kPidDigits = 8;
QByteArray OwnNoteMark() {
  QByteArray mark = QByteArray::number(qulonglong(::getpid()), 16).rightJustified(kPidDigits, '0');
  for (qsizetype i = 0; i < kRandom; ++i)
    mark += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
  return mark;
}

// What stands at the name of a holder file or claim, as it was read.
struct Found {
  enum What { Missing, Plain, Other } what = Missing;
  struct stat st {};
  std::optional<QByteArray> note;  // its bytes, when a plain file could be read
};

// Reads the holder file or claim at path, never waiting on what stands there.
Found ReadFound(const QString& path) {
  Found found;
  const QByteArray native = QFile::encodeName(path);
  if (::lstat(native.constData(), &found.st) != 0) return found;
  if (!S_ISREG(found.st.st_mode)) {
    found.what = Found::Other;
    return found;
  }
  found.what = Found::Plain;
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) found.what = Found::Missing;
    return found;  // unreadable
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    found.st = st;
    found.what = Found::Other;
    return found;
  }
  if (st.st_ino != 0) found.st = st;  // the file read, should another have taken the name meanwhile
  QByteArray bytes(64 * 1024, Qt::Uninitialized);
  qsizetype done = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
    if (n > 0 && (done += n) < bytes.size()) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n >= 0) found.note = bytes.left(done);
    break;
  }
  ::close(fd);
  return found;
}

// The same file with the same note: nothing replaced or rewrote it.
bool SameFound(const Found& a, const Found& b) {
  return a.what == Found::Plain && b.what == Found::Plain && a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino &&
         a.note == b.note;
}

qint64 Ns(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
qint64 NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Ns(now) + detail::gHolderClockAheadNs;
}

// Whether a holder file or claim found empty, cut short or unreadable, of
// stat st, may be being written this moment (kBeingWrittenNs).
bool MayBeBeingWritten(const struct stat& st) {
  const qint64 since = NowNs() - Ns(st.st_mtim);
  const qint64 window = st.st_mtim.tv_nsec == 0 ? 2 * kBeingWrittenNs : kBeingWrittenNs;
  return since < window && since > -window;
}

// Whom a holder file or claim found holds for. NoOne: it is empty, cut
// short or unreadable (a copy ended while it wrote it, an older copy's, a
// power cut that kept the name and not the data), and not being written;
// BeingWritten: so, but changed a moment ago (waited for); Gone, There or
// Unseen: what this copy can tell of the holder its note names (SeenHolder),
// the holder the technician takes the job over from (takingOverFrom)
// counting as gone. holder: the one its note names.
enum class Holds { NoOne, BeingWritten, Gone, There, Unseen };
Holds Judge(const Found& found, const JobHolder* takingOverFrom, JobHolder* holder) {
  *holder = {};
  // A whole note has its four lines at least, each ended.
  if (!found.note || found.note->count('\n') < 4) {
    if (takingOverFrom && SameHolder(*holder, *takingOverFrom)) return Holds::Gone;  // told as "it did not say whose"
    return MayBeBeingWritten(found.st) ? Holds::BeingWritten : Holds::NoOne;
  }
  *holder = NotedHolder(*found.note);
  if (takingOverFrom && SameHolder(*holder, *takingOverFrom)) return Holds::Gone;
  switch (SeenHolder(*holder)) {
    case Seen::Gone: return Holds::Gone;
    case Seen::There: return Holds::There;
    case Seen::Unseen: break;
  }
  return Holds::Unseen;
}

// Removes the file at path that this copy made under its own name, or found
// left there (its identity in mine), unless another took the name since.
void RemoveOwnName(const QByteArray& path, const struct stat& mine) {
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && st.st_dev == mine.st_dev && st.st_ino == mine.st_ino)
    (void)Calls().unlink(path.constData());
}

// Removes the claim at path while it holds this copy's note.
void RemoveOwnClaim(const QString& path, const QByteArray& note) {
  const Found found = ReadFound(path);
  if (found.what == Found::Plain && found.note == note) (void)Calls().unlink(QFile::encodeName(path).constData());
}

// Writes the whole note to fd, readable by every account that shares the
// folder (a note another copy cannot read holds no one; a share that keeps
// no such rights refuses the change, and the note is written all the same):
// 0, or the system's error number.
int WriteNote(int fd, const QByteArray& note) {
  (void)::fchmod(fd, 0644);
  for (qsizetype done = 0; done < note.size();) {
    const ssize_t n = Calls().write(fd, note.constData() + done, size_t(note.size() - done));
    if (n > 0) done += n;
    else if (n == 0) return EIO;
    else if (errno != EINTR) return errno;
  }
  return 0;
}

// A file system that refuses a way of placing a file, rather than the file.
bool LinksRefused(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}
bool RenamesRefused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// Makes the file at target (the holder file of jobFile, or one of its
// claims) hold note, whole, in one step, and only where no file has its
// name: the note is written under a name of this copy's own beside it
// (OwnNotePath) and linked to target, which fails where target is taken,
// so that no copy ever finds it made and not yet written. Where the file
// system makes no links (some shares refuse them), a rename that replaces
// nothing puts it there; where it has neither, the note is written into
// target made exclusively, as older copies write it (a copy ended between
// the two leaves it empty, and such a file holds no one once it is no longer
// being written: Judge). A link names a path, not the file this copy wrote:
// target counts as placed only once, read back, it holds this copy's note.
// 0, or the system's error number (EEXIST: the name is taken, or holds
// another's note).
int PlaceNote(const QString& jobFile, const QString& target, const QByteArray& note) {
  const platform::detail::FileCalls& calls = Calls();
  const QByteArray to = QFile::encodeName(target);
  const auto placed = [&] {
    const Found there = ReadFound(target);
    return there.what == Found::Plain && there.note == note ? 0 : EEXIST;
  };
  for (int attempt = 0; attempt < 8; ++attempt) {
    QByteArray own;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
      own = QFile::encodeName(OwnNotePath(jobFile, OwnNoteMark()));
      fd = calls.open(own.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return errno;
    struct stat mine {};
    int error = ::fstat(fd, &mine) == 0 ? WriteNote(fd, note) : errno;
    if (calls.close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) {
      RemoveOwnName(own, mine);
      return error;
    }
    if (calls.link(own.constData(), to.constData()) == 0) {
      RemoveOwnName(own, mine);
      return placed();
    }
    error = errno;
    if (error == EEXIST) {
      // A share may answer a link it made as refused (its answer lost, the
      // request sent again): the name holds this note then.
      struct stat st {};
      const bool linked = ::lstat(to.constData(), &st) == 0 && st.st_dev == mine.st_dev && st.st_ino == mine.st_ino;
      RemoveOwnName(own, mine);
      return linked ? placed() : EEXIST;
    }
    struct stat st {};
    // Its own name removed under it (a holder clearing what ended copies left): written again.
    if (error == ENOENT && ::lstat(own.constData(), &st) != 0) continue;
    if (!LinksRefused(error)) {
      RemoveOwnName(own, mine);
      return error;
    }
    if (calls.rename(own.constData(), to.constData(), RENAME_NOREPLACE) == 0) return placed();
    error = errno;
    if (!RenamesRefused(error)) {
      RemoveOwnName(own, mine);
      return error;
    }
    // Neither: made exclusively, and written. The note under this copy's
    // own name stays until then, its name telling a copy that finds target
    // still being written whose it is (WriterBeside).
    fd = calls.open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = errno;
      RemoveOwnName(own, mine);
      return error;
    }
    struct stat made {};
    error = ::fstat(fd, &made) == 0 ? WriteNote(fd, note) : errno;
    if (calls.close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    RemoveOwnName(own, mine);
    // Taken over while it was written (another copy judged it left empty):
    // the note is not there, and the file in its place is not this copy's.
    if (error != 0) RemoveOwnName(to, made);
    return error != 0 ? error : placed();
  }
  return ENOENT;
}

// How taking a file over went.
enum class TakeOver { Taken, Changed, Busy, Failed };

// A take-over under way: what it is for, and what came of it.
struct Claiming {
  Claiming(QString file, QByteArray ownNote, const JobHolder* takingOverFrom = nullptr)
      : jobFile(std::move(file)), note(std::move(ownNote)), technician(takingOverFrom) {}
  QString jobFile;
  QByteArray note;                        // the note this copy puts in its place
  const JobHolder* technician = nullptr;  // the holder the technician takes the job over from
  JobHolder claimer;                      // Busy: the copy that claims it
  bool claimerUnseen = false;             // Busy: one this copy cannot see (another computer's)
  bool claimBeingWritten = false;         // Busy: its claim is being written (its claimer not known by it)
  QString why;                            // Failed: why
};

// Whether the claim found at claim holds for no one: its claimer gone, or,
// for the technician's take-over, one this copy cannot see or the one the
// job is taken over from. Else how the take-over goes: Changed (it was let
// go meanwhile), Failed (no plain file stands there: c.why) or Busy (its
// claimer is there: c.claimer).
std::optional<TakeOver> ClaimStands(Claiming& c, const QString& claim, const Found& claimed) {
  if (claimed.what == Found::Missing) return TakeOver::Changed;
  if (claimed.what == Found::Other) {
    c.why = QDir::toNativeSeparators(claim) + QStringLiteral(": ") + WhatStands(claimed.st);
    return TakeOver::Failed;
  }
  JobHolder claimer;
  const Holds holds = Judge(claimed, nullptr, &claimer);
  const bool left = holds == Holds::NoOne || holds == Holds::Gone ||
                    (c.technician && (holds == Holds::Unseen || SameHolder(claimer, *c.technician)));
  if (left) return std::nullopt;
  c.claimer = claimer;
  c.claimerUnseen = holds == Holds::Unseen || holds == Holds::BeingWritten;
  c.claimBeingWritten = holds == Holds::BeingWritten;
  return TakeOver::Busy;
}

// Removes the claims of the holder file of c.jobFile left where a take-over
// has no room for its own (from the from-th on), from the top of their
// chain down, each while it holds for no one (ClaimStands): the top one no
// copy's claim claims, and a copy claiming it then finds it changed.
// Changed once they are gone (the take-over starts again below them), else
// as ClaimStands.
TakeOver RemoveClaimsFromTheTop(Claiming& c, int from) {
  int top = from;
  for (struct stat st{}; ::lstat(QFile::encodeName(ClaimPath(c.jobFile, top + 1)).constData(), &st) == 0;) ++top;
  for (int n = top; n >= from; --n) {
    const QString claim = ClaimPath(c.jobFile, n);
    const Found claimed = ReadFound(claim);
    if (claimed.what == Found::Missing) continue;
    if (const std::optional<TakeOver> stands = ClaimStands(c, claim, claimed)) return *stands;
    RemoveOwnName(QFile::encodeName(claim), claimed.st);
  }
  return TakeOver::Changed;
}

// Replaces the file at target (the holder file of the job file, or, from
// level 1 on, its level-th claim), found holding no one as found, with this
// copy's note, so that of the copies taking it over at once one alone does:
// each first makes the claim of it whole (PlaceNote: one copy alone makes
// it), checks under it that target still holds what was found, and renames
// its claim over it. A claim whose claimer is gone (or that holds no one) is
// taken over the same way, by the claim after it, and so on up a chain of
// claims that copies ended at any step left; each claim then takes the place
// of the one below it, down to target, so none is left. Claims of copies
// this copy cannot see (another computer's) are never taken over, unless
// the technician takes the job over: then they go too (so two technicians
// taking it over at once may climb over each other's claims: the one whose
// note the holder file ends up holding, whichever copy renamed it there,
// holds the job). Busy: a copy claims it (c.claimer); Changed: target (or a
// claim) no longer holds what was found, or this copy's claim was renamed
// on by another; Failed: c.why says why.
TakeOver TakeOverStale(Claiming& c, int level, const QString& target, const Found& found) {
  std::vector<std::pair<QString, Found>> chain{{target, found}};
  for (;;) {
    const int next = level + int(chain.size());
    // No room for this copy's claim: the top ones go, its place with them.
    if (next > kMostClaims) return RemoveClaimsFromTheTop(c, next - 1);
    const QString claim = ClaimPath(c.jobFile, next);
    const int placed = PlaceNote(c.jobFile, claim, c.note);
    if (placed == 0) break;
    if (placed != EEXIST) {
      c.why = Reason(placed);
      return TakeOver::Failed;
    }
    Found claimed = ReadFound(claim);
    // Let go meanwhile (Changed), or no plain file, or a claimer there.
    if (const std::optional<TakeOver> stands = ClaimStands(c, claim, claimed)) return *stands;
    chain.emplace_back(claim, std::move(claimed));
  }
  // The last claim is this copy's: each claim takes the place of the one it
  // claims only while that one holds what was found.
  for (size_t i = chain.size(); i-- > 0;) {
    const QString mine = ClaimPath(c.jobFile, level + int(i) + 1);
    const auto& [under, was] = chain[i];
    if (!SameFound(ReadFound(under), was)) {
      RemoveOwnClaim(mine, c.note);
      return TakeOver::Changed;
    }
    if (Calls().rename(QFile::encodeName(mine).constData(), QFile::encodeName(under).constData(), 0) != 0) {
      const int error = errno;
      RemoveOwnClaim(mine, c.note);
      // Its claim gone from under it: renamed on by a copy that climbed over it.
      if (error == ENOENT) return TakeOver::Changed;
      c.why = Reason(error);
      return TakeOver::Failed;
    }
  }
  return TakeOver::Taken;
}

// Whether the first claim of the holder file of jobFile names holder.
bool ClaimedBy(const QString& jobFile, const JobHolder& holder) {
  const Found claimed = ReadFound(ClaimPath(jobFile, 1));
  return claimed.note && claimed.note->count('\n') >= 4 && SameHolder(NotedHolder(*claimed.note), holder);
}

// The start of names beside the file at path under ending, whose last
// count characters (of ending's end) vary: as NameBeside gives them.
QByteArray StemBeside(const QString& path, const QString& ending, qsizetype count) {
  const QByteArray name = QFile::encodeName(QFileInfo(platform::NameBeside(path, ending)).fileName());
  return name.left(name.size() - count);
}

// Whether name is stem and count characters of letters.
bool EndsIn(const QByteArray& name, const QByteArray& stem, const char* letters, qsizetype count) {
  if (!name.startsWith(stem) || name.size() - stem.size() != count) return false;
  for (qsizetype i = stem.size(); i < name.size(); ++i)
    if (!std::strchr(letters, name[i])) return false;
  return true;
}

// Whether what was found at the name of a note or claim holds no one: its
// process gone, or cut short and no longer being written.
bool HoldsNoOne(const Found& found) {
  JobHolder holder;
  const Holds holds = Judge(found, nullptr, &holder);
  return found.what == Found::Plain && (holds == Holds::NoOne || holds == Holds::Gone);
}

// Removes the claims of the holder file of file left by claimers gone: the
// first is taken over as the holder file is (note: this copy's), the claims
// after it with it, and then removed. True when a claim was there.
bool RemoveEndedClaims(const QString& file, const QByteArray& note) {
  const QString firstClaim = ClaimPath(file, 1);
  const Found claimed = ReadFound(firstClaim);
  if (claimed.what != Found::Plain) return false;
  Claiming claiming(file, note);
  if (HoldsNoOne(claimed) && TakeOverStale(claiming, 1, firstClaim, claimed) == TakeOver::Taken)
    RemoveOwnClaim(firstClaim, note);
  return true;
}

// Whether anything stood at path, a note written under a copy's own name or
// a claim; it goes once the copy that writes it has ended (its note, or its
// name, names a process gone; writer: the process its name names, 0: none),
// or, empty or cut short, once it is no longer being written (Judge): a live
// copy may be about to link it.
bool RemovedIfEnded(const QString& path, qint64 writer) {
  const Found found = ReadFound(path);
  if (found.what != Found::Plain) return found.what != Found::Missing;
  JobHolder noted;
  Holds holds = Judge(found, nullptr, &noted);
  // Not written yet: its name tells whether its writer is here still (on
  // another computer's mount its writer makes another, no other copy
  // taking its name).
  if (holds == Holds::BeingWritten && writer > 0 && ::kill(pid_t(writer), 0) != 0 && errno == ESRCH)
    holds = Holds::Gone;
  if (holds == Holds::NoOne || holds == Holds::Gone) RemoveOwnName(QFile::encodeName(path), found.st);
  return true;
}

// The names in the folder of file (none when it cannot be read).
QList<QByteArray> NamesBeside(const QString& file) {
  QList<QByteArray> names;
  DIR* dir = ::opendir(QFile::encodeName(QFileInfo(file).absolutePath()).constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) names << QByteArray(entry->d_name);
  ::closedir(dir);
  return names;
}

// The start of the names of copies' own notes beside file (OwnNotePath), and
// the process such a name names: its writer (0: a number not read), or -1
// for a name of no such note.
QByteArray OwnNoteStem(const QString& file) {
  return StemBeside(file, QStringLiteral(".held.new-") + QString(kPidDigits + kRandom, 'X'), kPidDigits + kRandom);
}
qint64 OwnNoteWriter(const QByteArray& name, const QByteArray& stem) {
  if (!EndsIn(name, stem, kLetters, kPidDigits + kRandom)) return -1;
  bool known = false;
  const qint64 writer = name.mid(stem.size(), kPidDigits).toLongLong(&known, 16);
  return known ? writer : 0;
}

// Reads the folder of file for what copies that ended left beside it under
// names drawn at random: notes under a copy's own name (this version's,
// which name their writer, and older copies'), and the claims older copies
// named by the note they claimed, each once it holds no one
// (RemovedIfEnded, HoldsNoOne).
void RemoveEndedNotesBeside(const QString& file) {
  const QByteArray ownStem = OwnNoteStem(file);
  const QByteArray olderStem = StemBeside(file, QStringLiteral(".held.new-XXXXXX"), kRandom);
  const QByteArray olderClaimStem = StemBeside(file, QStringLiteral(".held.claim-0123456789abcdef"), 16);
  const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
  QStringList olderClaims;
  for (const QByteArray& name : NamesBeside(file)) {
    const QString path = QFile::decodeName(folder + '/' + name);
    if (const qint64 writer = OwnNoteWriter(name, ownStem); writer >= 0) {
      (void)RemovedIfEnded(path, writer);
    } else if (EndsIn(name, olderStem, kLetters, kRandom)) {
      (void)RemovedIfEnded(path, 0);
    } else if (EndsIn(name, olderClaimStem, "0123456789abcdef", 16)) {
      olderClaims << path;
    }
  }
  // An older copy's claim goes once its claimer is gone.
  for (const QString& claim : olderClaims)
    if (HoldsNoOne(ReadFound(claim))) (void)Calls().unlink(QFile::encodeName(claim).constData());
}

// The copy of this computer writing a note beside file this moment (the
// holder file or a claim made exclusively and not yet written: PlaceNote),
// as the name of its own note tells it: its process, still there, not this
// one, and not another computer's by its note. 0 when none is, or more than
// one.
qint64 WriterBeside(const QString& file) {
  const QByteArray stem = OwnNoteStem(file);
  const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
  qint64 writing = 0;
  for (const QByteArray& name : NamesBeside(file)) {
    const qint64 writer = OwnNoteWriter(name, stem);
    if (writer <= 0 || writer == ::getpid() || writer == writing) continue;
    if (::kill(pid_t(writer), 0) != 0 && errno == ESRCH) continue;
    const Found own = ReadFound(QFile::decodeName(folder + '/' + name));
    if (own.note && own.note->count('\n') >= 4 && WhereRuns(NotedHolder(*own.note)) != Runs::ThisBoot) continue;
    if (writing != 0) return 0;
    writing = writer;
  }
  return writing;
}

// Removes what copies of this computer that ended while they made the
// holder file of file or took it over left beside it, for a copy that finds
// the job held by a copy it cannot see (another computer's, whose copies
// cannot tell that these ended): notes written under a copy's own name and
// never linked into place, and claims (RemoveEndedClaims), each once it
// holds no one.
void RemoveWhatEndedCopiesLeft(const QString& file, const QByteArray& note) {
  (void)RemovedIfEnded(OwnNotePath(file, {}), 0);
  (void)RemoveEndedClaims(file, note);
  RemoveEndedNotesBeside(file);
}

// Removes what copies ended while they made the holder file of file or took
// it over left beside it, once this copy holds the job (note is its note):
// notes written under a copy's own name and never linked into place, claims
// of claimers gone (taken over as the holder file is, then removed), and
// the temporaries of copies kept of the job's journal (KeepJournal) whose
// writes were cut off, each once its writer has ended (RemovedIfEnded).
// Each name older copies gave is tried as it stands; the folder is read
// (RemoveEndedNotesBeside) as this copy takes the holder file (readFolder),
// and at a save only where something was left.
void RemoveLeftovers(const QString& file, const QByteArray& note, bool readFolder) {
  bool left = readFolder;
  if (RemovedIfEnded(OwnNotePath(file, {}), 0)) left = true;
  if (RemoveEndedClaims(file, note)) left = true;
  // The journal is this holder's to write as the file is.
  platform::RemoveCutOffTemporaries(JobJournalPath(file));
  if (left) RemoveEndedNotesBeside(file);
}

// The holder file of a job file and what was found there.
struct HolderFileTry {
  std::shared_ptr<detail::HolderFile> made;
  std::optional<JobHolder> heldBy;
  bool mayTakeOver = false;
  QString whyNot;        // why it could not be made (the system's reason, or what stands there)
  bool blocked = false;  // whyNot: another's stands there, which could not be taken over
};

// What a copy that waited for another taking the holder file of
// c.jobFile over (c.claimer), or writing it (heldBeingWritten), is told once
// the wait is over: that copy. One whose note is still being written is
// named where the name of its own note tells it (WriterBeside), opening the
// job or taking it over.
HolderFileTry Waited(const Claiming& c, bool heldBeingWritten) {
  if (heldBeingWritten || c.claimBeingWritten)
    if (const qint64 writer = WriterBeside(c.jobFile); writer > 0) {
      JobHolder writing;
      writing.pid = writer;
      writing.writing = heldBeingWritten ? JobHolder::Writing::Opening : JobHolder::Writing::TakingOver;
      return {nullptr, writing, false, {}};
    }
  return {nullptr, c.claimer, c.claimerUnseen, {}};
}

// Makes the holder file of file holding note (make), or only looks at it.
// One that holds no one (Judge: empty, or its holder gone on this computer),
// or takingOverFrom's, is taken over by one copy alone (TakeOverStale), or,
// only looked at, left as it is; a copy claiming it then is named, as it
// will hold the job. Copies that find another taking it over wait a moment
// for it, and are told who took it. This copy holds it only while the file,
// read back, holds its note; once it does, what ended copies left beside it
// goes (RemoveLeftovers).
HolderFileTry TryHolderFile(const QString& file, bool make, const JobHolder* takingOverFrom,
                            const QByteArray& note = {}) {
  const QString path = detail::HolderFilePath(file);
  const auto madeHere = [&] {
    auto made = std::make_shared<detail::HolderFile>(path, note);
    if (!made->StillHeld()) return HolderFileTry{};
    RemoveLeftovers(file, note, true);
    return HolderFileTry{std::move(made), {}, false, {}};
  };
  QElapsedTimer waited;
  waited.start();
  int placeError = 0;  // why this copy's note could not be placed (another's may stand there)
  // Tried again while the file changes under this copy (a few times), and
  // while another takes it over or writes it (for a while).
  for (int changes = 0; changes < 64;) {
    if (make && placeError == 0) {
      const int placed = PlaceNote(file, path, note);
      if (placed == 0) {
        if (HolderFileTry held = madeHere(); held.made) return held;
        ++changes;  // another's note in its place meanwhile: judged below
      } else if (placed != EEXIST) {
        placeError = placed;
      }
    }
    const Found found = ReadFound(path);
    if (found.what == Found::Missing) {
      if (!make) return {};
      if (placeError != 0) return {nullptr, std::nullopt, false, Reason(placeError)};
      ++changes;
      continue;  // gone meanwhile: made again
    }
    // Something that is no plain file stands at its name: it holds no one.
    if (found.what == Found::Other) return {nullptr, std::nullopt, false, WhatStands(found.st)};
    // This copy's own note, its claim renamed into place by another copy
    // taking the file over at once (one that climbed over that claim and
    // found its own gone under it): this copy holds the job.
    if (make && found.note == note) {
      if (HolderFileTry held = madeHere(); held.made) return held;
      ++changes;
      continue;
    }
    JobHolder holder;
    const Holds holds = Judge(found, takingOverFrom, &holder);
    // Another computer's holder cannot be asked whether it is still there,
    // nor one this copy cannot see: the technician, told who it is, may
    // take the job over (from it, or from a copy it found taking it over).
    if ((holds == Holds::There || holds == Holds::Unseen) &&
        !(takingOverFrom && !takingOverFrom->host.isEmpty() && ClaimedBy(file, *takingOverFrom)))
      return {nullptr, holder, holds == Holds::Unseen, {}};
    if (!make) {
      // A copy taking it over holds the job once it has.
      const Found claimed = ReadFound(ClaimPath(file, 1));
      JobHolder claimer;
      const Holds claim = claimed.what == Found::Plain ? Judge(claimed, nullptr, &claimer) : Holds::NoOne;
      if (claim == Holds::There || claim == Holds::Unseen) return {nullptr, claimer, claim == Holds::Unseen, {}};
      return {};
    }
    Claiming claiming(file, note, takingOverFrom);
    TakeOver took = TakeOver::Busy;
    if (holds != Holds::BeingWritten) took = TakeOverStale(claiming, 0, path, found);
    switch (took) {
      case TakeOver::Taken:
        if (HolderFileTry held = madeHere(); held.made) return held;
        ++changes;
        continue;
      case TakeOver::Failed: return {nullptr, std::nullopt, false, claiming.why, true};
      case TakeOver::Changed: ++changes; continue;
      case TakeOver::Busy:
        if (holds == Holds::BeingWritten) claiming.claimerUnseen = true;
        if (waited.elapsed() >= kTakeOverWaitMs) return Waited(claiming, holds == Holds::BeingWritten);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
    }
  }
  return {nullptr, std::nullopt, false, Reason(EEXIST)};
}

// A file's identity and last change, or the defaults when nothing is there.
template <typename Identity>
Identity IdentityOf(const struct stat& st) {
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), Ns(st.st_ctim)};
}
template <typename Identity>
Identity IdentityOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return IdentityOf<Identity>(st);
}

}  // namespace

void detail::UseHolderFileCalls(const platform::detail::FileCalls* calls) { g_holderCalls.store(calls); }

detail::HolderFile::HolderFile(QString path, QByteArray note) : path_(std::move(path)), note_(std::move(note)) {
  (void)StillHeld();
}

detail::HolderFile::~HolderFile() {
  if (StillHeld()) (void)Calls().unlink(QFile::encodeName(path_).constData());
}

bool detail::HolderFile::StillHeld() const {
  // The file as this holder last found it holding its note holds it still:
  // any write or another file in its place changes its identity, once the
  // identity was taken long enough after its last change that a write
  // within the same tick of the file system's clock cannot leave its change
  // time as it was (detail::gStampSettleNs, as a job file's stamp).
  const auto now = IdentityOf<Identity>(path_);
  if (settled_ && now.size >= 0 && now == identity_) return true;
  const Found found = ReadFound(path_);
  if (found.what != Found::Plain || found.note != note_) return false;
  identity_ = IdentityOf<Identity>(found.st);
  const bool wholeSeconds = identity_.changedNs % 1'000'000'000 == 0;
  settled_ = NowNs() - identity_.changedNs >= (wholeSeconds ? 20 : 1) * detail::gStampSettleNs;
  return true;
}

detail::JobFileLock detail::LockJobFile(const QString& path, int waitMs, const JobHolder* takingOverFrom) {
  const QString file = ResolvedJobFile(path);
  // A file of more than one name: a copy that opens it by another name takes
  // another lock, so none of its names can lock it.
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
    JobFileLock many;
    many.unlockable = QStringLiteral(
                          "The job file %1 has %2 names (hard links), so a copy that opens it by another name "
                          "would not see its lock.")
                          .arg(QDir::toNativeSeparators(file))
                          .arg(st.st_nlink);
    many.manyNames = true;
    return many;
  }
  // A jobs folder that is gone (a share not mounted) is told as such, not as a lock.
  const QString folder = QFileInfo(file).absolutePath();
  struct stat at {};
  const int found = ::stat(QFile::encodeName(folder).constData(), &at);
  const int error = found == 0 ? ENOTDIR : errno;
  if ((found != 0 && (error == ENOENT || error == ENOTDIR)) || (found == 0 && !S_ISDIR(at.st_mode))) {
    JobFileLock gone;
    gone.unlockable =
        QStringLiteral("The jobs folder %1 is not there (%2).").arg(QDir::toNativeSeparators(folder), Reason(error));
    gone.noFolder = true;
    return gone;
  }
  const QByteArray note = HolderNote();
  const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 16) + '\n';
  // Lock files of a shared jobs folder are as open to its users as the job files are.
  auto lock = std::make_shared<platform::FileLock>(file, waitMs, 0666);
  if (lock->locked()) {
    // Noted at once: a copy that finds the kernel lock held while this one
    // makes its holder file or takes it over is told who it is.
    (void)lock->setNote(note);
    // The holder file too, for copies that get no kernel lock here (another
    // computer's mount of the folder); one of such a copy holds the job all
    // the same. Where none can be made, the kernel lock holds it alone,
    // but for the technician's take-over: the copy it takes the job over
    // from sees no kernel lock of this one's, only a holder file in its
    // own one's place, so one that cannot be made fails it.
    HolderFileTry held = TryHolderFile(file, true, takingOverFrom, note + token);
    if (held.heldBy && held.mayTakeOver) RemoveWhatEndedCopiesLeft(file, note + token);
    if (held.heldBy) return {nullptr, nullptr, held.heldBy, held.mayTakeOver, {}, false, false, file};
    if (!held.made && takingOverFrom) {
      JobFileLock failed;
      failed.unlockable = QStringLiteral(
                              "The job file %1 could not be taken over from %2, as the lock file %3 could not be "
                              "made in its place (%4).")
                              .arg(QDir::toNativeSeparators(file), takingOverFrom->Text(),
                                   QDir::toNativeSeparators(HolderFilePath(file)), held.whyNot);
      failed.resolved = file;
      return failed;
    }
    if (!held.made) jobs::RemoveLeftovers(file, note + token, true);
    return {lock, held.made, std::nullopt, false, {}, false, false, file};
  }
  if (lock->heldElsewhere()) {
    // The holder's own holder file names it where its note in the lock may not.
    // (This process's own names it where the note does not.) The holder the
    // technician takes the job over from holds it no more: the copy taking
    // it over (its claim, else its note in the lock) is named.
    const HolderFileTry other = TryHolderFile(file, false, takingOverFrom);
    JobFileLock held;
    held.heldBy = other.heldBy && !NamesThisProcess(*other.heldBy) ? *other.heldBy
                                                                   : HolderOf(platform::FileLock::Note(file));
    held.resolved = file;
    return held;
  }
  // No kernel lock to be had here: the holder file in its stead.
  HolderFileTry held = TryHolderFile(file, true, takingOverFrom, note + token);
  if (held.made) return {nullptr, held.made, std::nullopt, false, {}, false, false, file};
  if (held.heldBy && held.mayTakeOver) RemoveWhatEndedCopiesLeft(file, note + token);
  if (held.heldBy) return {nullptr, nullptr, held.heldBy, held.mayTakeOver, {}, false, false, file};
  JobFileLock none;
  none.unlockable = QStringLiteral("The lock %1 cannot be taken (%2), nor the lock file %3 made in its stead (%4).")
                        .arg(QDir::toNativeSeparators(lock->lockPath()), lock->reason(),
                             QDir::toNativeSeparators(HolderFilePath(file)), held.whyNot);
  none.resolved = file;
  return none;
}

detail::HolderFileRemade detail::RemakeHolderFile(const QString& resolvedFile) {
  const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 16) + '\n';
  HolderFileTry held = TryHolderFile(resolvedFile, true, nullptr, HolderNote() + token);
  if (held.heldBy && NamesThisProcess(*held.heldBy)) held.heldBy.reset();
  return {std::move(held.made), std::move(held.heldBy)};
}

void detail::RemoveLeftovers(const QString& resolvedFile) {
  const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 16) + '\n';
  jobs::RemoveLeftovers(resolvedFile, HolderNote() + token, false);
}

std::optional<JobHolder> detail::HolderFileHeldBy(const QString& resolvedFile) {
  const HolderFileTry other = TryHolderFile(resolvedFile, false, nullptr);
  if (!other.heldBy || NamesThisProcess(*other.heldBy)) return std::nullopt;
  return other.heldBy;
}

std::optional<JobHolder> detail::JobFileHolder(const QString& path) {
  const QString file = ResolvedJobFile(path);
  // The holder file first: every holder keeps one where it can, and its note
  // is its own (a kernel holder may have found the lock's note unwritable).
  const HolderFileTry other = TryHolderFile(file, false, nullptr);
  if (other.heldBy && !NamesThisProcess(*other.heldBy)) return other.heldBy;
  if (platform::FileLock::LockFileExists(file)) {
    const platform::FileLock probe(file, 0, 0666);
    if (probe.heldElsewhere()) {
      JobHolder holder = HolderOf(platform::FileLock::Note(file));
      if (!NamesThisProcess(holder)) return holder;
    }
  }
  return std::nullopt;
}

QString detail::KeepBeside(const QString& path, const char* what, const QByteArray& bytes, QString* whyNot) {
  return platform::KeepBeside(ResolvedJobFile(path), QString::fromLatin1(what), bytes, whyNot);
}

namespace {

// 0 when the file at name is gone (already, or a name too long to be
// there), else why not.
int RemovedOrWhyNot(const QString& name) {
  return platform::RemoveFile(name) || errno == ENOENT || errno == ENAMETOOLONG ? 0 : errno;
}

// Removes what is left of the job whose file at path is gone, under the
// job's lock (link: path is a link, whose file's lock is not its own): its
// journal, the copies kept of it, its holder file and lock file, then puts
// the folder on the disk. Returns what could not go, as the technician is
// told it.
QStringList RemoveWhatIsLeft(const QString& path, detail::JobFileLock& lock, bool link) {
  QStringList left;
  const auto tell = [&](const char* what, const QString& name, int error) {
    left << QStringLiteral("%1 %2 could not be removed (%3).")
                .arg(QString::fromLatin1(what), QFileInfo(name).fileName(), Reason(error));
  };
  const auto removeOrTell = [&](const char* what, const QString& name) {
    if (const int error = RemovedOrWhyNot(name); error != 0) tell(what, name, error);
  };
  const QString journal = JobJournalPath(path);
  removeOrTell("Its journal", journal);
  for (const QString& kept : KeptJournals(journal)) removeOrTell("The copy of its journal", kept);
  // The holder file goes with the job's holder: one left would name this
  // copy to the others for as long as it runs. (The holder tries again as
  // it lets go: only one still there is told.)
  const bool lockless = !lock.lock && lock.holderFile;
  const QString held = lock.holderFile && lock.holderFile->StillHeld() ? lock.holderFile->path() : QString();
  const int heldError = held.isEmpty() ? 0 : RemovedOrWhyNot(held);
  lock.holderFile.reset();
  if (struct stat st{}; heldError != 0 && ::lstat(QFile::encodeName(held).constData(), &st) == 0)
    tell("Its lock file", held, heldError);
  // The lock file goes as the lock is let go; one left is told as the rest.
  const QString lockFile = platform::FileLock::LockPathOf(path);
  if (lock.lock && !link && !lock.lock->removeLockFile() && errno != ENOENT) tell("Its lock file", lockFile, errno);
  // Where no kernel lock could be had, its file locked no one: it goes too
  // (a folder at its name, what kept the lock from being had, stays unsaid).
  if (struct stat st{};
      lockless && !link && ::lstat(QFile::encodeName(lockFile).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
    removeOrTell("Its lock file", lockFile);
  // The names gone are on the disk before the job counts as deleted.
  if (const QString unsynced = platform::SyncFolderOf(path); !unsynced.isEmpty())
    left << QStringLiteral("Its folder could not be written to the disk (%1): a power cut may bring the job back.")
                .arg(unsynced);
  return left;
}

// What a deletion cut off (its file gone first) left beside no job file at
// path: its journal, the copies kept of it, its holder file and its lock
// file. They go, under the job's lock, while no file is there; a copy that
// holds the name keeps them.
void RemoveWhatADeletionLeft(const QString& path) {
  const auto there = [](const QString& name) {
    struct stat st {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
  };
  if (there(path)) return;
  const QString journal = JobJournalPath(path);
  if (!there(journal) && !there(detail::HolderFilePath(path)) && !platform::FileLock::LockFileExists(path) &&
      KeptJournals(journal).isEmpty())
    return;
  detail::JobFileLock lock = detail::LockJobFile(path, 0);
  if (lock.taken() && !there(path)) (void)RemoveWhatIsLeft(path, lock, false);
}

}  // namespace

std::shared_ptr<Job> JobStore::OpenJob(const QString& jobName, const QString& jobsFolder, QString* notice) const {
  if (notice) notice->clear();
  if (!IsPlainJobName(jobName))
    platform::Raise(platform::err::BadFileName,
                    QStringLiteral("\"%1\" cannot be the name of a job file.").arg(jobName));
  auto job = std::make_shared<Job>(jobsFolder);
  const QString path = JobFilePath(jobsFolder, jobName);
  // The lock is taken before the file is read, so that no other copy writes
  // it between the reading and the holding; a job with no file yet takes it
  // when it is first saved. The wait is short: a holder keeps a job for as
  // long as it is open, and a probe of the welcome list lets it go at once.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    job->TakeLock(path, detail::LockJobFile(path, kOpenLockWaitMs));
  }
  const std::optional<QByteArray> bytes = ReadBytes(path);
  if (!bytes) {
    // A new job: what a deletion cut off left of an earlier one of its name goes.
    RemoveWhatADeletionLeft(path);
    job->Header()->setJobName(jobName);
    return job;
  }
  ReadJobFile(*bytes, QFileInfo(path).fileName(), *job);
  // The devices found since the file was written.
  const QString journalPath = JobJournalPath(detail::ResolvedJobFile(path));
  JournalFold fold;
  std::optional<QByteArray> journal;
  QString unreadable;
  struct stat journalFile {};
  if (QFileInfo(journalPath).isFile()) {
    QFile file(journalPath);
    if (file.open(QIODevice::ReadOnly)) journal = file.readAll();
    if (!journal || file.error() != QFileDevice::NoError || ::fstat(file.handle(), &journalFile) != 0) {
      unreadable = file.errorString();
      journal.reset();
    }
  }
  // The file's digest, from the bytes just read: a journal names its file by
  // it, so the first device found in the job goes to the journal without the
  // file being read and hashed again then.
  const QByteArray digest = JobFileDigest(*bytes);
  if (journal) fold = FoldJobJournal(*journal, digest, *job);
  job->FileHolds(path, *bytes, fold.folded, digest);
  if (journal) {
    job->file_.journal = *journal;
    job->file_.journalDevice = journalFile.st_dev;
    job->file_.journalInode = journalFile.st_ino;
  }
  // A journal of another file, or one that gave less than it holds, is no
  // journal to append to: the next save writes the job whole.
  if ((journal && !(fold.ofThisFile && fold.damaged.isEmpty())) || !unreadable.isEmpty()) job->file_.appendable = false;
  // A journal of another file whose records are all in the file is one a
  // save left behind: it goes with the next save.
  const bool otherFile = journal && !fold.ofThisFile && fold.damaged.isEmpty() && fold.notInFile > 0;
  if (fold.damaged.isEmpty() && unreadable.isEmpty() && !otherFile) return job;

  const QString journalName = QFileInfo(journalPath).fileName();
  // Another version's journal is none of this job's: the job's holder sets
  // it aside itself, so that it is kept and told once (a copy that only
  // reads the job keeps a copy of it, and leaves it to the holder).
  const bool setAside = otherFile && !job->ReadOnly();
  QString why;
  const QString kept = KeepJournal(journalPath, otherFile ? "other-file" : "damaged",
                                   unreadable.isEmpty() && !setAside ? journal : std::nullopt, &why);
  if (setAside && !kept.isEmpty()) job->file_.journal.clear();
  if (notice)
    *notice = JournalNotice(journalName, fold, unreadable) + QLatin1Char(' ') +
              (kept.isEmpty() ? QStringLiteral("The journal could not be kept beside the job: %1.").arg(why)
                              : QStringLiteral("The journal was kept beside the job as %1.").arg(kept));
  return job;
}

std::shared_ptr<JobHeader> JobStore::ReadJobHeader(const QString& jobName, const QString& jobsFolder,
                                                   QString* whyNot) const {
  if (whyNot) whyNot->clear();
  const QString path = JobFilePath(jobsFolder, jobName);
  if (!IsPlainJobName(jobName)) {
    if (whyNot)
      *whyNot = QStringLiteral("%1: \"%2\" cannot be the name of a job file.").arg(QFileInfo(path).fileName(), jobName);
    return nullptr;
  }
  try {
    // The header is written before the devices: the file is read only as
    // far as it takes (a file of another order is read further, to its end).
    QFile file;
    if (!OpenJobFile(path, file)) return nullptr;
    QByteArray bytes;
    std::shared_ptr<JobHeader> header;
    for (qint64 chunk = 64 * 1024; !header; chunk *= 2) {
      const QByteArray more = ReadMore(path, file, chunk);
      bytes += more;
      header = ReadJobFileHeader(bytes, QFileInfo(path).fileName(), more.size() < chunk);
    }
    // A listed job must open, and it opens by its header's name.
    if (!IsPlainJobName(header->JobName()))
      platform::Raise(platform::err::BadFileFormat,
                      QStringLiteral("%1: header.JobName: \"%2\" cannot be the name of a job file.")
                          .arg(QFileInfo(path).fileName(), header->JobName()));
    header->setHeldBy(detail::JobFileHolder(path));
    return header;
  } catch (const std::exception&) {
    if (whyNot) *whyNot = platform::CurrentError().description();
    return nullptr;
  }
}

std::optional<JobHolder> JobStore::JobHeldBy(const QString& jobName, const QString& jobsFolder) const {
  if (!IsPlainJobName(jobName)) return std::nullopt;
  return detail::JobFileHolder(JobFilePath(jobsFolder, jobName));
}

bool JobStore::DeleteJob(const QString& jobName, const QString& jobsFolder, QString* whyNot) const {
  const auto fail = [whyNot](const QString& why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  if (whyNot) whyNot->clear();
  if (!IsPlainJobName(jobName)) return fail(QStringLiteral("\"%1\" cannot be the name of a job file.").arg(jobName));
  const QString path = JobFilePath(jobsFolder, jobName);
  const QString fileName = QFileInfo(path).fileName();
  QFile file(path);
  if (!file.exists()) {
    // No job, but what a deletion cut off left of one goes.
    RemoveWhatADeletionLeft(path);
    return fail(QStringLiteral("%1: %2").arg(path, Reason(ENOENT)));
  }
  // A job another copy has open stays: that copy would write it back. The
  // lock is held through the deletion and goes with the job.
  detail::JobFileLock lock = detail::LockJobFile(path, 0);
  if (lock.heldBy)
    return fail(QStringLiteral("%1 is open in another copy of the program: %2.").arg(fileName, lock.heldBy->Text()));
  // The file goes first: until it has, the job is whole (its journal
  // beside it), and once it has, there is no job, whatever else is left. A
  // journal left (the deletion cut off) names a file no longer there: it is
  // never taken into another file, and goes with the next deletion, opening
  // or new job of the name. A read-only file goes too; a link goes without
  // touching what it leads to (nor the lock of that file).
  const bool link = QFileInfo(path).isSymLink();
  if (!link) file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
  if (const int error = RemovedOrWhyNot(path); error != 0)
    return fail(
        QStringLiteral("%1 could not be removed (%2): the job is kept as it was.").arg(fileName, Reason(error)));
  // What is left once the file has gone is told: the deletion is not done.
  const QStringList left = RemoveWhatIsLeft(path, lock, link);
  if (left.isEmpty()) return true;
  return fail(QStringLiteral("%1 was removed. %2").arg(fileName, left.join(QLatin1Char(' '))));
}

}  // namespace jobs
