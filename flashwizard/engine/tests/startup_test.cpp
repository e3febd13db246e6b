#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/StringTable.h"
#include "flashwizard/engine/tests/fakes.h"
#include "platform/app.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/windowdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using fdwtest::FakeWizard;
using fdwtest::FakeWizardStateMgr;
using platform::testing::ScriptedBoxes;

namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value.toLocal8Bit());
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// A shell script that writes its name and arguments to the marker file.
void WriteFakeProgram(const QString& path, const QString& marker) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QString("#!/bin/sh\necho \"$0 $*\" > '%1'\n").arg(marker).toUtf8());
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    fdw::UseFDWStringTable();
    MMain::WizardParts parts;
    parts.createWizardStateMgr = [this] {
      auto w = std::make_shared<FakeWizardStateMgr>();
      wizardStateMgr = w;
      w->onDestroy = [this] { released << (stateMgr.expired() ? "wizard state manager (late)" : "wizard state manager"); };
      return w;
    };
    parts.createWizard = [this] {
      auto w = std::make_shared<FakeWizard>();
      wizard = w;
      w->onDestroy = [this] { released << (stateMgr.expired() ? "wizard" : "wizard (early)"); };
      return w;
    };
    parts.runMessageLoop = [this] {
      ++loops;
      stateMgr = MMain::FDStateMgr();
      duringLoop();
    };
    MMain::SetWizardParts(parts);
  }
  void TearDown() override { MMain::SetWizardParts({}); }

  std::function<void()> duringLoop = [] {};
  std::weak_ptr<FakeWizardStateMgr> wizardStateMgr;
  std::weak_ptr<FakeWizard> wizard;
  std::weak_ptr<CFDStateMgr> stateMgr;
  QStringList released;
  int loops = 0;
};

}  // namespace

TEST(SwitchTest, OnlyTheFirstPieceCarriesTheSwitch) {
  struct Case { QString commandLine; bool runs; };
  for (const Case& c : {Case{"/FULL", true}, Case{"/full", true}, Case{"/Full", true}, Case{"x/FULLy", true},
                        Case{"/Fullscreen", true}, Case{"/FULL other words", true}, Case{"", false},
                        Case{" /FULL", false}, Case{"foo /FULL", false}, Case{"/FUL", false},
                        Case{"/Config", false}, Case{"FULL", false}, Case{"\\FULL", false}}) {
    EXPECT_EQ(MMain::PassesSwitchTest(c.commandLine), c.runs) << c.commandLine.toStdString();
  }
}

TEST(HandOverMessage, FileNotFoundNamesTheFileOnly) {
  EXPECT_EQ(MMain::HandOverMessage(53, "File not found", "/opt/palix/Palix"),
            "The Palix Service Tool application launcher could not find the following file: \n\n"
            "     /opt/palix/Palix");
}

TEST(HandOverMessage, OtherErrorsAddNumberAndDescription) {
  EXPECT_EQ(MMain::HandOverMessage(70, "Permission denied", "/opt/palix/Palix"),
            "The Palix Service Tool application launcher could not launch the selected application: \n\n"
            "     /opt/palix/Palix\n\nError: 70     Permission denied    \n");
}

TEST_F(StartUp, WithoutTheSwitchAMissingMainMenuShowsTheLauncherBox) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  ScopedEnv programDir("PALIX_PROGRAM_DIR", folder);
  platform::SetCommandLine("foo /FULL");
  ScriptedBoxes boxes;
  boxes.expect("Error Launching Product", MMain::HandOverMessage(53, "File not found", folder + "/Palix"))
      .buttons(platform::mb::OKOnly)
      .icon(0);
  MMain::Main();
  EXPECT_EQ(loops, 0);
  EXPECT_EQ(boxes.remaining(), 0);
}

TEST_F(StartUp, AMainMenuThatCannotStartShowsItsError) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  QFile notExecutable(folder + "/Palix");
  ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
  notExecutable.close();
  ScopedEnv programDir("PALIX_PROGRAM_DIR", folder);
  platform::SetCommandLine("");
  ScriptedBoxes boxes;
  boxes.expect("Error Launching Product", MMain::HandOverMessage(70, "Permission denied", folder + "/Palix"))
      .buttons(platform::mb::OKOnly)
      .icon(0);
  MMain::Main();
  EXPECT_EQ(boxes.remaining(), 0);
}

TEST_F(StartUp, WithTheSwitchTheWizardRunsAndTheObjectsAreReleasedInOrder) {
  platform::SetCommandLine("/Full");
  duringLoop = [this] {
    ASSERT_TRUE(MMain::FDStateMgr());
    ASSERT_TRUE(MMain::FDLogMgr());
    ASSERT_EQ(MMain::FDWizard(), wizard.lock());
    ASSERT_EQ(MMain::FDWizardStateMgr(), wizardStateMgr.lock());
    EXPECT_EQ(wizardStateMgr.lock()->inits, 1);
    EXPECT_EQ(wizardStateMgr.lock()->initWith.lock(), MMain::FDStateMgr());
    EXPECT_EQ(wizard.lock()->shown, 1);
    // The application window for the main menu's running-tool check, and the wizard window.
    auto app = platform::windows::FindByTitle("PalixFDW");
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->className.startsWith("Thunder"));
    EXPECT_TRUE(app->className.contains("Main"));
    auto window = platform::windows::FindByTitle("Palix Flash Download Wizard");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->className.contains("Main"));
    EXPECT_EQ(MMain::OutsideCallBusyPolicy().timeoutMs, 300000);
    EXPECT_EQ(MMain::OutsideCallBusyPolicy().title, "Palix Flash Download Wizard");
    EXPECT_EQ(MMain::OutsideCallBusyPolicy().text, "The wizard's link manager is busy, press OK to continue...");
  };
  ScriptedBoxes boxes;  // no box
  MMain::Main();
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(released, (QStringList{"wizard state manager", "wizard"}));
  EXPECT_FALSE(MMain::FDStateMgr());
  EXPECT_FALSE(MMain::FDWizard());
  EXPECT_FALSE(MMain::FDWizardStateMgr());
  EXPECT_TRUE(MMain::FDLogMgr());  // kept until the process ends
  EXPECT_FALSE(platform::windows::FindByTitle("PalixFDW"));
  EXPECT_FALSE(platform::windows::FindByTitle("Palix Flash Download Wizard"));
}

TEST_F(StartUp, AStartUpErrorShowsTheShutDownBox) {
  MMain::WizardParts parts;
  parts.createWizardStateMgr = [] { return std::make_shared<FakeWizardStateMgr>(); };
  parts.createWizard = []() -> std::shared_ptr<IFDWizard> { platform::Raise(1234, "The window could not be made"); };
  parts.runMessageLoop = [this] { ++loops; };
  MMain::SetWizardParts(parts);
  ScriptedBoxes boxes;
  boxes.expect("Palix Flash Download Wizard", "Error 1234: The window could not be made  The wizard will now shut down.")
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Critical);
  MMain::StartWizard();
  EXPECT_EQ(loops, 0);
  EXPECT_EQ(boxes.remaining(), 0);
  EXPECT_FALSE(MMain::FDStateMgr());
}

// --- The program itself ---------------------------------------------------

namespace {

QString ProgramUnderTest() { return QStringLiteral(PALIX_FDW_PROGRAM); }

}  // namespace

TEST(PalixFDWProgram, WithoutItsSwitchStartsTheMainMenuByItsFullPath) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  const QString onPath = platform::testing::MakeTempFolder("path");
  WriteFakeProgram(folder + "/Palix", folder + "/started");
  WriteFakeProgram(onPath + "/Palix", onPath + "/started");  // must never run

  QProcess fdw;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PALIX_PROGRAM_DIR", folder);
  env.insert("PATH", onPath + ":" + env.value("PATH"));
  fdw.setProcessEnvironment(env);
  fdw.start(ProgramUnderTest(), {});
  ASSERT_TRUE(fdw.waitForFinished(20000)) << "PalixFDW did not end";
  EXPECT_EQ(fdw.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder + "/started"); }, 10000));
  QFile started(folder + "/started");
  ASSERT_TRUE(started.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(started.readAll()).trimmed(), folder + "/Palix");
  EXPECT_FALSE(QFile::exists(onPath + "/started"));
}

TEST(PalixFDWProgram, ASecondCopyBringsTheFirstForwardAndEnds) {
  // This test process plays the first copy.
  ASSERT_FALSE(platform::PrevInstance(MMain::AppTitle));
  QStringList fronts;
  platform::WindowRegistration first("Palix Flash Download Wizard", MMain::WizardWindowClass,
                                     [&](bool restore) { fronts << (restore ? "restore" : "front"); });

  QProcess second;
  second.start(ProgramUnderTest(), {"/FULL"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
      << "the second copy did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fronts.isEmpty(); }, 5000));
  EXPECT_EQ(fronts, QStringList{"restore"});
}
