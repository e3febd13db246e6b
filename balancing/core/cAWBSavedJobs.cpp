#include "balancing/core/cAWBSavedJobs.h"

#include "balancing/core/MMain.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_store.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

using namespace jobs;

using helpers::RegistryHelper;

namespace {
// Messages of our own (title N, text N + 1; "|" the job's name).
constexpr long kNameInUse = 3090;
constexpr long kSaveFailed = 3092;
constexpr long kJournalLeftOut = 3100;
constexpr long kJobsLeftOut = 3102;  // "|" the jobs folder
constexpr long kFileKept = 3120;
constexpr long kHeldElsewhere = 3122;          // "|" the job's name; the holder follows
constexpr long kDeleteHeldElsewhere = 3124;    // the same
constexpr long kCannotLock = 3126;             // "|" the job's name; why follows
constexpr long kHeldOnAnotherComputer = 3128;  // as kHeldElsewhere
constexpr long kNoJobsFolder = 3130;           // the folder and why follow the text
constexpr long kSaveUnlocked = 3132;           // as kCannotLock
constexpr long kOnlyReadOnly = 3134;           // as kCannotLock
constexpr long kNotTakenOver = 3136;           // "|" the job's name; why follows

// Tells the technician what keeps the job sJobName from this copy (title,
// then who holds it or why it cannot be locked); the answer.
int TellWhatKeepsTheJob(long title, const QString& sJobName, const QString& what, int buttons) {
  return MMain::ShowResMessage(title,
                               MMain::LoadResText(title + 1).replace(QLatin1Char('|'), sJobName) +
                                   QStringLiteral("\n\n") + what,
                               buttons + platform::mb::Exclamation);
}

// Why folder is no folder and could not be made one: the first part of its
// path that is none, with the system's reason ("" when it is one by now).
QString WhyNoFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()));
  const auto told = [](const QByteArray& part, int error) {
    return QStringLiteral("%1: %2").arg(QFile::decodeName(part), QString::fromLocal8Bit(std::strerror(error)));
  };
  for (qsizetype from = 1;;) {
    const qsizetype slash = path.indexOf('/', from);
    const QByteArray part = slash < 0 ? path : path.left(slash);
    struct stat st {};
    if (::stat(part.constData(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return told(part, ENOTDIR);
    } else {
      if (errno != ENOENT) return told(part, errno);  // a loop of links, no right to look
      // Missing: made now, as the folder's making would have (a link that
      // leads nowhere stays one).
      if (::mkdir(part.constData(), 0777) != 0) return told(part, errno);
    }
    if (slash < 0) return QString();
    from = slash + 1;
  }
}

// The job files of folder whose names are not valid UTF-8: a listing of the
// folder by name passes them over, and no file is found by the name they
// would show as (each byte that cannot be read shown as U+FFFD).
QStringList JobFilesOfNoUtf8Name(const QString& folder) {
  QStringList names;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name.size() < 4 || name.right(4).toUpper() != ".AWB") continue;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString shown = utf8(name);
    if (utf8.hasError()) names << shown;
  }
  ::closedir(dir);
  names.sort(Qt::CaseInsensitive);
  return names;
}
}  // namespace

cAWBSavedJobs::~cAWBSavedJobs() {
  ClearJobHeaders();
  // Saved through this object only: its file is free for the next opening.
  if (m_oJob) m_oJob->Close();
  m_oJob.reset();
}

bool cAWBSavedJobs::InitSavedJobs() {
  InitJobsFolder();
  return !m_sJobsFolder.isEmpty();
}

void cAWBSavedJobs::InitJobsFolder() {
  m_sJobsFolder.clear();
  QString folder = QStringLiteral("Palix AWB");
  QString why;
  try {
    const QString data = RegistryHelper().DataFolder(0);
    if (data.isEmpty()) why = QStringLiteral("No data folder is set.");
    else folder.prepend(data.endsWith(QLatin1Char('/')) || data.endsWith(QLatin1Char('\\')) ? data : data + '/');
  } catch (const std::exception&) {
    why = platform::ErrorText(platform::CurrentError());
  }
  if (why.isEmpty()) {
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
    if (QFileInfo(folder).isDir()) {
      m_sJobsFolder = QDir::cleanPath(folder);
      return;
    }
    why = WhyNoFolder(folder);
  }
  // No job can be opened or kept without it: the technician is told which folder and why.
  MMain::ShowResMessage(kNoJobsFolder,
                        MMain::LoadResText(kNoJobsFolder + 1).replace(QLatin1Char('|'), QDir::cleanPath(folder)) +
                            QStringLiteral("\n\n") + why,
                        platform::mb::Critical);
}

JobHeaderList cAWBSavedJobs::JobHeaders() {
  ClearJobHeaders();
  m_colJobHeaders = std::make_unique<JobHeaderList>();
  LoadJobHeaders();
  return *m_colJobHeaders;
}

void cAWBSavedJobs::LoadJobHeaders() {
  const JobStore store;
  m_colLeftOut.clear();
  const QFileInfoList files =
      QDir(m_sJobsFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    if (name.size() < 4 || name.right(4).toUpper() != QLatin1String(".AWB")) continue;
    QString whyNot;
    auto header = store.ReadJobHeader(name.left(name.size() - 4), m_sJobsFolder, &whyNot);
    // A listed job opens its own file by its header's name: a file renamed by
    // hand would open as another job's file or a new, empty job.
    if (header &&
        QFileInfo(JobFilePath(m_sJobsFolder, header->JobName())).absoluteFilePath() != file.absoluteFilePath()) {
      m_colLeftOut << QStringLiteral(
                          "%1: its header names the job \"%2\", whose file is %3; this file opens only under that "
                          "name.")
                          .arg(name, header->JobName(),
                               QFileInfo(JobFilePath(m_sJobsFolder, header->JobName())).fileName());
      continue;
    }
    if (header) m_colJobHeaders->Add(header);
    else if (!whyNot.isEmpty()) m_colLeftOut << whyNot;
  }
  for (const QString& name : JobFilesOfNoUtf8Name(m_sJobsFolder))
    m_colLeftOut
        << QStringLiteral("%1: the file's name is not valid UTF-8 text, so the job cannot be opened by it.").arg(name);
}

void cAWBSavedJobs::ShowLeftOutJobs() {
  if (m_colLeftOut.isEmpty() || m_colLeftOut == m_colLeftOutShown) return;
  m_colLeftOutShown = m_colLeftOut;
  const QString text = MMain::LoadResText(kJobsLeftOut + 1).replace(QLatin1Char('|'), m_sJobsFolder) +
                       QStringLiteral("\n\n") + m_colLeftOut.join(QLatin1Char('\n'));
  MMain::ShowResMessage(kJobsLeftOut, text, platform::mb::Exclamation);
}

void cAWBSavedJobs::ClearJobHeaders() {
  if (!m_colJobHeaders) return;
  while (m_colJobHeaders->Count() > 0) m_colJobHeaders->Remove(m_colJobHeaders->Count());
  m_colJobHeaders.reset();
}

bool cAWBSavedJobs::InitCurrentJob(const QString& sJobName) {
  // The open job lets its file go when it is the one asked for again: its
  // own lock would make the job look open in another copy.
  if (m_oJob && IsOpenJob(sJobName)) m_oJob->Close();
  QString notice;
  const std::shared_ptr<Job> job = JobStore::Global().OpenJob(sJobName, m_sJobsFolder, &notice);
  if (job->ReadOnly()) {
    // Who holds it, or why it cannot be locked here: it opens read-only on
    // Yes; where a third way is offered (a holder on another computer taken
    // over, a folder that gives no lock saved on all the same), No takes it.
    const bool held = job->HeldBy().has_value();
    const bool thirdWay = held ? job->MayTakeOver() : job->MaySaveUnlocked();
    const long title = held ? (thirdWay ? kHeldOnAnotherComputer : kHeldElsewhere)
                            : (thirdWay ? kCannotLock : kOnlyReadOnly);
    const int answer = TellWhatKeepsTheJob(title, sJobName, held ? job->HeldBy()->Text() : job->Unlockable(),
                                           thirdWay ? platform::mb::YesNoCancel + platform::mb::DefaultButton3
                                                    : platform::mb::YesNo + platform::mb::DefaultButton2);
    if (thirdWay && answer == platform::mr::No) {
      if (!held) {
        job->SaveUnlocked();
      } else if (QString why; !job->TakeOver(&why)) {
        // Told why (its lock file could not be made in that copy's place,
        // or yet another copy took it meanwhile), then asked again.
        MMain::ShowResMessage(kNotTakenOver,
                              MMain::LoadResText(kNotTakenOver + 1).replace(QLatin1Char('|'), sJobName) +
                                  QStringLiteral("\n\n") + why,
                              platform::mb::Exclamation);
        job->Close();
        return InitCurrentJob(sJobName);
      }
    } else if (answer != platform::mr::Yes) {
      job->Close();
      return false;
    }
  }
  // The job left is saved no more: its file is free for another copy.
  if (m_oJob && m_oJob != job) m_oJob->Close();
  m_oJob = job;
  m_eJobUnits = GetJobUnits();
  if (!notice.isEmpty())
    MMain::ShowResMessage(kJournalLeftOut,
                          MMain::LoadResText(kJournalLeftOut + 1).replace(QLatin1Char('|'), sJobName) +
                              QStringLiteral("\n\n") + notice,
                          platform::mb::Exclamation);
  return true;
}

bool cAWBSavedJobs::TellIfHeldElsewhere(const QString& sJobName) const {
  const std::optional<JobHolder> holder = JobStore().JobHeldBy(sJobName, m_sJobsFolder);
  if (!holder) return false;
  MMain::ShowResMessage(kDeleteHeldElsewhere,
                        MMain::LoadResText(kDeleteHeldElsewhere + 1).replace(QLatin1Char('|'), sJobName) +
                            QStringLiteral("\n\n") + holder->Text(),
                        platform::mb::OKOnly + platform::mb::Exclamation);
  return true;
}

bool cAWBSavedJobs::IsOpenJob(const QString& sJobName) const {
  if (!m_oJob || !IsPlainJobName(sJobName)) return false;
  const QString openFile = m_oJob->FilePath();
  if (openFile.isEmpty()) return false;
  const QFileInfo listed(JobFilePath(m_sJobsFolder, sJobName));
  const QFileInfo open(openFile);
  if (listed.absoluteFilePath() == open.absoluteFilePath()) return true;
  return listed.exists() && listed.canonicalFilePath() == open.canonicalFilePath();
}

bool cAWBSavedJobs::SaveCurrentJob(bool bAskedFor) {
  if (bAskedFor) m_sLastSaveFailure.clear();
  bool saved = false;
  QString whyNot;
  QString kept;
  try {
    saved = m_oJob && m_oJob->Save(&whyNot, &kept);
  } catch (const std::exception&) {
    saved = false;
    whyNot = platform::CurrentError().description();
  }
  // A file found in the job file's place was kept before the job was written over it.
  if (!kept.isEmpty())
    MMain::ShowResMessage(kFileKept,
                          MMain::LoadResText(kFileKept + 1).replace(QLatin1Char('|'), m_oJob->Header()->JobName()) +
                              QStringLiteral("\n\n") + QDir(m_sJobsFolder).filePath(kept),
                          platform::mb::Exclamation);
  m_eJobUnits = GetJobUnits();
  if (saved || !m_oJob) {
    m_sLastSaveFailure.clear();
    return saved;
  }
  // A job whose file cannot be locked here (a new one, first saved) is
  // saved unlocked only when the technician, told why, says so; asked once.
  if (!m_oJob->ReadOnly() && m_oJob->MaySaveUnlocked() && m_oAskedToSaveUnlocked.lock() != m_oJob) {
    m_oAskedToSaveUnlocked = m_oJob;
    if (TellWhatKeepsTheJob(kSaveUnlocked, m_oJob->Header()->JobName(), m_oJob->Unlockable(),
                            platform::mb::YesNo + platform::mb::DefaultButton2) == platform::mr::Yes) {
      m_oJob->SaveUnlocked();
      return SaveCurrentJob(bAskedFor);
    }
  }
  const QString name = m_oJob->Header()->JobName();
  const QString text =
      MMain::LoadResText(kSaveFailed + 1).replace(QLatin1Char('|'), name) + QStringLiteral("\n\n") + whyNot;
  if (text != m_sLastSaveFailure) {
    m_sLastSaveFailure = text;
    MMain::ShowResMessage(kSaveFailed, text, platform::mb::Exclamation);
  }
  return false;
}

bool cAWBSavedJobs::SaveNewJob() {
  if (m_oJob) {
    const QString name = m_oJob->Header()->JobName();
    if (IsPlainJobName(name) && QFileInfo::exists(JobFilePath(m_sJobsFolder, name))) {
      MMain::ShowResMessage(kNameInUse, MMain::LoadResText(kNameInUse + 1).replace(QLatin1Char('|'), name),
                            platform::mb::Exclamation);
      return false;
    }
  }
  return SaveCurrentJob();
}

bool cAWBSavedJobs::DeleteJob(const QString& sJobName, QString* whyNot, bool* gone) {
  if (whyNot) whyNot->clear();
  if (gone) *gone = false;
  if (!m_colJobHeaders) return false;
  for (const auto& header : *m_colJobHeaders) {
    if (header->JobName() != sJobName) continue;
    // The job this object opened is saved no more: it would write the file back.
    if (m_oJob && IsOpenJob(sJobName)) m_oJob->Close();
    // The name comes from the file's header: the store takes it only when it is a plain file name.
    if (JobStore().DeleteJob(sJobName, m_sJobsFolder, whyNot)) return true;
    if (gone) *gone = IsPlainJobName(sJobName) && !QFileInfo::exists(JobFilePath(m_sJobsFolder, sJobName));
    return false;
  }
  return false;
}

AirflowUnits cAWBSavedJobs::GetJobUnits() const {
  return m_oJob ? AirflowUnitsOf(*m_oJob->Header()) : AirflowUnits::Cfm;
}
