// A file written whole in place of an old one, and a write that the disk cuts
// short (the file-size limit, a full disk): the old file stays as it was,
// nothing is left beside it, and the reason is the system's. The order of
// the writer's calls (the folder synced after each rename), a file made only
// where none has its name, and the temporaries of writes cut off, removed by
// the next writer under the file's lock.
#include "platform/error.h"
#include "platform/kept_copy.h"
#include "platform/testing/file_calls.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"
#include "platform/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::testing::ReadAll;
using platform::testing::WriteAll;

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(WholeFile, TakesTheOldFilesPlace) {
  const QString folder = platform::testing::MakeTempFolder("whole");
  WriteAll(folder + "/a.json", "old");
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/a.json", "new contents"), "");
  EXPECT_EQ(ReadAll(folder + "/a.json"), "new contents");
  platform::WriteWholeFile(folder + "/b.json", "");
  EXPECT_EQ(Entries(folder), (QStringList{"a.json", "b.json"}));
}

// Small writes wait in Qt's buffer until the flush, larger ones go to the
// disk at once: both are cut short, in place of an old file or not.
TEST(WholeFile, AWriteCutShortKeepsTheOldFileAndLeavesNothingBehind) {
  const QString limited = platform::testing::MakeTempFolder("limit");
  const QString full = platform::testing::MakeTempFolder("full");
  auto disk = platform::testing::ScopedMount::Tmpfs(full, 64 * 1024);
  struct Case {
    QString folder;
    const char* reason;
  };
  std::vector<Case> cases{{limited, "File too large"}};
  if (disk.ok()) cases.push_back({full, "No space left on device"});
  else std::cout << "a full disk is not tried: " << disk.why().toStdString() << "\n";

  for (const Case& c : cases) {
    WriteAll(c.folder + "/old.json", "the old file");
    std::optional<platform::testing::ScopedFileSizeLimit> limit;
    if (c.folder == limited) {
      limit.emplace(4096);
      ASSERT_TRUE(limit->ok()) << limit->why().toStdString();
    } else {
      QFile filler(c.folder + "/filler");  // to the last block
      ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
      while (filler.write(QByteArray(4096, 'f')) == 4096) {
      }
    }
    const QStringList cut = Entries(c.folder);
    for (int size : {6000, 64 * 1024}) {
      SCOPED_TRACE(c.reason + std::string(", ") + std::to_string(size) + " bytes");
      const QByteArray bytes(size, 'n');
      EXPECT_EQ(platform::TryWriteWholeFile(c.folder + "/old.json", bytes), c.reason);
      EXPECT_EQ(platform::TryWriteWholeFile(c.folder + "/new.json", bytes), c.reason);
      EXPECT_EQ(ReadAll(c.folder + "/old.json"), "the old file");
      EXPECT_EQ(Entries(c.folder), cut);
    }
    try {
      platform::WriteWholeFile(c.folder + "/old.json", QByteArray(64 * 1024, 'n'));
      ADD_FAILURE() << "no error raised";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 75);
      EXPECT_EQ(e.description(), "Path/File access error: " + c.folder + "/old.json: " + c.reason);
    }
  }
}

// A name at the file system's limit can be saved again and again: the
// temporary name beside it is cut to fit.
TEST(WholeFile, ANameAtTheLimitIsSavedAgain) {
  const QString folder = platform::testing::MakeTempFolder("long");
  for (int length : {248, 249, 254, 255}) {
    SCOPED_TRACE(length);
    const QString name = QString(length - 4, QLatin1Char('n')) + ".pcf";
    const QString path = folder + "/" + name;
    EXPECT_EQ(platform::TryWriteWholeFile(path, "first"), "");
    EXPECT_EQ(platform::TryWriteWholeFile(path, "second"), "");
    EXPECT_EQ(ReadAll(path), "second");
    EXPECT_EQ(Entries(folder), QStringList{name});
    QFile::remove(path);
  }
  // Cut on a whole character: a name of two-byte letters.
  const QString letters = QString(125, QChar(0x00e9)) + ".pcf";  // 254 bytes
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/" + letters, "é"), "");
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/" + letters, "éé"), "");
  EXPECT_EQ(Entries(folder), QStringList{letters});
}

// The file behind a link takes the new contents with its own permission
// bits, and the link stays; a link to nowhere makes the file it names.
TEST(WholeFile, ALinkStaysALinkAndTheFileKeepsItsRights) {
  const QString folder = platform::testing::MakeTempFolder("link");
  WriteAll(folder + "/target.json", "old");
  QFile::setPermissions(folder + "/target.json", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(QFile::link("target.json", folder + "/link.json"));
  ASSERT_TRUE(QFile::link("made.json", folder + "/dangling.json"));
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/link.json", "new"), "");
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/dangling.json", "made"), "");
  EXPECT_EQ(QFileInfo(folder + "/link.json").symLinkTarget(), folder + "/target.json");
  EXPECT_EQ(ReadAll(folder + "/target.json"), "new");
  EXPECT_EQ(ReadAll(folder + "/made.json"), "made");
  EXPECT_EQ(QFile::permissions(folder + "/target.json"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
  EXPECT_EQ(Entries(folder), (QStringList{"dangling.json", "link.json", "made.json", "target.json"}));
}

// A file that cannot be renamed over (a file mounted on it) is not written:
// the save says why, the old file stays, and the new one is not left beside.
TEST(WholeFile, AFileThatCannotBeReplacedIsReportedAndNothingIsLeft) {
  const QString folder = platform::testing::MakeTempFolder("busy");
  WriteAll(folder + "/other", "mounted");
  WriteAll(folder + "/a.json", "old");
  auto mount = platform::testing::ScopedMount::Bind(folder + "/other", folder + "/a.json");
  if (!mount.ok()) GTEST_SKIP() << mount.why().toStdString();
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/a.json", "new"), "Device or resource busy");
  EXPECT_EQ(ReadAll(folder + "/a.json"), "mounted");
  EXPECT_EQ(Entries(folder), (QStringList{"a.json", "other"}));
}

// The new file is on the disk before it takes the old one's place, and the
// folder after it, before the save is done; a new file is made only where
// no file has its name, also where the file system has no rename that
// replaces nothing (a second name made, or, without those either, a rename
// once the name is free).
TEST(WholeFile, TheFolderIsSyncedAfterTheRenameAndANewFileNeverReplacesOne) {
  const QString folder = platform::testing::MakeTempFolder("order");
  const QString path = folder + "/a.json";
  platform::testing::RecordedFileCalls calls(folder);
  const QString made = "create a.json.saving-XXXXXX";
  const QString synced = "fsync a.json.saving-XXXXXX";
  const QString noReplace = "rename-noreplace a.json.saving-XXXXXX a.json";
  const QString link = "link a.json.saving-XXXXXX a.json";

  EXPECT_EQ(platform::TryWriteWholeFile(path, "old"), "");
  EXPECT_EQ(calls.Take(), (QStringList{made, synced, "rename a.json.saving-XXXXXX a.json", "fsync folder"}));

  const struct {
    const char* what;
    QMap<QString, int> refused;
    QStringList made;   // the calls when no file has the name
    QStringList taken;  // when one has it
  } cases[] = {
      {"a rename that replaces nothing", {}, {noReplace}, {noReplace}},
      {"a second name", {{noReplace, EINVAL}}, {noReplace, link, "unlink a.json.saving-XXXXXX"}, {noReplace, link}},
      {"neither",
       {{noReplace, EINVAL}, {link, EPERM}},
       {noReplace, link, "rename a.json.saving-XXXXXX a.json"},
       {noReplace, link}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(path, "old");
    for (auto it = c.refused.begin(); it != c.refused.end(); ++it) calls.Fail(it.key(), it.value());
    const platform::WholeFileWrite taken = platform::WriteWholeFileAs(path, "new", {.onlyNew = true});
    EXPECT_EQ(taken.why, "File exists");
    EXPECT_TRUE(taken.nameTaken);
    EXPECT_FALSE(taken.inPlace);
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(calls.Take(), (QStringList{made, synced} + c.taken + QStringList{"unlink a.json.saving-XXXXXX"}));
    EXPECT_EQ(Entries(folder), QStringList{"a.json"});

    ASSERT_TRUE(QFile::remove(path));
    const platform::WholeFileWrite written = platform::WriteWholeFileAs(path, "new", {.onlyNew = true});
    EXPECT_EQ(written.why, "");
    EXPECT_TRUE(written.inPlace);
    EXPECT_FALSE(written.nameTaken);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(calls.Take(), (QStringList{made, synced} + c.made + QStringList{"fsync folder"}));
    EXPECT_EQ(Entries(folder), QStringList{"a.json"});
    for (auto it = c.refused.begin(); it != c.refused.end(); ++it) calls.Fail(it.key(), 0);
  }
}

// A folder that cannot be put on the disk fails the save (the file is in
// place, and the technician is told that a power cut may undo it); a file
// system that has no such sync does not.
TEST(WholeFile, AFolderThatCannotBeSyncedFailsTheSaveWithTheNewFileInPlace) {
  const QString folder = platform::testing::MakeTempFolder("sync");
  const QString path = folder + "/a.json";
  WriteAll(path, "old");
  platform::testing::RecordedFileCalls calls(folder);
  calls.Fail("fsync folder", EIO);
  const QString why =
      "Input/output error (the new file is in place, but its folder could not be written to the disk: a power cut "
      "may undo this save)";
  const platform::WholeFileWrite written = platform::WriteWholeFileAs(path, "new", {});
  EXPECT_EQ(written.why, why);
  EXPECT_TRUE(written.inPlace);
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(Entries(folder), QStringList{"a.json"});
  try {
    platform::WriteWholeFile(path, "newer");
    ADD_FAILURE() << "no error raised";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.description(), "Path/File access error: " + path + ": " + why);
  }
  calls.Fail("fsync folder", EINVAL);
  EXPECT_EQ(platform::TryWriteWholeFile(path, "newest"), "");
  EXPECT_EQ(ReadAll(path), "newest");
}

// A write cut off (the program killed) leaves its temporary; the next write
// of that file under its lock removes the temporaries of the writer's that
// are that file's, and nothing else: not another file's (long names that
// begin alike included), not a name only like one, not one while no lock is
// held.
TEST(WholeFile, AWriterUnderTheLockRemovesItsOwnStaleTemporariesOfThatFileAlone) {
  const QString folder = platform::testing::MakeTempFolder("stale");
  const QString longName = QString(240, QLatin1Char('j')) + "-1.awb";
  const QString longOther = QString(240, QLatin1Char('j')) + "-2.awb";
  // A write of file cut off before its rename: the temporary it leaves.
  const auto cutOff = [&](const QString& file) {
    const QString temporary = QFileInfo(platform::NameBeside(folder + "/" + file, ".saving-XXXXXX")).fileName();
    const QStringList before = Entries(folder);
    {
      platform::testing::RecordedFileCalls calls(folder);
      calls.Fail("rename " + temporary + " " + file, EIO);
      calls.Fail("unlink " + temporary, EIO);
      EXPECT_EQ(platform::TryWriteWholeFile(folder + "/" + file, "cut off"), "Input/output error");
    }
    for (const QString& name : Entries(folder))
      if (!before.contains(name)) return name;
    ADD_FAILURE() << "no temporary left";
    return QString();
  };
  // A copy kept of the file by an earlier version, cut off: its temporary
  // was named after the copy's name.
  const QString keptTemporary = "J.awb.other-version-20260101-101010-2.saving-G37YrU";
  WriteAll(folder + "/" + keptTemporary, "cut off");
  const QStringList stale{cutOff("J.awb"), cutOff("J.awb"), cutOff(longName), keptTemporary};
  const QString otherFiles = cutOff(longOther);
  QStringList others{otherFiles,
                     "J.awb.G37YrU",
                     "J.awb.saving-G37Yr",
                     "J.awb.saving-G37YrU.bak",
                     "K.awb.saving-G37YrU",
                     "J.awb.other-version-20260101-101010",
                     "J.awb.other-version-2026.saving-G37YrU",
                     "J.awb.other-version-20260101-101010-.saving-G37YrU",
                     "J.awb.Other-version-20260101-101010.saving-G37YrU",
                     "J.awb.-20260101-101010.saving-G37YrU",
                     "J.awb.other-version-20260101-1010101.saving-G37YrU",
                     "K.awb.other-version-20260101-101010.saving-G37YrU"};
  for (const QString& name : others.mid(1)) WriteAll(folder + "/" + name, "another's");
  for (const QString& name : stale) EXPECT_TRUE(name.contains(".saving-")) << name.toStdString();
  EXPECT_EQ(stale[0], "J.awb.saving-000000");
  EXPECT_EQ(stale[1], "J.awb.saving-000001");

  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/J.awb", "not locked"), "");
  EXPECT_EQ(Entries(folder).size(), stale.size() + others.size() + 1);
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/J.awb", "locked", {.underLock = true}), "");
  EXPECT_EQ(platform::TryWriteWholeFile(folder + "/" + longName, "locked", {.underLock = true}), "");
  others << "J.awb" << longName;
  others.sort();
  EXPECT_EQ(Entries(folder), others);
}

// After the first write of a file under its lock, the next one still
// removes what a write cut off since left (another copy killed while it
// wrote): the file's own temporaries, those of a copy kept of it, and, with
// them, any other left by writes that found the known names taken.
TEST(WholeFile, WritesCutOffAfterTheFirstLockedWriteStillGoWithTheNext) {
  const QString folder = platform::testing::MakeTempFolder("stale");
  const QString path = folder + "/J.awb";
  ASSERT_EQ(platform::TryWriteWholeFile(path, "locked", {.underLock = true}), "");
  {
    platform::testing::RecordedFileCalls calls(folder);
    calls.Fail("fsync J.awb.saving-XXXXXX", EIO);
    calls.Fail("unlink J.awb.saving-XXXXXX", EIO);
    EXPECT_EQ(platform::TryWriteWholeFile(path, "cut off"), "Input/output error");
    QString why;
    EXPECT_EQ(platform::KeepBeside(path, "other-version", "theirs", &why), "");
    EXPECT_EQ(why, "Input/output error");
  }
  WriteAll(folder + "/J.awb.saving-G37YrU", "cut off");
  WriteAll(folder + "/K.awb.saving-000000", "another file's");
  EXPECT_EQ(Entries(folder), (QStringList{"J.awb", "J.awb.saving-000000", "J.awb.saving-000001", "J.awb.saving-G37YrU",
                                          "K.awb.saving-000000"}));
  EXPECT_EQ(platform::TryWriteWholeFile(path, "locked again", {.underLock = true}), "");
  EXPECT_EQ(Entries(folder), (QStringList{"J.awb", "K.awb.saving-000000"}));
  EXPECT_EQ(ReadAll(path), "locked again");
}

// Without the file's lock another copy may be writing it this moment (on a
// share, slowly): a write without the lock removes none of the file's
// temporaries, however old or empty, whatever it writes (the file, a new
// one, a copy kept beside it); the next write under the lock removes them.
TEST(WholeFile, AWriteWithoutTheLockRemovesNoTemporaryHoweverOld) {
  const QString folder = platform::testing::MakeTempFolder("unlocked");
  const QString path = folder + "/J.awb";
  const QStringList theirs{"J.awb.saving-000000", "J.awb.saving-000001",
                           "J.awb.saving-000002", "J.awb.saving-000003",
                           "J.awb.saving-G37YrU", "J.awb.other-version-20260101-101010.saving-G37YrU"};
  const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-30);
  for (const QString& name : theirs) {
    WriteAll(folder + "/" + name, name.endsWith("0") ? "" : "half a job");
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
  }
  const auto leftAsTheyWere = [&](const char* after) {
    for (const QString& name : theirs)
      EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << after << ": " << name.toStdString();
  };
  ASSERT_EQ(platform::TryWriteWholeFile(path, "new", {}), "");
  leftAsTheyWere("a write of the file");
  ASSERT_EQ(platform::TryWriteWholeFile(folder + "/J.awb.kept", "kept", {.temporaryOf = path}), "");
  leftAsTheyWere("a copy kept beside it");
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_EQ(platform::TryWriteWholeFile(path, "made", {.onlyNew = true}), "");
  leftAsTheyWere("a new file");
  EXPECT_EQ(Entries(folder).size(), theirs.size() + 2);
  ASSERT_EQ(platform::TryWriteWholeFile(path, "locked", {.underLock = true}), "");
  EXPECT_EQ(Entries(folder), (QStringList{"J.awb", "J.awb.kept"}));
}

// A write cut off while another writer had the first name (a write without
// the lock at the same time) left its temporary under a later one: the next
// write under the lock tries every known name, not only those up to the
// first that is free, and removes it.
TEST(WholeFile, ACutOffWritesTemporaryUnderALaterKnownNameGoesWithTheNextLockedWrite) {
  const QString folder = platform::testing::MakeTempFolder("stale");
  const QString path = folder + "/J.awb";
  for (const char* part : {"000001", "000003"}) WriteAll(path + ".saving-" + part, "cut off");
  ASSERT_EQ(platform::TryWriteWholeFile(path, "locked", {.underLock = true}), "");
  EXPECT_EQ(Entries(folder), QStringList{"J.awb"});
}

// In a folder with the sticky bit that is another user's (one that several
// users share), only a file's owner may replace it: a write over another
// user's file says so, and leaves it as it was and nothing beside it; one
// over this user's own is made.
TEST(WholeFile, AnotherUsersFileInASharedFolderWithTheStickyBitIsToldAsSuch) {
  const QString folder = platform::testing::MakeTempFolder("sticky") + "/shared";
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString theirs = folder + "/theirs.awb";
  const QString mine = folder + "/mine.awb";
  WriteAll(theirs, "theirs");
  WriteAll(mine, "mine");
  constexpr uid_t kOther = 4242;
  if (::chown(QFile::encodeName(folder).constData(), kOther, kOther) != 0 ||
      ::chown(QFile::encodeName(theirs).constData(), kOther, kOther) != 0)
    GTEST_SKIP() << "files cannot be given to another user here";
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
  QString overTheirs, overMine;
  {
    platform::testing::PermissionsChecked checked;
    overTheirs = platform::TryWriteWholeFile(theirs, "new");
    overMine = platform::TryWriteWholeFile(mine, "new");
  }
  EXPECT_EQ(overTheirs,
            QString::fromLocal8Bit(std::strerror(EPERM)) + " (the folder lets only the file's owner replace it)");
  EXPECT_EQ(ReadAll(theirs), "theirs");
  EXPECT_EQ(overMine, "");
  EXPECT_EQ(ReadAll(mine), "new");
  EXPECT_EQ(Entries(folder), (QStringList{"mine.awb", "theirs.awb"}));
}

// A folder this user may write but not read cannot be opened to be synced:
// the save is done all the same (its names are the system's to write).
TEST(WholeFile, AFolderThatMayBeWrittenButNotReadIsSavedIn) {
  const QString folder = platform::testing::MakeTempFolder("unread");
  const QString path = folder + "/a.json";
  WriteAll(path, "old");
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  std::vector<std::pair<QString, platform::WholeFileWrite>> written;
  {
    platform::testing::PermissionsChecked checked;
    written.emplace_back("plain", platform::WriteWholeFileAs(path, "new", {}));
    written.emplace_back("under the lock", platform::WriteWholeFileAs(path, "newer", {.underLock = true}));
  }
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  for (const auto& [what, write] : written) {
    EXPECT_EQ(write.why, "") << what.toStdString();
    EXPECT_TRUE(write.inPlace) << what.toStdString();
  }
  EXPECT_EQ(ReadAll(path), "newer");
  EXPECT_EQ(Entries(folder), QStringList{"a.json"});
}
