// The builder's start-up: its command line, the hand-over to the main menu
// and the association check.
#include "common/tests/startup_fixture.h"
#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "configbuilder/workspace/pcf_desktop_association.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "platform/app.h"
#include "platform/registry.h"
#include "platform/testing/file_opens.h"
#include "platform/testing/scripted_boxes.h"

#include <QDir>
#include <QFile>

namespace {

using platform::Hive;

// Parse takes the switch only as the whole line, in any letter case. It takes a file only when it
// exists, is not a folder and is given unquoted; spaces and an upper-case extension are fine.
// FolderName is the file's parent folder, but a relative name leaves it empty. IsValidPCF follows
// whether a file was accepted.
TEST(CmdLine, TheSwitchOrAnExistingConfigurationFile) {
  const QString folder = platform::testing::MakeTempFolder("cmdline");
  cbtest::WriteFile(folder + "/Site A/box 1.PcF");
  cbtest::WriteFile(folder + "/rel.pcf");
  QDir().mkpath(folder + "/folder.pcf");
  const QString saved = QDir::currentPath();
  // Relative names resolve against the working folder, so it is switched here and restored at the
  // end.
  QDir::setCurrent(folder);
  struct Row {
    QString line;
    bool fromPalix;
    QString file;
    QString folderName;
  };
  const Row rows[] = {
      {"/FULL", true, "", ""},
      {"/full", true, "", ""},
      {"/FULL x", false, "", ""},
      {"-FULL", false, "", ""},
      {"", false, "", ""},
      {folder + "/Site A/box 1.PcF", false, folder + "/Site A/box 1.PcF", folder + "/Site A"},
      {'"' + folder + "/Site A/box 1.PcF\"", false, "", ""},
      {folder + "/folder.pcf", false, "", ""},
      {folder + "/none.pcf", false, "", ""},
      {"rel.pcf", false, "rel.pcf", ""},
  };
  for (const Row& r : rows) {
    cCmdLine c;
    c.Parse(r.line);
    EXPECT_EQ(c.IsFromPalix(), r.fromPalix) << r.line.toStdString();
    EXPECT_EQ(c.Filename(), r.file) << r.line.toStdString();
    EXPECT_EQ(c.FolderName(), r.folderName) << r.line.toStdString();
    EXPECT_EQ(c.IsValidPCF(), !r.file.isEmpty()) << r.line.toStdString();
  }
  QDir::setCurrent(saved);
}

class Startup : public cbtest::CBTest {
 protected:
  // Clears the hives and the desktop files as the registry tests do, and silences the notifier. It
  // also replaces the two start-up windows: the warning logs and returns answers_, and the main
  // window only logs.
  void SetUp() override {
    CBTest::SetUp();
    for (Hive h : {Hive::HKLM, Hive::HKCU, Hive::HKCR})
      for (const QString& k : store_.SubKeys(h, "")) store_.DeleteKey(h, k);
    for (const QString& file :
         {pcfdesktop::PackageFilePath(), pcfdesktop::DesktopFilePath(), pcfdesktop::MimeAppsListPath()})
      QFile::remove(file);
    pcfdesktop::SetNotifier([] {});
    modMain::SetStartupWindows({[this] {
                                  log_ << "warning";
                                  return answers_;
                                },
                                [this] { log_ << "main window"; }});
  }
  // Another program owns ".pcf".
  void otherOwner() {
    store_.SetString(Hive::HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pcf",
                     "Application", "other.exe");
  }
  // Association state for the running program's own path: 1 for ours, -1 for another owner, 0 for
  // none.
  short state() { return cRegistryCB().VerifyPCFAssociation(modMain::ProgramFilePath()); }

  cbtest::ScopedSystemDesktop system_;
  platform::RegistryStore store_;
  modMain::PCFWarningAnswers answers_;
  QStringList log_;
};

// "/FULL more" is not the switch and names no file, so Main hands over to the main menu program in
// the program folder. While that program is missing, the error box shows its full path. Main then
// returns false, keeps no command line and opens no window.
TEST_F(Startup, WithoutTheSwitchOrAFileTheMainMenuIsStartedByItsFullPath) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  commontest::ScopedProgramFolder programs(folder);
  platform::SetCommandLine(QStringLiteral("/FULL more"));
  platform::testing::ScriptedBoxes boxes;
  boxes
      .expect("Error Launching Product",
              "The Palix Service Tool application launcher could not find the following file:\n\n     " + folder +
                  "/Palix")
      .buttons(platform::mb::OKOnly)
      .icon(0);
  EXPECT_FALSE(modMain::Main());
  EXPECT_EQ(modMain::g_oCmdLine, nullptr);
  EXPECT_TRUE(log_.isEmpty());

  // Started: no box.
  ASSERT_TRUE(commontest::WriteMarkingProgram(folder + "/Palix", folder + "/started"));
  platform::SetCommandLine(QString());
  EXPECT_FALSE(modMain::Main());
  EXPECT_TRUE(log_.isEmpty());
}

TEST_F(Startup, TheAssociationIsCheckedOnlyWhenNoFileIsNamed) {
  otherOwner();
  const QString file = cbtest::WriteFile(platform::testing::MakeTempFolder("files") + "/a.pcf");
  // The blanks around the name are trimmed before the file is checked.
  platform::SetCommandLine(" " + file + " ");
  EXPECT_TRUE(modMain::Main());
  EXPECT_EQ(log_, QStringList{"main window"});
  EXPECT_EQ(modMain::g_oCmdLine->Filename(), file);
  EXPECT_NE(modMain::g_oRegistry, nullptr);
  // With a file named, the other owner is left in place: no warning, and the state stays -1.
  EXPECT_EQ(state(), -1);

  log_.clear();
  // The switch in mixed case names no file, so the check runs and the warning comes before the
  // main window.
  platform::SetCommandLine(QStringLiteral(" /Full"));
  EXPECT_TRUE(modMain::Main());
  EXPECT_EQ(log_, (QStringList{"warning", "main window"}));
  EXPECT_TRUE(modMain::g_oCmdLine->IsFromPalix());
}

TEST_F(Startup, TheWarningsAnswersDecideTheAssociationAndWhetherToWarnAgain) {
  struct Row {
    bool hide;
    bool associate;
    short stateAfter;
  };
  for (const Row& r : {Row{false, false, -1}, Row{true, false, -1}, Row{false, true, 1}, Row{true, true, 1}}) {
    // Each row starts without stored settings or the .pcf class and with another owner, so the
    // warning appears every time.
    store_.DeleteKey(Hive::HKLM, "Software");
    store_.DeleteKey(Hive::HKCR, ".pcf");
    otherOwner();
    // answers_ holds {hide, associate}. Hide is stored as HideAssociationWarning, and associate
    // decides whether the registration is taken over.
    answers_ = {r.hide, r.associate};
    log_.clear();
    modMain::g_oRegistry = std::make_shared<cRegistryCB>();
    modMain::CheckPCFAssociation();
    EXPECT_EQ(log_, QStringList{"warning"});
    EXPECT_EQ(modMain::g_oRegistry->HideAssociationWarning(), r.hide);
    EXPECT_EQ(state(), r.stateAfter) << r.hide << r.associate;
  }
  // Hidden: the warning does not come again and nothing changes.
  otherOwner();
  log_.clear();
  modMain::CheckPCFAssociation();
  EXPECT_TRUE(log_.isEmpty());
  EXPECT_EQ(state(), -1);
}

TEST_F(Startup, AMissingRegistrationIsMadeWithoutAskingAndOursIsLeftAlone) {
  // With nothing registered, the check registers silently. With ours already in place, it leaves
  // it alone and asks nothing.
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  ASSERT_EQ(state(), 0);
  modMain::CheckPCFAssociation();
  EXPECT_EQ(state(), 1);
  modMain::CheckPCFAssociation();
  EXPECT_EQ(state(), 1);
  EXPECT_TRUE(log_.isEmpty());
  // Without a settings store the check does nothing.
  modMain::g_oRegistry.reset();
  otherOwner();
  modMain::CheckPCFAssociation();
  EXPECT_TRUE(log_.isEmpty());
}

// A first start asks before it takes over ".pcf" from a program the desktop
// opens such files with.
TEST_F(Startup, TheFirstStartAsksBeforeTakingTheExtensionFromTheDesktopsProgram) {
  // A system program for a type that claims the glob at weight 50 makes another owner.
  cbtest::WriteFile(system_.data() + "/mime/globs2", "50:application/x-font-pcf:*.pcf\n");
  cbtest::WriteFile(system_.data() + "/applications/mimeinfo.cache",
                    "[MIME Cache]\napplication/x-font-pcf=fonts.desktop;\n");
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  answers_ = {false, false};
  modMain::CheckPCFAssociation();
  EXPECT_EQ(log_, QStringList{"warning"});
  EXPECT_EQ(state(), -1);
  // The warning was not hidden, so the second check asks again and this time associates.
  answers_ = {false, true};
  modMain::CheckPCFAssociation();
  EXPECT_EQ(log_, (QStringList{"warning", "warning"}));
  EXPECT_EQ(state(), 1);
}

// The check looks at the settings store once, whatever it reads there.
TEST_F(Startup, TheAssociationCheckLooksAtTheSettingsStoreOnce) {
  modMain::g_oRegistry = std::make_shared<cRegistryCB>();
  modMain::CheckPCFAssociation();  // the first start registers the association
  // Counts opens of the store's file from here on, after the first check has registered the
  // association.
  platform::testing::FileOpens opens(store_.filePath());
  ASSERT_TRUE(opens.ok());
  modMain::CheckPCFAssociation();
  EXPECT_EQ(opens.Take(), 1);
  EXPECT_EQ(state(), 1);
}

}  // namespace
