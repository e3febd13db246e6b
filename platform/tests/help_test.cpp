#include "platform/help.h"
#include "platform/testing/desktop_urls.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class Help : public ::testing::Test {
 protected:
  void SetUp() override { platform::ClearHelpRequests(); }

  platform::testing::CaughtDesktopUrls catcher_;
};

}  // namespace

TEST_F(Help, RequestsAreRecordedInOrderAndCleared) {
  platform::ShowHelp("/nowhere/PalixFDW.chm", 100);
  platform::ShowHelp("", 0);
  platform::ShowHelp("/nowhere/PalixCB.chm", 2);
  const auto requests = platform::HelpRequests();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0].helpFile, "/nowhere/PalixFDW.chm");
  EXPECT_EQ(requests[0].context, 100);
  EXPECT_EQ(requests[1].helpFile, "");
  EXPECT_EQ(requests[2].context, 2);
  platform::ClearHelpRequests();
  EXPECT_TRUE(platform::HelpRequests().isEmpty());
}

// An existing file is opened; for any other the program's report is told
// the full path looked for and the topic, and nothing is opened.
TEST_F(Help, OpensAnExistingFileAndReportsAnyOther) {
  const QString folder = platform::testing::MakeTempFolder("help");
  const QString file = folder + "/Palix Suite.chm";
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("help");
  }
  platform::ShowHelp(folder + "/unreported.chm", 1);  // no report installed: nothing said
  QList<platform::HelpRequest> reported;
  platform::SetMissingHelpReport([&](const platform::HelpRequest& r) { reported << r; });
  platform::ShowHelp(folder + "/missing.chm", 3);
  platform::ShowHelp(folder, 4);  // a folder is no help file
  platform::ShowHelp("PalixCB.chm", 0);
  EXPECT_TRUE(catcher_.urls().isEmpty());
  ASSERT_EQ(reported.size(), 3);
  EXPECT_EQ(reported[0].helpFile, folder + "/missing.chm");
  EXPECT_EQ(reported[0].context, 3);
  EXPECT_EQ(reported[1].context, 4);
  EXPECT_EQ(reported[2].helpFile, QDir::current().absoluteFilePath("PalixCB.chm"));

  platform::ShowHelp(file, 17);
  ASSERT_EQ(catcher_.urls().size(), 1);
  EXPECT_EQ(catcher_.urls()[0], QUrl::fromLocalFile(file));
  EXPECT_EQ(reported.size(), 3);
  EXPECT_EQ(platform::HelpRequests().size(), 5);
  EXPECT_EQ(platform::HelpRequests()[3].helpFile, "PalixCB.chm");  // as the caller asked
}
