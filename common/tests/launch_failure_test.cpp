// The launch-failure texts and the hand-over to the main menu.
#include "common/launch_failure.h"
#include "common/tests/startup_fixture.h"
#include "platform/testing/scripted_boxes.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using commontest::ScopedProgramFolder;
using platform::testing::ScriptedBoxes;

// The cases show two shapes of text. With error 53, only the "could not find the following file"
// sentence appears, followed by a blank line and the path indented five spaces. With the other
// tested errors (70, 5), the "could not launch the selected application" sentence appears instead,
// followed by the path, a blank line and "Error: <number>     <description>    " ending in a line
// break. The launcher's name goes into either sentence.
TEST(LaunchFailureText, TheSuiteLauncherNamesTheFileAndForOtherErrorsTheError) {
  struct Case {
    const char* launcher;
    platform::Error error;
    QString text;
  };
  const Case cases[] = {
      {"application launcher", platform::Error(53, "File not found"),
       "The Palix Service Tool application launcher could not find the following file: \n\n"
       "     /opt/palix/Palix"},
      {"application launcher", platform::Error(70, "Permission denied"),
       "The Palix Service Tool application launcher could not launch the selected application: \n\n"
       "     /opt/palix/Palix\n\nError: 70     Permission denied    \n"},
      {"Main Menu", platform::Error(53, "File not found"),
       "The Palix Service Tool Main Menu could not find the following file: \n\n     /opt/palix/Palix"},
      {"Main Menu", platform::Error(5, "Invalid procedure call or argument"),
       "The Palix Service Tool Main Menu could not launch the selected application: \n\n"
       "     /opt/palix/Palix\n\nError: 5     Invalid procedure call or argument    \n"},
  };
  for (const Case& c : cases) {
    // Tracing the expected text makes a failing case identify itself in the test output.
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(common::LaunchFailureText(common::SuiteLauncherTexts(c.launcher), c.error, "/opt/palix/Palix"), c.text);
  }
}

// Members are initialised in declaration order, so folder_ exists before programFolder_ points the
// program folder at it for the fixture's lifetime.
class HandOver : public ::testing::Test {
 protected:
  const QString folder_ = platform::testing::MakeTempFolder("programs");
  const ScopedProgramFolder programFolder_{folder_};
  const common::HandOverBox box_{common::SuiteLauncherTexts("application launcher")};
};

// Identical marking programs named Palix sit in the program folder and in a folder put ahead of
// PATH, so a lookup by bare name would start the wrong one.
TEST_F(HandOver, StartsTheMainMenuByItsFullPathNeverThroughTheSearchPath) {
  const QString onPath = platform::testing::MakeTempFolder("path");
  ASSERT_TRUE(commontest::WriteMarkingProgram(folder_ + "/Palix", folder_ + "/started"));
  ASSERT_TRUE(commontest::WriteMarkingProgram(onPath + "/Palix", onPath + "/started"));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", (onPath + ":").toLocal8Bit() + path);

  ScriptedBoxes none;
  const bool started = common::HandOverToMainMenu(box_);
  // PATH is restored straight after the call, before any assertion can leave the test early.
  qputenv("PATH", path);
  EXPECT_TRUE(started);
  // The started program runs on its own, so the test polls up to 20 s for the marker. It holds $0,
  // the path the program was started by, so the full program-folder path proves no PATH search
  // took place.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(folder_ + "/started").size() > 0; }, 20000));
  QFile marker(folder_ + "/started");
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(marker.readAll()).trimmed(), folder_ + "/Palix");
  EXPECT_FALSE(QFile::exists(onPath + "/started"));
}

// A missing main menu and a file that cannot run each yield a box and a false result.
TEST_F(HandOver, AMainMenuThatIsMissingOrCannotStartIsReported) {
  {
    ScriptedBoxes boxes;
    boxes
        .expect("Error Launching Product",
                "The Palix Service Tool application launcher could not find the following "
                "file: \n\n     " +
                    folder_ + "/Palix")
        .buttons(platform::mb::OKOnly)
        .icon(0);
    // The box must offer only OK and carry icon 0.
    EXPECT_FALSE(common::HandOverToMainMenu(box_));
  }
  // QFile creates the file without execute rights, so starting it fails with error 70, Permission
  // denied.
  QFile notAProgram(folder_ + "/Palix");
  ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
  notAProgram.close();
  ScriptedBoxes boxes;
  boxes.expect("Error Launching Product",
               "The Palix Service Tool application launcher could not launch the selected application: \n\n     " +
                   folder_ + "/Palix\n\nError: 70     Permission denied    \n");
  EXPECT_FALSE(common::HandOverToMainMenu(box_));
}

}  // namespace
