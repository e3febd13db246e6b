#include "outside/jobs/job_model.h"

#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace jobs {

// --- Outlets and valves ---------------------------------------------------

void OutletList::setCount(int count) {
  if (count < 0) platform::Raise(platform::err::InvalidProcedureCall);
  detail::Changed();
  while (outlets_.Count() > count) outlets_.Remove(outlets_.Count());
  while (outlets_.Count() < count)
    outlets_.Add(std::make_shared<jobs::Outlet>(static_cast<short>(outlets_.Count() + 1)));
}

void WaterData::setValveCount(int count) {
  if (count < 0) platform::Raise(platform::err::InvalidProcedureCall);
  detail::Changed();
  while (valves_.Count() > count) valves_.Remove(valves_.Count());
  while (valves_.Count() < count) valves_.Add(std::make_shared<WaterValve>());
}

// --- Devices ---------------------------------------------------------------

JobDevice::JobDevice(QString neuronId, QString programId, QString name, bool isVAV, bool isOnline)
    : neuronId_(std::move(neuronId)),
      programId_(std::move(programId)),
      name_(std::move(name)),
      isVAV_(isVAV),
      isOnline_(isOnline) {}

std::shared_ptr<JobDevice> JobDeviceList::Item(const QString& neuronId) const { return byNeuronId_.value(neuronId); }

std::shared_ptr<JobDevice> JobDeviceList::Add(const QString& neuronId, const QString& programId,
                                              const QString& deviceName, bool isVAV, bool isOnline) {
  // Only additions since the file held the job: this one is noted with them.
  const bool onlyAdditions = unsavedThrough_ != 0 && unsavedThrough_ == detail::gJobChanges;
  std::shared_ptr<JobDevice> device = Item(neuronId);
  if (device) {
    device->programId_ = programId;
    device->name_ = deviceName;
    device->isVAV_ = isVAV;
    device->isOnline_ = isOnline;
  } else {
    device = std::make_shared<JobDevice>(neuronId, programId, deviceName, isVAV, isOnline);
    devices_.push_back(device);
    byNeuronId_.insert(neuronId, device);
  }
  detail::Changed();
  if (onlyAdditions) {
    unsaved_.push_back(device);
    unsavedThrough_ = detail::gJobChanges;
  } else {
    unsaved_.clear();
    unsavedThrough_ = 0;
  }
  return device;
}

JobDeviceCollection JobDeviceList::VAVDevices() const {
  JobDeviceCollection out;
  for (const auto& d : devices_)
    if (d->IsVAV()) out.push_back(d);
  return out;
}

JobDeviceCollection JobDeviceList::OtherDevices() const {
  JobDeviceCollection out;
  for (const auto& d : devices_)
    if (!d->IsVAV()) out.push_back(d);
  return out;
}

// --- Groups ----------------------------------------------------------------

JobDeviceCollection JobGroup::Devices() const {
  JobDeviceCollection out;
  if (auto devices = devices_.lock())
    for (const auto& d : devices->devices_)
      if (d->groupName_ == name_) out.push_back(d);
  return out;
}

void JobGroup::AddDevice(const std::shared_ptr<JobDevice>& device) {
  if (!device) return;
  device->groupName_ = name_;
  detail::Changed();
}

void JobGroup::RemoveDevice(const QString& neuronId) {
  if (auto devices = devices_.lock())
    if (auto d = devices->Item(neuronId); d && d->groupName_ == name_) {
      d->groupName_.clear();
      detail::Changed();
    }
}

std::shared_ptr<JobGroup> JobGroupList::Item(const QString& name) const {
  for (const auto& g : groups_)
    if (g->Name() == name) return g;
  return nullptr;
}

std::shared_ptr<JobGroup> JobGroupList::Add(const QString& name) {
  if (name.isEmpty()) platform::Raise(platform::err::InvalidProcedureCall);
  if (auto g = Item(name)) return g;
  detail::Changed();
  groups_.push_back(std::make_shared<JobGroup>(name, devices_));
  return groups_.back();
}

void JobGroupList::Remove(const QString& name) {
  for (auto it = groups_.begin(); it != groups_.end(); ++it) {
    if ((*it)->Name() != name) continue;
    detail::Changed();
    for (const auto& d : (*it)->Devices()) d->groupName_.clear();
    groups_.erase(it);
    return;
  }
}

// --- The job ---------------------------------------------------------------

Job::Job(QString jobsFolder) : folder_(std::move(jobsFolder)) {}

QString Job::FilePath() const {
  if (!IsPlainJobName(header_->JobName())) return QString();
  return JobFilePath(folder_, header_->JobName());
}

namespace {

bool WriteAtomically(const QString& path, const QByteArray& bytes, QString* whyNot) {
  const QString why = platform::TryWriteWholeFile(path, bytes);
  if (whyNot) *whyNot = why;
  return why.isEmpty();
}

std::optional<detail::FileStamp> StampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) { return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return detail::FileStamp{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), st.st_size, ns(st.st_mtim),
                           ns(st.st_ctim)};
}

// A stamp taken this close to the file's last change may be followed, within
// the same tick of the file system's clock, by a change that leaves it as it
// was: it tells the version apart only once its content was compared later.
// A file system that keeps whole seconds gets two seconds, any other a
// tenth of one, well above the kernel's clock tick.
bool StampTells(const detail::FileStamp& stamp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const qint64 nowNs = static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  const bool wholeSeconds = stamp.modified % 1'000'000'000 == 0 && stamp.changed % 1'000'000'000 == 0;
  return nowNs - std::max(stamp.modified, stamp.changed) >=
         (wholeSeconds ? 20 * detail::gStampSettleNs : detail::gStampSettleNs);
}

// A quick hash of a file's bytes: it tells a version of the file again
// without the cost of its digest (taken only for a journal).
quint64 Fingerprint(const QByteArray& bytes) { return qHashBits(bytes.constData(), size_t(bytes.size()), 0); }

std::optional<QByteArray> ReadFile(const QString& path) {
  QFile file;
  if (detail::OpenPlainFile(path, QIODevice::ReadOnly, file) != detail::PlainFile::Opened) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

}  // namespace

void Job::FileHolds(const QString& path, const QByteArray& bytes, int journalled, const QByteArray& digest) const {
  const std::optional<detail::FileStamp> stamp = StampOf(path);
  file_ = {
      path,       true, stamp.value_or(detail::FileStamp{}), stamp && StampTells(*stamp), digest, Fingerprint(bytes),
      journalled, {}};
  devices_->unsaved_.clear();
  devices_->unsavedThrough_ = detail::gJobChanges;
}

bool Job::FileStillHeld(const QString& path, QByteArray* found) const {
  const std::optional<detail::FileStamp> now = StampOf(path);
  if (!now || now->size != file_.stamp.size) return false;
  if (*now == file_.stamp && file_.stampTells) return true;
  // Touched, replaced, or too recent to tell by its stamp: its content tells.
  std::optional<QByteArray> bytes = ReadFile(path);
  if (!bytes) return false;
  const bool same = file_.digest.isEmpty() ? Fingerprint(*bytes) == file_.fingerprint
                                           : JobFileDigest(*bytes) == file_.digest;
  if (found) *found = std::move(*bytes);
  if (!same) return false;
  file_.stamp = *now;
  file_.stampTells = StampTells(*now);
  return true;
}

// Appends the devices added since the last save to the journal; False when
// the journal cannot stand for the save (the whole file is written then).
bool Job::AppendToJournal(const QString& path) const {
  const JobDeviceList& devices = *devices_;
  if (!file_.appendable || file_.path != path) return false;
  if (devices.unsavedThrough_ == 0 || devices.unsavedThrough_ != detail::gJobChanges) return false;
  // The file must still be the one the journal extends.
  QByteArray found;
  if (!FileStillHeld(path, &found)) return false;
  if (devices.unsaved_.empty()) return true;
  // A journal as long as the job is folded into the file (each device found
  // again in later visits would otherwise make it grow without end).
  const int records = file_.journalled + static_cast<int>(devices.unsaved_.size());
  if (records > std::max(64, devices.Count())) return false;

  if (file_.digest.isEmpty()) {
    // The journal's first line names the file by its digest, taken now from
    // the file as it was told to be the one held.
    if (found.isEmpty()) {
      std::optional<QByteArray> bytes = ReadFile(path);
      if (!bytes || Fingerprint(*bytes) != file_.fingerprint) return false;
      found = std::move(*bytes);
    }
    file_.digest = JobFileDigest(found);
  }
  QFile journal;
  const QString journalPath = JobJournalPath(LockedFile(path));
  if (detail::OpenPlainFile(journalPath, QIODevice::ReadWrite | QIODevice::Append, journal) !=
      detail::PlainFile::Opened)
    return false;  // the whole file is written, or the save refused
  // A journal is only ever appended to: records another program put there
  // stay. One this job did not start is appended to only when it extends
  // this file (its first line names it). A journal shorter than what this
  // job knows of it, another file in its place, or one whose first line
  // names another file was put there since (cut short, or replaced by
  // another program): the whole file is written, and the journal stays.
  const QByteArray header = WriteJournalHeader(file_.digest);
  struct stat st {};
  if (::fstat(journal.handle(), &st) != 0) return false;
  const qint64 onDisk = st.st_size;
  if (!file_.journal.isEmpty() &&
      (onDisk < file_.journal.size() || st.st_dev != file_.journalDevice || st.st_ino != file_.journalInode))
    return false;
  QByteArray bytes;
  if (onDisk == 0) {
    bytes += header;
  } else {
    // Read through the descriptor it is appended by: its first line, and
    // (one this job has not read) its last byte.
    QByteArray first(header.size(), Qt::Uninitialized);
    if (::pread(journal.handle(), first.data(), size_t(first.size()), 0) != first.size() || first != header)
      return false;
    char last = 0;
    if (file_.journal.isEmpty() && (::pread(journal.handle(), &last, 1, onDisk - 1) != 1 || last != '\n')) return false;
  }
  for (const auto& device : devices.unsaved_) bytes += WriteJournalRecord(*device);
  // On the disk before the save counts as done, as the whole file is.
  if (journal.write(bytes) != bytes.size() || !journal.flush() || platform::SyncData(journal.handle()) != 0) {
    file_.appendable = false;  // what the journal holds is uncertain now: the next save writes everything
    return false;
  }
  // What the journal holds of this job's own; bytes another program added
  // make it differ from the file, so that the whole save leaves it.
  if (onDisk == file_.journal.size()) file_.journal += bytes;
  else file_.journal = QByteArray("\0", 1);  // matches no journal on the disk
  file_.journalDevice = st.st_dev;
  file_.journalInode = st.st_ino;
  // A journal just made is a new name in its folder: the folder goes to the
  // disk with it, or a power cut could take the journal and its devices away.
  if (onDisk == 0 && !platform::SyncFolderOf(journalPath).isEmpty()) {
    file_.appendable = false;  // the whole file is written, and its folder synced
    return false;
  }
  file_.journalled = records;
  devices_->unsaved_.clear();
  return true;
}

QString Job::LockedFile(const QString& path) const {
  return lockedPath_ == path && !resolvedPath_.isEmpty() ? resolvedPath_ : detail::ResolvedJobFile(path);
}

void Job::Close() const {
  closed_ = true;
  // The holder file goes while the kernel lock still keeps the next holder
  // out: one that finds it after would take it for a holder still there.
  holderFile_.reset();
  lock_.reset();
  lockedPath_.clear();
  resolvedPath_.clear();
}

bool Job::KeepLock(const QString& path, detail::JobFileLock& taken) const {
  lock_ = std::move(taken.lock);
  holderFile_ = std::move(taken.holderFile);
  const bool held = lock_ || holderFile_;
  lockedPath_ = held ? path : QString();
  resolvedPath_ = held ? taken.resolved : QString();
  return held;
}

void Job::TakeLock(const QString& path, detail::JobFileLock taken) {
  (void)KeepLock(path, taken);
  heldBy_ = std::move(taken.heldBy);
  mayTakeOver_ = taken.mayTakeOver;
  unlockable_ = std::move(taken.unlockable);
  manyNames_ = taken.manyNames;
  openedUnlockable_ = !unlockable_.isEmpty();
}

bool Job::TakeOver(QString* whyNot) {
  if (!mayTakeOver_ || !heldBy_ || closed_) return false;
  const QString path = FilePath();
  detail::JobFileLock taken = detail::LockJobFile(path, 0, &*heldBy_);
  if (!taken.lock && !taken.holderFile) {
    if (whyNot)
      *whyNot = taken.heldBy ? QStringLiteral("The job file %1 is open in another copy of the program, by %2.")
                                   .arg(QDir::toNativeSeparators(path), taken.heldBy->Text())
                             : taken.unlockable;
    return false;
  }
  TakeLock(path, std::move(taken));
  return true;
}

bool Job::HoldLock(const QString& path, QString* whyNot) const {
  const auto heldElsewhere = [&](const JobHolder& holder) {
    if (whyNot)
      *whyNot =
          QStringLiteral("The job file %1 is open in another copy of the program, by %2, so it was not saved over.")
              .arg(QDir::toNativeSeparators(path), holder.Text());
    return false;
  };
  if ((lock_ || holderFile_) && lockedPath_ == path) {
    // This copy holds the job: its kernel lock and its holder file say so,
    // never a note it may not have been able to write or read. A copy that
    // gets no kernel lock (on another computer's mount of the folder) sees
    // none of this one's but its holder file, and makes its own only where
    // none is: such a file in this one's place keeps this copy from saving
    // over what that copy saves.
    if (holderFile_ && holderFile_->StillHeld()) return true;
    std::optional<JobHolder> other = detail::HolderFileHeldBy(resolvedPath_);
    if (lock_) {
      if (other) return heldElsewhere(*other);
      // Removed under it (by hand, by a tool that syncs the folder), or
      // never made: a kernel holder keeps its kernel lock and makes its
      // holder file again, so that copies without kernel locks see it.
      detail::HolderFileRemade again = detail::RemakeHolderFile(resolvedPath_);
      if (again.heldBy) return heldElsewhere(*again.heldBy);
      holderFile_ = std::move(again.made);  // none made: the kernel lock alone holds it
      return true;
    }
    if (!other) {
      // Removed, and no one's since: made again, unless another did.
      holderFile_.reset();
      detail::JobFileLock again = detail::LockJobFile(path, 0);
      if (KeepLock(path, again)) return true;
      other = again.heldBy;
    }
    if (whyNot)
      *whyNot = QStringLiteral(
                    "The job file %1 was taken over by another copy of the program, by %2, so it was not saved "
                    "over.")
                    .arg(QDir::toNativeSeparators(path), other.value_or(JobHolder{}).Text());
    return false;
  }
  detail::JobFileLock taken = detail::LockJobFile(path, 0);
  if (KeepLock(path, taken)) return true;
  if (taken.heldBy) return heldElsewhere(*taken.heldBy);
  // A jobs folder that is not there takes no job, locked or not.
  if (taken.noFolder) {
    if (whyNot) *whyNot = taken.unlockable + QStringLiteral(" Nothing was saved.");
    return false;
  }
  // A lock that cannot be had is never passed over unsaid: the job is saved
  // unlocked only once the technician, told why, lets it.
  unlockable_ = taken.unlockable;
  manyNames_ = taken.manyNames;
  if (savesUnlocked_ && !manyNames_) return true;
  if (whyNot)
    *whyNot = unlockable_ + QStringLiteral(
                                " Nothing was saved, as another copy of the program could open the job at the same "
                                "time and save over it.");
  return false;
}

bool Job::Save(QString* whyNot, QString* kept) const {
  if (kept) kept->clear();
  if (!IsPlainJobName(header_->JobName())) {
    if (whyNot) *whyNot = QStringLiteral("\"%1\" cannot be the name of a job file.").arg(header_->JobName());
    return false;
  }
  if (closed_ || ReadOnly()) {
    if (whyNot)
      *whyNot = heldBy_ ? QStringLiteral(
                              "It was opened read-only, as another copy of the program had it open (%1); nothing "
                              "is saved from this copy.")
                              .arg(heldBy_->Text())
                : closed_ ? QStringLiteral("It was closed; nothing is saved from it.")
                          : QStringLiteral(
                                "It was opened read-only, as its file cannot be locked. %1 Nothing is "
                                "saved from this copy.")
                                .arg(unlockable_);
    return false;
  }
  const QString path = FilePath();
  if (!HoldLock(path, whyNot)) return false;
  // Nothing is written while a pipe, a device or a folder stands in the
  // file's place: opening one could wait for ever, and a save would put the
  // job where the other program looks for something else. One in the
  // journal's place is never opened: the whole file is written.
  if (detail::NotPlainAt(path)) {
    if (whyNot) *whyNot = detail::NotPlainText(path) + QStringLiteral("; nothing was written.");
    return false;
  }
  if (AppendToJournal(path)) return true;
  // The journal this job knows of is the one beside this file.
  const QByteArray knownJournal = file_.path == path ? file_.journal : QByteArray();
  // A file in its place that is not the one last read or written is kept
  // before it is written over; the job writes over only a file it knows.
  // Any other save makes the file only where none has its name: one put
  // there since (a job of that name saved by another copy) is kept first
  // the same way.
  const auto keepFound = [&](std::optional<QByteArray> bytes) {
    QString why;
    const QString name = bytes ? detail::KeepBeside(path, "other-version", *bytes, &why) : QStringLiteral("");
    if (name.isEmpty()) {
      if (whyNot)
        *whyNot = QStringLiteral(
                      "The job file on the disk is not the one the job was opened from, and it could not be "
                      "kept beside the job: %1.")
                      .arg(bytes ? why : QStringLiteral("it could not be read"));
      return false;
    }
    if (kept) *kept = name;
    // What is kept is the file's: the job now writes its own.
    file_.path.clear();
    return true;
  };
  platform::WholeFileOptions options;
  options.onlyNew = true;
  // Either lock keeps other writers of this file out: the temporaries of
  // earlier writes cut off are this holder's to remove.
  options.underLock = (lock_ || holderFile_) && lockedPath_ == path;
  // What copies ended beside the job left (a read-only one killed keeping
  // its journal) goes with a whole save, as with an opening.
  if (options.underLock) detail::RemoveLeftovers(LockedFile(path));
  if (file_.path == path && QFileInfo::exists(path)) {
    QByteArray found;
    if (!FileStillHeld(path, &found) && !keepFound(found.isEmpty() ? ReadFile(path) : std::optional<QByteArray>(found)))
      return false;
    options.onlyNew = false;
  }
  const QByteArray bytes = WriteJobFile(*this);
  file_.appendable = false;
  platform::WholeFileWrite written = platform::WriteWholeFileAs(path, bytes, options);
  if (written.nameTaken) {
    if (detail::NotPlainAt(path)) {
      if (whyNot) *whyNot = detail::NotPlainText(path) + QStringLiteral("; nothing was written.");
      return false;
    }
    if (!keepFound(ReadFile(path))) return false;
    options.onlyNew = false;
    written = platform::WriteWholeFileAs(path, bytes, options);
  }
  if (whyNot) *whyNot = written.why;
  if (!written.inPlace) return false;
  file_.path.clear();
  if (!written.why.isEmpty()) {
    // The file holds the job, but it may not be on the disk: the next save
    // writes it whole again, and the journal stays until one is.
    FileHolds(path, bytes, 0);
    file_.appendable = false;
    file_.journal = knownJournal;
    return false;
  }
  // The file holds everything now, on the disk with its folder; a journal
  // left beside it names the old file and would be passed over. It goes
  // when it holds only what this job folded in or wrote; one holding
  // records of another program's stays, for the next opening to keep and
  // tell.
  const QString journalPath = JobJournalPath(LockedFile(path));
  const std::optional<QByteArray> journal = ReadFile(journalPath);
  if (journal && *journal == knownJournal) (void)platform::RemoveFile(journalPath);
  FileHolds(path, bytes, 0);
  file_.journal.clear();
  return true;
}

QString Job::ReportPath() const {
  if (!IsPlainJobName(header_->JobName())) return QString();
  return QDir(folder_).filePath(header_->JobName() + QStringLiteral(" Report.txt"));
}

bool Job::CreateReport(QString* whyNot) const {
  const QString path = ReportPath();
  if (path.isEmpty()) {
    if (whyNot) *whyNot = QStringLiteral("\"%1\" cannot be the name of a file.").arg(header_->JobName());
    return false;
  }
  return WriteAtomically(path, JobReportText(*this).toUtf8(), whyNot);
}

}  // namespace jobs
