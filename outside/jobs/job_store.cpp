#include "outside/jobs/job_store.h"

#include "outside/jobs/job_file.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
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

}  // namespace

std::shared_ptr<Job> JobStore::OpenJob(const QString& jobName, const QString& jobsFolder) const {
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
  int journalled = 0;
  bool whole = true;
  QFile journal(JobJournalPath(path));
  if (journal.open(QIODevice::ReadOnly))
    journalled = FoldJobJournal(journal.readAll(), JobFileDigest(*bytes), *job, &whole);
  job->FileHolds(path, *bytes, journalled);
  // A journal cut short is no journal to append to: the next save writes the job whole.
  if (!whole) job->file_.path.clear();
  return job;
}

std::shared_ptr<JobHeader> JobStore::ReadJobHeader(const QString& jobName, const QString& jobsFolder) const {
  if (!IsPlainJobName(jobName)) return nullptr;
  const QString path = JobFilePath(jobsFolder, jobName);
  try {
    const std::optional<QByteArray> bytes = ReadBytes(path);
    if (!bytes) return nullptr;
    auto header = ReadJobFileHeader(*bytes, QFileInfo(path).fileName());
    // A listed job must open, and it opens by its header's name.
    if (!IsPlainJobName(header->JobName()))
      platform::Raise(platform::err::BadFileFormat,
                      QStringLiteral("%1: header.JobName: \"%2\" cannot be the name of a job file.")
                          .arg(QFileInfo(path).fileName(), header->JobName()));
    return header;
  } catch (const std::exception&) {
    qWarning().noquote() << "Job file left out of the list:" << platform::ErrorText(platform::CurrentError());
    return nullptr;
  }
}

}  // namespace jobs
