#include "outside/jobs/job_store.h"

#include "outside/jobs/job_file.h"
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/kept_copy.h"
#include "platform/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
  switch (detail::OpenPlainFile(path, QIODevice::ReadOnly, file)) {
    case detail::PlainFile::Missing: return false;
    case detail::PlainFile::NotPlain: platform::Raise(platform::err::PathFileAccess, detail::NotPlainText(path));
    case detail::PlainFile::CannotOpen:
      platform::Raise(platform::err::PathFileAccess, QStringLiteral("%1: %2").arg(path, file.errorString()));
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

// When the process pid started, in clock ticks since the boot (the 22nd
// field of /proc/<pid>/stat); 0 when there is no such process.
qint64 StartOf(qint64 pid) {
  const QByteArray stat = FirstLineOf("/proc/" + QByteArray::number(pid) + "/stat");
  // The name (2nd field) may hold spaces and parentheses: the fields count from its end.
  const qsizetype end = stat.lastIndexOf(')');
  if (end < 0) return 0;
  const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
  constexpr int kStartAfterName = 22 - 3;  // fields 3, 4, ... follow the name
  return fields.size() > kStartAfterName ? fields[kStartAfterName].toLongLong() : 0;
}

// This process's start, read once a process (a forked child reads its own).
qint64 OwnStart() {
  thread_local pid_t of = 0;
  thread_local qint64 started = 0;
  if (of != ::getpid()) {
    of = ::getpid();
    started = StartOf(of);
  }
  return started;
}

const QString& ThisHost() {
  static const QString host = QSysInfo::machineHostName();
  return host;
}

// This copy's note in the lock of a job it holds: user, computer, since
// (UTC) and process, a line each, then a line of what tells this process
// apart: "started <start> boot <boot id> machine <machine id>". Copies
// that know only the first four lines read those.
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
  const QByteArray process =
      "started " + QByteArray::number(OwnStart()) + " boot " + BootId() + " machine " + MachineId() + '\n';
  return line(QString::fromUtf8(who)) + line(ThisHost()) + line(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)) +
         line(QString::number(::getpid())) + process;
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

// Whose note names this computer and a process that is gone: ended, or its
// number now another process's.
bool NamesAProcessGone(const JobHolder& holder) {
  switch (WhereRuns(holder)) {
    case Runs::Elsewhere: return false;
    case Runs::EarlierBoot: return true;
    case Runs::ThisBoot: break;
  }
  if (holder.pid <= 0) return false;
  if (holder.started > 0) return StartOf(holder.pid) != holder.started;
  return ::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH;
}

bool NamesThisProcess(const JobHolder& holder) {
  return WhereRuns(holder) == Runs::ThisBoot && holder.pid == ::getpid() &&
         (holder.started == 0 || holder.started == OwnStart());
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
// for the same bytes), or, when it could not be read, the file itself.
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
  if (user.isEmpty() && host.isEmpty()) return QStringLiteral("another copy of the program (it did not say whose)");
  QString text = QStringLiteral("%1 on the computer %2").arg(user, host);
  if (since.isValid())
    text += QStringLiteral(", since %1").arg(since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
  return text;
}

detail::PlainFile detail::OpenPlainFile(const QString& path, QIODevice::OpenMode mode, QFile& file) {
  const bool append = mode.testFlag(QIODevice::Append);
  // Appended to and read back (ReadWrite | Append) through one descriptor.
  const bool readToo = append && mode.testFlag(QIODevice::ReadOnly);
  const QIODevice::OpenMode appendMode = (readToo ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Append;
  const int flags = (append ? (readToo ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC |
                    O_NOCTTY;
  const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && !append) return PlainFile::Missing;
    // A pipe no one reads opens for writing as "no such device"; a folder as "is a directory".
    if (error == ENXIO || error == EISDIR) return PlainFile::NotPlain;
    file.setFileName(path);
    (void)file.open(append ? appendMode : QIODevice::ReadOnly);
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

// The bytes of the plain file at path (nothing when it is missing or no
// plain file), never waiting on what stands there.
std::optional<QByteArray> ReadSmallPlainFile(const QString& path) {
  QFile file;
  if (detail::OpenPlainFile(path, QIODevice::ReadOnly, file) != detail::PlainFile::Opened) return std::nullopt;
  return file.read(64 * 1024);
}

bool SameHolder(const JobHolder& a, const JobHolder& b) {
  return a.user == b.user && a.host == b.host && a.pid == b.pid && a.since == b.since && a.started == b.started &&
         a.boot == b.boot && a.machine == b.machine;
}

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What stands at a name where a plain file was looked for.
QString WhatStands(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder stands in its place");
  if (S_ISLNK(st.st_mode)) return QStringLiteral("a link stands in its place");
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("a pipe stands in its place");
  return QStringLiteral("a device stands in its place");
}

// The holder file of a job file and what was found there.
struct HolderFileTry {
  std::shared_ptr<detail::HolderFile> made;
  std::optional<JobHolder> heldBy;
  bool mayTakeOver = false;
  QString whyNot;  // why it could not be made (the system's reason, or what stands there)
};

// How taking a stale file over went.
enum class TakeOver { Taken, Changed, Busy, Failed };

// Replaces the file at target, found holding found (a holder that is gone),
// with note, so that of the copies taking it over at once one alone does:
// each first makes the claim of that content (a file named by its hash,
// made exclusively, holding the claimer's note), checks under it that the
// target still holds what was found, and renames its claim over it. A claim
// whose claimer is gone is taken over the same way, by the claim of that
// claim. Busy: a live copy holds the claim (claimer names it); Changed: the
// target no longer holds what was found; Failed: why says why.
TakeOver TakeOverStale(const QString& jobFile, const QString& target, const QByteArray& found, const QByteArray& note,
                       JobHolder* claimer, QString* why, int depth = 0) {
  if (depth > 4) return TakeOver::Busy;
  const QByteArray hash = QCryptographicHash::hash(found, QCryptographicHash::Sha1).toHex().left(16);
  const QString claim = platform::NameBeside(jobFile, QStringLiteral(".held.claim-") + QString::fromLatin1(hash));
  const QByteArray native = QFile::encodeName(claim);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    const bool written = ::write(fd, note.constData(), size_t(note.size())) == ssize_t(note.size());
    const int error = errno != 0 ? errno : EIO;
    ::close(fd);
    if (!written) {
      ::unlink(native.constData());
      *why = Reason(error);
      return TakeOver::Failed;
    }
  } else {
    if (errno != EEXIST) {
      *why = Reason(errno);
      return TakeOver::Failed;
    }
    // Another copy is taking the same file over, or was ended doing it.
    struct stat st {};
    const std::optional<QByteArray> claimed = ReadSmallPlainFile(claim);
    if (!claimed || ::lstat(native.constData(), &st) != 0) return TakeOver::Changed;
    *claimer = NotedHolder(*claimed);
    // A claim still empty is being written, unless it was left so long ago.
    const bool unwritten = claimer->pid <= 0;
    const bool left = unwritten ? ::time(nullptr) - st.st_mtim.tv_sec > 5 : NamesAProcessGone(*claimer);
    if (!left) return TakeOver::Busy;
    const TakeOver claimTaken = TakeOverStale(jobFile, claim, *claimed, note, claimer, why, depth + 1);
    if (claimTaken != TakeOver::Taken) return claimTaken == TakeOver::Changed ? TakeOver::Changed : claimTaken;
  }
  // The claim is this copy's: the target is replaced only while it holds
  // what was found.
  if (ReadSmallPlainFile(target) != found) {
    if (ReadSmallPlainFile(claim) == note) ::unlink(native.constData());
    return TakeOver::Changed;
  }
  if (::rename(native.constData(), QFile::encodeName(target).constData()) != 0) {
    *why = Reason(errno);
    ::unlink(native.constData());
    return TakeOver::Failed;
  }
  return TakeOver::Taken;
}

// Makes the holder file of file holding note (make), or only looks at it.
// One that names a process gone on this computer, or takingOverFrom, holds
// no one; it is taken over by one copy alone (TakeOverStale), or, only
// looked at, left as it is. Copies that find another taking it over wait a
// moment for it, and are told who took it.
HolderFileTry TryHolderFile(const QString& file, bool make, const JobHolder* takingOverFrom,
                            const QByteArray& note = {}) {
  const QString path = detail::HolderFilePath(file);
  const QByteArray native = QFile::encodeName(path);
  const auto madeHere = [&] { return HolderFileTry{std::make_shared<detail::HolderFile>(path, note), {}, false, {}}; };
  QElapsedTimer waited;
  waited.start();
  constexpr qint64 kTakeOverWaitMs = 2000;
  // Tried again while the file changes under this copy (a few times), and
  // while another takes it over (for a while).
  for (int changes = 0; changes < 64;) {
    if (make) {
      const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        const bool written = ::write(fd, note.constData(), size_t(note.size())) == ssize_t(note.size());
        const int error = errno != 0 ? errno : EIO;
        ::close(fd);
        if (written) return madeHere();
        ::unlink(native.constData());
        return {nullptr, std::nullopt, false, Reason(error)};
      }
      if (errno != EEXIST) return {nullptr, std::nullopt, false, Reason(errno)};
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
      if (!make) return {};
      ++changes;
      continue;  // gone meanwhile: made again
    }
    // Something that is no plain file stands at its name: it holds no one.
    if (!S_ISREG(st.st_mode)) return {nullptr, std::nullopt, false, WhatStands(st)};
    const std::optional<QByteArray> found = ReadSmallPlainFile(path);
    if (!found) {
      if (!make) return {};
      ++changes;
      continue;
    }
    const JobHolder holder = NotedHolder(*found);
    if (!NamesAProcessGone(holder) && !(takingOverFrom && SameHolder(holder, *takingOverFrom)))
      // Another computer's holder cannot be asked whether it is still there:
      // the technician, told who it is, may take the job over.
      return {nullptr, holder, WhereRuns(holder) == Runs::Elsewhere, {}};
    if (!make) return {};
    JobHolder claimer;
    QString why;
    switch (TakeOverStale(file, path, *found, note, &claimer, &why)) {
      case TakeOver::Taken: return madeHere();
      case TakeOver::Failed: return {nullptr, std::nullopt, false, why};
      case TakeOver::Changed: ++changes; continue;
      case TakeOver::Busy:
        // Another copy is taking it over this moment: it holds the job once it has.
        if (waited.elapsed() >= kTakeOverWaitMs) return {nullptr, claimer, WhereRuns(claimer) == Runs::Elsewhere, {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
    }
  }
  return {nullptr, std::nullopt, false, Reason(EEXIST)};
}

// A file's identity and last change, or the defaults when nothing is there.
template <typename Identity>
Identity IdentityOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

}  // namespace

detail::HolderFile::HolderFile(QString path, QByteArray note) : path_(std::move(path)), note_(std::move(note)) {
  (void)StillHeld();
}

detail::HolderFile::~HolderFile() {
  if (StillHeld()) ::unlink(QFile::encodeName(path_).constData());
}

bool detail::HolderFile::StillHeld() const {
  // The file as this holder last found it holding its note holds it still;
  // any write or another file in its place changes its identity.
  const auto now = IdentityOf<Identity>(path_);
  if (now.size >= 0 && now == identity_) return true;
  if (ReadSmallPlainFile(path_) != note_) return false;
  identity_ = now;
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
    // The holder file too, for copies that get no kernel lock here (another
    // computer's mount of the folder); one of such a copy holds the job all
    // the same. Where none can be made, the kernel lock holds it alone.
    HolderFileTry held = TryHolderFile(file, true, takingOverFrom, note + token);
    if (held.heldBy) return {nullptr, nullptr, held.heldBy, held.mayTakeOver, {}, false, false, file};
    (void)lock->setNote(note);
    return {lock, held.made, std::nullopt, false, {}, false, false, file};
  }
  if (lock->heldElsewhere()) {
    // The holder's own holder file names it where its note in the lock may not.
    // (This process's own names it where the note does not.)
    const HolderFileTry other = TryHolderFile(file, false, nullptr);
    JobFileLock held;
    held.heldBy = other.heldBy && !NamesThisProcess(*other.heldBy) ? *other.heldBy
                                                                   : HolderOf(platform::FileLock::Note(file));
    held.resolved = file;
    return held;
  }
  // No kernel lock to be had here: the holder file in its stead.
  HolderFileTry held = TryHolderFile(file, true, takingOverFrom, note + token);
  if (held.made) return {nullptr, held.made, std::nullopt, false, {}, false, false, file};
  if (held.heldBy) return {nullptr, nullptr, held.heldBy, held.mayTakeOver, {}, false, false, file};
  JobFileLock none;
  none.unlockable = QStringLiteral("The lock %1 cannot be taken (%2), nor the lock file %3 made in its stead (%4).")
                        .arg(QDir::toNativeSeparators(lock->lockPath()), lock->reason(),
                             QDir::toNativeSeparators(HolderFilePath(file)), held.whyNot);
  none.resolved = file;
  return none;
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
  QString why;
  const QString kept = KeepJournal(journalPath, otherFile ? "other-file" : "damaged",
                                   unreadable.isEmpty() ? journal : std::nullopt, &why);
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
  if (!file.exists()) return fail(QStringLiteral("%1: %2").arg(path, Reason(ENOENT)));
  // A job another copy has open stays: that copy would write it back. The
  // lock is held through the deletion and goes with the job.
  detail::JobFileLock lock = detail::LockJobFile(path, 0);
  if (lock.heldBy)
    return fail(QStringLiteral("%1 is open in another copy of the program: %2.").arg(fileName, lock.heldBy->Text()));
  // 0 when the file at name is gone (already, or a name too long to be
  // there), else why not.
  const auto remove = [](const QString& name) {
    return platform::RemoveFile(name) || errno == ENOENT || errno == ENAMETOOLONG ? 0 : errno;
  };
  // The file goes first: until it has, the job is whole (its journal
  // beside it), and once it has, there is no job, whatever else is left. A
  // journal left (the deletion cut off) names a file no longer there: it is
  // never taken into another file, and beside a new job's file of the name
  // it is kept and told as another version's (job_file.h). A read-only
  // file goes too; a link goes without touching what it leads to (nor the
  // lock of that file).
  const bool link = QFileInfo(path).isSymLink();
  if (!link) file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
  if (const int error = remove(path); error != 0)
    return fail(
        QStringLiteral("%1 could not be removed (%2): the job is kept as it was.").arg(fileName, Reason(error)));
  // What is left once the file has gone is told: the deletion is not done.
  QStringList left;
  const auto removeOrTell = [&](const char* what, const QString& name) {
    if (const int error = remove(name); error != 0)
      left << QStringLiteral("%1 %2 could not be removed (%3).")
                  .arg(QString::fromLatin1(what), QFileInfo(name).fileName(), Reason(error));
  };
  const QString journal = JobJournalPath(path);
  removeOrTell("Its journal", journal);
  for (const QString& kept : KeptJournals(journal)) removeOrTell("The copy of its journal", kept);
  // The holder file goes with the job's holder: one left would name this
  // copy to the others for as long as it runs. (The holder tries again as
  // it lets go: only one still there is told.)
  const bool lockless = !lock.lock && lock.holderFile;
  const QString held = lock.holderFile && lock.holderFile->StillHeld() ? lock.holderFile->path() : QString();
  const int heldError = held.isEmpty() ? 0 : remove(held);
  lock.holderFile.reset();
  if (struct stat st{}; heldError != 0 && ::lstat(QFile::encodeName(held).constData(), &st) == 0)
    left << QStringLiteral("Its lock file %1 could not be removed (%2).")
                .arg(QFileInfo(held).fileName(), Reason(heldError));
  if (lock.lock && !link) (void)lock.lock->removeLockFile();
  // Where no kernel lock could be had, its file locked no one: it goes too.
  if (lockless && !link) (void)remove(platform::FileLock::LockPathOf(path));
  // The names gone are on the disk before the job counts as deleted.
  if (const QString unsynced = platform::SyncFolderOf(path); !unsynced.isEmpty())
    left << QStringLiteral("Its folder could not be written to the disk (%1): a power cut may bring the job back.")
                .arg(unsynced);
  if (left.isEmpty()) return true;
  return fail(QStringLiteral("%1 was removed. %2").arg(fileName, left.join(QLatin1Char(' '))));
}

}  // namespace jobs
