// Copies kept beside a file: found again by their file's name whatever
// characters it holds, kept once for the same bytes, never another file's.
#include "platform/kept_copy.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using platform::testing::ReadAll;
using platform::testing::WriteAll;

TEST(KeptCopy, CopiesAreFoundByTheirFilesNameAloneAndKeptOnceForTheSameBytes) {
  const QString folder = platform::testing::MakeTempFolder("kept");
  // Names that read as wildcards, and a file whose name such a wildcard would match.
  for (const QString& name :
       {QStringLiteral("Site [A].awb"), QStringLiteral("Wing *.awb"), QStringLiteral("Bay?.awb")}) {
    SCOPED_TRACE(name.toStdString());
    const QString path = QDir(folder).filePath(name);
    WriteAll(path, "job");
    QString why;
    const QString first = platform::KeepBeside(path, "other-version", "theirs", &why);
    ASSERT_FALSE(first.isEmpty()) << why.toStdString();
    EXPECT_TRUE(first.startsWith(name + ".other-version-")) << first.toStdString();
    EXPECT_EQ(platform::KeepBeside(path, "other-version", "theirs", &why), first) << "kept once";
    const QString second = platform::KeepBeside(path, "other-version", "other bytes", &why);
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadAll(QDir(folder).filePath(second)), "other bytes");
    EXPECT_EQ(platform::KeptCopies(path, {"other-version", "damaged"}).size(), 2);
    EXPECT_TRUE(platform::KeptCopies(path, {"damaged"}).isEmpty());
  }
  WriteAll(QDir(folder).filePath("Site A.awb.other-version-20260101-101010"), "another job's");
  EXPECT_EQ(platform::KeptCopies(QDir(folder).filePath("Site A.awb"), {"other-version"}).size(), 1);
  EXPECT_EQ(platform::KeptCopies(QDir(folder).filePath("Site [A].awb"), {"other-version"}).size(), 2);
}

}  // namespace
