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
#include <QRandomGenerator>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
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

// The bytes of a job file, or nothing when it does not exist.
std::optional<QByteArray> ReadBytes(const QString& path) {
  QFile file;
  if (!OpenJobFile(path, file)) return std::nullopt;
  return file.readAll();
}

// This copy's note in the lock of a job it holds: user, computer, since
// (UTC) and process, a line each.
QByteArray HolderNote() {
  QString user;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) user = QString::fromLocal8Bit(pw->pw_name);
  if (user.isEmpty()) user = qEnvironmentVariable("USER");
  const auto line = [](QString text) {
    for (QChar& c : text)
      if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return text.toUtf8() + '\n';
  };
  return line(user) + line(QSysInfo::machineHostName()) + line(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)) +
         line(QString::number(::getpid()));
}

// Whose note names this computer and a process that is gone.
bool NamesAProcessGone(const JobHolder& holder) {
  return holder.host == QSysInfo::machineHostName() && holder.pid > 0 && ::kill(pid_t(holder.pid), 0) != 0 &&
         errno == ESRCH;
}

bool NamesThisProcess(const JobHolder& holder) {
  return holder.host == QSysInfo::machineHostName() && holder.pid == ::getpid();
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
  const int flags = (append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && !append) return PlainFile::Missing;
    // A pipe no one reads opens for writing as "no such device"; a folder as "is a directory".
    if (error == ENXIO || error == EISDIR) return PlainFile::NotPlain;
    file.setFileName(path);
    (void)file.open(append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadOnly);
    return PlainFile::CannotOpen;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return PlainFile::NotPlain;
  }
  // A plain file never waits: the descriptor may block as any other.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadOnly,
                 QFileDevice::AutoCloseHandle)) {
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
  return a.user == b.user && a.host == b.host && a.pid == b.pid && a.since == b.since;
}

// The holder file of a job file and what was found there.
struct HolderFileTry {
  std::shared_ptr<detail::HolderFile> made;
  std::optional<JobHolder> heldBy;
  bool mayTakeOver = false;
  QString whyNot;  // why it could not be made (the system's reason)
};

// Makes the holder file of file (make), or only looks at it. One that names
// a process gone on this computer, or takingOverFrom, holds no one; it is
// removed first, unless only looked at by one that holds no lock (a look
// from the job list).
HolderFileTry TryHolderFile(const QString& file, bool make, const JobHolder* takingOverFrom, bool mayRemove = true) {
  const QString path = detail::HolderFilePath(file);
  const QByteArray native = QFile::encodeName(path);
  // A token after the note tells this holder's file from another's of the same second.
  const QByteArray note = HolderNote() + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + '\n';
  for (int tries = 0; tries < 4; ++tries) {
    if (make) {
      const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        const bool written = ::write(fd, note.constData(), size_t(note.size())) == ssize_t(note.size());
        const int error = errno != 0 ? errno : EIO;
        ::close(fd);
        if (written) return {std::make_shared<detail::HolderFile>(path, note), std::nullopt, false, {}};
        ::unlink(native.constData());
        return {nullptr, std::nullopt, false, QString::fromLocal8Bit(std::strerror(error))};
      }
      if (errno != EEXIST) return {nullptr, std::nullopt, false, QString::fromLocal8Bit(std::strerror(errno))};
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
      if (!make) return {};
      continue;  // gone meanwhile: made again
    }
    // Something that is no plain file stands at its name: it holds no one.
    const std::optional<QByteArray> found = S_ISREG(st.st_mode) ? ReadSmallPlainFile(path) : std::nullopt;
    if (!found) return {nullptr, std::nullopt, false, QString::fromLocal8Bit(std::strerror(EEXIST))};
    const JobHolder holder = NotedHolder(*found);
    if (NamesAProcessGone(holder) || (takingOverFrom && SameHolder(holder, *takingOverFrom))) {
      if (!mayRemove) return {};
      // Removed only while it still holds what was read.
      if (ReadSmallPlainFile(path) == found) ::unlink(native.constData());
      if (!make) return {};
      continue;
    }
    // Another computer's holder cannot be asked whether it is still there:
    // the technician, told who it is, may take the job over.
    return {nullptr, holder, holder.host != QSysInfo::machineHostName(), {}};
  }
  return {nullptr, std::nullopt, false, QString::fromLocal8Bit(std::strerror(EEXIST))};
}

}  // namespace

detail::HolderFile::~HolderFile() {
  if (StillHeld()) ::unlink(QFile::encodeName(path_).constData());
}

bool detail::HolderFile::StillHeld() const { return ReadSmallPlainFile(path_) == note_; }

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
  // Lock files of a shared jobs folder are as open to its users as the job files are.
  auto lock = std::make_shared<platform::FileLock>(file, waitMs, 0666);
  if (lock->locked()) {
    // A holder file left by a copy that got no kernel lock here (another
    // computer's mount of the folder) holds the job all the same.
    HolderFileTry other = TryHolderFile(file, false, takingOverFrom);
    if (other.heldBy) return {nullptr, nullptr, other.heldBy, other.mayTakeOver, {}, false};
    (void)lock->setNote(HolderNote());
    return {lock, nullptr, std::nullopt, false, {}, false};
  }
  if (lock->heldElsewhere()) return {nullptr, nullptr, HolderOf(platform::FileLock::Note(file)), false, {}, false};
  // No kernel lock to be had here: the holder file in its stead.
  HolderFileTry held = TryHolderFile(file, true, takingOverFrom);
  if (held.made) return {nullptr, held.made, std::nullopt, false, {}, false};
  if (held.heldBy) return {nullptr, nullptr, held.heldBy, held.mayTakeOver, {}, false};
  JobFileLock none;
  none.unlockable = QStringLiteral("The lock %1 cannot be taken (%2), nor the lock file %3 made in its stead (%4).")
                        .arg(QDir::toNativeSeparators(lock->lockPath()), lock->reason(),
                             QDir::toNativeSeparators(HolderFilePath(file)), held.whyNot);
  return none;
}

std::optional<JobHolder> detail::JobFileHolder(const QString& path) {
  const QString file = ResolvedJobFile(path);
  if (platform::FileLock::LockFileExists(file)) {
    const platform::FileLock probe(file, 0, 0666);
    if (probe.heldElsewhere()) {
      JobHolder holder = HolderOf(platform::FileLock::Note(file));
      if (!NamesThisProcess(holder)) return holder;
    }
  }
  // Held by none, or by this process: a holder file of another copy may
  // hold it all the same.
  const HolderFileTry other = TryHolderFile(file, false, nullptr, false);
  if (!other.heldBy || NamesThisProcess(*other.heldBy)) return std::nullopt;
  return other.heldBy;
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
      const QByteArray more = file.read(chunk);
      if (file.error() != QFileDevice::NoError)
        platform::Raise(platform::err::PathFileAccess, QStringLiteral("%1: %2").arg(path, file.errorString()));
      bytes += more;
      header = ReadJobFileHeader(bytes, QFileInfo(path).fileName(), more.isEmpty() || file.atEnd());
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

bool JobStore::DeleteJob(const QString& jobName, const QString& jobsFolder) const {
  if (!IsPlainJobName(jobName)) return false;
  const QString path = JobFilePath(jobsFolder, jobName);
  QFile file(path);
  if (!file.exists()) return false;
  // A job another copy has open stays: that copy would write it back. The
  // lock is held through the deletion and goes with the job.
  const detail::JobFileLock lock = detail::LockJobFile(path, 0);
  if (lock.heldBy) return false;
  // A read-only file goes too; a link goes without touching what it leads to
  // (nor the lock of that file).
  const bool link = QFileInfo(path).isSymLink();
  if (!link) file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
  if (!file.remove()) return false;
  // What the journal held belongs to the job: it goes with it.
  const QString journal = JobJournalPath(path);
  QFile::remove(journal);
  for (const QString& kept : KeptJournals(journal)) QFile::remove(kept);
  if (lock.lock && !link) (void)lock.lock->removeLockFile();
  // Where no kernel lock could be had, its file locked no one: it goes too
  // (the holder file goes with lock).
  if (lock.holderFile && !link) (void)::unlink(QFile::encodeName(platform::FileLock::LockPathOf(path)).constData());
  return true;
}

}  // namespace jobs
