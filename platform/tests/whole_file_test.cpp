// A file written whole in place of an old one, and a write that the disk cuts
// short (the file-size limit, a full disk): the old file stays as it was,
// nothing is left beside it, and the reason is the system's.
#include "platform/error.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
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
