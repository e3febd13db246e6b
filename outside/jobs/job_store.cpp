#include "outside/jobs/job_store.h"

#include "outside/jobs/job_file.h"
#include "platform/error.h"
#include "platform/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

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

JobStore& JobStore::Global() {
  static JobStore store;  // keeps nothing between calls
  return store;
}

namespace {

// The bytes of a job file, or nothing when it does not exist.
std::optional<QByteArray> ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly))
    platform::Raise(platform::err::PathFileAccess, QStringLiteral("%1: %2").arg(path, file.errorString()));
  return file.readAll();
}

// The files kept beside path as "<path>.<what>-<yyyyMMdd-hhmmss>", with
// "-2", "-3", ... when that name was taken; what is a pattern.
QStringList KeptFiles(const QString& path, const QString& what) {
  const QFileInfo file(path);
  const QRegularExpression kept(
      QStringLiteral("^%1\\.(%2)-\\d{8}-\\d{6}(-\\d+)?$").arg(QRegularExpression::escape(file.fileName()), what));
  QStringList out;
  const QDir folder = file.absoluteDir();
  for (const QString& name :
       folder.entryList({file.fileName() + QStringLiteral(".*-*")}, QDir::Files | QDir::Hidden | QDir::System))
    if (kept.match(name).hasMatch()) out << folder.filePath(name);
  return out;
}

// The journals kept beside a job file (job_store.h).
QStringList KeptJournals(const QString& journalPath) {
  return KeptFiles(journalPath, QStringLiteral("damaged|other-file"));
}

// A name for a file kept beside path that no file (nor link) has.
QString FreeKeptName(const QString& path, const char* what) {
  const QString stem = path + QLatin1Char('.') + QLatin1String(what) + QLatin1Char('-') +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString aside = stem;
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
    aside = stem + QLatin1Char('-') + QString::number(n);
  return aside;
}

// Keeps a journal as it was found beside the job: a copy of its bytes, as
// it stays the job's journal until the job is next written whole (one copy
// for the same bytes), or, when it could not be read, the file itself.
// Returns the name it is kept under, or "" with the reason in whyNot.
QString KeepJournal(const QString& journalPath, const char* what, const std::optional<QByteArray>& bytes,
                    QString* whyNot) {
  if (bytes) return detail::KeepBeside(journalPath, what, *bytes, whyNot);
  const QString aside = FreeKeptName(journalPath, what);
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

QString detail::KeepBeside(const QString& path, const char* what, const QByteArray& bytes, QString* whyNot) {
  for (const QString& kept : KeptFiles(path, QRegularExpression::escape(QLatin1String(what))))
    if (QFileInfo(kept).size() == bytes.size() && ReadBytes(kept) == bytes) return QFileInfo(kept).fileName();
  const QString aside = FreeKeptName(path, what);
  if (const QString why = platform::TryWriteWholeFile(aside, bytes); !why.isEmpty()) {
    if (whyNot) *whyNot = why;
    return QString();
  }
  return QFileInfo(aside).fileName();
}

std::shared_ptr<Job> JobStore::OpenJob(const QString& jobName, const QString& jobsFolder, QString* notice) const {
  if (notice) notice->clear();
  if (!IsPlainJobName(jobName))
    platform::Raise(platform::err::BadFileName,
                    QStringLiteral("\"%1\" cannot be the name of a job file.").arg(jobName));
  auto job = std::make_shared<Job>(jobsFolder);
  const QString path = JobFilePath(jobsFolder, jobName);
  const std::optional<QByteArray> bytes = ReadBytes(path);
  if (!bytes) {
    job->Header()->setJobName(jobName);
    return job;
  }
  ReadJobFile(*bytes, QFileInfo(path).fileName(), *job);
  // The devices found since the file was written.
  const QString journalPath = JobJournalPath(path);
  JournalFold fold;
  std::optional<QByteArray> journal;
  QString unreadable;
  if (QFileInfo(journalPath).isFile()) {
    QFile file(journalPath);
    if (file.open(QIODevice::ReadOnly)) journal = file.readAll();
    if (!journal || file.error() != QFileDevice::NoError) {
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
    QFile file(path);
    if (!file.exists()) return nullptr;
    if (!file.open(QIODevice::ReadOnly))
      platform::Raise(platform::err::PathFileAccess, QStringLiteral("%1: %2").arg(path, file.errorString()));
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
    return header;
  } catch (const std::exception&) {
    if (whyNot) *whyNot = platform::CurrentError().description();
    return nullptr;
  }
}

bool JobStore::DeleteJob(const QString& jobName, const QString& jobsFolder) const {
  if (!IsPlainJobName(jobName)) return false;
  const QString path = JobFilePath(jobsFolder, jobName);
  QFile file(path);
  if (!file.exists()) return false;
  // A read-only file goes too; a link goes without touching what it leads to.
  if (!QFileInfo(path).isSymLink())
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
  if (!file.remove()) return false;
  // What the journal held belongs to the job: it goes with it.
  const QString journal = JobJournalPath(path);
  QFile::remove(journal);
  for (const QString& kept : KeptJournals(journal)) QFile::remove(kept);
  return true;
}

}  // namespace jobs
