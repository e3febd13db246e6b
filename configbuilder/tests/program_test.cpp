// The PalixCB program itself: started without its switch or a configuration
// file, it hands over to the main menu by the menu's full path and ends.
#include "common/tests/startup_fixture.h"
#include "platform/testing/test_env.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(PalixCBProgram, WithoutItsSwitchOrAFileStartsTheMainMenuByItsFullPath) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  const QString onPath = platform::testing::MakeTempFolder("path");
  ASSERT_TRUE(commontest::WriteMarkingProgram(folder + "/Palix", folder + "/started"));
  ASSERT_TRUE(commontest::WriteMarkingProgram(onPath + "/Palix", onPath + "/started"));  // must never run

  for (const QStringList& args : {QStringList{}, QStringList{"/FULL", "now"}, QStringList{folder + "/none.pcf"}}) {
    QFile::remove(folder + "/started");
    QProcess cb;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PALIX_PROGRAM_DIR", folder);
    env.insert("PATH", onPath + ":" + env.value("PATH"));
    cb.setProcessEnvironment(env);
    cb.start(QStringLiteral(PALIX_CB_PROGRAM), args);
    ASSERT_TRUE(cb.waitForFinished(20000)) << "PalixCB did not end";
    EXPECT_EQ(cb.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile(folder + "/started").size() > 0; }, 10000))
        << args.join(' ').toStdString();
    QFile started(folder + "/started");
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(started.readAll()).trimmed(), folder + "/Palix");
  }
  EXPECT_FALSE(QFile::exists(onPath + "/started"));
}

}  // namespace
