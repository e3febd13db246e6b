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
#include <utility>

namespace platform::detail {
struct FileCalls;
}  // namespace platform::detail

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
// (WriteOnly | Append, made when missing) into file, never waiting on it;
// CannotOpen: why (when given) holds the system's reason for the failed call.
PlainFile OpenPlainFile(const QString& path, QIODevice::OpenMode mode, QFile& file, QString* why = nullptr);
// "<path> is not a plain file (...)": what a refusal of such a file says.
QString NotPlainText(const QString& path);
// True when something that is no plain file (a link to one is) stands at path.
bool NotPlainAt(const QString& path);

// The file a job file's path resolves to (its links followed): the one file
// every copy locks, whatever path it opened the job by.
QString ResolvedJobFile(const QString& path);

// The holder file of a job: "<job file>.held" beside the file the path
// resolves to (cut to fit as the lock's name is), made by the job's holder
// whole in one step, only where none is (its note written under a name of
// its own no other copy takes, "<job file>.held.new-" and its process's
// number and random characters, and linked into place; the copy holds the
// job only once the file, read back, holds its note), and holding its note
// (user, computer, since and process, as the
// kernel lock's note does, then what tells the process apart and a token of
// this holder's own). A copy that gets no kernel lock (on a computer whose
// kernel gives it no lock there) holds the job by it alone; one that takes
// the kernel lock makes it too, so that such a copy sees it, and respects
// another's. A stale one (its process gone on this computer) holds no one,
// nor does one found empty, cut short or unreadable (an older copy's, or one
// a power cut kept the name of and not the data) once it is not being
// written: it is taken over, one copy at a time, by claims made whole the
// same way ("<job file>.held.claim-1", and ".held.claim-2", ... for a claim
// whose claimer ended), and the others are told who took it. A holder this
// copy cannot see (another computer's, one of another pid namespace, a
// process /proc hides) counts as there, and may be taken over by the
// technician's word (LockJobFile's takingOverFrom), its claims with it.
class HolderFile {
 public:
  HolderFile(QString path, QByteArray note);
  // Removes the file while it still holds this holder's note.
  ~HolderFile();
  HolderFile(const HolderFile&) = delete;
  HolderFile& operator=(const HolderFile&) = delete;
  // True while the file still holds this holder's note (no other copy took
  // the job over): told by the file's identity while it is unchanged (once
  // that identity was taken long enough after the file's last change to
  // tell a write within the same tick of its clock), else by its content.
  bool StillHeld() const;
  const QString& path() const { return path_; }

 private:
  struct Identity {
    quint64 device = 0, inode = 0;
    qint64 size = -1, changedNs = 0;
    bool operator==(const Identity&) const = default;
  };
  QString path_;
  QByteArray note_;
  mutable Identity identity_;
  mutable bool settled_ = false;  // identity_ tells any later write
};
QString HolderFilePath(const QString& jobFile);
// For tests: the system calls (platform/whole_file.h's table) that make,
// replace and remove holder files and their claims; calls (nullptr: the
// system's) take their place.
void UseHolderFileCalls(const platform::detail::FileCalls* calls);
// For tests: how far ahead of the system's clock this computer's clock reads
// when the age of a holder file or claim is judged.
inline qint64 gHolderClockAheadNs = 0;
// For tests: the name of the computer this copy runs on, as its notes give
// it and as it tells other copies' notes by ("": the system's), so that a
// copy a test forks stands for one on another computer's mount of the folder.
inline QString gHolderHostName;

// The lock of the job file at path, taken (waiting up to waitMs) and noted
// with who holds it, with the holder file beside it, or, when another holds
// either, who that is. Where the kernel gives no lock (a folder or a link at
// the lock's name, a file system that refuses locks), the holder file alone
// holds it; a stale one (its process gone on this computer) is taken over,
// and so is the one of takingOverFrom (the holder the technician was told
// of, or a copy found taking its file over). A kernel holder whose holder
// file cannot be made holds the job by the kernel lock alone, but for the
// technician's take-over, which fails then (unlockable says why). Once it
// holds the job, what copies ended making the holder file or taking it over
// left beside it goes, and so do the temporaries of copies of the journal
// kept (JobStore::OpenJob) whose writes were cut off.
struct JobFileLock {
  std::shared_ptr<platform::FileLock> lock;  // the kernel lock, when taken
  std::shared_ptr<HolderFile> holderFile;    // the holder file made in its stead, when made
  std::optional<JobHolder> heldBy;           // when another holds it
  bool mayTakeOver = false;                  // heldBy is another computer's holder file
  // Why no lock can be had, as the technician may read it ("" when one was
  // taken or another holds it); manyNames: because the file has more than
  // one name (no lock of one name keeps a copy out that opens another).
  QString unlockable;
  bool manyNames = false;
  // The jobs folder is not there (a share not mounted): unlockable says so.
  bool noFolder = false;
  QString resolved;  // the file the path resolves to, that is locked
  bool taken() const { return lock || holderFile; }
};
JobFileLock LockJobFile(const QString& path, int waitMs, const JobHolder* takingOverFrom = nullptr);
// Who holds the lock of the job file at path, when another copy of the
// program does (nothing when no one does, or this process's own jobs do):
// its holder file, or its kernel lock. The lock is tried only when a lock
// file is there.
std::optional<JobHolder> JobFileHolder(const QString& path);
// Who holds the holder file beside the file resolvedFile (links followed
// already), when another copy of the program does; the file only looked at.
std::optional<JobHolder> HolderFileHeldBy(const QString& resolvedFile);
// For the holder of the kernel lock of resolvedFile whose holder file is
// gone (removed under it) or could not be made: the holder file made again
// (a stale one taken over), or, when another copy's stands there, who that
// is; neither when it cannot be made.
struct HolderFileRemade {
  std::shared_ptr<HolderFile> made;
  std::optional<JobHolder> heldBy;
};
HolderFileRemade RemakeHolderFile(const QString& resolvedFile);
// For the holder of the lock of resolvedFile: removes what copies ended
// beside it left, as LockJobFile does once it takes the lock.
void RemoveLeftovers(const QString& resolvedFile);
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
  // it (the lock of the file its path resolves to, links followed); when
  // another copy of the program (or another job object) holds it, the job
  // opens read-only, naming that copy (Job::ReadOnly, HeldBy). Where no lock
  // can be had (detail::LockJobFile), or the file has more than one name, it
  // opens read-only and says why (Job::Unlockable).
  //
  // The devices of the file's journal are folded in (job_file.h). A journal
  // that cannot be read, or has lines that are no device record (its first
  // line included), gives every record it can and is kept as it was found
  // beside the job, as "<journal>.damaged-<yyyyMMdd-hhmmss>" (once for the
  // same content). A journal of another version of the file (the file was
  // written anew, or restored from a copy with the journal left beside it)
  // gives nothing; unless every record it holds is in the file already (a
  // save ended before its journal went), it is kept too, as
  // "<journal>.other-file-<yyyyMMdd-hhmmss>" (by the job that holds the
  // lock, the journal itself, so that it is told once). notice (when given) then says,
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
  // and its journal, kept journals and lock included; False, with the
  // reason in whyNot (when given), when the name is no plain file name,
  // there is no such file, another copy of the program has the job open
  // (JobHeldBy) or the file could not be removed (then the job stays as it
  // was), and also when the file went but its journal, a kept journal or
  // its holder file could not, or its folder could not be put on the disk.
  // The file goes first, so that a deletion cut off at any point leaves the
  // job whole or gone: a journal left beside no file is never taken into
  // another file (job_file.h).
  bool DeleteJob(const QString& jobName, const QString& jobsFolder, QString* whyNot = nullptr) const;
};

}  // namespace jobs
