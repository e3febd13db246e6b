/*
 * Checks how cPCFInfo reads a file's header to find its version and program ID, and what it keeps
 * from that read. Each case writes a file into the fixture's temp folder, asks GetPCFProgID, and
 * then reads GetPCFVersion, PCFFilename and lastFileStat for the same read. The cases cover header
 * sizes, signatures, where and in which form the ID sits, reuse of an earlier answer for the same
 * name, an unreadable file, and links, folders and pipes.
 */
#include "configbuilder/workspace/cPCFInfo.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "platform/error.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// The cases call kPid the 8 form and kPid9 the 9 form of a program ID.
const QByteArray kPid = "89F3A70A12030401";
const QByteArray kPid9 = "99F3A75202030410";

// A file of size bytes: the signature, the text at offset 20, '-' elsewhere.
QByteArray Header(const QByteArray& signature, const QByteArray& text, int size, int at = 20) {
  QByteArray b(size, '-');
  b.replace(0, signature.size(), signature);
  // Text that would run past size is dropped rather than cut, so the file simply has no ID. For
  // example, a 16-byte ID at offset 97 in a 200-byte file fills bytes 97 to 112.
  if (!text.isEmpty() && at + text.size() <= size) b.replace(at, text.size(), text);
  return b;
}

class PCFInfo : public ::testing::Test {
 protected:
  // Every test gets its own folder, so file names never clash between tests.
  QString folder_ = platform::testing::MakeTempFolder("pcf");
  QString File(const QString& name, const QByteArray& content) {
    return cbtest::WriteFile(folder_ + "/" + name, content);
  }
};

TEST_F(PCFInfo, VersionAndProgramIdByHeader) {
  struct Case {
    const char* what;
    QByteArray content;
    short version;
    QByteArray pid;
  } cases[] = {
      {"version 1, 113 bytes", Header("Palix", kPid, 113), 1, kPid},
      {"version 1, exactly 112 bytes", Header("Palix", kPid, 112), 0, ""},
      {"version 1 in lower case", Header("palix", kPid, 200), 0, ""},
      {"version 1 with the 9 form", Header("Palix", kPid9, 150), 1, kPid9},
      {"version 1, ID past byte 112", Header("Palix", kPid, 300, 120), 0, ""},
      {"version 1, ID cut at the header's end", Header("Palix", kPid, 200, 97), 1, kPid.left(15)},
      {"version 2, 176 bytes, ID in the long part", Header("Brind", kPid, 176, 150), 2, kPid},
      {"version 2, exactly 175 bytes", Header("Brind", kPid, 175), 0, ""},
      {"version 2, 150 bytes", Header("Brind", kPid, 150), 0, ""},
      {"version 3, 00001", Header("00001", kPid, 113), 3, kPid},
      {"version 3, blanks and sign", Header(" -1.5", kPid, 113), 3, kPid},
      {"not a number", Header("12a45", kPid, 113), 0, ""},
      {"two points", Header("1..23", kPid, 113), 0, ""},
      {"no program ID", Header("Palix", "", 200), 0, ""},
      {"other manufacturer", Header("Palix", "8123450A12030401", 200), 0, ""},
      {"other usage and channel", Header("Palix", "89F3A70A12030501", 200), 0, ""},
      // The 8 form wins even when its usage is wrong and a good 9 form follows.
      {"8 form first, 9 form later", Header("Palix", QByteArray("89F3A70A12050401") + "-" + kPid9, 200), 0, ""},
      {"9 form before a good 8 form", Header("Palix", kPid9 + "-" + kPid, 200), 1, kPid},
      {"lower-case hex", Header("Palix", "89f3a70a12030401", 200), 0, ""},
      {"empty", "", 0, ""},
  };
  // Gives each case its own file name, f0.pcf, f1.pcf and so on.
  int n = 0;
  for (const Case& c : cases) {
    // A new reader for each case, so no answer from an earlier case is carried over.
    cPCFInfo info;
    const QString path = File(QString("f%1.pcf").arg(n++), c.content);
    EXPECT_EQ(info.GetPCFProgID(path), QString::fromLatin1(c.pid)) << c.what;
    EXPECT_EQ(info.GetPCFVersion(), c.version) << c.what;
    // The name is recorded even when the header gives version 0 and no ID.
    EXPECT_EQ(info.PCFFilename(), path);
  }
}

TEST_F(PCFInfo, AnyExtensionAndMissingOrFolderNamesReadAsVersion0) {
  cPCFInfo info;
  EXPECT_EQ(info.GetPCFProgID(File("box.txt", Header("Palix", kPid, 200))), QString::fromLatin1(kPid));
  EXPECT_EQ(info.GetPCFVersion(), 1);  // the header decides, not the name
  // A missing file, a folder and an empty name all give no ID and version 0 without raising,
  // unlike the unreadable file below.
  EXPECT_EQ(info.GetPCFProgID(folder_ + "/missing.pcf"), "");
  EXPECT_EQ(info.GetPCFVersion(), 0);
  EXPECT_EQ(info.GetPCFProgID(folder_), "");
  EXPECT_EQ(info.GetPCFProgID(""), "");
  EXPECT_EQ(info.GetPCFVersion(), 0);
}

TEST_F(PCFInfo, SameNameIsNotReadAgainButAnotherCaseIs) {
  cPCFInfo info;
  const QString path = File("Box.pcf", Header("Palix", kPid, 200));
  EXPECT_EQ(info.GetPCFProgID(path), QString::fromLatin1(kPid));
  File("Box.pcf", Header("Brind", kPid9, 200));
  // The file's contents changed, but the name is the same, so the first answer stands.
  EXPECT_EQ(info.GetPCFProgID(path), QString::fromLatin1(kPid));
  EXPECT_EQ(info.GetPCFVersion(), 1);
  // Deleted in between: the same name still answers from the last read...
  QFile::remove(path);
  EXPECT_EQ(info.GetPCFVersion(), 1);
  // ...and another name reads again.
  EXPECT_EQ(info.GetPCFProgID(folder_ + "/BOX.pcf"), "");
  EXPECT_EQ(info.GetPCFVersion(), 0);
}

TEST_F(PCFInfo, UnreadableFileRaisesAfterTheFieldsWereReset) {
  cPCFInfo info;
  // A good read first, so the fields hold version 1 before the failing read.
  info.setPCFFilename(File("good.pcf", Header("Palix", kPid, 200)));
  const QString locked = File("locked.pcf", Header("Palix", kPid, 200));
  QFile::setPermissions(locked, QFile::Permissions());
  {
    // Root too is held to the file's permission bits here.
    platform::testing::PermissionsChecked checked;
    EXPECT_THROW(info.setPCFFilename(locked), platform::Error);
  }
  // The failing read reset the version before it raised, and kept the new name.
  EXPECT_EQ(info.GetPCFVersion(), 0);
  EXPECT_EQ(info.PCFFilename(), locked);
  // Gives the owner read and write access back after the check.
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

// The header read looks a name up once and keeps what it found: the size and
// time of the file a link leads to; nothing for what is no plain file, and a
// pipe is never waited on.
TEST_F(PCFInfo, OneLookAtTheFileGivesItsSizeAndTimeThroughLinks) {
  const QString box = File("box.pcf", Header("Palix", kPid, 300));
  // Milliseconds are part of the time, so the comparison below checks the stored time to the
  // millisecond.
  const QDateTime when(QDate(2019, 5, 4), QTime(3, 2, 1, 789), Qt::UTC);
  {
    QFile f(box);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  }
  // A link to the real file, a link to nothing, a folder, a link to that folder, a pipe, and a
  // plain file too short for a header.
  ASSERT_TRUE(QFile::link(box, folder_ + "/link.pcf"));
  ASSERT_TRUE(QFile::link(folder_ + "/gone.pcf", folder_ + "/dangling.pcf"));
  ASSERT_TRUE(QDir(folder_).mkdir("folder.pcf"));
  ASSERT_TRUE(QFile::link(folder_ + "/folder.pcf", folder_ + "/to-folder.pcf"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/pipe.pcf").constData(), 0600), 0);
  const QString small = File("small.pcf", Header("Palix", kPid, 100));

  cPCFInfo info;
  for (const QString& path : {box, folder_ + "/link.pcf"}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(info.GetPCFProgID(path), QString::fromLatin1(kPid));
    ASSERT_TRUE(info.lastFileStat());
    // Through the link, the size and time are those of the 300-byte target.
    EXPECT_EQ(info.lastFileStat()->size, 300);
    EXPECT_EQ(info.lastFileStat()->modifiedMSecs, when.toMSecsSinceEpoch());
    EXPECT_EQ(info.lastFileStat()->modifiedMSecs, QFileInfo(path).lastModified().toMSecsSinceEpoch());
  }
  for (const char* name : {"dangling.pcf", "folder.pcf", "to-folder.pcf", "pipe.pcf", "gone.pcf"}) {
    EXPECT_EQ(info.GetPCFProgID(folder_ + "/" + name), "") << name;
    EXPECT_EQ(info.GetPCFVersion(), 0) << name;
    // None of these names is a plain file, so no stat is kept.
    EXPECT_FALSE(info.lastFileStat()) << name;
  }
  EXPECT_EQ(info.GetPCFProgID(small), "");
  ASSERT_TRUE(info.lastFileStat());  // a plain file, too short for a header
  EXPECT_EQ(info.lastFileStat()->size, 100);
}

}  // namespace
