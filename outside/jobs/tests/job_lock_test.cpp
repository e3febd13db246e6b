// Two copies of the tool on one job: the copy that opened it first holds its
// lock and saves it; another copy (or another job object) is told who holds
// it, opens it read-only and never saves over it, nor deletes it; a holder
// that dies leaves nothing that blocks the next. Beneath the lock, a journal
// another program wrote to is never wiped nor dropped. A pipe, a device or a
// folder in a job file's place is refused, never waited on.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/testing/file_calls.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace jobs;

namespace {

using platform::testing::FifoWatch;
using platform::testing::ReadAll;
using platform::testing::WriteAll;

QString Nid(int i) { return QStringLiteral("05C1A2%1").arg(i, 6, 16, QLatin1Char('0')).toUpper(); }

QStringList NeuronIds(const Job& job) {
  QStringList out;
  for (const auto& d : *job.Devices()) out << d->NeuronID();
  return out;
}

class JobLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Job job(folder_);
    job.Header()->setJobName("Site");
    job.Devices()->Add(Nid(1), "99F3A75202030410", "VAV-1", true, true);
    ASSERT_TRUE(job.Save());
  }
  std::shared_ptr<Job> open(QString* notice = nullptr) const {
    return JobStore::Global().OpenJob("Site", folder_, notice);
  }
  QString path() const { return JobFilePath(folder_, "Site"); }

  QString folder_ = platform::testing::MakeTempFolder("jobs");
};

// Another process, the second copy of the tool: it opens the job, finds a
// device and saves it, says so ('y', or 'n' when it could not), and keeps the
// job open until it is ended: by End(), or however the test's checks go, as
// the test ends.
class Holder {
 public:
  explicit Holder(const QString& folder, const QString& name = "Site") {
    if (pipe(ready_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) return;
    const auto job = JobStore::Global().OpenJob(name, folder);
    job->Devices()->Add(Nid(2), "99F3A75202030410", "VAV-2", true, true);
    const char c = !job->ReadOnly() && job->Save() ? 'y' : 'n';
    (void)!write(ready_[1], &c, 1);
    for (;;) pause();
  }
  ~Holder() { End(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  pid_t pid() const { return pid_; }
  // What the holder said once it had saved, or 0 when it said nothing.
  char said() const {
    char c = 0;
    return pid_ > 0 && read(ready_[0], &c, 1) == 1 ? c : 0;
  }
  // Kills the holder and waits until it is gone.
  void End() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (int& fd : ready_)
      if (fd >= 0) close(std::exchange(fd, -1));
  }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
};

TEST_F(JobLockTest, ACopyInAnotherProcessIsToldWhoHoldsTheJobAndNeverSavesOverIt) {
  Holder holding(folder_);
  const pid_t holder = holding.pid();
  ASSERT_GT(holder, 0);
  ASSERT_EQ(holding.said(), 'y');

  // Who holds it: the list and the store say so.
  const std::optional<JobHolder> held = JobStore::Global().JobHeldBy("Site", folder_);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->pid, holder);
  EXPECT_EQ(held->host, QSysInfo::machineHostName());
  EXPECT_FALSE(held->user.isEmpty());
  EXPECT_TRUE(held->since.isValid());
  EXPECT_TRUE(held->Text().startsWith(held->user + " on the computer " + held->host + ", since "))
      << held->Text().toStdString();
  const auto header = JobStore::Global().ReadJobHeader("Site", folder_);
  ASSERT_TRUE(header && header->HeldBy());
  EXPECT_EQ(header->HeldBy()->pid, holder);

  // Opened here, the job holds what the other copy saved, and is read-only.
  const auto job = open();
  EXPECT_EQ(NeuronIds(*job), (QStringList{Nid(1), Nid(2)}));
  ASSERT_TRUE(job->ReadOnly());
  EXPECT_EQ(job->HeldBy()->pid, holder);
  const QByteArray file = ReadAll(path());
  const QByteArray journal = ReadAll(JobJournalPath(path()));
  job->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  job->Header()->setTechnician("Bob");
  QString whyNot;
  EXPECT_FALSE(job->Save(&whyNot));
  EXPECT_TRUE(whyNot.contains("read-only") && whyNot.contains(held->Text())) << whyNot.toStdString();
  // Nor under the name of a job it holds, from a job of its own.
  Job other(folder_);
  other.Header()->setJobName("Site");
  EXPECT_FALSE(other.Save(&whyNot));
  EXPECT_TRUE(whyNot.contains("open in another copy of the program, by " + held->Text())) << whyNot.toStdString();
  EXPECT_FALSE(JobStore::Global().DeleteJob("Site", folder_));
  EXPECT_EQ(ReadAll(path()), file);
  EXPECT_EQ(ReadAll(JobJournalPath(path())), journal);

  // A holder that dies blocks no one: its lock is taken over.
  holding.End();
  EXPECT_FALSE(JobStore::Global().JobHeldBy("Site", folder_));
  EXPECT_FALSE(JobStore::Global().ReadJobHeader("Site", folder_)->HeldBy());
  {
    // A note that its holder could not replace (a lock file it may only
    // read) names no one once its writer has ended on this computer.
    const detail::JobFileLock unnoted = detail::LockJobFile(path(), 0);
    ASSERT_TRUE(unnoted.lock);
    ASSERT_TRUE(unnoted.lock->setNote(
        QStringLiteral("%1\n%2\n%3\n%4\n").arg(held->user, held->host, "2026-12-17T09:00:00Z").arg(holder).toUtf8()));
    EXPECT_EQ(open()->HeldBy()->Text(), "another copy of the program (it did not say whose)");
  }
  const auto after = open();
  EXPECT_FALSE(after->ReadOnly());
  after->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  ASSERT_TRUE(after->Save());
  EXPECT_EQ(NeuronIds(*after), (QStringList{Nid(1), Nid(2), Nid(3)}));
}

TEST_F(JobLockTest, InOneProcessASecondJobObjectIsReadOnlyUntilTheFirstIsClosed) {
  const auto first = open();
  ASSERT_FALSE(first->ReadOnly());
  const auto second = open();
  ASSERT_TRUE(second->ReadOnly());
  EXPECT_EQ(second->HeldBy()->pid, getpid());
  // This process's own jobs are none of another copy's.
  EXPECT_FALSE(JobStore::Global().JobHeldBy("Site", folder_));
  EXPECT_FALSE(second->Save());
  first->Close();
  QString whyNot;
  EXPECT_FALSE(first->Save(&whyNot));  // closed: it saves nothing more
  EXPECT_FALSE(whyNot.isEmpty());
  const auto third = open();
  EXPECT_FALSE(third->ReadOnly());
  third->Header()->setTechnician("Ann");
  EXPECT_TRUE(third->Save());

  // A job renamed to another's name takes that file's lock to save: the
  // name's holder keeps it; the lock of the name left goes.
  Job renamed(folder_);
  renamed.Header()->setJobName("Other");
  ASSERT_TRUE(renamed.Save());
  renamed.Header()->setJobName("Site");
  EXPECT_FALSE(renamed.Save());
  EXPECT_EQ(JobStore::Global().OpenJob("Site", folder_)->Header()->Technician(), "Ann");
  third->Close();
  EXPECT_TRUE(renamed.Save());
  EXPECT_FALSE(JobStore::Global().OpenJob("Other", folder_)->ReadOnly());
}

TEST_F(JobLockTest, DeletingAJobTakesItsLockFileWithIt) {
  ASSERT_TRUE(QFile::exists(path() + ".lock"));  // the saving job held it
  EXPECT_TRUE(JobStore::Global().DeleteJob("Site", folder_));
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
  // A job open here is not deleted under it.
  SetUp();
  const auto job = open();
  EXPECT_FALSE(JobStore::Global().DeleteJob("Site", folder_));
  EXPECT_TRUE(QFile::exists(path()));
}

// A job whose file name fills the file system's limit of a name, or leaves
// too little room for ".lock", is locked under a name cut to fit: a second
// copy is kept apart from it as from any other job, the welcome list sees
// who holds it, and deleting it takes that lock with it. Its journal cannot
// exist: each save writes the whole file, and nothing found is lost.
TEST_F(JobLockTest, AJobOfTheLongestNameIsLockedUnderANameCutToFit) {
  const long limit = ::pathconf(QFile::encodeName(folder_).constData(), _PC_NAME_MAX);
  ASSERT_GT(limit, 40);
  const QRegularExpression cutLock(QStringLiteral("^x+~[0-9a-f]{8}\\.awb\\.lock$"));
  struct Case {
    qsizetype room;  // bytes of "<name>.awb"
    bool cut;
  };
  for (const Case& c : {Case{limit, true}, Case{limit - 4, true}, Case{limit - 5, false}}) {
    SCOPED_TRACE(c.room);
    const QString name(c.room - 4, QLatin1Char('x'));
    const QString file = JobFilePath(folder_, name);
    const QStringList before = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    {
      Job job(folder_);
      job.Header()->setJobName(name);
      job.Devices()->Add(Nid(1), "", "VAV-1", true, true);
      ASSERT_TRUE(job.Save());
    }
    // Held by another process, the welcome list names its holder, and the
    // job opens here read-only and stays.
    {
      // Ended however the checks go: it holds the job until it is killed.
      Holder holding(folder_, name);
      const pid_t holder = holding.pid();
      ASSERT_GT(holder, 0);
      EXPECT_EQ(holding.said(), 'y');
      QStringList locks = QDir(folder_).entryList({"*.lock"}, QDir::Files | QDir::Hidden | QDir::System);
      locks.removeAll(QFileInfo(path()).fileName() + ".lock");
      ASSERT_EQ(locks.size(), 1) << locks.join(", ").toStdString();
      EXPECT_LE(QFile::encodeName(locks[0]).size(), limit);
      if (c.cut) EXPECT_TRUE(cutLock.match(locks[0]).hasMatch()) << locks[0].toStdString();
      else EXPECT_EQ(locks[0], QFileInfo(file).fileName() + ".lock");
      const std::optional<JobHolder> held = JobStore::Global().JobHeldBy(name, folder_);
      EXPECT_TRUE(held && held->pid == holder);
      const auto header = JobStore::Global().ReadJobHeader(name, folder_);
      EXPECT_TRUE(header && header->HeldBy() && header->HeldBy()->pid == holder);
      {
        const auto here = JobStore::Global().OpenJob(name, folder_);
        ASSERT_TRUE(here->ReadOnly());
        EXPECT_EQ(here->HeldBy()->pid, holder);
        EXPECT_FALSE(here->Save());
      }
      EXPECT_FALSE(JobStore::Global().DeleteJob(name, folder_));
    }

    // Two job objects in one process: the second is read-only.
    const auto first = JobStore::Global().OpenJob(name, folder_);
    ASSERT_FALSE(first->ReadOnly());
    const auto second = JobStore::Global().OpenJob(name, folder_);
    ASSERT_TRUE(second->ReadOnly());
    EXPECT_EQ(second->HeldBy()->pid, getpid());
    second->Devices()->Add(Nid(9), "", "VAV-9", true, true);
    EXPECT_FALSE(second->Save());
    EXPECT_FALSE(JobStore::Global().DeleteJob(name, folder_));

    // What either holder found is in the file, with no journal beside it.
    first->Devices()->Add(Nid(3), "", "VAV-3", true, true);
    QString whyNot;
    ASSERT_TRUE(first->Save(&whyNot)) << whyNot.toStdString();
    first->Close();
    EXPECT_EQ(NeuronIds(*JobStore::Global().OpenJob(name, folder_)), (QStringList{Nid(1), Nid(2), Nid(3)}));
    EXPECT_TRUE(QFile::exists(file));

    EXPECT_TRUE(JobStore::Global().DeleteJob(name, folder_));
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
  }
}

// Beneath the lock (a program that takes none): records another program put
// in the journal are appended to, never wiped, and a whole save leaves such
// a journal for the next opening to keep and tell.
TEST_F(JobLockTest, AJournalHoldingRecordsAnotherProgramWroteIsNeitherWipedNorDropped) {
  const QString journal = JobJournalPath(path());
  Job foreign(folder_);
  const auto found = foreign.Devices()->Add(Nid(20), "", "VAV-20", true, true);
  const QByteArray header = WriteJournalHeader(JobFileDigest(ReadAll(path())));
  const QByteArray record = WriteJournalRecord(*found);

  // The first append of this job finds the other's records there.
  auto job = open();
  WriteAll(journal, header + record);
  job->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  ASSERT_TRUE(job->Save());
  job->Close();
  job = open();
  EXPECT_EQ(NeuronIds(*job), (QStringList{Nid(1), Nid(20), Nid(3)}));
  EXPECT_EQ(ReadAll(journal).count("PalixAWB job journal"), 1);

  // A record added after this job's own: the whole save leaves the journal.
  job->Devices()->Add(Nid(4), "", "VAV-4", true, true);
  ASSERT_TRUE(job->Save());
  QFile more(journal);
  ASSERT_TRUE(more.open(QIODevice::WriteOnly | QIODevice::Append));
  more.write(WriteJournalRecord(*foreign.Devices()->Add(Nid(21), "", "VAV-21", true, true)));
  more.close();
  const QByteArray left = ReadAll(journal);
  job->Header()->setTechnician("Ann");
  ASSERT_TRUE(job->Save());
  ASSERT_EQ(ReadAll(journal), left);
  job->Close();
  QString notice;
  job = open(&notice);
  EXPECT_TRUE(notice.contains("Site.awb.journal belongs to another version of the job file")) << notice.toStdString();
  const QStringList kept = QDir(folder_).entryList({"Site.awb.journal.other-file-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ReadAll(QDir(folder_).filePath(kept.first())), left);

  // A journal only this job wrote still goes with its whole save.
  job->Devices()->Add(Nid(5), "", "VAV-5", true, true);
  ASSERT_TRUE(job->Save());
  job->Devices()->Add(Nid(6), "", "VAV-6", true, true);
  ASSERT_TRUE(job->Save());
  job->Header()->setTechnician("Bob");
  ASSERT_TRUE(job->Save());
  EXPECT_FALSE(QFile::exists(journal));
}

TEST_F(JobLockTest, APipeOrAFolderInTheJobFilesPlaceIsRefusedByNameAndNothingIsLost) {
  const auto job = open();
  job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
  const QByteArray file = ReadAll(path());
  const QString aside = path() + ".aside";
  ASSERT_TRUE(QFile::rename(path(), aside));
  const struct {
    const char* what;
    std::function<bool()> make;
    std::function<bool()> remove;
  } cases[] = {
      {"a pipe", [&] { return mkfifo(QFile::encodeName(path()).constData(), 0600) == 0; },
       [&] { return QFile::remove(path()); }},
      {"a folder", [&] { return QDir().mkdir(path()); }, [&] { return QDir().rmdir(path()); }},
      {"a device (by a link)", [&] { return QFile::link("/dev/null", path()); }, [&] { return QFile::remove(path()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    QString whyNot;
    FifoWatch watch(path(), O_WRONLY);
    const bool saved = job->Save(&whyNot);
    EXPECT_FALSE(watch.returned()) << "the save waited on it";
    EXPECT_FALSE(saved);
    EXPECT_EQ(whyNot, QDir::toNativeSeparators(path()) +
                          " is not a plain file (a pipe, a device or a folder stands in its place); nothing was "
                          "written.");
    // The store's reading refuses it too, naming it.
    FifoWatch readWatch(path(), O_WRONLY);
    try {
      (void)JobStore().OpenJob("Site", folder_);
      ADD_FAILURE() << "opened";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), platform::err::PathFileAccess);
      EXPECT_TRUE(e.description().contains("is not a plain file")) << e.description().toStdString();
    }
    EXPECT_FALSE(readWatch.returned()) << "the opening waited on it";
    ASSERT_TRUE(c.remove());
  }
  // Nothing was lost: the job saves once its file is back.
  ASSERT_TRUE(QFile::rename(aside, path()));
  ASSERT_TRUE(job->Save());
  EXPECT_EQ(ReadAll(path()), file);
  job->Close();
  EXPECT_EQ(NeuronIds(*open()), (QStringList{Nid(1), Nid(2)}));
}

TEST_F(JobLockTest, APipeInTheJournalsPlaceIsNeverWaitedOnAndTheWholeJobIsSaved) {
  const QString journal = JobJournalPath(path());
  ASSERT_EQ(mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
  const auto job = open();
  job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
  FifoWatch watch(journal, O_RDONLY);
  const bool saved = job->Save();
  EXPECT_FALSE(watch.returned()) << "the save waited on it";
  EXPECT_TRUE(saved);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it stands
  job->Close();
  EXPECT_EQ(NeuronIds(*open()), (QStringList{Nid(1), Nid(2)}));
}

// Where the kernel gives no lock (a folder or a link at the lock's name, a
// file system that refuses locks), the job is locked by a holder file made
// exclusively in its stead; where not even that can be made, the job opens
// read-only, saying why, until the technician lets it save unlocked. It is
// never writable without a word.
TEST_F(JobLockTest, ALockTheKernelCannotGiveIsMadeAsAHolderFileOrTold) {
  const QString lockName = path() + ".lock";
  const QString held = detail::HolderFilePath(path());
  EXPECT_EQ(held, path() + ".held");
  const struct {
    const char* what;
    std::function<bool()> make;
    std::function<bool()> remove;
    int refusal;  // the kernel lock's error, 0 none
    const char* reason;
  } cases[] = {
      {"a folder at the lock's name", [&] { return QFile::remove(lockName) && QDir().mkdir(lockName); },
       [&] { return QDir().rmdir(lockName); }, 0, "Is a directory"},
      {"a link to nowhere at the lock's name",
       [&] {
         QFile::remove(lockName);
         return QFile::link(folder_ + "/nowhere", lockName);
       },
       [&] { return QFile::remove(lockName); }, 0, "Too many levels of symbolic links"},
      {"locks refused (ENOLCK)", [] { return true; }, [] { return true; }, ENOLCK, "No locks available"},
      {"locks refused (EIO)", [] { return true; }, [] { return true; }, EIO, "Input/output error"},
  };
  int device = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (c.refusal) refused.emplace(c.refusal);
    {
      // The first job holds the holder file; a second is read-only, named.
      const auto first = open();
      ASSERT_FALSE(first->ReadOnly());
      EXPECT_TRUE(first->Unlockable().isEmpty());
      EXPECT_TRUE(QFileInfo(held).isFile());
      const auto second = open();
      ASSERT_TRUE(second->ReadOnly());
      ASSERT_TRUE(second->HeldBy());
      EXPECT_EQ(second->HeldBy()->pid, getpid());
      EXPECT_FALSE(second->MayTakeOver());
      EXPECT_FALSE(second->Save());
      first->Devices()->Add(Nid(device), "", "VAV", true, true);
      QString whyNot;
      ASSERT_TRUE(first->Save(&whyNot)) << whyNot.toStdString();
      // A job of its own under the held name is refused too.
      Job other(folder_);
      other.Header()->setJobName("Site");
      EXPECT_FALSE(other.Save());
      first->Close();
      EXPECT_FALSE(QFileInfo::exists(held)) << "the holder file goes with its holder";
    }
    ++device;
    {
      // Nor can the holder file be made: the job opens read-only, saying why.
      ASSERT_TRUE(QDir().mkdir(held));
      const auto job = open();
      ASSERT_TRUE(job->ReadOnly());
      EXPECT_FALSE(job->HeldBy());
      const QString why = QStringLiteral(
                              "The lock %1 cannot be taken (%2), nor the lock file %3 made in its stead "
                              "(a folder stands in its place).")
                              .arg(lockName, c.reason, held);
      EXPECT_EQ(job->Unlockable(), why);
      ASSERT_TRUE(job->MaySaveUnlocked());
      job->Devices()->Add(Nid(device), "", "VAV", true, true);
      QString whyNot;
      EXPECT_FALSE(job->Save(&whyNot));
      EXPECT_EQ(whyNot,
                "It was opened read-only, as its file cannot be locked. " + why + " Nothing is saved from this copy.");
      // A new job's save where no lock can be had says so, and writes nothing.
      const QString freshLocks[] = {JobFilePath(folder_, "Fresh") + ".lock", JobFilePath(folder_, "Fresh") + ".held"};
      for (const QString& name : freshLocks) ASSERT_TRUE(QDir().mkdir(name));
      Job fresh(folder_);
      fresh.Header()->setJobName("Fresh");
      EXPECT_FALSE(fresh.Save(&whyNot));
      for (const QString& name : freshLocks) ASSERT_TRUE(QDir().rmdir(name));
      EXPECT_TRUE(
          whyNot.endsWith("Nothing was saved, as another copy of the program could open the job at the same "
                          "time and save over it."))
          << whyNot.toStdString();
      EXPECT_FALSE(QFile::exists(JobFilePath(folder_, "Fresh")));
      // Let save unlocked, it saves.
      job->SaveUnlocked();
      EXPECT_FALSE(job->ReadOnly());
      ASSERT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
      job->Close();
      ASSERT_TRUE(QDir().rmdir(held));
    }
    ++device;
    ASSERT_TRUE(c.remove());
  }
  // Nothing found under any of them was lost.
  QStringList all{Nid(1)};
  for (int i = 2; i < device; ++i) all << Nid(i);
  EXPECT_EQ(NeuronIds(*open()), all);
  // Deleted where the kernel gives no lock, the job takes its lock files with it.
  platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  EXPECT_TRUE(JobStore::Global().DeleteJob("Site", folder_));
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
}

// Two copies where the kernel gives no lock (a file system that refuses
// every lock, a folder at the lock's name): the second is told who holds the
// job and opens it read-only; the holder file of a copy that ended on this
// computer is taken over without a word, and nothing either found is lost.
TEST_F(JobLockTest, WithNoKernelLockACopyInAnotherProcessIsToldWhoHoldsTheJob) {
  const QString lockName = path() + ".lock";
  QStringList found{Nid(1), Nid(2)};
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "locks refused" : "a folder at the lock's name");
    std::optional<platform::testing::ScopedKernelLockRefusal> refusal;
    if (refused) refusal.emplace(ENOLCK);
    else ASSERT_TRUE(QFile::remove(lockName) && QDir().mkdir(lockName));
    Holder holding(folder_);
    const pid_t holder = holding.pid();
    ASSERT_GT(holder, 0);
    ASSERT_EQ(holding.said(), 'y');
    const std::optional<JobHolder> held = JobStore::Global().JobHeldBy("Site", folder_);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->pid, holder);
    const auto header = JobStore::Global().ReadJobHeader("Site", folder_);
    ASSERT_TRUE(header && header->HeldBy());
    EXPECT_EQ(header->HeldBy()->pid, holder);
    {
      const auto job = open();
      EXPECT_EQ(NeuronIds(*job), found);
      ASSERT_TRUE(job->ReadOnly());
      EXPECT_EQ(job->HeldBy()->pid, holder);
      EXPECT_FALSE(job->MayTakeOver());  // a live process of this computer
      job->Devices()->Add(Nid(9), "", "VAV-9", true, true);
      QString whyNot;
      EXPECT_FALSE(job->Save(&whyNot));
      EXPECT_TRUE(whyNot.contains(held->Text())) << whyNot.toStdString();
      EXPECT_FALSE(JobStore::Global().DeleteJob("Site", folder_));
    }
    holding.End();
    EXPECT_FALSE(JobStore::Global().JobHeldBy("Site", folder_));
    const auto after = open();
    ASSERT_FALSE(after->ReadOnly());
    found << Nid(refused ? 3 : 4);
    after->Devices()->Add(found.last(), "", "VAV", true, true);
    ASSERT_TRUE(after->Save());
    after->Close();
    EXPECT_EQ(NeuronIds(*open()), found);
  }
}

// Another computer's holder file (a copy that got no kernel lock there) holds
// the job for a copy that has the kernel lock too, and for one that has none;
// the technician, told who it is, may take it over, and the copy that lost it
// saves no more.
TEST_F(JobLockTest, AnotherComputersHolderFileIsToldAndMayBeTakenOver) {
  const QString held = detail::HolderFilePath(path());
  const QByteArray bob = "bob\nbench-9\n2026-12-17T09:00:00Z\n4242\n";
  const QString bobText =
      JobHolder{"bob", "bench-9", QDateTime::fromString("2026-12-17T09:00:00Z", Qt::ISODate), 4242}.Text();
  for (const bool kernel : {true, false}) {
    SCOPED_TRACE(kernel ? "kernel lock taken" : "locks refused");
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    WriteAll(held, bob);
    EXPECT_EQ(JobStore::Global().JobHeldBy("Site", folder_).value_or(JobHolder{}).Text(), bobText);
    const auto job = open();
    ASSERT_TRUE(job->ReadOnly());
    EXPECT_EQ(job->HeldBy()->Text(), bobText);
    ASSERT_TRUE(job->MayTakeOver());
    EXPECT_FALSE(JobStore::Global().DeleteJob("Site", folder_));
    ASSERT_TRUE(job->TakeOver());
    EXPECT_FALSE(job->ReadOnly());
    EXPECT_NE(ReadAll(held), bob);
    job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
    ASSERT_TRUE(job->Save());
    // Bob's copy takes it back (or, with no kernel lock, makes its holder
    // file beside this copy's kernel lock): this one saves nothing more.
    WriteAll(held, bob);
    const QByteArray file = ReadAll(path());
    job->Header()->setTechnician("Ann");
    QString whyNot;
    EXPECT_FALSE(job->Save(&whyNot));
    EXPECT_EQ(whyNot, "The job file " + path() +
                          (kernel ? " is open in another copy of the program, by "
                                  : " was taken over by another copy "
                                    "of the program, by ") +
                          bobText + ", so it was not saved over.");
    EXPECT_EQ(ReadAll(path()), file);
    job->Close();
    EXPECT_EQ(ReadAll(held), bob) << "another's holder file stays";
    ASSERT_TRUE(QFile::remove(held));
  }
  EXPECT_EQ(NeuronIds(*open()), (QStringList{Nid(1), Nid(2)}));
}

// One lock a job file, whatever path it is opened by: through a link from
// another folder it is the file the link leads to that is locked, and kept
// beside; a file of more than one name opens read-only, saying why.
TEST_F(JobLockTest, AJobReachedThroughALinkIsLockedAsTheFileItLeadsTo) {
  const QString elsewhere = platform::testing::MakeTempFolder("elsewhere");
  ASSERT_TRUE(QFile::link(path(), JobFilePath(elsewhere, "Site")));
  for (const bool linkFirst : {true, false}) {
    SCOPED_TRACE(linkFirst ? "the link first" : "the file first");
    const auto first = JobStore::Global().OpenJob("Site", linkFirst ? elsewhere : folder_);
    const auto second = JobStore::Global().OpenJob("Site", linkFirst ? folder_ : elsewhere);
    ASSERT_FALSE(first->ReadOnly());
    ASSERT_TRUE(second->ReadOnly());
    EXPECT_EQ(second->HeldBy()->pid, getpid());
    EXPECT_FALSE(QFileInfo::exists(JobFilePath(elsewhere, "Site") + ".lock"));
    first->Close();
  }
  // A file put in its place is kept beside the file, not the link.
  const auto viaLink = JobStore::Global().OpenJob("Site", elsewhere);
  Job replaced(folder_);
  replaced.Header()->setJobName("Site");
  replaced.Header()->setTechnician("Bob");
  WriteAll(path(), WriteJobFile(replaced));
  viaLink->Devices()->Add(Nid(2), "", "VAV-2", true, true);
  QString kept;
  ASSERT_TRUE(viaLink->Save(nullptr, &kept));
  EXPECT_TRUE(QFileInfo(QDir(folder_).filePath(kept)).isFile()) << kept.toStdString();
  viaLink->Close();
  // A device found through the link goes to the journal beside the file,
  // where the job opened by its own name finds it.
  const auto journalled = JobStore::Global().OpenJob("Site", elsewhere);
  journalled->Devices()->Add(Nid(4), "", "VAV-4", true, true);
  ASSERT_TRUE(journalled->Save());
  EXPECT_TRUE(QFileInfo::exists(JobJournalPath(path())));
  EXPECT_FALSE(QFileInfo::exists(JobJournalPath(JobFilePath(elsewhere, "Site"))));
  journalled->Close();
  EXPECT_EQ(NeuronIds(*JobStore::Global().OpenJob("Site", folder_)), (QStringList{Nid(1), Nid(2), Nid(4)}));

  // A second name of the file: neither name can lock it.
  const QString other = platform::testing::MakeTempFolder("other");
  ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(JobFilePath(other, "Site")).constData()),
            0);
  const QByteArray bytes = ReadAll(path());
  for (const QString& at : {folder_, other}) {
    const auto job = JobStore::Global().OpenJob("Site", at);
    ASSERT_TRUE(job->ReadOnly());
    EXPECT_FALSE(job->HeldBy());
    EXPECT_EQ(job->Unlockable(), "The job file " + JobFilePath(at, "Site") +
                                     " has 2 names (hard links), so a copy that opens it by another name would not "
                                     "see its lock.");
    EXPECT_FALSE(job->MaySaveUnlocked());
    job->SaveUnlocked();
    job->Devices()->Add(Nid(3), "", "VAV-3", true, true);
    QString whyNot;
    EXPECT_FALSE(job->Save(&whyNot));
    EXPECT_TRUE(whyNot.contains("has 2 names")) << whyNot.toStdString();
  }
  EXPECT_EQ(ReadAll(path()), bytes);
}

}  // namespace

namespace {

// The number of a process that has ended (and been reaped).
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A holder's note as copies of the program write it: the four lines older
// copies read, then what tells the process apart (when given).
QByteArray Note(const QString& host, qint64 pid, const QByteArray& process = {}) {
  return "ann\n" + host.toUtf8() + "\n2026-12-17T09:00:00Z\n" + QByteArray::number(pid) + "\n" +
         (process.isEmpty() ? QByteArray() : process + "\n") + "5eed\n";
}

QByteArray FirstLine(const char* path) { return ReadAll(path).trimmed(); }

}  // namespace

// The copy that holds the kernel lock saves its job however its note in the
// lock went (a lock file another account made, that this one may only read,
// holding that account's note), and the next copy is told who it is.
TEST_F(JobLockTest, TheOnlyCopyRunningSavesItsJobThoughItCannotNoteItselfInTheLock) {
  const QString lockName = path() + ".lock";
  {
    const detail::JobFileLock before = detail::LockJobFile(path(), 0);
    ASSERT_TRUE(before.lock);
    ASSERT_TRUE(before.lock->setNote(Note(QSysInfo::machineHostName(), EndedProcess())));
  }
  ASSERT_TRUE(
      QFile::setPermissions(lockName, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  const platform::testing::PermissionsChecked checked;  // for the copy forked below too
  Holder holding(folder_);
  ASSERT_GT(holding.pid(), 0);
  EXPECT_EQ(holding.said(), 'y') << "the only copy running did not save";
  const std::optional<JobHolder> held = JobStore::Global().JobHeldBy("Site", folder_);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->pid, holding.pid());
  EXPECT_EQ(open()->HeldBy().value_or(JobHolder{}).pid, holding.pid());
  holding.End();
  EXPECT_EQ(NeuronIds(*open()), (QStringList{Nid(1), Nid(2)}));
}

// A copy that gets no kernel lock and one that holds it, in either order:
// the second is told who holds the job, and one alone is writable.
TEST_F(JobLockTest, AKernelHolderAndACopyWithNoKernelLockKeepEachOtherOut) {
  for (const bool kernelFirst : {true, false}) {
    SCOPED_TRACE(kernelFirst ? "the kernel holder first" : "the copy with no kernel lock first");
    std::optional<platform::testing::ScopedKernelLockRefusal> refusal;
    if (!kernelFirst) refusal.emplace(ENOLCK);  // for the forked copy alone
    Holder holding(folder_);
    refusal.reset();
    ASSERT_GT(holding.pid(), 0);
    ASSERT_EQ(holding.said(), 'y');
    if (kernelFirst) refusal.emplace(EIO);
    const auto job = open();
    EXPECT_TRUE(job->ReadOnly());
    EXPECT_EQ(job->HeldBy().value_or(JobHolder{}).pid, holding.pid());
    EXPECT_FALSE(job->MayTakeOver());
    EXPECT_FALSE(job->Save());
  }
}

// A copy that holds the job by its holder file alone, whose file was removed
// by hand with no other copy's in its place, makes it again and saves.
TEST_F(JobLockTest, AHolderFileRemovedUnderItsCopyIsMadeAgainAndTheSaveGoesOn) {
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  const auto job = open();
  ASSERT_FALSE(job->ReadOnly());
  const QString held = detail::HolderFilePath(path());
  ASSERT_TRUE(QFile::remove(held));
  job->Header()->setTechnician("Ann");
  QString whyNot;
  EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
  EXPECT_TRUE(QFileInfo::exists(held));
}

// Copies opening the job at once over a stale holder file (its process
// gone): one takes it over, the others are told at once that it holds it.
TEST_F(JobLockTest, CopiesOpeningAtOnceOverAStaleHolderFileLeaveOneWritable) {
  const QString held = detail::HolderFilePath(path());
  constexpr int kCopies = 4;
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    WriteAll(held, Note(QSysInfo::machineHostName(), EndedProcess()));
    int start[2], said[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(said), 0);
    std::vector<pid_t> copies;
    for (int i = 0; i < kCopies; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        char go = 0;
        (void)!read(start[0], &go, 1);
        const auto job = JobStore::Global().OpenJob("Site", folder_);
        const qint64 by = job->ReadOnly() ? job->HeldBy().value_or(JobHolder{}).pid : 0;
        const qint64 line[2] = {getpid(), by};
        (void)!write(said[1], line, sizeof line);
        for (;;) pause();
      }
      copies.push_back(pid);
    }
    (void)!write(start[1], "gggg", kCopies);
    std::vector<qint64> writable, toldOf;
    for (int i = 0; i < kCopies; ++i) {
      qint64 line[2] = {0, 0};
      ASSERT_EQ(read(said[0], line, sizeof line), ssize_t(sizeof line));
      if (line[1] == 0) writable.push_back(line[0]);
      else toldOf.push_back(line[1]);
    }
    for (const pid_t pid : copies) kill(pid, SIGKILL);
    for (const pid_t pid : copies) waitpid(pid, nullptr, 0);
    for (int fd : {start[0], start[1], said[0], said[1]}) close(fd);
    ASSERT_EQ(writable.size(), 1u);
    for (const qint64 by : toldOf) EXPECT_EQ(by, writable.front()) << "told of another than the one writable";
    EXPECT_EQ(QDir(folder_).entryList({"*.claim-*"}, QDir::Files | QDir::Hidden), QStringList{});
  }
}

// A holder file tells its process apart from a later one of the same number
// (its start, the boot) and its computer from another of the same name.
TEST_F(JobLockTest, AHoldersLivenessIsToldByItsOwnProcessAndComputer) {
  const QString host = QSysInfo::machineHostName();
  const QByteArray boot = FirstLine("/proc/sys/kernel/random/boot_id");
  const QByteArray machine = FirstLine("/etc/machine-id");
  if (boot.isEmpty() || machine.isEmpty()) GTEST_SKIP() << "no boot or machine id here";
  const QByteArray parentStart =
      ReadAll(QStringLiteral("/proc/%1/stat").arg(getppid())).split(')').last().split(' ')[20];
  const struct {
    const char* what;
    QByteArray note;
    bool held;
    bool mayTakeOver;
  } cases[] = {
      {"a live process of this computer",
       Note(host, getppid(), "started " + parentStart + " boot " + boot + " machine " + machine), true, false},
      {"its number now another process's", Note(host, getppid(), "started 1 boot " + boot + " machine " + machine),
       false, false},
      {"of an earlier boot of this computer",
       Note(host, getppid(), "started " + parentStart + " boot 0-earlier machine " + machine), false, false},
      {"another computer of the same name", Note(host, EndedProcess(), "started 1 boot 0-other machine 0ther"), true,
       true},
      // Another boot, and no computer's id to tell whether it was this one's.
      {"another boot, no computer's id noted", Note(host, EndedProcess(), "started 1 boot 0-other"), true, true},
      {"an older copy's, its process gone", Note(host, EndedProcess()), false, false},
      {"an older copy's, its process there", Note(host, getppid()), true, false},
  };
  for (const bool kernel : {true, false}) {
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (kernel ? ", kernel lock taken" : ", locks refused"));
      WriteAll(detail::HolderFilePath(path()), c.note);
      const auto job = open();
      EXPECT_EQ(job->ReadOnly(), c.held);
      EXPECT_EQ(job->MayTakeOver(), c.mayTakeOver);
      job->Close();
      QFile::remove(detail::HolderFilePath(path()));
    }
  }
}

// Deleting a job: the file first, then its journal, a journal kept beside
// it and its holder file, then the folder to the disk. A deletion that
// fails at any of these, or is cut off there (the program killed before or
// after the call), leaves the job whole (every device, its journal's too)
// or gone from the list and from opening; one that leaves anything of it
// says so. A new job of the name, after one cut off, holds only its own
// devices.
TEST_F(JobLockTest, ADeletionFailedOrCutOffAtAnyStepLeavesTheJobWholeOrGone) {
  const QString kept = "Site.awb.journal.damaged-20260101-101010";
  const QStringList steps{"unlink Site.awb", "unlink Site.awb.journal", "unlink " + kept, "unlink Site.awb.held",
                          "fsync folder"};
  // The job with a device in its file and one in its journal, and a journal kept beside it.
  const auto makeJob = [&] {
    folder_ = platform::testing::MakeTempFolder("jobs");
    SetUp();
    const auto job = open();
    job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
    ASSERT_TRUE(job->Save());
    ASSERT_TRUE(QFileInfo::exists(JobJournalPath(path())));
    WriteAll(folder_ + "/" + kept, "kept\n");
  };
  // Whether the job is whole, else that it is gone: not listed, opening as
  // a new job, and a new job of its name holds its own devices alone.
  // What the deletion left beside no job goes with the next deletion of
  // its name (byDelete), or the new job's opening.
  const auto wholeOrGone = [&](bool whole, bool byDelete = false) {
    EXPECT_EQ(JobStore::Global().ReadJobHeader("Site", folder_) != nullptr, whole);
    QString notice;
    if (whole) {
      EXPECT_EQ(NeuronIds(*open(&notice)), (QStringList{Nid(1), Nid(2)}));
      EXPECT_EQ(notice, "");
      return;
    }
    if (byDelete) {
      QString whyNot;
      EXPECT_FALSE(JobStore::Global().DeleteJob("Site", folder_, &whyNot));
      EXPECT_EQ(whyNot, path() + ": " + QString::fromLocal8Bit(std::strerror(ENOENT)));
      EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    }
    {
      const auto job = open(&notice);
      EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
      EXPECT_EQ(NeuronIds(*job), QStringList{});
      EXPECT_FALSE(job->ReadOnly());
      job->Devices()->Add(Nid(7), "", "VAV-7", true, true);
      QString whyNot;
      EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
    }
    EXPECT_EQ(NeuronIds(*open(&notice)), QStringList{Nid(7)});
    // A journal the deletion left, of the job deleted, is told once at most.
    EXPECT_EQ(NeuronIds(*open(&notice)), QStringList{Nid(7)});
    EXPECT_EQ(notice, "");
  };

  makeJob();
  {
    platform::testing::RecordedFileCalls calls(folder_);
    QString whyNot;
    EXPECT_TRUE(JobStore::Global().DeleteJob("Site", folder_, &whyNot)) << whyNot.toStdString();
    EXPECT_EQ(calls.Take(), steps);
  }
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});

  const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
  const QStringList told{"Site.awb could not be removed (" + eio + "): the job is kept as it was.",
                         "Site.awb was removed. Its journal Site.awb.journal could not be removed (" + eio + ").",
                         "Site.awb was removed. The copy of its journal " + kept + " could not be removed (" + eio +
                             ").",
                         "",  // the holder removes it as it lets go
                         "Site.awb was removed. Its folder could not be written to the disk (" + eio +
                             "): a power cut may bring the job back."};
  for (int step = 0; step < steps.size(); ++step) {
    SCOPED_TRACE(steps[step].toStdString());
    makeJob();
    {
      platform::testing::RecordedFileCalls calls(folder_);
      calls.Fail(steps[step], EIO);
      QString whyNot;
      EXPECT_EQ(JobStore::Global().DeleteJob("Site", folder_, &whyNot), told[step].isEmpty());
      EXPECT_EQ(whyNot, told[step]);
    }
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/Site.awb.held"));
    wholeOrGone(step == 0);

    for (const bool made : {false, true}) {
      SCOPED_TRACE(made ? "killed after the call" : "killed before the call");
      makeJob();
      const pid_t child = fork();
      if (child == 0) {
        platform::testing::RecordedFileCalls calls(folder_);
        calls.KillAt(steps[step], made);
        (void)JobStore::Global().DeleteJob("Site", folder_);
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      wholeOrGone(step == 0 && !made, made);
    }
  }

  // What cannot go once the file and its journal have (the folder no
  // longer to be written in) is told, each, the lock file too (with the
  // kernel's lock, or the one made for none); the job is gone all the same.
  static QString folder;
  static const platform::detail::FileCalls closingTheFolder = [] {
    platform::detail::FileCalls calls = platform::detail::SystemFileCalls();
    calls.unlink = [](const char* name) {
      const int removed = platform::detail::SystemFileCalls().unlink(name);
      if (QFile::decodeName(name).endsWith(".journal"))
        (void)QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      return removed;
    };
    return calls;
  }();
  for (const bool kernel : {true, false}) {
    SCOPED_TRACE(kernel ? "kernel lock taken" : "locks refused");
    makeJob();  // its lock file made
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    folder = folder_;
    QString whyNot;
    bool deleted = false;
    {
      platform::testing::PermissionsChecked checked;
      platform::detail::UseFileCalls(&closingTheFolder);
      deleted = JobStore::Global().DeleteJob("Site", folder_, &whyNot);
      platform::detail::UseFileCalls(nullptr);
    }
    ASSERT_TRUE(
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    EXPECT_FALSE(deleted);
    EXPECT_EQ(whyNot, "Site.awb was removed. The copy of its journal " + kept + " could not be removed (" + denied +
                          "). Its lock file Site.awb.held could not be removed (" + denied +
                          "). Its lock file Site.awb.lock could not be removed (" + denied + ").");
    ASSERT_TRUE(QFile::remove(folder_ + "/Site.awb.held"));
    wholeOrGone(false);
  }
}

// A first save into a jobs folder that is not there says so, not a lock's
// trouble; with no kernel lock, a save removes what an earlier write cut off
// left, and the lock file made for nothing goes.
TEST_F(JobLockTest, ASaveSaysTheFolderIsGoneAndLeavesNoLitterWithoutKernelLocks) {
  const QString gone = folder_ + "/unmounted";
  Job job(gone);
  job.Header()->setJobName("Site");
  QString whyNot;
  EXPECT_FALSE(job.Save(&whyNot));
  EXPECT_EQ(whyNot, "The jobs folder " + gone + " is not there (No such file or directory). Nothing was saved.");

  ASSERT_TRUE(QFile::remove(path() + ".lock"));
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  // A write cut off leaves its temporary under the writer's first name, and
  // one of an earlier version's writes may lie beside it.
  const QStringList cutOff{path() + ".saving-000000", path() + ".saving-G37YrU"};
  for (const QString& temporary : cutOff) WriteAll(temporary, "cut off");
  {
    const auto held = open();
    ASSERT_FALSE(held->ReadOnly());
    held->Header()->setTechnician("Ann");
    ASSERT_TRUE(held->Save());
    for (const QString& temporary : cutOff)
      EXPECT_FALSE(QFileInfo::exists(temporary))
          << "a temporary of a write cut off stayed: " << temporary.toStdString();
  }
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Site.awb"});
}
