// Each tool's rule for the main menu's switch.
#include "common/start_switch.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace common::switches;

TEST(StartSwitch, EachToolHasItsOwnRule) {
  struct Case {
    QString commandLine;
    bool wizard;     // first piece carries the switch
    bool balancing;  // whole trimmed line is the switch
  };
  const Case cases[] = {
      {"/FULL", true, true},        {"/full", true, true},
      {"  /Full  ", false, true},  // the wizard's first piece is empty
      {"/Full ", true, true},       {"x/FULLy", true, false},
      {"/Fullscreen", true, false}, {"/FULL /Config", true, false},
      {"foo /FULL", false, false},  {"-FULL", false, false},
      {"/FUL", false, false},       {"FULL", false, false},
      {"", false, false},           {"   ", false, false},
      {"\t/FULL", true, false},  // blanks are spaces only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine.toStdString());
    EXPECT_EQ(FirstTokenCarriesSwitch(c.commandLine), c.wizard);
    EXPECT_EQ(WholeLineIsSwitch(c.commandLine), c.balancing);
    // The builder takes the balancing tool's switch (these name no file).
    EXPECT_EQ(WholeLineIsSwitchOrPcfFile(c.commandLine), c.balancing);
  }
}

TEST(StartSwitch, TheBuilderAlsoTakesAnExistingConfigurationFile) {
  const QString folder = platform::testing::MakeTempFolder("configs");
  for (const char* name : {"Box 12.pcf", "upper.PcF", "other.txt"}) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(folder).mkdir("folder.pcf"));

  struct Case {
    QString commandLine;
    bool runs;
  };
  const Case cases[] = {
      {folder + "/Box 12.pcf", true},  // a blank in the name, unquoted
      {"  " + folder + "/Box 12.pcf ", true},
      {'"' + folder + "/Box 12.pcf\"", false},  // quotation marks are part of the name
      {folder + "/upper.PcF", true},
      {folder + "/folder.pcf", false},
      {folder + "/missing.pcf", false},
      {folder + "/other.txt", false},
      {"/FULL " + folder + "/upper.PcF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine.toStdString());
    EXPECT_EQ(WholeLineIsSwitchOrPcfFile(c.commandLine), c.runs);
    EXPECT_FALSE(WholeLineIsSwitch(c.commandLine));
  }

  // A relative name is tested against the current folder.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder));
  EXPECT_TRUE(WholeLineIsSwitchOrPcfFile("Box 12.pcf"));
  EXPECT_FALSE(WholeLineIsSwitchOrPcfFile("configs/Box 12.pcf"));
  QDir::setCurrent(before);
}

}  // namespace
