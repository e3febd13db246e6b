// The PalixAWB program itself: started without its switch, and started while
// another copy runs.
#include "balancing/core/MMain.h"
#include "common/tests/startup_fixture.h"
#include "platform/app.h"
#include "platform/testing/test_env.h"
#include "platform/windowdir.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Path of the built program, set at compile time.
QString ProgramUnderTest() { return QStringLiteral(PALIX_AWB_PROGRAM); }

// Any argument list other than the lone switch makes the program start "Palix" from
// PALIX_PROGRAM_DIR by its full path.
TEST(PalixAWBProgram, WithoutItsExactSwitchStartsTheMainMenuByItsFullPath) {
  for (const QStringList& args :
       {QStringList{}, QStringList{"-FULL"}, QStringList{"/FULLER"}, QStringList{"/FULL", "/X"}}) {
    const QString folder = platform::testing::MakeTempFolder("programs");
    const QString onPath = platform::testing::MakeTempFolder("path");
    ASSERT_TRUE(commontest::WriteMarkingProgram(folder + "/Palix", folder + "/started"));
    // This copy sits first on PATH, so it would run if the program were looked up by name.
    ASSERT_TRUE(commontest::WriteMarkingProgram(onPath + "/Palix", onPath + "/started"));  // must never run

    QProcess awb;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PALIX_PROGRAM_DIR", folder);
    env.insert("PATH", onPath + ":" + env.value("PATH"));
    awb.setProcessEnvironment(env);
    awb.start(ProgramUnderTest(), args);
    ASSERT_TRUE(awb.waitForFinished(20000)) << "PalixAWB did not end";
    EXPECT_EQ(awb.exitCode(), 0);
    // Waits up to 10 s for the marking program to write the file after PalixAWB ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile(folder + "/started").size() > 0; }, 10000))
        << args.join(' ').toStdString();
    QFile started(folder + "/started");
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // The file holds the full path that was started, so it must be the folder's copy.
    EXPECT_EQ(QString::fromUtf8(started.readAll()).trimmed(), folder + "/Palix");
    EXPECT_FALSE(QFile::exists(onPath + "/started"));
  }
}

// A second copy, started while this test process plays the first copy.
void StartASecondCopy() {
  // qWaitFor handles events while it waits, so this process can answer the second copy as the
  // first copy.
  QProcess second;
  // The switch in lower case with spaces around it.
  second.start(ProgramUnderTest(), {" /full "});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
      << "the second copy did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
}

// The test process registers windows under the first copy's titles and classes. Only the main
// window may be asked, and only once, to restore.
TEST(PalixAWBProgram, ASecondCopyRestoresOnlyTheFirstCopysMainWindowAndEnds) {
  // The first copy's main window and application window; another window has the focus.
  ASSERT_FALSE(platform::PrevInstance(MMain::kAppTitle));
  QStringList fronts, others;
  // Each registration records each request it gets: "restore" or "front".
  const auto asked = [](QStringList& list) {
    return [&list](bool restore) { list << (restore ? "restore" : "front"); };
  };
  platform::WindowRegistration first("Palix Air and Water Balancing Tool", "ThunderRT6FormDC", asked(fronts));
  platform::WindowRegistration app("PalixAWB", "ThunderRT6Main", asked(others));
  platform::WindowRegistration other("Some Other Window", "ThunderRT6FormDC", asked(others));
  StartASecondCopy();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fronts.isEmpty(); }, 5000));
  EXPECT_EQ(fronts, QStringList{"restore"});
  EXPECT_TRUE(others.isEmpty());
}

// Only the application window is registered, so that is the one the second copy must ask.
TEST(PalixAWBProgram, ASecondCopyWhileTheFirstShowsOnlyItsWelcomeAsksTheFirstCopysApplicationWindow) {
  // Before its main window shows, the first copy has its application window alone.
  ASSERT_FALSE(platform::PrevInstance(MMain::kAppTitle));
  QStringList fronts;
  platform::WindowRegistration app("PalixAWB", "ThunderRT6Main",
                                   [&](bool restore) { fronts << (restore ? "restore" : "front"); });
  StartASecondCopy();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fronts.isEmpty(); }, 5000));
  EXPECT_EQ(fronts, QStringList{"restore"});
}

}  // namespace
