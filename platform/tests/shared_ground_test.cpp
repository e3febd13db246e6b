// The error table, the index-only list, the process-state registry and the
// file lock.
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/indexed_list.h"
#include "platform/process_state.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::Error;

namespace {
long numberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number();
  }
  return -1;
}

// How many of this process's descriptors lead to the file at path.
int DescriptorsOn(const QString& path) {
  int n = 0;
  for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
    if (fd.symLinkTarget() == path) ++n;
  return n;
}
}  // namespace

TEST(ErrorTable, RaiseByNumberSuppliesTheStandardText) {
  const std::pair<long, const char*> cases[] = {{5, "Invalid procedure call or argument"},
                                                {9, "Subscript out of range"},
                                                {53, "File not found"},
                                                {75, "Path/File access error"},
                                                {91, "Object variable or With block variable not set"},
                                                {321, "Invalid file format"},
                                                {424, "Object required"},
                                                {457,
                                                 "This key is already associated with an element of this collection"},
                                                {1234, "Application-defined or object-defined error"}};
  for (const auto& [number, text] : cases) {
    try {
      platform::Raise(number);
      FAIL() << number;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), number);
      EXPECT_EQ(e.description(), text);
      EXPECT_EQ(platform::ErrorText(e), QString("Error %1: %2").arg(number).arg(text));
    }
  }
}

TEST(ErrorTable, AnyExceptionBecomesTheErrorObject) {
  auto caught = [](const std::function<void()>& f) {
    try {
      f();
    } catch (...) {
      return platform::CurrentError();
    }
    return Error(-1, "nothing thrown");
  };
  Error a = caught([] { platform::Raise(1102, "CFDStateMgr.DiscoverLink - failed"); });
  EXPECT_EQ(a.number(), 1102);
  EXPECT_EQ(a.description(), "CFDStateMgr.DiscoverLink - failed");
  Error b = caught([] { throw std::runtime_error("disk on fire"); });
  EXPECT_EQ(b.number(), 0);
  EXPECT_EQ(b.description(), "disk on fire");
  Error c = caught([] { throw 42; });
  EXPECT_EQ(c.number(), 0);
  EXPECT_EQ(c.description(), "Unknown error");
  EXPECT_EQ(platform::ToError(std::logic_error("x")).description(), "x");
}

TEST(IndexedList, PositionsCountFromOneAndOutOfRangeRaisesError9) {
  platform::IndexedList<QString> list;
  EXPECT_EQ(list.Add("a"), 1);
  EXPECT_EQ(list.Add("b"), 2);
  EXPECT_EQ(list.Add("c"), 3);
  EXPECT_EQ(list.Item(1), "a");
  list.Remove(2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(2), "c");
  for (int bad : {0, -1, 3}) EXPECT_EQ(numberOf([&] { list.Item(bad); }), 9) << bad;
  EXPECT_EQ(numberOf([&] { list.Remove(3); }), 9);
  QStringList all;
  for (const QString& s : list) all << s;
  EXPECT_EQ(all, QStringList({"a", "c"}));
}

TEST(ProcessState, LeftoversNameTheMustEndItemsAndResetAllGoesInReverse) {
  bool network = false, link = false, cache = false;
  QStringList order;
  {
    platform::state::Registration n(
        "test network", platform::state::Kind::MustEnd, [&] { return network; },
        [&] {
          network = false;
          order << "network";
        });
    platform::state::Registration l(
        "test link", platform::state::Kind::MustEnd, [&] { return link; },
        [&] {
          link = false;
          order << "link";
        });
    platform::state::Registration c(
        "test cache", platform::state::Kind::Reset, [&] { return cache; },
        [&] {
          cache = false;
          order << "cache";
        });
    network = link = cache = true;
    EXPECT_EQ(platform::state::Leftovers(), QStringList({"test network", "test link"}));
    platform::state::ResetAll();
    EXPECT_EQ(order, QStringList({"cache", "link", "network"}));
    EXPECT_TRUE(platform::state::Leftovers().isEmpty());
  }
  EXPECT_FALSE(platform::state::Registered().contains("test link"));
}

// Run only by the test below, in a child process: it leaves state up.
TEST(ProcessStatePlant, DISABLED_LeavesALinkUp) {
  static bool up = false;
  static platform::state::Registration link(
      "planted link", platform::state::Kind::MustEnd, [] { return up; }, [] { up = false; });
  up = true;
}

TEST(ProcessState, ATestThatLeavesALinkUpFailsNamingIt) {
  const platform::testing::ChildRun child = platform::testing::RunOwnTests("ProcessStatePlant.*");
  ASSERT_TRUE(child.finished) << child.output;
  EXPECT_NE(child.exitCode, 0) << child.output;
  EXPECT_NE(child.output.find("the test left process-wide state up: planted link"), std::string::npos) << child.output;
  EXPECT_NE(child.output.find("[  FAILED  ] ProcessStatePlant.DISABLED_LeavesALinkUp"), std::string::npos)
      << child.output;
}

TEST(FileLock, TwoHoldersExcludeEachOtherAndADeadHolderBlocksNoOne) {
  const QString path = platform::testing::MakeTempFolder("lock") + "/store.json";
  {
    platform::FileLock first(path);
    ASSERT_TRUE(first.locked()) << first.error().toStdString();
    platform::FileLock second(path, 0);
    EXPECT_FALSE(second.locked());
    EXPECT_FALSE(second.error().isEmpty());
  }
  platform::FileLock again(path, 0);
  EXPECT_TRUE(again.locked());
}

TEST(FileLock, AHolderKilledWhileHoldingItOrAnEmptyLockFileLeftBehindBlocksNoOne) {
  const QString path = platform::testing::MakeTempFolder("lock") + "/store.json";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    platform::FileLock held(path);
    char c = held.locked() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    for (;;) pause();  // killed below, lock held
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  {
    platform::FileLock whileAlive(path, 0);
    EXPECT_FALSE(whileAlive.locked());
  }
  // A writer already waiting when the holder dies gets the lock.
  std::promise<bool> waiterLocked;
  std::thread waiter([&] {
    platform::FileLock waiting(path, 60000);
    waiterLocked.set_value(waiting.locked());
  });
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(waiterLocked.get_future().get());
  waiter.join();
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(QFile::exists(path + ".lock"));  // the dead holder's lock file stays
  platform::FileLock after(path, 1000);
  EXPECT_TRUE(after.locked()) << after.error().toStdString();
}

TEST(FileLock, AWaiterGivesUpOnlyAfterTheTimeOutAndTheLockStaysUsable) {
  const QString path = platform::testing::MakeTempFolder("lock") + "/store.json";
  auto held = std::make_unique<platform::FileLock>(path);
  ASSERT_TRUE(held->locked());
  platform::FileLock waiting(path, 100);
  EXPECT_FALSE(waiting.locked());
  EXPECT_GE(waiting.waitedMs(), 100);
  EXPECT_TRUE(waiting.error().contains("held by another program")) << waiting.error().toStdString();
  // The given-up wait left nothing waiting on the lock, so the moment its
  // holder lets it go the lock is free for the next, even for one try.
  EXPECT_EQ(DescriptorsOn(held->lockPath()), 1);
  held.reset();
  platform::FileLock after(path, 0);
  EXPECT_TRUE(after.locked()) << after.error().toStdString();
  platform::FileLock second(path, 0);
  EXPECT_FALSE(second.locked()) << "one holder at a time";
}

TEST(FileLock, AHoldersNoteIsReadByOthersAndARemovedLockFileIsTakenAnewByItsWaiter) {
  const QString path = platform::testing::MakeTempFolder("lock") + "/job.awb";
  auto held = std::make_unique<platform::FileLock>(path);
  ASSERT_TRUE(held->locked());
  EXPECT_EQ(platform::FileLock::Note(path), QByteArray());
  ASSERT_TRUE(held->setNote("ann\nbench-2\n"));
  ASSERT_TRUE(held->setNote("bob\n"));  // in place of the earlier one
  EXPECT_EQ(platform::FileLock::Note(path), QByteArray("bob\n"));
  ASSERT_TRUE(platform::FileLock::LockFileExists(path));

  // A waiter that opened the lock file before it was removed finds, once it
  // has the lock, that the name leads elsewhere, and takes the new one.
  std::promise<void> waiting;
  std::unique_ptr<platform::FileLock> waiter;
  std::thread thread([&] {
    waiting.set_value();
    waiter = std::make_unique<platform::FileLock>(path, 60000);
  });
  waiting.get_future().wait();
  // The waiter has the old lock file open once two descriptors lead to it.
  while (DescriptorsOn(held->lockPath()) < 2) std::this_thread::yield();
  ASSERT_TRUE(held->removeLockFile());
  EXPECT_FALSE(held->locked());
  thread.join();
  ASSERT_TRUE(waiter->locked()) << waiter->error().toStdString();
  EXPECT_TRUE(platform::FileLock::LockFileExists(path));
  platform::FileLock third(path, 0);
  EXPECT_FALSE(third.locked()) << "one holder of the new lock file at a time";
  waiter.reset();
  platform::FileLock fourth(path, 0);
  EXPECT_TRUE(fourth.locked());
}

// A waiter stays while the lock changes hands (each holder counts itself in
// the lock file: here the count moves while one holds it 3 s, longer than
// the wait's time-out), and takes the lock soon after it is let go: the
// pause between its tries stays short however long it waited.
TEST(FileLock, AWaiterStaysWhileTheLockChangesHandsAndTakesItSoonAfterItIsLetGo) {
  const QString path = platform::testing::MakeTempFolder("lock") + "/store.json";
  auto held = std::make_unique<platform::FileLock>(path);
  ASSERT_TRUE(held->locked());
  const int counted = ::open(QFile::encodeName(held->lockPath()).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(counted, 0);
  std::promise<std::pair<bool, qint64>> taken;
  const auto waitStart = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    platform::FileLock waiting(path, 2000);
    taken.set_value({waiting.locked(), waiting.waitedMs()});
  });
  // Another holder takes it every 20 ms, as far as a waiter can tell.
  for (std::uint64_t n = 2; std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(3); ++n) {
    ASSERT_EQ(::pwrite(counted, &n, sizeof n, 0), ssize_t(sizeof n));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  held.reset();
  const qint64 heldMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waitStart).count();
  const auto [locked, waitedMs] = taken.get_future().get();
  waiter.join();
  ::close(counted);
  EXPECT_TRUE(locked) << "the waiter gave up while the lock changed hands";
  EXPECT_LT(waitedMs - heldMs, 500) << "taken " << waitedMs - heldMs << " ms after it was let go";
}

// A lock file made gets its mode whatever the umask, so that each user of a
// shared folder notes itself in it; one made where the file system refuses
// the lock goes again, and one found there stays, an empty one too (another
// copy's, made a moment ago and not yet counted in).
TEST(FileLock, ALockFileGetsItsModeWholeAndOneMadeForALockRefusedGoes) {
  const QString folder = platform::testing::MakeTempFolder("lock");
  const mode_t umaskBefore = ::umask(022);
  {
    platform::FileLock shared(folder + "/job.awb", 0, 0666);
    ASSERT_TRUE(shared.locked());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(shared.lockPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
  }
  ::umask(umaskBefore);
  const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
  platform::FileLock fresh(folder + "/fresh.awb", 0, 0666);
  EXPECT_FALSE(fresh.locked());
  EXPECT_FALSE(fresh.heldElsewhere());
  EXPECT_FALSE(platform::FileLock::LockFileExists(folder + "/fresh.awb"));
  platform::FileLock found(folder + "/job.awb", 0, 0666);
  EXPECT_FALSE(found.locked());
  EXPECT_TRUE(platform::FileLock::LockFileExists(folder + "/job.awb"));
  platform::testing::WriteAll(platform::FileLock::LockPathOf(folder + "/other.awb"), "");
  platform::FileLock foundEmpty(folder + "/other.awb", 0, 0666);
  EXPECT_FALSE(foundEmpty.locked());
  EXPECT_TRUE(platform::FileLock::LockFileExists(folder + "/other.awb")) << "another's empty lock file stays";
}
