// Copies opening one job at once, without kernel locks, their holder-file
// calls made one at a time as the test lets them: a copy is held before one
// of its calls while another runs, and whichever way the calls fall, one
// copy alone holds the job and the others are told who does. A copy holds
// it only by the note it wrote: one whose note was removed before it linked
// it places no other copy's. So too for two technicians taking the job over
// at once from another computer's copy, one of them on yet another computer.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "outside/jobs/tests/holder_notes.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace jobs;

namespace {

using jobs::testing::EndedProcess;
using platform::testing::WriteAll;

// In a copy: the pipes it says its calls on and waits on, and how its file
// system is (set before it is forked).
int gSays = -1, gWaits = -1;
bool gNoLinks = false;  // it makes neither links nor renames that replace nothing
time_t gStampedAt = 0;  // else it stamps every file it makes or writes at that whole second

// The copy says the call it is to make, and waits until the test lets it.
void Ask(const QByteArray& line) {
  const QByteArray text = line + '\n';
  (void)!write(gSays, text.constData(), size_t(text.size()));
  char go = 0;
  (void)!read(gWaits, &go, 1);
}
QByteArray Name(const char* path) { return QFile::encodeName(QFileInfo(QFile::decodeName(path)).fileName()); }
QByteArray NameOf(int fd) {
  char target[PATH_MAX];
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  const ssize_t n = readlink(link.constData(), target, sizeof target - 1);
  if (n < 0) return "fd " + QByteArray::number(fd);
  target[n] = 0;
  return Name(target);
}

// A file the copy made or wrote, as a file system of whole seconds stamps it.
void Stamp(int fd) {
  const timespec at[2] = {{gStampedAt, 0}, {gStampedAt, 0}};
  if (gStampedAt != 0 && fd >= 0) (void)futimens(fd, at);
}

const platform::detail::FileCalls& System() { return platform::detail::SystemFileCalls(); }
const platform::detail::FileCalls kStepped{
    [](const char* path, int flags, mode_t mode) {
      Ask("create " + Name(path));
      const int fd = System().open(path, flags, mode);
      Stamp(fd);
      return fd;
    },
    [](int fd, const void* bytes, size_t count) {
      Ask("write " + NameOf(fd));
      const ssize_t n = System().write(fd, bytes, count);
      Stamp(fd);
      return n;
    },
    [](int fd) { return Ask("fsync " + NameOf(fd)), System().fsync(fd); },
    [](int fd) { return Ask("fdatasync " + NameOf(fd)), System().fdatasync(fd); },
    [](int fd) { return Ask("close " + NameOf(fd)), System().close(fd); },
    [](const char* from, const char* to, unsigned flags) {
      Ask((flags ? "rename-noreplace " : "rename ") + Name(from) + ' ' + Name(to));
      if (gNoLinks && flags != 0) return errno = EINVAL, -1;
      return System().rename(from, to, flags);
    },
    [](const char* from, const char* to) {
      Ask("link " + Name(from) + ' ' + Name(to));
      if (gNoLinks) return errno = EPERM, -1;
      return System().link(from, to);
    },
    [](const char* path) { return Ask("unlink " + Name(path)), System().unlink(path); },
};

// How a copy of the tool runs: where, and what it does.
struct Way {
  bool noLinks = false;     // its file system makes neither links nor renames that replace nothing
  bool closing = false;     // it lets the job go again once it has opened it
  bool takesOver = false;   // the job it opens is held on another computer: the technician takes it over
  bool kernelLock = false;  // it takes the kernel lock where it is free (else the kernel gives none)
  const char* host = "";    // the computer it runs on ("": this one)
};

// A copy of the tool in a process of its own, without kernel locks: it
// opens the job (and, closing, lets it go again), making its holder-file
// calls one at a time as the test lets it, then says how it opened it; or,
// taking the job over, opens it at once, held by another computer's copy,
// and makes the calls of the technician's take-over so, then says how that
// went ("writable", or "read-only, told " and what the technician is told).
class StepCopy {
 public:
  StepCopy(const QString& folder, bool noLinks, bool closing = false) : StepCopy(folder, Way{noLinks, closing}) {}
  StepCopy(const QString& folder, const Way& way) {
    if (pipe(says_) != 0 || pipe(waits_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) {
      close(std::exchange(says_[1], -1));
      close(std::exchange(waits_[0], -1));
      return;
    }
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (!way.kernelLock) refused.emplace(ENOLCK);
    gSays = says_[1];
    gWaits = waits_[0];
    gNoLinks = way.noLinks;
    detail::gHolderHostName = QString::fromLatin1(way.host);
    static std::shared_ptr<Job> job;  // held until the copy is ended
    std::string said;
    if (way.takesOver) {
      job = JobStore::Global().OpenJob("Site", folder);
      if (!job->MayTakeOver()) said = "not offered the take-over";
      detail::UseHolderFileCalls(&kStepped);
      QString whyNot;
      if (said.empty()) said = job->TakeOver(&whyNot) ? "writable" : "read-only, told " + whyNot.toStdString();
    } else {
      detail::UseHolderFileCalls(&kStepped);
      job = JobStore::Global().OpenJob("Site", folder);
      said = job->ReadOnly() ? "read-only, held by " + std::to_string(job->HeldBy().value_or(JobHolder{}).pid)
                             : "writable";
    }
    if (way.closing) job->Close();
    const QByteArray line = "= " + QByteArray::fromStdString(said) + '\n';
    (void)!write(gSays, line.constData(), size_t(line.size()));
    for (;;) pause();
  }
  ~StepCopy() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {says_[0], says_[1], waits_[0], waits_[1]})
      if (fd >= 0) close(fd);
  }
  StepCopy(const StepCopy&) = delete;
  StepCopy& operator=(const StepCopy&) = delete;
  pid_t pid() const { return pid_; }

  // What it says next: the call it waits to make ("link Site.awb.held.new-…
  // Site.awb.held"), or, once it opened the job, "= writable" or "=
  // read-only, held by <pid>"; "= silent" when it says nothing for a minute
  // (it waits on something the test does not step), "= ended" when it ended.
  std::string Next() {
    std::string line;
    for (char c = 0; c != '\n';) {
      pollfd said{says_[0], POLLIN, 0};
      if (poll(&said, 1, 60'000) != 1) return "= silent";
      if (read(says_[0], &c, 1) != 1) return "= ended";
      if (c != '\n') line += c;
    }
    return line;
  }
  // Makes the call it waits to make.
  void Go() { (void)!write(waits_[1], "g", 1); }

 private:
  pid_t pid_ = -1;
  int says_[2] = {-1, -1}, waits_[2] = {-1, -1};
};

bool IsEnd(const std::string& line) { return line.starts_with("= "); }

// A call that puts a note in place (at the holder file or a claim): made
// again, the copy waits on another, or tries again.
std::optional<std::string> Placement(const std::string& line) {
  static const QRegularExpression own(QStringLiteral("\\.held\\.new-[0-9a-f]{8}[A-Za-z0-9]{6}"));
  QString call = QString::fromStdString(line);
  call.replace(own, QStringLiteral(".held.new-X"));
  if (call.startsWith("link ") || call.startsWith("rename") || call == "create Site.awb.held" ||
      call.startsWith("create Site.awb.held.claim-"))
    return call.toStdString();
  return std::nullopt;
}

// Runs the copies (named by letters in the trace), each from what it said
// last (pending, "" when it is to be asked), to their ends, the one at
// first running first: a copy runs on
// until it ends or makes a placement it made before (it waits on another,
// or tries again), and the next one not ended runs then. Returns what each
// said at its end; trace gets every call made.
std::vector<std::string> RunToEnds(const std::vector<StepCopy*>& copies, const std::string& letters,
                                   std::vector<std::string> pending, size_t at, std::vector<std::string>* trace) {
  const size_t n = copies.size();
  std::vector<std::string> ends(n);
  std::vector<std::set<std::string>> placed(n);
  const auto others = [&] {
    for (size_t i = 1; i < n; ++i)
      if (ends[(at + i) % n].empty()) return true;
    return false;
  };
  for (int switches = 0; std::count(ends.begin(), ends.end(), std::string()) > 0;) {
    if (!ends[at].empty()) {
      at = (at + 1) % n;
      continue;
    }
    std::string& line = pending[at];
    if (line.empty()) line = copies[at]->Next();
    if (IsEnd(line)) {
      ends[at] = line.substr(2);
      continue;
    }
    if (const auto placement = Placement(line);
        placement && !placed[at].insert(*placement).second && others() && switches < 200) {
      ++switches;
      placed[at] = {*placement};
      at = (at + 1) % n;
      continue;
    }
    trace->push_back(std::string(1, letters[at]) + ": " + line);
    copies[at]->Go();
    line.clear();
  }
  return ends;
}

// Lets copy run until it is to make a call for which held is true (said
// back), or to its end; from the call it said last (said, "" when it is to
// be asked).
std::string RunUntil(StepCopy& copy, char letter, const std::function<bool(const std::string&)>& held,
                     std::vector<std::string>* trace, std::string said = {}) {
  for (;;) {
    const std::string line = said.empty() ? copy.Next() : std::exchange(said, {});
    if (IsEnd(line) || held(line)) return line;
    trace->push_back(std::string(1, letter) + ": " + line);
    copy.Go();
  }
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

class HolderRaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(jobs::testing::SaveSiteJob(folder_)); }
  QString path() const { return JobFilePath(folder_, "Site"); }
  QString held() const { return detail::HolderFilePath(path()); }
  // Back to the job alone in its folder.
  void Clear() const {
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System))
      if (name != "Site.awb") QFile::remove(QDir(folder_).filePath(name));
  }
  // Of copies that said ends, one alone is writable and every other is told
  // it holds the job ("read-only, held by <pid>", or, given, what told says of
  // the holder); the holder file names it, and no claim is left.
  void OneWritableTheOthersToldIt(const std::vector<StepCopy*>& copies, const std::vector<std::string>& ends,
                                  const std::vector<std::string>& trace,
                                  const std::function<std::string(const JobHolder&)>& told = nullptr) const {
    std::vector<pid_t> writable;
    for (size_t i = 0; i < copies.size(); ++i)
      if (ends[i] == "writable") writable.push_back(copies[i]->pid());
    ASSERT_EQ(writable.size(), 1u) << Joined(ends) << Joined(trace);
    const JobHolder holder = detail::HolderFileHeldBy(detail::ResolvedJobFile(path())).value_or(JobHolder{});
    EXPECT_EQ(holder.pid, writable.front()) << Joined(trace);
    for (size_t i = 0; i < copies.size(); ++i) {
      if (copies[i]->pid() == writable.front()) continue;
      EXPECT_EQ(ends[i], told ? told(holder) : "read-only, held by " + std::to_string(writable.front()))
          << Joined(trace);
    }
    EXPECT_EQ(QDir(folder_).entryList({"*.claim-*"}, QDir::Files | QDir::Hidden), QStringList{}) << Joined(trace);
  }

  QString folder_ = platform::testing::MakeTempFolder("jobs");
};

}  // namespace

// A copy whose note, written under its own name, is removed before it links
// it into place (by a holder clearing what ended copies left, by hand),
// while another copy writes its own note and another held the job and let
// it go: whichever of the two links first, the job is held by the copy
// whose note the holder file holds, and the other is told who that is.
TEST_F(HolderRaceTest, ACopyWhoseNoteWasRemovedBeforeItsLinkHoldsTheJobOnlyByItsOwnNote) {
  for (const bool removedFirst : {true, false}) {
    SCOPED_TRACE(removedFirst ? "the copy whose note was removed links first" : "the other links first");
    Clear();
    std::vector<std::string> trace;
    const auto linking = [](const std::string& line) { return line.starts_with("link "); };
    StepCopy first(folder_, false);
    const std::string firstLink = RunUntil(first, 'A', linking, &trace);
    ASSERT_TRUE(linking(firstLink)) << firstLink;
    {
      StepCopy between(folder_, false, true);
      std::vector<std::string> ends = RunToEnds({&between}, "T", {""}, 0, &trace);
      ASSERT_EQ(ends.front(), "writable") << Joined(trace);
    }
    // Its note, under the name it links from, removed (when still there).
    const QString own = QString::fromStdString(firstLink).split(' ')[1];
    trace.push_back("test: remove " + own.toStdString() +
                    (QFile::remove(QDir(folder_).filePath(own)) ? "" : " (gone)"));
    StepCopy second(folder_, false);
    const std::string secondLink = RunUntil(second, 'B', linking, &trace);
    ASSERT_TRUE(linking(secondLink)) << secondLink;
    const std::vector<std::string> ends =
        RunToEnds({&first, &second}, "AB", {firstLink, secondLink}, removedFirst ? 0 : 1, &trace);
    OneWritableTheOthersToldIt({&first, &second}, ends, trace);
  }
}

namespace {

// Where the copies' file system stands while they run.
struct FileSystem {
  bool noLinks = false;  // neither links nor renames that replace nothing
  // Else it stamps in whole seconds, and this computer's clock reads that
  // long past the stamp of every file made (a write that late).
  qint64 stampedAgoNs = 0;
};
constexpr qint64 kWholeSeconds = 1'050'000'000;  // as a file made late in a second is read 165 ms later
constexpr qint64 kLate = 3'000'000'000;          // past being written
constexpr qint64 kAhead = 1'000'000'000;         // a stamp ahead, being written past the wait for it
// While it lives, copies forked run on such a file system.
class OnFileSystem {
 public:
  explicit OnFileSystem(const FileSystem& fs) {
    gNoLinks = fs.noLinks;
    if (fs.stampedAgoNs == 0) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    gStampedAt = now.tv_sec - 10;
    detail::gHolderClockAheadNs =
        (qint64(gStampedAt) * 1'000'000'000 + fs.stampedAgoNs) - (qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
  }
  ~OnFileSystem() {
    gNoLinks = false;
    gStampedAt = 0;
    detail::gHolderClockAheadNs = 0;
  }
  OnFileSystem(const OnFileSystem&) = delete;
  OnFileSystem& operator=(const OnFileSystem&) = delete;
};

}  // namespace

// Two copies opening the job at once, the first held before each of its
// holder-file calls in turn (the create, write, link, rename and unlink of
// its note and of its claims, and those of its sweep) while the second runs
// whole (and, where the second waits on the first, the first runs on while
// it waits): one alone is writable, the other is told it holds the job, the
// holder file names it and no claim is left. So made anew, over a stale
// holder file, with what ended copies left beside it, and where the file
// system makes no links (each note then written into the file made
// exclusively), with whole-second stamps too; and where a copy's note is
// written so late that another took the file over meanwhile, that copy finds
// its note gone.
TEST_F(HolderRaceTest, TwoCopiesHeldAtEachOfTheirCallsLeaveOneWritable) {
  const QByteArray gone = "ann\n" + QSysInfo::machineHostName().toUtf8() + "\n2026-12-17T09:00:00Z\n" +
                          QByteArray::number(EndedProcess()) + "\nstarted 1\n5eed\n";
  const std::function<void(const QString&)> anew = [](const QString&) {};
  const std::function<void(const QString&)> stale = [&](const QString& held) { WriteAll(held, gone); };
  const struct {
    const char* what;
    std::function<void(const QString& held)> leave;
    FileSystem fs;
  } cases[] = {
      {"made anew", anew, {}},
      {"over a stale holder file", stale, {}},
      {"over a stale holder file, with what ended copies left",
       [&](const QString& held) {
         const QString ownNote = held + QStringLiteral(".new-%1Zz9Yy8").arg(EndedProcess(), 8, 16, QLatin1Char('0'));
         for (const QString& name : {held, held + ".claim-1", ownNote}) WriteAll(name, gone);
       },
       {}},
      {"made anew with no links", anew, {true, false}},
      {"over a stale holder file with no links", stale, {true, false}},
      {"made anew with no links, in whole seconds", anew, {true, kWholeSeconds}},
      {"over a stale holder file with no links, in whole seconds", stale, {true, kWholeSeconds}},
      {"made anew with no links, each note written past being written", anew, {true, kLate}},
  };
  for (const auto& c : cases) {
    bool passedTheEnd = false;
    for (int heldAt = 1; !passedTheEnd && heldAt < 200; ++heldAt) {
      SCOPED_TRACE(std::string(c.what) + ", the first held before its call " + std::to_string(heldAt));
      Clear();
      c.leave(held());
      const OnFileSystem fs(c.fs);
      std::vector<std::string> trace;
      int calls = 0;
      StepCopy first(folder_, c.fs.noLinks);
      const std::string firstHeld = RunUntil(
          first, 'A', [&](const std::string&) { return ++calls == heldAt; }, &trace);
      StepCopy second(folder_, c.fs.noLinks);
      const std::vector<std::string> ends = RunToEnds({&first, &second}, "AB", {firstHeld, ""}, 1, &trace);
      OneWritableTheOthersToldIt({&first, &second}, ends, trace);
      passedTheEnd = IsEnd(firstHeld);
    }
    EXPECT_TRUE(passedTheEnd) << c.what;
  }
}

// An older copy makes the holder file empty (exclusively) and writes its note
// into it after: a copy that finds it empty meanwhile waits for the note, and
// is told who holds the job, never taking the file over under it; so too
// where the file system keeps whole seconds, the file a second old by its
// stamp the moment it is made.
TEST_F(HolderRaceTest, AnOlderCopysNoteBeingWrittenIsNeverTakenOver) {
  for (const bool wholeSeconds : {false, true}) {
    SCOPED_TRACE(wholeSeconds ? "whole-second stamps" : "nanosecond stamps");
    Clear();
    const OnFileSystem fs({false, wholeSeconds ? kWholeSeconds : 0});
    // The older copy (this process) makes the file.
    const int older = open(QFile::encodeName(held()).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(older, 0);
    Stamp(older);
    std::vector<std::string> trace;
    StepCopy copy(folder_, false);
    // It runs until it waits (makes a placement again), or to its end.
    std::set<std::string> placed;
    const std::string waiting = RunUntil(
        copy, 'B',
        [&](const std::string& line) {
          const auto placement = Placement(line);
          return placement && !placed.insert(*placement).second;
        },
        &trace);
    // The older copy's note, late.
    const QByteArray note = "ann\n" + QSysInfo::machineHostName().toUtf8() + "\n2026-12-17T09:00:00Z\n" +
                            QByteArray::number(getpid()) + "\n";
    ASSERT_EQ(write(older, note.constData(), size_t(note.size())), note.size());
    close(older);
    trace.push_back("test: the older copy's note written");
    const std::vector<std::string> ends = RunToEnds({&copy}, "B", {waiting}, 0, &trace);
    EXPECT_EQ(ends.front(), "read-only, held by " + std::to_string(getpid())) << Joined(trace);
    EXPECT_EQ(platform::testing::ReadAll(held()), note);
  }
}

// Two technicians taking the job over at once from another computer's copy
// (Carol's): one of them on yet another computer, so that each counts the
// other's claim as one it cannot see (a claim such a take-over climbs
// over), or both on this one. One copy is held before each of its
// holder-file calls in turn while the other runs whole, and, held before
// the rename of its claim into place, runs on while the other is held
// before each of its own calls in turn; both ways round, this computer's
// copy with the kernel lock and without: one alone takes the job, the
// holder file holding its note, and the other is read-only, told of the
// copy that took it.
TEST_F(HolderRaceTest, TwoTechniciansTakingTheJobOverAtOnceLeaveOneWritableTheOtherToldWhoTookIt) {
  const Way elsewhere{.takesOver = true, .host = "bench-2"};
  const Way here{.takesOver = true}, hereLocked{.takesOver = true, .kernelLock = true};
  const struct {
    const char* what;
    Way held, other;
  } cases[] = {
      {"the copy on another computer held, the other here without the kernel lock", elsewhere, here},
      {"the copy here without the kernel lock held, the other on another computer", here, elsewhere},
      {"the copy on another computer held, the other here with the kernel lock", elsewhere, hereLocked},
      {"the copy here with the kernel lock held, the other on another computer", hereLocked, elsewhere},
      {"both here without the kernel lock", here, here},
  };
  for (const auto& c : cases) {
    bool passedTheEnd = false;
    for (int heldAt = 1; !passedTheEnd && heldAt < 200; ++heldAt) {
      // The other run whole (0), or held before its call otherHeldAt.
      bool more = true;
      for (int otherHeldAt = 0; more; ++otherHeldAt) {
        SCOPED_TRACE(
            std::string(c.what) + ", held before its call " + std::to_string(heldAt) + ", the other " +
            (otherHeldAt == 0 ? std::string("run whole") : "held before its call " + std::to_string(otherHeldAt)));
        Clear();
        WriteAll(held(), jobs::testing::CarolsNote());
        std::vector<std::string> trace;
        // Each has opened the job, told of Carol's copy, before either takes it over.
        StepCopy first(folder_, c.held);
        const std::string firstSaid = first.Next();
        StepCopy second(folder_, c.other);
        const std::string secondSaid = second.Next();
        int calls = 0, otherCalls = 0;
        const std::string firstHeld = RunUntil(
            first, 'A', [&](const std::string&) { return ++calls == heldAt; }, &trace, firstSaid);
        // Held at its call otherHeldAt, or once it waits on the first (makes a placement again).
        std::set<std::string> placed;
        bool waits = false;
        const auto heldOrWaits = [&](const std::string& line) {
          const auto placement = Placement(line);
          waits = placement && !placed.insert(*placement).second;
          return ++otherCalls == otherHeldAt || waits;
        };
        const std::string secondHeld = otherHeldAt == 0 ? secondSaid
                                                        : RunUntil(second, 'B', heldOrWaits, &trace, secondSaid);
        const std::vector<std::string> ends =
            RunToEnds({&first, &second}, "AB", {firstHeld, secondHeld}, otherHeldAt == 0 ? 1 : 0, &trace);
        OneWritableTheOthersToldIt({&first, &second}, ends, trace, [&](const JobHolder& holder) {
          return "read-only, told The job file " + path().toStdString() +
                 " is open in another copy of the program, by " + holder.Text().toStdString() + ".";
        });
        // Held before its claim's rename, the first runs on while the other
        // is held at each of its calls.
        more = firstHeld.starts_with("rename ") && !waits && !IsEnd(secondHeld);
        passedTheEnd = IsEnd(firstHeld);
      }
    }
    EXPECT_TRUE(passedTheEnd) << c.what;
  }
}

// A copy of this computer still writing its note into the holder file, or
// into its claim of a stale one, where the file system makes no links (held
// there) and stamps whole seconds a second ahead of this computer's clock,
// so that the note is being written past the wait of a copy that meets it:
// that copy, with the kernel lock or without, is told the copy writing it,
// opening the job or taking it over, and is offered no take-over of it; the
// copy writing it then holds the job.
TEST_F(HolderRaceTest, ACopyStillWritingItsNoteIsNamedOpeningOrTakingOverTheJob) {
  const QByteArray gone = "ann\n" + QSysInfo::machineHostName().toUtf8() + "\n2026-12-17T09:00:00Z\n" +
                          QByteArray::number(EndedProcess()) + "\nstarted 1\n5eed\n";
  const struct {
    const char* what;
    bool stale, kernel;
    const char* writes;
    const char* told;
  } cases[] = {
      {"opening, locks refused", false, false, "write Site.awb.held", "which is opening the job"},
      {"taking a stale holder file over, kernel lock taken", true, true, "write Site.awb.held.claim-1",
       "which is taking the job over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    if (c.stale) WriteAll(held(), gone);
    const OnFileSystem fs({true, -kAhead});
    std::vector<std::string> trace;
    StepCopy copy(folder_, true);
    const std::string writing = RunUntil(
        copy, 'B', [&](const std::string& line) { return line == c.writes; }, &trace);
    ASSERT_EQ(writing, c.writes) << Joined(trace);
    {
      std::optional<platform::testing::ScopedKernelLockRefusal> refused;
      if (!c.kernel) refused.emplace(ENOLCK);
      const auto job = JobStore::Global().OpenJob("Site", folder_);
      ASSERT_TRUE(job->ReadOnly());
      EXPECT_EQ(job->HeldBy().value_or(JobHolder{}).Text(),
                QStringLiteral("another copy of the program (process %1 on this computer, %2)")
                    .arg(copy.pid())
                    .arg(QLatin1String(c.told)));
      EXPECT_FALSE(job->MayTakeOver());
    }
    EXPECT_EQ(RunToEnds({&copy}, "B", {writing}, 0, &trace).front(), "writable") << Joined(trace);
  }
}
