#pragma once
// The balancing job model of the job-store component: a job's header, the
// devices found for it (with their air-balance data and outlets), its groups
// and its water valves. Every stored value is text in saved-job units
// (units_table.h) unless a type is given; an empty text means no value.
// Changes stay in the objects until Job::Save writes the job file
// (job_file.h gives its format).
//
// Properties follow one pattern: Name() reads, setName(value) writes.
// Positions of outlets and valves count from 1; a position out of range
// raises error 9.
#include "platform/indexed_list.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class FileLock;
}  // namespace platform

namespace jobs {

namespace detail {
struct JobFileLock;
class HolderFile;
}  // namespace detail

// Who has a job open to save it: the copy of the program that holds the
// lock beside its file ("<file>.lock"), as that copy noted itself there.
struct JobHolder {
  QString user;  // "" when the lock's note could not be read
  QString host;
  QDateTime since;  // when it took the lock (invalid when not noted)
  qint64 pid = 0;
  // What tells the process apart from a later one of the same number, where
  // the note says it: its start (in clock ticks since the boot), the boot's
  // id, the computer's id and its pid namespace (the inode of
  // /proc/self/ns/pid: a number means another process in another one) (0
  // and "" when not noted).
  qint64 started = 0;
  QString boot{};
  QString machine{};
  QString pidns{};
  // A copy of this computer known only by the name it writes its note
  // under (pid: its process), found still writing it once the wait for it
  // is over: whether it is opening the job or taking it over.
  enum class Writing { No, Opening, TakingOver };
  Writing writing = Writing::No;
  // "alice on the computer bench-2, since 2026-12-17 09:31", as the
  // technician reads it.
  QString Text() const;
};

namespace detail {
// The count of changes made to any job object in the process (every setter
// and every change of a list counts one), reading a job file aside. A job
// compares it with the count when its file last held it, so that a save
// knows whether the devices added since are the only change; a change to
// another job object meanwhile only makes the save write the whole file. It
// only ever grows and its value means nothing across jobs, so no test needs
// it reset.
inline std::uint64_t gJobChanges = 1;
inline int gReadingJobFile = 0;
inline void Changed() {
  if (gReadingJobFile == 0) ++gJobChanges;
}
// A file's identity, size and times as the file system keeps them: any
// write to the file, or another file put in its place, changes them (the
// change time, unlike the modification time, cannot be set back).
struct FileStamp {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = -1;
  qint64 modified = -1;  // nanoseconds
  qint64 changed = -1;
  bool operator==(const FileStamp&) const = default;
};
// How long after a file's last change its stamp tells that version from a
// later one (job_model.cpp); tests that need the stamp alone to tell set it
// to 0.
inline qint64 gStampSettleNs = 100'000'000;
// While it lives, filling a job from its file counts as no change.
class ReadingJobFile {
 public:
  ReadingJobFile() { ++gReadingJobFile; }
  ~ReadingJobFile() { --gReadingJobFile; }
  ReadingJobFile(const ReadingJobFile&) = delete;
  ReadingJobFile& operator=(const ReadingJobFile&) = delete;
};
}  // namespace detail

// One text property: Name() and setName(), kept in Name##_.
#define PALIX_JOB_TEXT(Name)                      \
 public:                                          \
  const QString& Name() const { return Name##_; } \
  void set##Name(const QString& value) {          \
    Name##_ = value;                              \
    detail::Changed();                            \
  }                                               \
                                                  \
 private:                                         \
  QString Name##_;

// The text properties of each part, in one place for the classes and the file format.
// clang-format off
#define PALIX_JOB_HEADER_TEXTS(X) \
  X(JobName)                      \
  X(Address1) X(Address2) X(City) X(State) X(ZipCode) X(ProjectNumber) X(Description) X(Technician) X(JobDate)
#define PALIX_PRIMARY_AIR_TEXTS(X) \
  X(MaxVelocity)                   \
  X(MaxDP) X(MaxDesign) X(MaxInitial) X(MaxCalibrated) X(MinDP) X(MinDesign) X(MinInitial) X(MinCalibrated)
#define PALIX_OUTLET_TEXTS(X)                                                                                    \
  X(Location)                                                                                                    \
  X(Length) X(Width) X(Area) X(MinDesign) X(MaxInitial) X(MinInitial) X(KFactor) X(MaxCalibrated) X(MaxVelocity) \
      X(MaxDP) X(MaxDesign) X(MinCalibrated) X(MinDP)
#define PALIX_AIR_BALANCE_TEXTS(X)                                                                                \
  X(MaxSensorInitial)                                                                                             \
  X(MaxHoodInitial) X(MinSensorInitial) X(MinHoodInitial) X(MaxSensorCalibrated) X(MaxHoodCalibrated) X(ECMUnits) \
      X(ECMTens) X(FlowGain) X(FlowOffset) X(MaxDesignTotal) X(MinDesignTotal) X(MinSensorCalibrated)             \
          X(MinHoodCalibrated)
#define PALIX_WATER_VALVE_TEXTS(X) X(Location) X(Size) X(Setting) X(DesignFlow) X(Pressure) X(ActualFlow)
// clang-format on

class JobDeviceList;

class JobHeader {
  PALIX_JOB_HEADER_TEXTS(PALIX_JOB_TEXT)

 public:
  // The unit system: a new header is inch-pound.
  bool EnglishUnits() const { return englishUnits_; }
  void setEnglishUnits(bool on) {
    englishUnits_ = on;
    detail::Changed();
  }
  bool SIUnits() const { return siUnits_; }
  void setSIUnits(bool on) {
    siUnits_ = on;
    detail::Changed();
  }
  // Who had the job open to save it when this header was read from its
  // file (JobStore::ReadJobHeader), when another copy of the program did;
  // it is no part of the job and no change to it.
  const std::optional<JobHolder>& HeldBy() const { return heldBy_; }
  void setHeldBy(std::optional<JobHolder> holder) { heldBy_ = std::move(holder); }
  // Inch-pound unless the header says SI alone.
  bool IsInchPound() const { return englishUnits_ || !siUnits_; }
  // The SI airflow unit: 0 L/s, 1 m3/s, 2 m3/min; a stored -1 reads as 0.
  long SIAirflowUnits() const { return siAirflowUnits_ == -1 ? 0 : siAirflowUnits_; }
  void setSIAirflowUnits(long code) {
    siAirflowUnits_ = code;
    detail::Changed();
  }

 private:
  bool englishUnits_ = true;
  bool siUnits_ = false;
  long siAirflowUnits_ = 0;
  std::optional<JobHolder> heldBy_;
};

class Outlet {
  PALIX_OUTLET_TEXTS(PALIX_JOB_TEXT)

 public:
  explicit Outlet(short index) : index_(index) {}
  short Index() const { return index_; }
  // Outlet type 0 to 10 (UnitsHelper::OutletTypeName).
  long OutletType() const { return outletType_; }
  void setOutletType(long type) {
    outletType_ = type;
    detail::Changed();
  }

 private:
  short index_;
  long outletType_ = 0;
};

class OutletList {
 public:
  int Count() const { return outlets_.Count(); }
  // Sizes the list: outlets 1 to count then exist (new ones empty; those
  // above count are dropped). A negative count raises error 5.
  void setCount(int count);
  std::shared_ptr<jobs::Outlet> Item(int index) const { return outlets_.Item(index); }
  auto begin() const { return outlets_.begin(); }
  auto end() const { return outlets_.end(); }

 private:
  platform::IndexedList<std::shared_ptr<jobs::Outlet>> outlets_;
};

// The inlet row of a series box.
class PrimaryAirData {
  PALIX_PRIMARY_AIR_TEXTS(PALIX_JOB_TEXT)
};

class AirBalanceData {
  PALIX_AIR_BALANCE_TEXTS(PALIX_JOB_TEXT)

 public:
  // Box type code: 0 generic, 1 the maker's box line.
  long ManufacturerID() const { return manufacturerId_; }
  void setManufacturerID(long code) {
    manufacturerId_ = code;
    detail::Changed();
  }
  // 0 no fan, 1 parallel, 2 series.
  long FanConfig() const { return fanConfig_; }
  void setFanConfig(long config) {
    fanConfig_ = config;
    detail::Changed();
  }
  // Inlet size 0 to 10 (10 unknown).
  long InletSize() const { return inletSize_; }
  void setInletSize(long size) {
    inletSize_ = size;
    detail::Changed();
  }
  const std::shared_ptr<OutletList>& Outlets() const { return outlets_; }
  const std::shared_ptr<PrimaryAirData>& PrimaryAir() const { return primaryAir_; }

 private:
  long manufacturerId_ = 0;
  long fanConfig_ = 0;
  long inletSize_ = 10;
  std::shared_ptr<OutletList> outlets_ = std::make_shared<OutletList>();
  std::shared_ptr<PrimaryAirData> primaryAir_ = std::make_shared<PrimaryAirData>();
};

class JobDevice {
 public:
  JobDevice(QString neuronId, QString programId, QString name, bool isVAV, bool isOnline);

  const QString& NeuronID() const { return neuronId_; }
  const QString& ProgramID() const { return programId_; }
  void setProgramID(const QString& id) {
    programId_ = id;
    detail::Changed();
  }
  const QString& DeviceName() const { return name_; }
  void setDeviceName(const QString& name) {
    name_ = name;
    detail::Changed();
  }
  // The views' name for DeviceName.
  const QString& DisplayName() const { return name_; }
  // The group the device belongs to ("" none); set through JobGroup.
  const QString& GroupName() const { return groupName_; }
  bool IsVAV() const { return isVAV_; }
  void setIsVAV(bool on) {
    isVAV_ = on;
    detail::Changed();
  }
  // The device was found on the live link when it was last added.
  bool IsOnline() const { return isOnline_; }
  void setIsOnline(bool on) {
    isOnline_ = on;
    detail::Changed();
  }
  const std::shared_ptr<jobs::AirBalanceData>& AirBalanceData() const { return airBalance_; }

 private:
  friend class JobGroup;
  friend class JobGroupList;
  friend class JobDeviceList;
  QString neuronId_, programId_, name_, groupName_;
  bool isVAV_ = false, isOnline_ = false;
  std::shared_ptr<jobs::AirBalanceData> airBalance_ = std::make_shared<jobs::AirBalanceData>();
};

using JobDeviceCollection = std::vector<std::shared_ptr<JobDevice>>;

class JobDeviceList {
 public:
  int Count() const { return static_cast<int>(devices_.size()); }
  // The device with that Neuron ID (exact), or nullptr; found by its key, so
  // opening or discovering a large job stays linear in its devices.
  std::shared_ptr<JobDevice> Item(const QString& neuronId) const;
  // Adds a device found on the link. A Neuron ID the job holds gives the
  // stored device, with its group and air-balance data, brought up to date
  // with the program ID, name, VAV and live flags given here.
  std::shared_ptr<JobDevice> Add(const QString& neuronId, const QString& programId, const QString& deviceName,
                                 bool isVAV, bool isOnline);
  // The VAV boxes / the other devices, in list order.
  JobDeviceCollection VAVDevices() const;
  JobDeviceCollection OtherDevices() const;
  auto begin() const { return devices_.begin(); }
  auto end() const { return devices_.end(); }

 private:
  friend class JobGroup;
  friend class JobGroupList;
  friend class Job;
  JobDeviceCollection devices_;
  QHash<QString, std::shared_ptr<JobDevice>> byNeuronId_;
  // The devices added since the job file last held the job, and the change
  // count after the last of them (0: something else changed meanwhile).
  JobDeviceCollection unsaved_;
  std::uint64_t unsavedThrough_ = 0;
};

// A group of the job's devices: its members are the devices whose GroupName
// is the group's name, in device-list order.
class JobGroup {
 public:
  JobGroup(QString name, std::weak_ptr<JobDeviceList> devices) : name_(std::move(name)), devices_(std::move(devices)) {}
  const QString& Name() const { return name_; }
  JobDeviceCollection Devices() const;
  // Makes a device of the job a member (leaving any other group).
  void AddDevice(const std::shared_ptr<JobDevice>& device);
  // Ends a device's membership; a device that is no member is left alone.
  void RemoveDevice(const QString& neuronId);

 private:
  QString name_;
  std::weak_ptr<JobDeviceList> devices_;
};

class JobGroupList {
 public:
  explicit JobGroupList(std::weak_ptr<JobDeviceList> devices) : devices_(std::move(devices)) {}
  int Count() const { return static_cast<int>(groups_.size()); }
  // The group of that name (exact, case-sensitive), or nullptr.
  std::shared_ptr<JobGroup> Item(const QString& name) const;
  // A new empty group (the group of that name when there is one). An empty
  // name, which would stand for every device in no group, raises error 5.
  std::shared_ptr<JobGroup> Add(const QString& name);
  // Removes a group; its members belong to no group then. An unknown name does nothing.
  void Remove(const QString& name);
  auto begin() const { return groups_.begin(); }
  auto end() const { return groups_.end(); }

 private:
  std::weak_ptr<JobDeviceList> devices_;
  std::vector<std::shared_ptr<JobGroup>> groups_;
};

class WaterValve {
  PALIX_WATER_VALVE_TEXTS(PALIX_JOB_TEXT)
};

class WaterData {
 public:
  int ValveCount() const { return valves_.Count(); }
  // Sizes the list: valves 1 to count then exist. A negative count raises error 5.
  void setValveCount(int count);
  std::shared_ptr<WaterValve> Item(int index) const { return valves_.Item(index); }
  auto begin() const { return valves_.begin(); }
  auto end() const { return valves_.end(); }

 private:
  platform::IndexedList<std::shared_ptr<WaterValve>> valves_;
};

class Job {
 public:
  // An empty job whose file lives in jobsFolder.
  explicit Job(QString jobsFolder);

  const std::shared_ptr<JobHeader>& Header() const { return header_; }
  const std::shared_ptr<jobs::WaterData>& WaterData() const { return water_; }
  const std::shared_ptr<JobDeviceList>& Devices() const { return devices_; }
  const std::shared_ptr<JobGroupList>& Groups() const { return groups_; }
  const QString& JobsFolder() const { return folder_; }

  // The job file: <jobs folder>/<header's job name>.awb ("" when the name is
  // not a plain file name, job_store.h).
  QString FilePath() const;
  // Writes the job file; False when the name is not a plain file name or
  // the file cannot be written, with the reason in whyNot (when given) as
  // the technician may read it. When the only change since the file last
  // held the job is devices added (JobDeviceList::Add), they are appended to
  // the file's journal instead (job_file.h), so that a save after each
  // device found costs the same in a large job as in a small one; any other
  // change, a journal as long as the job, or a file on disk that is no
  // longer the one the journal extends writes the whole file anew,
  // atomically (write, then rename), and ends the journal.
  //
  // While a job read from its file (or saved to it) lives, it holds the
  // file's lock, so that no other copy of the program saves over it; where
  // none can be had, a save writes nothing and says why unless the job is
  // let save unlocked (SaveUnlocked). A job
  // opened while another held it is read-only (ReadOnly, HeldBy): its Save
  // writes nothing and says why; so does a save under a name whose file
  // another copy holds. A journal holding records this job did not write
  // (another program's, beside the file) is appended to, never truncated,
  // and the whole save leaves it in place unless every record it holds is
  // one this job folded in or wrote.
  //
  // A pipe, a device or a folder in the file's place is refused, naming it,
  // before anything is written; one in the journal's place is never opened
  // (the whole file is written). Neither is ever waited on.
  //
  // A file on disk that is not the one the job was last read from or
  // written to (put in its place by another program, or restored from a
  // copy) is never written over unkept: its bytes are first kept beside it
  // as "<file>.other-version-<yyyyMMdd-hhmmss>", and kept (when given) names
  // that file ("" otherwise). When it cannot be kept, nothing is written and
  // the save fails.
  bool Save(QString* whyNot = nullptr, QString* kept = nullptr) const;
  // Writes a plain-text report of the job beside its file (<job name>
  // Report.txt, UTF-8; job_file.h gives its content), in place of an earlier
  // one; False when the name is not a plain file name or the file cannot be
  // written, with the reason in whyNot (when given).
  bool CreateReport(QString* whyNot = nullptr) const;
  // Where CreateReport writes ("" when the name is not a plain file name).
  QString ReportPath() const;

  // The job was opened while another copy of the program held its file, or
  // where its file cannot be locked (Unlockable) and it is not let save
  // unlocked: Save writes nothing. HeldBy names that copy.
  bool ReadOnly() const { return heldBy_.has_value() || (openedUnlockable_ && !savesUnlocked_); }
  const std::optional<JobHolder>& HeldBy() const { return heldBy_; }
  // Why the job's file cannot be locked where it stands, as the technician
  // may read it ("" when it can, or another copy holds it): no lock can be
  // had on its folder (the system's reasons), or the file has more than one
  // name. A job opened so is read-only; a save that finds it so (a new
  // job's first) writes nothing and says why.
  const QString& Unlockable() const { return unlockable_; }
  // Whether it may be saved without a lock, the technician told why it has
  // none (SaveUnlocked): not a file of more than one name.
  bool MaySaveUnlocked() const { return !unlockable_.isEmpty() && !manyNames_; }
  // From now on Save writes the job without a lock (it takes one when one
  // can be had).
  void SaveUnlocked() const {
    if (MaySaveUnlocked()) savesUnlocked_ = true;
  }
  // The holder (HeldBy) is the lock file of a copy on another computer,
  // which cannot be asked whether it is still there: the technician may
  // take the job over (TakeOver).
  bool MayTakeOver() const { return mayTakeOver_; }
  // Takes the job's lock over from that holder: the job is no longer
  // read-only and that copy saves it no more. False, with the reason, when
  // the lock could not be taken (another copy took it meanwhile).
  bool TakeOver(QString* whyNot = nullptr);
  // Lets the lock of the job's file go, for another job object (or copy)
  // to open it: this job saves nothing after.
  void Close() const;

 private:
  friend class JobStore;
  // What the job file holds of the job: its path, stamp and content when it
  // last held the job, and the devices appended to its journal since.
  struct FileState {
    QString path;             // the file last read or written ("" none)
    bool appendable = false;  // its journal may take the devices found since
    detail::FileStamp stamp;
    bool stampTells = false;  // the stamp alone tells this version from a later one
    QByteArray digest;        // the SHA-1 its journal names, once known ("" before)
    quint64 fingerprint = 0;  // a quick hash of its bytes, to tell them again
    int journalled = 0;
    QByteArray journal;         // the journal's bytes as this job read and wrote them
    quint64 journalDevice = 0;  // the journal's file, while journal holds its bytes
    quint64 journalInode = 0;
  };
  // The file (of those bytes, with that many journal records folded in)
  // holds the job as it stands; digest is its journal's digest, when known.
  void FileHolds(const QString& path, const QByteArray& bytes, int journalled, const QByteArray& digest = {}) const;
  // The file at path is still the one last read or written: the same size
  // and stamp, or, when the stamp changed or may not tell, the same content.
  // The bytes read to tell go to found (when the content was read).
  bool FileStillHeld(const QString& path, QByteArray* found = nullptr) const;
  bool AppendToJournal(const QString& path) const;
  // Holds the lock of the file at path; False with the reason when another
  // copy of the program holds it, took it over, or it cannot be had and the
  // job is not let save unlocked.
  bool HoldLock(const QString& path, QString* whyNot) const;
  // Keeps the lock (or what keeps it from being had) taken for path.
  void TakeLock(const QString& path, detail::JobFileLock taken);
  // Keeps what of taken holds path (its kernel lock, its holder file);
  // True when anything does.
  bool KeepLock(const QString& path, detail::JobFileLock& taken) const;
  // The file path resolves to (its links followed): as it was locked, while
  // this job holds path's lock.
  QString LockedFile(const QString& path) const;

  mutable FileState file_;
  mutable std::shared_ptr<platform::FileLock> lock_;        // the lock of lockedPath_, while held
  mutable std::shared_ptr<detail::HolderFile> holderFile_;  // or the holder file made in its stead
  mutable QString lockedPath_;
  mutable QString resolvedPath_;  // the file lockedPath_ resolves to, as it was locked
  mutable QString unlockable_;
  mutable bool manyNames_ = false;
  mutable bool mayTakeOver_ = false;
  mutable bool savesUnlocked_ = false;
  bool openedUnlockable_ = false;
  mutable bool closed_ = false;
  std::optional<JobHolder> heldBy_;
  QString folder_;
  std::shared_ptr<JobHeader> header_ = std::make_shared<JobHeader>();
  std::shared_ptr<jobs::WaterData> water_ = std::make_shared<jobs::WaterData>();
  std::shared_ptr<JobDeviceList> devices_ = std::make_shared<JobDeviceList>();
  std::shared_ptr<JobGroupList> groups_ = std::make_shared<JobGroupList>(devices_);
};

}  // namespace jobs
