#pragma once
// The job store: saved balancing jobs, one file "<job name>.awb" each in a
// jobs folder (job_file.h gives the format).
//
// A job name becomes part of a path only when it is a plain file name
// (IsPlainJobName): the names come from the technician and from the headers
// of job files, and a crafted name must never reach a file outside the jobs
// folder. Opening refuses any other name with error 52, saving and deleting
// report it as a failure.
#include "outside/jobs/job_model.h"

#include <QFile>
#include <QString>
#include <memory>
#include <optional>

namespace jobs {

// True for a name that can stand as a file name in the jobs folder: not
// empty, no "/" or "\", no "..", no control character.
bool IsPlainJobName(const QString& name);

// <jobsFolder>/<jobName>.awb, or the job's file whose extension is written in
// another case (".AWB") when only that one exists (the name is not checked).
QString JobFilePath(const QString& jobsFolder, const QString& jobName);

namespace detail {
// Keeps bytes beside the file at path as "<path>.<what>-<yyyyMMdd-hhmmss>"
// (platform/kept_copy.h: "-2", "-3", ... when that name is taken, a name
// too long cut to fit); bytes already kept so under that what are not kept
// again. Returns the name (no folder) they are kept under, or "" with the
// reason in whyNot.
QString KeepBeside(const QString& path, const char* what, const QByteArray& bytes, QString* whyNot);

// How opening a file of the store went: a pipe, a device or a folder in its
// place is opened without waiting and closed again (NotPlain).
enum class PlainFile { Opened, Missing, CannotOpen, NotPlain };
// Opens the file at path for reading (ReadOnly) or for appending
// (WriteOnly | Append, made when missing) into file, never waiting on it.
PlainFile OpenPlainFile(const QString& path, QIODevice::OpenMode mode, QFile& file);
// "<path> is not a plain file (...)": what a refusal of such a file says.
QString NotPlainText(const QString& path);
// True when something that is no plain file (a link to one is) stands at path.
bool NotPlainAt(const QString& path);

// The lock of the job file at path, taken (waiting up to waitMs) and noted
// with who holds it, or, when another holds it, who that is.
struct JobFileLock {
  std::shared_ptr<platform::FileLock> lock;  // nullptr when not taken
  std::optional<JobHolder> heldBy;           // when another holds it
};
JobFileLock LockJobFile(const QString& path, int waitMs);
// Who holds the lock of the job file at path, when another copy of the
// program does (nothing when no one does, or this process's own jobs do).
// The lock is tried only when a lock file is there.
std::optional<JobHolder> JobFileHolder(const QString& path);
}  // namespace detail

class JobStore {
 public:
  // The program's job store.
  static JobStore& Global();

  // The job stored in jobsFolder under jobName; a new empty job (its header
  // named jobName, inch-pound) when no such file exists. Raises 52 for a
  // name that is not a plain file name, 75 when the file cannot be read (or
  // is no plain file) and 321 (naming the file) when it is not a job file;
  // the file is never changed. The job takes the file's lock before reading
  // it; when another copy of the program (or another job object) holds it,
  // the job opens read-only, naming that copy (Job::ReadOnly, HeldBy).
  //
  // The devices of the file's journal are folded in (job_file.h). A journal
  // that cannot be read, or has lines that are no device record (its first
  // line included), gives every record it can and is kept as it was found
  // beside the job, as "<journal>.damaged-<yyyyMMdd-hhmmss>" (once for the
  // same content). A journal of another version of the file (the file was
  // written anew, or restored from a copy with the journal left beside it)
  // gives nothing; unless every record it holds is in the file already (a
  // save ended before its journal went), it is kept too, as
  // "<journal>.other-file-<yyyyMMdd-hhmmss>". notice (when given) then says,
  // for the technician, what was left out and where the journal was kept,
  // and is empty otherwise. The next save writes the job whole.
  std::shared_ptr<Job> OpenJob(const QString& jobName, const QString& jobsFolder, QString* notice = nullptr) const;

  // The header of the job stored under jobName, or nullptr when there is no
  // such file, it cannot be read as a job file or its header's name is no
  // plain file name, so that the job could not be opened by it; whyNot (when
  // given) then holds the reason, naming the file ("" when there is no file).
  // The header's HeldBy names another copy of the program that has the job
  // open (JobHeldBy).
  std::shared_ptr<JobHeader> ReadJobHeader(const QString& jobName, const QString& jobsFolder,
                                           QString* whyNot = nullptr) const;

  // Who has the job stored under jobName open to save it, when another
  // copy of the program does; nothing otherwise (this process's jobs aside).
  std::optional<JobHolder> JobHeldBy(const QString& jobName, const QString& jobsFolder) const;

  // Deletes the file of the job stored under jobName (also a read-only one)
  // and its journal, kept journals and lock included; False when the name is
  // no plain file name, there is no such file, another copy of the program
  // has the job open (JobHeldBy) or it could not be deleted (then nothing is).
  bool DeleteJob(const QString& jobName, const QString& jobsFolder) const;
};

}  // namespace jobs
