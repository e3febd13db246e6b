#pragma once
// The balancing tool's saved jobs: finds or makes the jobs folder ("Palix
// AWB" in the suite's data folder, RegistryHelper::DataFolder), lists the
// jobs stored in it, opens the job the technician chose, saves it and deletes
// a job file. The content and format of a job belong to the job store
// (outside/jobs); this class names the job files and decides when the store
// is asked. The open job's airflow units code is the units table's
// (jobs::AirflowUnitsOf).
#include "outside/jobs/units_table.h"
#include "platform/indexed_list.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace jobs {
class Job;
}  // namespace jobs
namespace jobs {
class JobHeader;
}  // namespace jobs

using JobHeaderList = platform::IndexedList<std::shared_ptr<jobs::JobHeader>>;

class cAWBSavedJobs {
 public:
  ~cAWBSavedJobs();

  // Finds or makes the jobs folder; True when one is known. When none can be
  // made, the technician is told which folder and why (title 3130).
  bool InitSavedJobs();
  // The headers of the jobs in the folder, listed anew on every read, in the
  // folder's name order (a file whose header cannot be read is left out, and
  // kept with its reason for ShowLeftOutJobs, as is a file whose name is no
  // valid UTF-8 or whose header names another job file: it would not open).
  JobHeaderList JobHeaders();
  // Tells the technician which job files the last listing left out and why
  // (title 3102), once: the same files again, with the same reasons, show
  // nothing more. Nothing when none was left out.
  void ShowLeftOutJobs();
  // The open job (nullptr before the first InitCurrentJob).
  const std::shared_ptr<jobs::Job>& CurrentJob() const { return m_oJob; }
  // True when the job of that name in the last listing is the open one:
  // the open job writes to its file (links followed).
  bool IsOpenJob(const QString& sJobName) const;
  // Opens the named job (a new empty one for a name the folder does not
  // hold). The job store's failures reach the caller. When the store kept
  // devices of the job's journal out, the technician is told (title 3100).
  // A job another copy of the tool has open is opened read-only only when
  // the technician, told who has it (title 3122), chooses Yes; otherwise
  // nothing changes and the result is False. One held by a copy on another
  // computer through its holder file (title 3128) may also be taken over
  // (No: a take-over that fails is told with its reason, title 3136, and
  // the technician asked again); one whose file cannot be locked on its folder (title 3126, the
  // reason) may also be opened to save it unlocked (No); one whose file
  // has more than one name opens only read-only (title 3134). Cancel opens
  // nothing. The job open before lets its file go.
  bool InitCurrentJob(const QString& sJobName);
  // When another copy of the tool has the named job open, tells the
  // technician who (title 3124) and returns True.
  bool TellIfHeldElsewhere(const QString& sJobName) const;
  jobs::AirflowUnits CurrentJobUnits() const { return m_eJobUnits; }
  // Writes the open job; False when that failed. A failure is shown to the
  // technician (title 3092, the job's name and the reason), once: the same
  // failure again, before a save succeeds, shows nothing more (the tool
  // saves after every device found and every edit); a save the technician
  // asked for (bAskedFor: the job page's Save) shows its failure however
  // often it was shown before. When the job file on the disk was not the
  // one the job was opened from, the store kept it beside the job before
  // writing: the technician is told where (title 3120). A job that cannot
  // be locked on its folder (a new one, first saved) is saved unlocked only
  // when the technician, told why (title 3132), chooses Yes, asked once.
  bool SaveCurrentJob(bool bAskedFor = false);
  // The create path's save of a new job: a job file of the header's name
  // already in the folder is never replaced. Such a name is refused with a
  // message (title 3090) and False, and nothing is written; otherwise as
  // SaveCurrentJob.
  bool SaveNewJob();
  // Deletes the file of the job of that name in the last listing (also a
  // read-only one) with its journal and lock; False for a name the last listing
  // lacks, a header name that is no plain file name, a job another copy of
  // the tool has open, or a failed deletion, with the store's reason in
  // whyNot (when given; "" for a name the listing lacks). A deletion that
  // failed after the job's file went (jobs::JobStore::DeleteJob) sets gone
  // (when given). The open job, when it is that one, saves nothing after.
  bool DeleteJob(const QString& sJobName, QString* whyNot = nullptr, bool* gone = nullptr);

  const QString& JobsFolder() const { return m_sJobsFolder; }

 private:
  void InitJobsFolder();
  void LoadJobHeaders();
  void ClearJobHeaders();
  jobs::AirflowUnits GetJobUnits() const;

  QString m_sJobsFolder;
  std::unique_ptr<JobHeaderList> m_colJobHeaders;
  std::shared_ptr<jobs::Job> m_oJob;
  jobs::AirflowUnits m_eJobUnits = jobs::AirflowUnits::Cfm;
  QString m_sLastSaveFailure;                       // the failure last shown, until a save succeeds
  std::weak_ptr<jobs::Job> m_oAskedToSaveUnlocked;  // the job last asked whether to save it unlocked
  QStringList m_colLeftOut;                         // the last listing's left-out files, each with its reason
  QStringList m_colLeftOutShown;
};
