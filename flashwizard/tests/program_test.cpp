// The PalixFDW program itself: started without its switch, and started while
// another copy runs.
#include "common/tests/startup_fixture.h"
#include "flashwizard/engine/MMain.h"
#include "platform/app.h"
#include "platform/testing/test_env.h"
#include "platform/windowdir.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The path comes from the PALIX_FDW_PROGRAM macro.
QString ProgramUnderTest() { return QStringLiteral(PALIX_FDW_PROGRAM); }

// Two marking programs named Palix exist: one in PALIX_PROGRAM_DIR and one placed first on PATH.
// Only the first may leave its marker, and the marker must hold its full path, so the launch went
// by path and not by a PATH search.
TEST(PalixFDWProgram, WithoutItsSwitchStartsTheMainMenuByItsFullPath) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  const QString onPath = platform::testing::MakeTempFolder("path");
  ASSERT_TRUE(commontest::WriteMarkingProgram(folder + "/Palix", folder + "/started"));
  ASSERT_TRUE(commontest::WriteMarkingProgram(onPath + "/Palix", onPath + "/started"));  // must never run

  QProcess fdw;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PALIX_PROGRAM_DIR", folder);
  env.insert("PATH", onPath + ":" + env.value("PATH"));
  fdw.setProcessEnvironment(env);
  fdw.start(ProgramUnderTest(), {});
  ASSERT_TRUE(fdw.waitForFinished(20000)) << "PalixFDW did not end";
  EXPECT_EQ(fdw.exitCode(), 0);
  // The launched menu may still be starting when PalixFDW ends, so the marker is polled for up to
  // 10 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile(folder + "/started").size() > 0; }, 10000));
  QFile started(folder + "/started");
  ASSERT_TRUE(started.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(started.readAll()).trimmed(), folder + "/Palix");
  EXPECT_FALSE(QFile::exists(onPath + "/started"));
}

TEST(PalixFDWProgram, ASecondCopyBringsTheFirstForwardWithoutRestoringItAndEnds) {
  // This test process plays the first copy.
  ASSERT_FALSE(platform::PrevInstance(MMain::kAppTitle));
  // The callback logs whether it was asked to restore; exactly one plain "front" is expected.
  QStringList fronts;
  platform::WindowRegistration first("Palix Flash Download Wizard", "ThunderRT6FormDC",
                                     [&](bool restore) { fronts << (restore ? "restore" : "front"); });

  QProcess second;
  second.start(ProgramUnderTest(), {"/FULL"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
      << "the second copy did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fronts.isEmpty(); }, 5000));
  EXPECT_EQ(fronts, QStringList{"front"});
}

}  // namespace
