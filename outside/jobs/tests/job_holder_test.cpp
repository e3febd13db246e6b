// The holder file of a job and its claims after a crash, a kill or a full
// disk: a holder file or claim found empty, cut short or unreadable holds no
// one; a take-over cut off at any step is taken over by the next copy; a
// holder this copy cannot see (another pid namespace, a process /proc hides)
// counts as there; a take-over that cannot be made says so; a kernel holder
// keeps its holder file; what ended copies left goes with the next open.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "outside/jobs/tests/holder_notes.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"
#include "platform/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace jobs;

namespace {

using jobs::testing::Age;
using jobs::testing::CarolsNote;
using jobs::testing::CarolsText;
using jobs::testing::EndedProcess;
using jobs::testing::Nid;
using platform::testing::ReadAll;
using platform::testing::WriteAll;

QByteArray FirstLine(const char* path) { return ReadAll(path).trimmed(); }

// When the process pid started (the 22nd field of its stat).
QByteArray StartOf(pid_t pid) {
  return ReadAll(QStringLiteral("/proc/%1/stat").arg(pid)).split(')').last().split(' ')[20];
}

// A holder's note as copies of the program write it: the four lines older
// copies read, then what tells the process apart (when given), then a token.
QByteArray Note(const QString& host, qint64 pid, const QByteArray& process = {}) {
  return "ann\n" + host.toUtf8() + "\n2026-12-17T09:00:00Z\n" + QByteArray::number(pid) + "\n" +
         (process.isEmpty() ? QByteArray() : process + "\n") + "5eed\n";
}
// The note of the live process pid of this computer.
QByteArray LiveNote(pid_t pid) {
  return Note(QSysInfo::machineHostName(), pid,
              "started " + StartOf(pid) + " boot " + FirstLine("/proc/sys/kernel/random/boot_id") + " machine " +
                  FirstLine("/etc/machine-id"));
}

// The claims today's copies make and those older copies made: the n-th
// claim, and older copies' claim of a file holding found.
QString Claim(const QString& jobFile, int n) { return jobFile + QStringLiteral(".held.claim-%1").arg(n); }
QString OlderClaim(const QString& jobFile, const QByteArray& found) {
  return jobFile + ".held.claim-" +
         QString::fromLatin1(QCryptographicHash::hash(found, QCryptographicHash::Sha1).toHex().left(16));
}

// What an opening of the job said: "writable", or "read-only, held by
// <text> (<pid>)" and ", take-over offered".
std::string Opened(const Job& job) {
  if (!job.ReadOnly()) return "writable";
  std::string said = "read-only";
  if (job.HeldBy())
    said += ", held by " + job.HeldBy()->Text().toStdString() + " (" + std::to_string(job.HeldBy()->pid) + ")";
  if (job.MayTakeOver()) said += ", take-over offered";
  if (!job.Unlockable().isEmpty()) said += ": " + job.Unlockable().toStdString();
  return said;
}

// Another process, another copy of the tool: it runs what (in the child),
// sends back what it says, and stays until it is ended (End(), or as the
// test ends).
class Copy {
 public:
  explicit Copy(const std::function<QByteArray()>& what) {
    if (pipe(said_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) {
      close(std::exchange(said_[1], -1));  // the copy's alone: its end tells one that ended
      return;
    }
    const QByteArray bytes = what() + '\n';
    (void)!write(said_[1], bytes.constData(), size_t(bytes.size()));
    for (;;) pause();
  }
  ~Copy() { End(); }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
  pid_t pid() const { return pid_; }
  // What it said (its line, without the end).
  std::string said() const {
    std::string line;
    char c = 0;
    while (pid_ > 0 && read(said_[0], &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void End() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (int& fd : said_)
      if (fd >= 0) close(std::exchange(fd, -1));
  }

 private:
  pid_t pid_ = -1;
  int said_[2] = {-1, -1};
};

class HolderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Job job(folder_);
    job.Header()->setJobName("Site");
    job.Devices()->Add(Nid(1), "99F3A75202030410", "VAV-1", true, true);
    ASSERT_TRUE(job.Save());
  }
  std::shared_ptr<Job> open() const { return JobStore::Global().OpenJob("Site", folder_); }
  QString path() const { return JobFilePath(folder_, "Site"); }
  QString held() const { return detail::HolderFilePath(path()); }
  // The name a copy of process pid writes its note under before it links it
  // into place.
  QString OwnNoteOf(pid_t pid) const {
    return held() + QStringLiteral(".new-%1Ab12Cd").arg(pid, 8, 16, QLatin1Char('0'));
  }
  // The files of the folder, the job's lock file and journal aside.
  QStringList files() const {
    QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll("Site.awb.lock");
    names.removeAll("Site.awb.journal");
    return names;
  }
  // This copy opens the job writable, the job list agreeing beforehand,
  // saves it and closes it, and nothing is left beside it.
  void OpensWritableAndLeavesNothing(int device) {
    EXPECT_FALSE(JobStore::Global().JobHeldBy("Site", folder_)) << "the job list says it is held";
    const auto header = JobStore::Global().ReadJobHeader("Site", folder_);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->HeldBy());
    const auto job = open();
    ASSERT_EQ(Opened(*job), "writable");
    EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
    job->Devices()->Add(Nid(device), "", "VAV", true, true);
    QString whyNot;
    EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
    job->Close();
    EXPECT_EQ(files(), QStringList{"Site.awb"});
  }

  QString folder_ = platform::testing::MakeTempFolder("jobs");
};

}  // namespace

// A holder file found empty (a copy killed between making it and writing its
// note, as older copies make it), cut short or unreadable holds no one: it is
// taken over without a word, kernel lock or not, the job list agreeing; so
// is one made a moment ago and left so, once it is no longer being written,
// and one stamped far ahead of this computer's clock (a share whose server's
// clock runs ahead, a folder copied back), which is being written no longer
// than one stamped as far behind.
TEST_F(HolderFileTest, AnEmptyCutShortOrUnreadableHolderFileHoldsNoOne) {
  int device = 2;
  for (const bool kernel : {true, false}) {
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    const struct {
      const char* what;
      QByteArray note;
      int age;  // seconds
      bool unreadable;
    } cases[] = {
        {"empty", "", 60, false},
        {"empty, left a moment ago", "", 0, false},
        {"empty, stamped an hour ahead of this computer's clock", "", -3600, false},
        {"cut short", "ann\n" + QSysInfo::machineHostName().toUtf8() + "\n2026-", 60, false},
        // Its process's number never written: it names no process, not one that may be there.
        {"cut short after its third line", "ann\n" + QSysInfo::machineHostName().toUtf8() + "\n2026-12-17T09:00:00Z\n",
         60, false},
        {"unreadable", Note(QSysInfo::machineHostName(), getppid()), 60, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (kernel ? ", kernel lock taken" : ", locks refused"));
      WriteAll(held(), c.note);
      if (c.age) {
        ASSERT_TRUE(Age(held(), c.age));
        // Its claim as older copies named it, left empty too.
        WriteAll(OlderClaim(path(), c.note), "");
        ASSERT_TRUE(Age(OlderClaim(path(), c.note), c.age));
      }
      std::optional<platform::testing::PermissionsChecked> checked;
      if (c.unreadable) {
        ASSERT_TRUE(QFile::setPermissions(held(), {}));
        checked.emplace();
      }
      OpensWritableAndLeavesNothing(device++);
    }
  }
}

// Past the most claims a take-over climbs, the claims left (each by a copy
// killed at its claim's rename) go from the top: the next copy takes the job
// over, kernel lock or not, the job list agreeing, and none is left; a
// deletion goes through and leaves none either, nor does one of a job whose
// empty holder file is stamped an hour ahead.
TEST_F(HolderFileTest, ClaimsLeftPastTheMostATakeOverClimbsGoFromTheTop) {
  const QByteArray gone = Note(QSysInfo::machineHostName(), EndedProcess(), "started 1");
  const auto leaveClaims = [&] {
    WriteAll(held(), gone);
    for (int n = 1; n <= 5000; ++n) WriteAll(Claim(path(), n), gone);
  };
  int device = 2;
  for (const bool kernel : {true, false}) {
    SCOPED_TRACE(kernel ? "kernel lock taken" : "locks refused");
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    leaveClaims();
    OpensWritableAndLeavesNothing(device++);
    const struct {
      const char* what;
      std::function<void()> leave;
    } deleted[] = {
        {"5,000 claims left", leaveClaims},
        {"an empty holder file stamped an hour ahead",
         [&] {
           WriteAll(held(), "");
           Age(held(), -3600);
         }},
    };
    for (const auto& d : deleted) {
      SCOPED_TRACE(d.what);
      d.leave();
      EXPECT_FALSE(JobStore::Global().JobHeldBy("Site", folder_)) << "the job list says it is held";
      QString whyNot;
      EXPECT_TRUE(JobStore::Global().DeleteJob("Site", folder_, &whyNot)) << whyNot.toStdString();
      EXPECT_EQ(files(), QStringList{});
      SetUp();
    }
  }
}

// Copies killed each at its claim's rename leave a chain of claims, each
// claiming the one before it, of copies gone: the next copy takes the job
// over, whatever their number, the job list agreeing, and none is left.
TEST_F(HolderFileTest, AChainOfClaimsLeftByCopiesKilledAtTheirRenameIsTakenOver) {
  int device = 2;
  for (const bool kernel : {true, false}) {
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    for (const int claims : {1, 5, 12}) {
      SCOPED_TRACE(std::to_string(claims) + (kernel ? " claims, kernel lock taken" : " claims, locks refused"));
      QByteArray found = Note(QSysInfo::machineHostName(), EndedProcess(), "started 1");
      WriteAll(held(), found);
      for (int n = 1; n <= claims; ++n) {
        const QByteArray claimer = Note(QSysInfo::machineHostName(), EndedProcess(), "started 1");
        WriteAll(Claim(path(), n), claimer);
        // Older copies named each claim by what it claims.
        WriteAll(OlderClaim(path(), found), claimer);
        found = claimer;
      }
      OpensWritableAndLeavesNothing(device++);
    }
  }
}

// A claim left by a copy on another computer that ended in the middle of a
// take-over is never taken over here: the job is told held by that copy,
// with the take-over offered, and the job list says so too. The technician
// who takes the job over from it, or from the third computer's copy whose
// holder file it claims, takes its claims with it.
TEST_F(HolderFileTest, AnotherComputersClaimIsNeverTakenOverHereButGoesWithTheTechniciansTakeOver) {
  // Carol's claim of a holder file left by a copy gone here, or of one of
  // a third computer's (Bob's, which the technician takes the job over from).
  const QByteArray bob = Note("bench-9", 4242, "started 5 boot b1 machine m1");
  const QString bobText =
      JobHolder{"ann", "bench-9", QDateTime::fromString("2026-12-17T09:00:00Z", Qt::ISODate), 4242}.Text();
  int device = 2;
  for (const bool kernel : {true, false})
    for (const bool third : {false, true}) {
      SCOPED_TRACE(std::string(kernel ? "kernel lock taken" : "locks refused") +
                   (third ? ", of Bob's holder file" : ""));
      std::optional<platform::testing::ScopedKernelLockRefusal> refused;
      if (!kernel) refused.emplace(ENOLCK);
      WriteAll(held(), third ? bob : Note(QSysInfo::machineHostName(), EndedProcess(), "started 1"));
      WriteAll(Claim(path(), 1), CarolsNote());
      const QString told = third ? bobText : CarolsText();
      EXPECT_EQ(JobStore::Global().JobHeldBy("Site", folder_).value_or(JobHolder{}).Text(), told);
      const auto job = open();
      ASSERT_EQ(Opened(*job),
                "read-only, held by " + told.toStdString() + (third ? " (4242)" : " (77)") + ", take-over offered");
      EXPECT_EQ(ReadAll(Claim(path(), 1)), CarolsNote());
      QString whyNot;
      ASSERT_TRUE(job->TakeOver(&whyNot)) << whyNot.toStdString();
      EXPECT_FALSE(job->ReadOnly());
      job->Devices()->Add(Nid(device++), "", "VAV", true, true);
      EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
      EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
      job->Close();
      EXPECT_EQ(files(), QStringList{"Site.awb"});
    }
}

namespace {

// Runs what in a process of its own pid namespace (and its own /proc, as
// "unshare -p -f --mount-proc" gives it): a process of this test's forked
// into a namespace; its number there is 1. ok() false: the machine does not
// allow it.
class InOwnPidNamespace {
 public:
  explicit InOwnPidNamespace(const std::function<QByteArray()>& what) {
    if (pipe(said_) != 0) return;
    between_ = fork();
    if (between_ != 0) {
      close(std::exchange(said_[1], -1));
      // The namespace's first process's number here, or 0.
      pid_t inner = 0;
      if (read(said_[0], &inner, sizeof inner) != sizeof inner) inner = 0;
      pid_ = inner;
      return;
    }
    pid_t inner = 0;
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
      inner = fork();
    if (inner == 0) {
      if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) _exit(1);
      const QByteArray bytes = what() + '\n';
      (void)!write(said_[1], bytes.constData(), size_t(bytes.size()));
      for (;;) pause();
    }
    if (inner < 0) inner = 0;
    (void)!write(said_[1], &inner, sizeof inner);
    if (inner > 0) waitpid(inner, nullptr, 0);
    _exit(0);
  }
  ~InOwnPidNamespace() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    if (between_ > 0) waitpid(between_, nullptr, 0);
    for (int fd : said_)
      if (fd >= 0) close(fd);
  }
  InOwnPidNamespace(const InOwnPidNamespace&) = delete;
  InOwnPidNamespace& operator=(const InOwnPidNamespace&) = delete;
  bool ok() const { return pid_ > 0; }
  std::string said() const {
    std::string line;
    char c = 0;
    while (read(said_[0], &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

 private:
  pid_t between_ = -1, pid_ = 0;
  int said_[2] = {-1, -1};
};

}  // namespace

// Two copies each in its own pid namespace (as sandboxed bundles and
// containers run them) on a folder without locks: a note written in another
// namespace cannot be judged from this one, so the second opens read-only,
// told who holds the job, with the take-over offered; the first saves on.
TEST_F(HolderFileTest, ACopyInAnotherPidNamespaceCountsAsThere) {
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  // The first copy in a namespace of its own, this one in this test's.
  {
    InOwnPidNamespace first([&] {
      static std::shared_ptr<Job> job;  // held until the copy is ended
      job = open();
      job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
      return QByteArray(Opened(*job).c_str()) + (job->Save() ? ", saved" : ", not saved");
    });
    if (!first.ok()) GTEST_SKIP() << "no pid namespace can be made here";
    ASSERT_EQ(first.said(), "writable, saved");
    const std::optional<JobHolder> holder = JobStore::Global().JobHeldBy("Site", folder_);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, 1);
    const auto job = open();
    EXPECT_EQ(Opened(*job), "read-only, held by " + holder->Text().toStdString() + " (1), take-over offered");
  }
  ASSERT_TRUE(QFile::remove(held()));
  // This one first, then one in a namespace of its own.
  const auto job = open();
  ASSERT_EQ(Opened(*job), "writable");
  InOwnPidNamespace second([&] {
    const auto there = open();
    return QByteArray(Opened(*there).c_str()) + (there->Save() ? ", saved" : ", not saved");
  });
  ASSERT_TRUE(second.ok());
  const std::string said = second.said();
  EXPECT_TRUE(said.starts_with("read-only, held by ") && said.ends_with(", take-over offered, not saved")) << said;
  job->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  QString whyNot;
  EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
}

// With /proc mounted hidepid=2 another account's processes are hidden, and
// the system refuses to signal them (EPERM): such a holder may be there, and
// counts as there. The second account's copy opens read-only, told who holds
// the job, with the take-over offered; the first saves on.
TEST_F(HolderFileTest, AHolderHiddenFromThisAccountCountsAsThere) {
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  // The folder as a folder two accounts share.
  for (const QString& name : {platform::testing::TestRoot(), folder_})
    ASSERT_EQ(chmod(QFile::encodeName(name).constData(), 0777), 0);
  ASSERT_TRUE(QFile::setPermissions(path(), QFile::permissions(path()) | QFileDevice::ReadOther));
  const auto job = open();
  ASSERT_EQ(Opened(*job), "writable");
  Copy other([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0)
      return QByteArray("no /proc of its own");
    const gid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
      return QByteArray("no other account");
    if (QFile::exists(QStringLiteral("/proc/%1").arg(getppid()))) return QByteArray("its holder is not hidden");
    const auto there = open();
    return QByteArray(Opened(*there).c_str()) + (there->Save() ? ", saved" : ", not saved");
  });
  const std::string said = other.said();
  if (said == "no /proc of its own" || said == "no other account") GTEST_SKIP() << said;
  EXPECT_TRUE(said.starts_with("read-only, held by ") && said.ends_with(", take-over offered, not saved")) << said;
  job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
  QString whyNot;
  EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
}

// With the kernel lock, a take-over of another computer's holder file on a
// full disk (its claim cannot be written) fails, told with the reason; the
// job stays read-only and that copy's file as it was. Once there is room,
// the take-over goes through and so do the saves after it.
TEST_F(HolderFileTest, ATakeOverOnAFullDiskFailsAndSaysWhy) {
  const QString disk = platform::testing::MakeTempFolder("disk");
  auto mount = platform::testing::ScopedMount::Tmpfs(disk, 64 * 1024);
  if (!mount.ok()) GTEST_SKIP() << mount.why().toStdString();
  folder_ = disk;
  SetUp();
  WriteAll(held(), CarolsNote());
  const auto job = open();
  ASSERT_EQ(Opened(*job), "read-only, held by " + CarolsText().toStdString() + " (77), take-over offered");
  // The disk filled.
  {
    QFile fill(QDir(disk).filePath("fill"));
    ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (fill.write(block) == block.size() && fill.flush()) {
    }
  }
  QString whyNot;
  EXPECT_FALSE(job->TakeOver(&whyNot));
  EXPECT_EQ(whyNot, "The job file " + path() + " could not be taken over from " + CarolsText() + ", as the lock file " +
                        held() + " could not be made in its place (No space left on device).");
  EXPECT_EQ(Opened(*job), "read-only, held by " + CarolsText().toStdString() + " (77), take-over offered");
  EXPECT_EQ(ReadAll(held()), CarolsNote());
  job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
  EXPECT_FALSE(job->Save());
  ASSERT_TRUE(QFile::remove(QDir(disk).filePath("fill")));
  ASSERT_TRUE(job->TakeOver(&whyNot)) << whyNot.toStdString();
  EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
  EXPECT_NE(ReadAll(held()), CarolsNote());
  job->Close();
  folder_ = platform::testing::MakeTempFolder("jobs");
}

// A kernel holder whose holder file was removed under it (by hand, by a
// tool that syncs the folder) keeps its kernel lock and makes the holder
// file again at its next save: its saves go on, a copy without kernel locks
// then opens read-only, and so does one that takes kernel locks.
TEST_F(HolderFileTest, AKernelHolderWhoseHolderFileWasRemovedMakesItAgainAndKeepsItsLock) {
  const auto job = open();
  ASSERT_EQ(Opened(*job), "writable");
  ASSERT_TRUE(QFile::remove(held()));
  job->Devices()->Add(Nid(2), "", "VAV-2", true, true);
  QString whyNot;
  ASSERT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
  ASSERT_TRUE(QFileInfo::exists(held()));
  EXPECT_EQ(JobStore::Global().JobHeldBy("Site", folder_), std::nullopt);  // this process's own
  const std::string holder = "read-only, held by " +
                             detail::LockJobFile(path(), 0).heldBy.value_or(JobHolder{}).Text().toStdString() + " (" +
                             std::to_string(getpid()) + ")";
  for (const bool kernel : {false, true}) {
    SCOPED_TRACE(kernel ? "a copy that takes kernel locks" : "a copy without kernel locks");
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    Copy other([&] {
      const auto there = open();
      return QByteArray(Opened(*there).c_str()) + (there->Save() ? ", saved" : ", not saved");
    });
    EXPECT_EQ(other.said(), holder + ", not saved");
  }
  // Removed again: until the next save the kernel lock alone keeps a copy
  // that takes kernel locks out.
  ASSERT_TRUE(QFile::remove(held()));
  {
    Copy other([&] {
      const auto there = open();
      return QByteArray(Opened(*there).c_str()) + (there->Save() ? ", saved" : ", not saved");
    });
    EXPECT_EQ(other.said(), holder + ", not saved");
  }
  job->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  EXPECT_TRUE(job->Save(&whyNot)) << whyNot.toStdString();
  EXPECT_TRUE(QFileInfo::exists(held()));
  job->Close();
  EXPECT_EQ(files(), QStringList{"Site.awb"});
}

// What copies ended at any step left beside the job goes with its next
// opening: the temporaries of kept journal copies whose writes were cut off,
// notes written under a copy's own name and never linked into place (cut
// off a moment ago by a copy ended, whose name names it, or long ago under
// the names older copies gave), and claims of claimers gone (this version's
// and older copies'); an older copy's claim whose claimer is there stays.
TEST_F(HolderFileTest, WhatEndedCopiesLeftGoesWithTheNextOpen) {
  int device = 2;
  for (const bool kernel : {true, false}) {
    SCOPED_TRACE(kernel ? "kernel lock taken" : "locks refused");
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    const QByteArray gone = Note(QSysInfo::machineHostName(), EndedProcess(), "started 1");
    const QStringList left{path() + ".journal.saving-000000",
                           path() + ".journal.saving-000001",
                           path() + ".journal.saving-Qx7Ab2",
                           OwnNoteOf(EndedProcess()),
                           held() + ".new",
                           held() + ".new-Zy81pQ",
                           Claim(path(), 1),
                           Claim(path(), 2),
                           OlderClaim(path(), "a note since gone")};
    for (const QString& name : left) WriteAll(name, name.contains("claim") ? gone : QByteArray("cut off"));
    for (const QString& older : {held() + ".new", held() + ".new-Zy81pQ"}) Age(older, 60);
    OpensWritableAndLeavesNothing(device++);
  }
  // An older copy's claim whose claimer is there stays: it is that copy's.
  {
    const QByteArray gone = Note(QSysInfo::machineHostName(), EndedProcess(), "started 1");
    WriteAll(held(), gone);
    const QString claim = OlderClaim(path(), gone);
    WriteAll(claim, LiveNote(getppid()));
    const auto job = open();
    ASSERT_EQ(Opened(*job), "writable");
    EXPECT_EQ(ReadAll(claim), LiveNote(getppid()));
    job->Close();
    ASSERT_TRUE(QFile::remove(claim));
  }
  // And with the next whole save of a job held all along.
  const auto job = open();
  ASSERT_EQ(Opened(*job), "writable");
  WriteAll(path() + ".journal.saving-000000", "cut off");
  WriteAll(held() + ".new", "cut off");
  Age(held() + ".new", 60);
  job->Header()->setTechnician("Ann");
  ASSERT_TRUE(job->Save());
  EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
}

// A claim just made and still empty is being written (by an older copy, or
// where the file system makes no links): it is waited for, never taken over
// at once. One left empty is taken over, within a moment.
TEST_F(HolderFileTest, AClaimJustMadeAndStillEmptyIsWaitedFor) {
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  WriteAll(held(), Note(QSysInfo::machineHostName(), EndedProcess(), "started 1"));
  WriteAll(Claim(path(), 1), "");
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QFile claim(Claim(path(), 1));
    if (claim.open(QIODevice::WriteOnly | QIODevice::Append)) claim.write(LiveNote(getppid()));
  });
  const auto job = open();
  writer.join();
  EXPECT_EQ(job->HeldBy().value_or(JobHolder{}).pid, getppid()) << Opened(*job);
  job->Close();
  ASSERT_TRUE(QFile::remove(Claim(path(), 1)));
  // Left empty a moment ago, and never written: taken over once it is no
  // longer being written.
  WriteAll(Claim(path(), 1), "");
  OpensWritableAndLeavesNothing(2);
}

namespace {

// A note naming the live process pid, made as long as size.
QByteArray LiveNoteOfSize(pid_t pid, qsizetype size) {
  QByteArray note = LiveNote(pid);
  note.chop(1);  // its token's end
  while (note.size() < size - 1) note += 'f';
  return note.left(size - 1) + '\n';
}

}  // namespace

// Another note of the same size written over the holder file in place (the
// same file, its size unchanged) is seen, at once or long after the holder
// last looked: the holder saves nothing more over that copy.
TEST_F(HolderFileTest, AnotherNoteWrittenOverTheHolderFileInPlaceIsSeen) {
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "at once" : "long after");
    const auto job = open();
    ASSERT_EQ(Opened(*job), "writable");
    if (!atOnce) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      job->Header()->setTechnician("Ann");
      ASSERT_TRUE(job->Save());
    }
    const QByteArray other = LiveNoteOfSize(getppid(), ReadAll(held()).size());
    {
      QFile inPlace(held());
      ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
      ASSERT_EQ(inPlace.write(other), other.size());
    }
    job->Header()->setTechnician("Bob");
    QString whyNot;
    EXPECT_FALSE(job->Save(&whyNot));
    EXPECT_TRUE(whyNot.contains("was taken over by another copy of the program")) << whyNot.toStdString();
    job->Close();
    EXPECT_EQ(ReadAll(held()), other);
    ASSERT_TRUE(QFile::remove(held()));
  }
}

namespace {

// The holder-file calls of a copy whose holder file another copy writes its
// own note over in place (the same file) just before this copy's first claim
// is linked, as a copy that writes its note into the file made does.
QString gRewritten;
QByteArray gRewriteWith;
const platform::detail::FileCalls kRewrittenBeforeTheClaim = [] {
  platform::detail::FileCalls calls = platform::detail::SystemFileCalls();
  calls.link = [](const char* from, const char* to) {
    if (QFile::decodeName(to).endsWith(".held.claim-1") && !gRewritten.isEmpty()) {
      QFile inPlace(std::exchange(gRewritten, QString()));
      if (inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate)) inPlace.write(gRewriteWith);
    }
    return platform::detail::SystemFileCalls().link(from, to);
  };
  return calls;
}();

}  // namespace

// A stale holder file rewritten in place with another copy's note while
// this copy takes it over (between its claim and its rename) holds that
// copy: the take-over stops, and this copy opens read-only, told who holds
// the job, that copy's note as it wrote it.
TEST_F(HolderFileTest, AHolderFileRewrittenInPlaceDuringATakeOverIsNotRenamedOver) {
  for (const bool kernel : {true, false}) {
    SCOPED_TRACE(kernel ? "kernel lock taken" : "locks refused");
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!kernel) refused.emplace(ENOLCK);
    WriteAll(held(), Note(QSysInfo::machineHostName(), EndedProcess(), "started 1"));
    gRewritten = held();
    gRewriteWith = LiveNote(getppid());
    detail::UseHolderFileCalls(&kRewrittenBeforeTheClaim);
    const auto job = open();
    detail::UseHolderFileCalls(nullptr);
    EXPECT_TRUE(gRewritten.isEmpty()) << "no claim was made";
    EXPECT_EQ(job->HeldBy().value_or(JobHolder{}).pid, getppid()) << Opened(*job);
    EXPECT_EQ(ReadAll(held()), LiveNote(getppid()));
    EXPECT_EQ(files(), (QStringList{"Site.awb", "Site.awb.held"}));
    job->Close();
    ASSERT_TRUE(QFile::remove(held()));
  }
}

// A kernel holder whose holder file was removed, and another copy (one that
// gets no kernel lock) made its own in its place and saved: the kernel
// holder saves nothing over that copy's job, and is told who has it.
TEST_F(HolderFileTest, AKernelHolderSavesNothingOverTheCopyWhoseHolderFileTookItsPlace) {
  const auto job = open();
  ASSERT_EQ(Opened(*job), "writable");
  ASSERT_TRUE(QFile::remove(held()));
  std::optional<platform::testing::ScopedKernelLockRefusal> refused(ENOLCK);  // for the copy
  Copy other([&] {
    static std::shared_ptr<Job> there;  // held until the copy is ended
    there = open();
    there->Devices()->Add(Nid(2), "", "VAV-2", true, true);
    return QByteArray(Opened(*there).c_str()) + (there->Save() ? ", saved" : ", not saved");
  });
  refused.reset();
  ASSERT_EQ(other.said(), "writable, saved");
  const QByteArray saved = ReadAll(path());
  job->Devices()->Add(Nid(3), "", "VAV-3", true, true);
  QString whyNot;
  EXPECT_FALSE(job->Save(&whyNot));
  const std::optional<JobHolder> holder = JobStore::Global().JobHeldBy("Site", folder_);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, other.pid());
  EXPECT_EQ(whyNot, "The job file " + path() + " is open in another copy of the program, by " + holder->Text() +
                        ", so it was not saved over.");
  EXPECT_EQ(ReadAll(path()), saved);
  job->Close();
}
