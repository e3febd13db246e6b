// The holder file's and its claims' system calls, each made to fail or the
// copy killed at it: a copy killed at any step of making the holder file or
// taking it over leaves nothing that keeps the next copy out, nothing the
// job list takes for a holder, and nothing behind once the next has it; a
// take-over whose claim cannot be made fails, told with the reason; where
// the file system makes no links, the note is placed whole another way.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "outside/jobs/tests/holder_notes.h"
#include "platform/file_lock.h"
#include "platform/testing/file_calls.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jobs;

namespace {

using jobs::testing::Age;
using jobs::testing::CarolsNote;
using jobs::testing::CarolsText;
using jobs::testing::EndedProcess;
using jobs::testing::Nid;
using platform::testing::ReadAll;
using platform::testing::WriteAll;

QByteArray GoneNote() {
  return "ann\n" + QSysInfo::machineHostName().toUtf8() + "\n2026-12-17T09:00:00Z\n" +
         QByteArray::number(EndedProcess()) + "\nstarted 1\n5eed\n";
}

// The holder-file calls of a copy that is killed at the n-th of them (every
// create, write, close, rename, link and unlink counts), as a copy killed
// at that step of its work.
std::atomic<int> gCallsLeft{0};
void Step() {
  if (--gCallsLeft == 0) raise(SIGKILL);
}
const platform::detail::FileCalls& System() { return platform::detail::SystemFileCalls(); }
const platform::detail::FileCalls kKilledAtACall{
    [](const char* path, int flags, mode_t mode) { return Step(), System().open(path, flags, mode); },
    [](int fd, const void* bytes, size_t count) { return Step(), System().write(fd, bytes, count); },
    [](int fd) { return Step(), System().fsync(fd); },
    [](int fd) { return Step(), System().fdatasync(fd); },
    [](int fd) { return Step(), System().close(fd); },
    [](const char* from, const char* to, unsigned flags) { return Step(), System().rename(from, to, flags); },
    [](const char* from, const char* to) { return Step(), System().link(from, to); },
    [](const char* path) { return Step(), System().unlink(path); },
};

class HolderCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Job job(folder_);
    job.Header()->setJobName("Site");
    job.Devices()->Add(Nid(1), "99F3A75202030410", "VAV-1", true, true);
    ASSERT_TRUE(job.Save());
  }
  void TearDown() override { detail::UseHolderFileCalls(nullptr); }
  std::shared_ptr<Job> open() const { return JobStore::Global().OpenJob("Site", folder_); }
  QString path() const { return JobFilePath(folder_, "Site"); }
  QString held() const { return detail::HolderFilePath(path()); }
  QStringList files() const {
    QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll("Site.awb.lock");
    names.removeAll("Site.awb.journal");
    return names;
  }

  // A copy killed at each step (below), with the kernel lock or without.
  void KilledAtEveryStep(bool kernel);
  // Runs what in a copy of its own (forked), after before, its holder-file
  // calls counted from what's start and the copy killed at the n-th: true
  // when it made every call (and what said true), false when it was killed.
  static bool RanWhole(int n, const std::function<bool()>& what, const std::function<void()>& before = {}) {
    const pid_t copy = fork();
    if (copy == 0) {
      if (before) before();
      gCallsLeft = n;
      detail::UseHolderFileCalls(&kKilledAtACall);
      const bool done = what();
      detail::UseHolderFileCalls(nullptr);
      _exit(done ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(copy, &status, 0), copy);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy's work failed";
      return true;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    return false;
  }

  QString folder_ = platform::testing::MakeTempFolder("jobs");
};

}  // namespace

// A copy killed at each step of making the holder file anew, of taking over
// a stale one (and a chain of claims copies killed before it left), and of
// closing the job: the job list says the job is free, the next copy opens it
// writable and saves, and once it closes the job nothing is left beside it.
void HolderCallsTest::KilledAtEveryStep(bool kernel) {
  const QByteArray gone = GoneNote();
  const struct {
    const char* what;
    std::function<void(const QString& jobFile)> leave;
  } cases[] = {
      {"made anew", [](const QString&) {}},
      {"over a stale holder file", [&](const QString& jobFile) { WriteAll(jobFile + ".held", gone); }},
      {"over a stale holder file and two claims left",
       [&](const QString& jobFile) {
         for (const char* name : {".held", ".held.claim-1", ".held.claim-2"}) WriteAll(jobFile + name, gone);
       }},
  };
  int device = 2;
  {
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    for (const auto& c : cases) {
      bool finished = false;
      for (int n = 1; !finished && n < 200; ++n) {
        SCOPED_TRACE(std::string(c.what) + (kernel ? ", kernel lock taken" : ", locks refused") + ", killed at call " +
                     std::to_string(n));
        c.leave(path());
        // Writable, and closed.
        if (RanWhole(n, [&] { return !JobStore::Global().OpenJob("Site", folder_)->ReadOnly(); })) {
          finished = true;  // it did every step
          EXPECT_GT(n, 6);
        }
        EXPECT_FALSE(JobStore::Global().JobHeldBy("Site", folder_)) << "the job list says it is held";
        const auto job = open();
        ASSERT_FALSE(job->ReadOnly()) << job->HeldBy().value_or(JobHolder{}).Text().toStdString()
                                      << job->Unlockable().toStdString();
        EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
        job->Devices()->Add(Nid(device++), "", "VAV", true, true);
        QString whyNot;
        EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
        job->Close();
        EXPECT_EQ(files(), QStringList{"Site.awb"});
      }
      EXPECT_TRUE(finished);
    }
  }
}

TEST_F(HolderCallsTest, ACopyKilledAtAnyStepOfMakingOrTakingOverTheHolderFileLeavesTheJobToTheNext) {
  KilledAtEveryStep(true);
}

TEST_F(HolderCallsTest, WithNoKernelLockACopyKilledAtAnyStepLeavesTheJobToTheNext) { KilledAtEveryStep(false); }

// A technician's take-over from another computer's copy killed at any step
// leaves nothing behind once a copy here next opens the job: it is told of
// that copy, with the take-over offered (or, the kill coming once the claim
// took the holder file's place, takes the ended copy's over), and what the
// ended copy left beside the job goes, as that computer's copies cannot
// tell it ended.
TEST_F(HolderCallsTest, ATakeOverFromAnotherComputerKilledAtAnyStepLeavesNothingOnceTheJobIsOpenedAgain) {
  for (const bool kernel : {true, false}) {
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    bool finished = false;
    for (int n = 1; !finished && n < 100; ++n) {
      SCOPED_TRACE(std::string(kernel ? "kernel lock taken" : "locks refused") + ", killed at call " +
                   std::to_string(n));
      WriteAll(held(), CarolsNote());
      std::shared_ptr<Job> told;  // the copy's, told of Carol's
      finished = RanWhole(
          n, [&] { return told->MayTakeOver() && told->TakeOver(); },
          [&] { told = JobStore::Global().OpenJob("Site", folder_); });
      // Found by a later opening: a note cut short is no longer being written.
      for (const QString& name : files())
        if (name.startsWith("Site.awb.held")) {
          ASSERT_TRUE(Age(QDir(folder_).filePath(name), 60));
        }
      const auto job = open();
      const bool carols = ReadAll(held()) == CarolsNote();
      EXPECT_EQ(job->ReadOnly(), carols);
      EXPECT_EQ(job->HeldBy().value_or(JobHolder{}).Text(), carols ? CarolsText() : JobHolder{}.Text());
      EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
      job->Close();
    }
    EXPECT_TRUE(finished);
    (void)QFile::remove(held());
  }
}

// With the kernel lock, a take-over of another computer's holder file whose
// claim cannot be made (at its create, its link or its rename) fails, told
// with the reason; the job stays read-only, that copy's file as it was, and
// nothing is left. So does one with no kernel lock. An opening whose holder
// file cannot be made beside that copy's is told who holds the job.
TEST_F(HolderCallsTest, ATakeOverWhoseClaimCannotBeMadeFailsAndSaysWhy) {
  const char* failing[] = {"create Site.awb.held.new-XXXXXX", "link Site.awb.held.new-XXXXXX Site.awb.held.claim-1",
                           "rename Site.awb.held.claim-1 Site.awb.held"};
  for (const bool kernel : {true, false}) {
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    for (const char* line : failing) {
      for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(std::string(line) + ": " + std::strerror(error) +
                     (kernel ? ", kernel lock taken" : ", locks refused"));
        WriteAll(held(), CarolsNote());
        platform::testing::RecordedFileCalls calls(folder_);
        detail::UseHolderFileCalls(&platform::detail::CurrentFileCalls());
        calls.Fail(line, error);
        const auto job = open();
        ASSERT_TRUE(job->ReadOnly());
        EXPECT_EQ(job->HeldBy().value_or(JobHolder{}).Text(), CarolsText());
        EXPECT_TRUE(job->MayTakeOver());
        QString whyNot;
        EXPECT_FALSE(job->TakeOver(&whyNot));
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        if (kernel)
          EXPECT_EQ(whyNot, "The job file " + path() + " could not be taken over from " + CarolsText() +
                                ", as the lock file " + held() + " could not be made in its place (" + reason + ").");
        else
          EXPECT_TRUE(whyNot.endsWith("nor the lock file " + held() + " made in its stead (" + reason + ")."))
              << whyNot.toStdString();
        EXPECT_TRUE(job->ReadOnly());
        EXPECT_FALSE(job->Save());
        detail::UseHolderFileCalls(nullptr);
        EXPECT_EQ(ReadAll(held()), CarolsNote());
        EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
        job->Close();
      }
    }
  }
  ASSERT_TRUE(QFile::remove(held()));
}

// Where the file system makes no links (EPERM, as some shares answer), the
// note is put in place by a rename that replaces nothing; where it has
// neither, it is written into the holder file made exclusively. Either way
// the holder file holds the whole note, a second copy is told who holds the
// job, and a take-over goes through the same way.
TEST_F(HolderCallsTest, WhereTheFileSystemMakesNoLinksTheNoteIsPlacedWholeAnotherWay) {
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  for (const bool renames : {true, false}) {
    SCOPED_TRACE(renames ? "no links" : "no links, nor renames that replace nothing");
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(stale ? "over a stale holder file" : "made anew");
      if (stale) WriteAll(held(), GoneNote());
      platform::testing::RecordedFileCalls calls(folder_);
      detail::UseHolderFileCalls(&platform::detail::CurrentFileCalls());
      for (const char* to : {"Site.awb.held", "Site.awb.held.claim-1"}) {
        calls.Fail(QStringLiteral("link Site.awb.held.new-XXXXXX %1").arg(to), EPERM);
        if (!renames) calls.Fail(QStringLiteral("rename-noreplace Site.awb.held.new-XXXXXX %1").arg(to), EINVAL);
      }
      const auto job = open();
      ASSERT_FALSE(job->ReadOnly()) << job->HeldBy().value_or(JobHolder{}).Text().toStdString();
      const QStringList made = calls.Take();
      EXPECT_TRUE(made.contains(renames ? "rename-noreplace Site.awb.held.new-XXXXXX Site.awb.held.claim-1"
                                        : "create Site.awb.held.claim-1") ||
                  !stale)
          << made.join(", ").toStdString();
      EXPECT_TRUE(made.contains(
          stale ? "rename Site.awb.held.claim-1 Site.awb.held"
                : (renames ? "rename-noreplace Site.awb.held.new-XXXXXX Site.awb.held" : "create Site.awb.held")))
          << made.join(", ").toStdString();
      const QByteArray note = ReadAll(held());
      EXPECT_GE(note.count('\n'), 6) << note.toStdString();
      EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
      const pid_t copy = fork();
      if (copy == 0)
        _exit(JobStore::Global().OpenJob("Site", folder_)->HeldBy().value_or(JobHolder{}).pid == getppid() ? 0 : 1);
      int status = 0;
      ASSERT_EQ(waitpid(copy, &status, 0), copy);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second copy was not told who holds the job";
      job->Close();
      detail::UseHolderFileCalls(nullptr);
      EXPECT_EQ(files(), QStringList{"Site.awb"});
    }
  }
}

namespace {

// The holder-file calls of a copy that stops for good, once it has said so
// (a byte down gStopped), before its first link to the first claim
// (gStopAtRename false) or its first rename of it (true).
bool gStopAtRename = false;
int gStopped = -1;
void StopAt(const char* name, bool rename) {
  if (rename != gStopAtRename || !QFile::decodeName(name).endsWith(".held.claim-1")) return;
  (void)!write(gStopped, "s", 1);
  for (;;) pause();
}
const platform::detail::FileCalls kStoppingAtTheClaim = [] {
  platform::detail::FileCalls calls = platform::detail::SystemFileCalls();
  calls.link = [](const char* from, const char* to) { return StopAt(to, false), System().link(from, to); };
  calls.rename = [](const char* from, const char* to, unsigned flags) {
    return StopAt(from, true), System().rename(from, to, flags);
  };
  return calls;
}();

// The holder a lock file's note names.
JobHolder NotedIn(const QByteArray& note) {
  const QList<QByteArray> lines = note.split('\n');
  if (lines.size() < 4) return {};
  return {QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1]),
          QDateTime::fromString(QString::fromUtf8(lines[2]), Qt::ISODate), lines[3].toLongLong()};
}

}  // namespace

// A copy with the kernel lock stopped in the middle of taking the holder
// file over (before its claim is linked, or renamed into place) is named to
// a copy that meets it: one opening the job over a holder file left by a
// copy gone, and the technician taking the job over from another computer's
// copy at the same time, who is told of the copy taking it, not of the one
// both take it over from.
TEST_F(HolderCallsTest, ACopyTakingTheJobOverIsNamedToTheCopiesThatMeetIt) {
  for (const bool technician : {false, true}) {
    for (const bool atRename : {false, true}) {
      SCOPED_TRACE(std::string(technician ? "a take-over from another computer" : "a stale holder file") +
                   (atRename ? ", stopped before its claim's rename" : ", stopped before its claim's link"));
      folder_ = platform::testing::MakeTempFolder("jobs");
      SetUp();
      WriteAll(held(), technician ? CarolsNote() : GoneNote());
      // The technician here is told of Carol's copy first, as the other is.
      const auto job = technician ? open() : nullptr;
      EXPECT_TRUE(!job || job->MayTakeOver());
      int stopped[2];
      ASSERT_EQ(pipe(stopped), 0);
      const pid_t copy = fork();
      if (copy == 0) {
        gStopAtRename = atRename;
        gStopped = stopped[1];
        detail::UseHolderFileCalls(&kStoppingAtTheClaim);
        const auto other = JobStore::Global().OpenJob("Site", folder_);
        if (technician) (void)other->TakeOver();
        _exit(0);
      }
      close(stopped[1]);
      char c = 0;
      ASSERT_EQ(read(stopped[0], &c, 1), 1) << "the copy never stopped at its claim";
      const JobHolder taking = NotedIn(platform::FileLock::Note(path()));
      EXPECT_EQ(taking.pid, copy) << "the copy taking it over is not noted in the lock";
      if (job) {
        QString whyNot;
        EXPECT_FALSE(job->TakeOver(&whyNot));
        EXPECT_EQ(whyNot,
                  "The job file " + path() + " is open in another copy of the program, by " + taking.Text() + ".");
      } else {
        const auto opened = open();
        EXPECT_TRUE(opened->ReadOnly());
        EXPECT_EQ(opened->HeldBy().value_or(JobHolder{}).pid, copy)
            << opened->HeldBy().value_or(JobHolder{}).Text().toStdString();
      }
      kill(copy, SIGKILL);
      waitpid(copy, nullptr, 0);
      close(stopped[0]);
    }
  }
}
