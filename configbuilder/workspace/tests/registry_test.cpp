/*
 * Tests cRegistryCB against a real RegistryStore and a scratch desktop. They cover typed settings
 * under the version key, with their defaults and range rules, the startup folder fallback, and the
 * association of ".pcf" across registry keys and the desktop's MIME files. Each test starts from
 * emptied hives, with the desktop's package, desktop and mimeapps.list files removed, and the
 * notifier hook counts the association's reports. VerifyPCFAssociation is expected to return 1
 * when the registry and the desktop both point at the given program, -1 when another program owns
 * the extension, and 0 when nothing usable is registered.
 */
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "configbuilder/workspace/pcf_desktop_association.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using platform::Hive;
using platform::RegistryStore;

// Full settings path: the key from AppKeyPath joined with VersionKeyName, as
// EmptyKeyGivesEveryDefault shows.
const QString kSettings = "Software\\Holmak\\Palix Configuration Builder\\1.01";
// Per-user FileExts key. Its Application value marks a different owner, and AssociatePCF deletes
// that value.
const QString kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pcf";
const QString kApp = "/opt/palix/bin/PalixCB";

// Returns an empty string when the file cannot be opened, so a missing file and an empty one
// compare alike.
QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class Settings : public ::testing::Test {
 protected:
  // Clears every top-level key of the three hives so no setting or association leaks between
  // tests. The notifier is replaced each time, so notified_ counts only this test's calls.
  void SetUp() override {
    for (Hive h : {Hive::HKLM, Hive::HKCU, Hive::HKCR})
      for (const QString& k : store_.SubKeys(h, "")) store_.DeleteKey(h, k);
    QFile::remove(pcfdesktop::PackageFilePath());
    QFile::remove(pcfdesktop::DesktopFilePath());
    QFile::remove(pcfdesktop::MimeAppsListPath());
    pcfdesktop::SetNotifier([this] { ++notified_; });
  }
  // Scoped system desktop folders. Registrations written under its data() and config() folders
  // count as the system's.
  cbtest::ScopedSystemDesktop system_;
  RegistryStore store_;
  int notified_ = 0;
};

// A fresh store yields these values with nothing written; the splitter default is -1.
TEST_F(Settings, EmptyKeyGivesEveryDefault) {
  cRegistryCB r;
  EXPECT_EQ(r.AppKeyPath(), "Software\\Holmak\\Palix Configuration Builder");
  EXPECT_EQ(r.VersionKeyName(), "1.01");
  EXPECT_EQ(r.AddressBarFormat(), 0);
  EXPECT_TRUE(r.AddressBarMode());
  EXPECT_TRUE(r.ShowNewConfig());
  EXPECT_TRUE(r.StatusBarMode());
  EXPECT_FALSE(r.HideAssociationWarning());
  EXPECT_EQ(r.SplitterPos(), -1);
  for (const char* list :
       {"MainWindowPos", "NewPCFWindowPos", "OptionsWindowPos", "PasteWindowPos", "FileListGrid", "NewPCFGrid"})
    EXPECT_EQ(r.GetTextProperty(list), "") << list;
  EXPECT_EQ(r.StartupFolder(), "");
}

TEST_F(Settings, WritesUnderTheVersionKeyWithTheirRules) {
  cRegistryCB r;
  r.setAddressBarFormat(2);
  r.setAddressBarMode(false);
  r.setHideAssociationWarning(true);
  r.setShowNewConfig(false);
  r.setStatusBarMode(false);
  // Negative splitter positions are stored and read back unchanged.
  r.setSplitterPos(-250);
  r.setMainWindowPos("1,2,3,4,0");
  r.setFileListGrid("0,1,240");
  EXPECT_EQ(store_.DwordValue(Hive::HKLM, kSettings, "AddressBar Format"), 2u);
  EXPECT_EQ(store_.DwordValue(Hive::HKLM, kSettings, "AddressBar Mode"), 0u);
  EXPECT_EQ(store_.DwordValue(Hive::HKLM, kSettings, "Hide Association Warning"), 1u);
  EXPECT_EQ(store_.DwordValue(Hive::HKLM, kSettings, "Show New Configuration"), 0u);
  EXPECT_EQ(store_.DwordValue(Hive::HKLM, kSettings, "StatusBar Mode"), 0u);
  EXPECT_EQ(store_.StringValue(Hive::HKLM, kSettings, "Main Position"), "1,2,3,4,0");
  EXPECT_EQ(store_.StringValue(Hive::HKLM, kSettings, "FileList Grid"), "0,1,240");
  // A second instance reads from the store, which shows the values were written there.
  cRegistryCB again;
  EXPECT_EQ(again.AddressBarFormat(), 2);
  EXPECT_FALSE(again.AddressBarMode());
  EXPECT_TRUE(again.HideAssociationWarning());
  EXPECT_FALSE(again.ShowNewConfig());
  EXPECT_FALSE(again.StatusBarMode());
  EXPECT_EQ(again.SplitterPos(), -250);
  EXPECT_EQ(again.MainWindowPos(), "1,2,3,4,0");

  // Formats outside the accepted range are stored as 0: here 7 and -1, while 2 is kept. In the
  // next test a stored 3 reads back as 0.
  r.setAddressBarFormat(7);
  EXPECT_EQ(store_.DwordValue(Hive::HKLM, kSettings, "AddressBar Format"), 0u);
  r.setAddressBarFormat(-1);
  EXPECT_EQ(store_.DwordValue(Hive::HKLM, kSettings, "AddressBar Format"), 0u);
  r.setPasteWindowPos("120");  // no comma
  // A position with no comma is written as an empty string rather than left out, since a missing
  // value would return the "unset" fallback.
  EXPECT_EQ(store_.StringValue(Hive::HKLM, kSettings, "PasteSpecial Position", "unset"), "");
}

// A value of the wrong registry type, or a number a flag does not take, reads as the default: the
// text "0" for a DWORD, 5 for StatusBar Mode, a DWORD for a list. Positions are trimmed and still
// need a comma, so "  10,20  " gives "10,20" and " 10 " gives an empty string.
TEST_F(Settings, StoredValuesOfTheWrongKindReadAsDefaults) {
  store_.SetString(Hive::HKLM, kSettings, "AddressBar Mode", "0");  // a DWORD stored as text
  store_.SetString(Hive::HKLM, kSettings, "Hide Association Warning", "1");
  store_.SetDword(Hive::HKLM, kSettings, "AddressBar Format", 3);
  store_.SetDword(Hive::HKLM, kSettings, "StatusBar Mode", 5);
  store_.SetDword(Hive::HKLM, kSettings, "NewPCF Grid", 5);  // a list stored as a number
  store_.SetString(Hive::HKLM, kSettings, "Options Position", "  10,20  ");
  store_.SetString(Hive::HKLM, kSettings, "NewPCF Position", " 10 ");
  cRegistryCB r;
  EXPECT_TRUE(r.AddressBarMode());
  EXPECT_FALSE(r.HideAssociationWarning());
  EXPECT_EQ(r.AddressBarFormat(), 0);
  EXPECT_TRUE(r.StatusBarMode());
  EXPECT_EQ(r.NewPCFGrid(), "");
  EXPECT_EQ(r.OptionsWindowPos(), "10,20");
  EXPECT_EQ(r.NewPCFWindowPos(), "");
  // GetTextProperty takes only the list properties; the name of a numeric setting throws
  // platform::Error.
  EXPECT_THROW(r.GetTextProperty("SplitterPos"), platform::Error);
}

TEST_F(Settings, StartupFolderFallsBackToTheInstallFolderThenTheProgramFolder) {
  const QString root = platform::testing::MakeTempFolder("install");
  const QString stored = root + "/site";
  QDir().mkpath(stored);
  cRegistryCB r;
  // The folder is stored without its trailing slash, and only when it exists. A folder that does
  // not exist is written as an empty string.
  r.setStartupFolder(stored + "/");
  EXPECT_EQ(store_.StringValue(Hive::HKLM, kSettings, "Startup Folder"), stored);  // normalised
  EXPECT_EQ(r.StartupFolder(), stored);
  r.setStartupFolder(root + "/nowhere");
  EXPECT_EQ(store_.StringValue(Hive::HKLM, kSettings, "Startup Folder", "unset"), "");

  // A stored folder that is gone: the install path of the second key...
  store_.SetString(Hive::HKLM, kSettings, "Startup Folder", root + "/gone");
  QDir().mkpath(root + "/b/Configs");
  store_.SetString(Hive::HKLM, "SOFTWARE\\The Holmak Company\\Palix", "InstallPath", root + "/b");
  EXPECT_EQ(r.StartupFolder(), root + "/b/Configs");
  // ...the first key wins; a trailing "/" is not doubled.
  QDir().mkpath(root + "/a/Configs");
  store_.SetString(Hive::HKLM, "Software\\Holmak\\Palix", "InstallPath", root + "/a/");
  EXPECT_EQ(r.StartupFolder(), root + "/a/Configs");
  // An install folder without Configs: the program folder's.
  QDir(root + "/a/Configs").removeRecursively();
  // The program folder is taken from this environment variable, which is saved here and restored
  // at the end. With no Configs folder there, the result is empty.
  const QByteArray savedProgramDir = qgetenv("PALIX_PROGRAM_DIR");
  qputenv("PALIX_PROGRAM_DIR", root.toLocal8Bit());
  EXPECT_EQ(r.StartupFolder(), "");
  QDir().mkpath(root + "/Configs");
  EXPECT_EQ(r.StartupFolder(), root + "/Configs");
  qputenv("PALIX_PROGRAM_DIR", savedProgramDir);
}

// Three outcomes: 0 with nothing registered, -1 once a per-user choice names another program, and
// 1 after AssociatePCF.
TEST_F(Settings, AssociationIsWrittenVerifiedAndReported) {
  cRegistryCB r;
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 0);
  store_.SetString(Hive::HKCU, kExplorer, "Application", "other.exe");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), -1);

  // Registering removes the per-user choice and writes the class with its description, an icon
  // entry at index 1 of the program, a default verb "open" and a quoted command with %1. The open
  // key itself gets no default value, and the notifier fires once.
  r.AssociatePCF(kApp);
  EXPECT_EQ(notified_, 1);
  EXPECT_FALSE(store_.Value(Hive::HKCU, kExplorer, "Application").has_value());
  EXPECT_EQ(store_.StringValue(Hive::HKCR, ".pcf", ""), "PalixConfigFile");
  EXPECT_EQ(store_.StringValue(Hive::HKCR, "PalixConfigFile", ""), "Palix Configuration File");
  EXPECT_EQ(store_.StringValue(Hive::HKCR, "PalixConfigFile\\DefaultIcon", ""), kApp + ",1");
  EXPECT_EQ(store_.StringValue(Hive::HKCR, "PalixConfigFile\\shell", ""), "open");
  EXPECT_FALSE(store_.Value(Hive::HKCR, "PalixConfigFile\\shell\\open", "").has_value());
  EXPECT_EQ(store_.StringValue(Hive::HKCR, "PalixConfigFile\\shell\\open\\command", ""), "\"" + kApp + "\" %1");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 1);
  // A registration made for a different program path counts as another owner.
  EXPECT_EQ(r.VerifyPCFAssociation("/elsewhere/PalixCB"), -1);

  // A command that differs only in letter case is ours.
  store_.SetString(Hive::HKCR, "PalixConfigFile\\shell\\open\\command", "", "\"" + kApp.toUpper() + "\" %1");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 1);
}

TEST_F(Settings, VerifyResultsOfIncompleteRegistrations) {
  cRegistryCB r;
  store_.CreateKey(Hive::HKCR, ".pcf");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 0);  // no default value
  store_.SetString(Hive::HKCR, ".pcf", "", "");
  // Unlike a missing default value, an empty one counts as another owner.
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), -1);
  store_.SetString(Hive::HKCR, ".pcf", "", "OtherClass");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), -1);  // class missing
  store_.CreateKey(Hive::HKCR, "OtherClass\\shell");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), -1);  // no default verb
  store_.SetString(Hive::HKCR, "OtherClass\\shell", "", "edit");
  store_.SetString(Hive::HKCR, "OtherClass\\shell\\edit\\command", "", "\"" + kApp + "\" %1");
  // The registry is right but the desktop knows nothing yet.
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 0);
  // After AssociatePCF the desktop part exists as well, giving 1.
  r.AssociatePCF(kApp);
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 1);
  // Any desktop entry missing again means nothing usable is registered.
  QFile::remove(pcfdesktop::DesktopFilePath());
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 0);
}

// A user mimeapps.list that names another program for the type gives -1. AssociatePCF then
// rewrites only that line and keeps the comment, the other sections and the other types as they
// were.
TEST_F(Settings, DesktopAssociationForTheCurrentUser) {
  const QString before =
      "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
      "image/png=viewer.desktop;\napplication/x-palix-config=other.desktop;\n";
  cbtest::WriteFile(pcfdesktop::MimeAppsListPath(), before.toUtf8());
  cRegistryCB r;
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), -1);  // another program chosen on the desktop
  r.AssociatePCF(kApp);                         // takes the choice back, as it removes Explorer's
  EXPECT_EQ(ReadAll(pcfdesktop::MimeAppsListPath()),
            "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
            "image/png=viewer.desktop;\napplication/x-palix-config=palix-cb.desktop;\n");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 1);
  // The MIME package claims *.pcf with a computed glob weight, the desktop entry quotes the
  // program path, and the files go under XDG_DATA_HOME.
  EXPECT_TRUE(ReadAll(pcfdesktop::PackageFilePath()).contains("<glob pattern=\"*.pcf\" weight=\""));
  EXPECT_TRUE(ReadAll(pcfdesktop::DesktopFilePath()).contains("Exec=\"" + kApp + "\" %f\n"));
  EXPECT_TRUE(pcfdesktop::DesktopFilePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));

  // WithDefault adds the section when it is missing, matches the type's key regardless of case,
  // replaces the first match in place, drops later duplicates and ends the text with a newline.
  EXPECT_EQ(pcfdesktop::WithDefault(""), "[Default Applications]\napplication/x-palix-config=palix-cb.desktop;\n");
  EXPECT_EQ(pcfdesktop::WithDefault("[Default Applications]\nApplication/X-Palix-Config=a;\nx=y\n"
                                    "application/x-palix-config=b;\n[Other]\nk=v"),
            "[Default Applications]\napplication/x-palix-config=palix-cb.desktop;\nx=y\n[Other]\nk=v\n");
}

TEST_F(Settings, ProgramPathsAreQuotedForTheExecLine) {
  EXPECT_EQ(pcfdesktop::ExecCommand("/opt/my tools/PalixCB"), "\"/opt/my tools/PalixCB\" %f");
  // In the file, a backslash before ", ` and $ (doubled by the value's own escaping); "%" doubled.
  EXPECT_EQ(pcfdesktop::ExecCommand("/o/a\"b`c$d\\e%f"), "\"/o/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\" %f");
  EXPECT_EQ(pcfdesktop::ExecCommand("/o/a\nb"), "");
  // Such a path registers no desktop command at all.
  cRegistryCB r;
  // With an empty command no desktop file is written, yet the notifier still fires once for the
  // registry's part.
  r.AssociatePCF("/o/a\nExec=evil");
  EXPECT_FALSE(QFileInfo::exists(pcfdesktop::DesktopFilePath()));
  EXPECT_EQ(notified_, 1);
}

TEST_F(Settings, GlobOutweighsTypesThatClaimTheExtension) {
  const QString dirs = platform::testing::MakeTempFolder("mime");
  cbtest::WriteFile(dirs + "/one/mime/globs2", "# comment\n50:application/x-font-pcf:*.pcf\n");
  cbtest::WriteFile(dirs + "/two/mime/globs2", "80:application/x-other:*.PCF\n95:application/x-palix-config:*.pcf\n");
  const QByteArray saved = qgetenv("XDG_DATA_DIRS");
  qputenv("XDG_DATA_DIRS", (dirs + "/one:" + dirs + "/two").toLocal8Bit());
  // Ours gets 10 more than the heaviest other type that claims the pattern, matched regardless of
  // case. Here 80 from *.PCF gives 90, and our own type's 95 is not counted. With only the first
  // folder, 50 gives 60.
  EXPECT_EQ(pcfdesktop::GlobWeight(), 90);
  qputenv("XDG_DATA_DIRS", (dirs + "/one").toLocal8Bit());
  EXPECT_EQ(pcfdesktop::GlobWeight(), 60);
  // Restores the saved search path for later tests.
  qputenv("XDG_DATA_DIRS", saved);
}

// The user's list of default programs is edited only when it can be read.
TEST_F(Settings, AMimeAppsListThatCannotBeReadIsLeftAsItIsAndTheFailureShown) {
  modMain::UseCBStringTable();
  const QString list = pcfdesktop::MimeAppsListPath();
  const QByteArray mine = "[Default Applications]\ntext/plain=editor.desktop;\n";
  cbtest::WriteFile(list, mine);
  const QString text =
      "The desktop's list of default programs \"" + list +
      "\" could not be read, so it was left as it is and \".pcf\" files are not opened with Palix Configuration "
      "Builder.  Correct the problem and start Palix Configuration Builder again.\nError: (70) Permission denied.";
  {
    // Write-only permission makes the read fail while the file still exists. The box must appear
    // once with exactly this title, text and icon.
    QFile::setPermissions(list, QFile::WriteOwner);
    platform::testing::PermissionsChecked checked;
    cbtest::ScriptedMessageBox box;
    box.expect("File Association Error", text, MessageBoxCB::IconCritical, 0, 1);
    cRegistryCB().AssociatePCF(kApp);
  }
  QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner);
  // The list is compared byte for byte: a list that cannot be read is left untouched.
  EXPECT_EQ(ReadAll(list).toUtf8(), mine);
  EXPECT_EQ(store_.StringValue(Hive::HKCR, ".pcf", ""), "PalixConfigFile");  // the registry's part is written
  // ... but nothing of the desktop's: no half-written association.
  EXPECT_FALSE(QFileInfo::exists(pcfdesktop::PackageFilePath()));
  EXPECT_FALSE(QFileInfo::exists(pcfdesktop::DesktopFilePath()));

  // Bytes that are no UTF-8 text are not rewritten either.
  const QByteArray latin1 = "[Default Applications]\n# caf\xe9\ntext/plain=editor.desktop;\n";
  // A lone high byte is not valid UTF-8, so the file is treated like an unreadable one and its
  // bytes stay as written.
  cbtest::WriteFile(list, latin1);
  {
    cbtest::ScriptedMessageBox box;
    box.expect("File Association Error", "", MessageBoxCB::IconCritical, 0, 1);
    cRegistryCB().AssociatePCF(kApp);
  }
  QFile raw(list);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_EQ(raw.readAll(), latin1);
}

// A file of the desktop's association that cannot be written is told, and
// the association is left as it was: the entries written before it are put
// back.
TEST_F(Settings, ADesktopFileThatCannotBeWrittenIsToldAndNothingIsLeftHalfWritten) {
  modMain::UseCBStringTable();
  const QByteArray oldPackage = "<?xml version=\"1.0\"?><mime-info/>\n";
  const QByteArray mine = "[Default Applications]\ntext/plain=editor.desktop;\n";
  // Each case removes write permission from one folder the association writes into, and the box
  // must name the file in that folder.
  const struct {
    const char* name;
    QString folder;   // the folder that cannot be written
    QString failing;  // the file the box names
  } cases[] = {
      {"the list's folder", pcfdesktop::ConfigHome(), pcfdesktop::MimeAppsListPath()},
      {"the desktop file's folder", QFileInfo(pcfdesktop::DesktopFilePath()).absolutePath(),
       pcfdesktop::DesktopFilePath()},
      {"the package's folder", QFileInfo(pcfdesktop::PackageFilePath()).absolutePath(), pcfdesktop::PackageFilePath()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(pcfdesktop::DesktopFilePath());
    // Every case starts from an old package, the user's list and no desktop file, so the rollback
    // can be checked against known contents.
    cbtest::WriteFile(pcfdesktop::PackageFilePath(), oldPackage);
    cbtest::WriteFile(pcfdesktop::MimeAppsListPath(), mine);
    QDir().mkpath(QFileInfo(pcfdesktop::DesktopFilePath()).absolutePath());
    // Read and execute permission stay, so the folder can still be listed and entered; only
    // creating or replacing files in it fails.
    ASSERT_TRUE(QFile::setPermissions(c.folder, QFile::ReadOwner | QFile::ExeOwner));
    {
      platform::testing::PermissionsChecked checked;
      cbtest::ScriptedMessageBox box;
      box.expect("File Association Error",
                 "The desktop's file \"" + c.failing +
                     "\" could not be written, so the desktop's association of \".pcf\" files was left as it was and "
                     "\".pcf\" files are not opened with Palix Configuration Builder.  Correct the problem and start "
                     "Palix Configuration Builder again.\nError: (75) Permission denied.",
                 MessageBoxCB::IconCritical, 0, 1);
      cRegistryCB().AssociatePCF(kApp);
    }
    ASSERT_TRUE(QFile::setPermissions(c.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Whichever file failed, the list and the package hold their old bytes and no desktop file
    // remains. Verification therefore finds nothing registered (0).
    EXPECT_EQ(ReadAll(pcfdesktop::MimeAppsListPath()).toUtf8(), mine);
    EXPECT_EQ(ReadAll(pcfdesktop::PackageFilePath()).toUtf8(), oldPackage);
    EXPECT_FALSE(QFileInfo::exists(pcfdesktop::DesktopFilePath()));
    EXPECT_EQ(cRegistryCB().VerifyPCFAssociation(kApp), 0);
  }
}

TEST_F(Settings, WithoutAHomeFolderNothingOfTheDesktopIsWrittenUnderTheRoot) {
  const QStringList underRoot = {"/.local/share/mime/packages/palix-config.xml",
                                 "/.local/share/applications/palix-cb.desktop", "/.config/mimeapps.list"};
  // The test stops if these files already exist, because it could then not tell whether it wrote
  // them.
  for (const QString& path : underRoot) ASSERT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  const QString saved = QDir::currentPath();
  // A scratch working folder catches any file that a relative home would place there, and it must
  // still be empty afterwards.
  QDir::setCurrent(platform::testing::MakeTempFolder("cwd"));
  // Three homes that give no usable place: empty, the root and a relative path. With the XDG
  // variables cleared, each leaves every desktop path empty.
  for (const char* home : {"", "/", "relative/home"}) {
    SCOPED_TRACE(home);
    cbtest::ScopedEnv data("XDG_DATA_HOME", QString(), true), config("XDG_CONFIG_HOME", QString(), true);
    cbtest::ScopedEnv noHome("HOME", QString::fromLatin1(home), *home == 0);
    // (Stopped here should a place be made up: nothing is written then.)
    ASSERT_EQ(pcfdesktop::DataHome(), "");
    ASSERT_EQ(pcfdesktop::ConfigHome(), "");
    ASSERT_EQ(pcfdesktop::MimeAppsListPath(), "");
    cRegistryCB r;
    r.AssociatePCF(kApp);
    for (const QString& path : underRoot) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // The registry part is still written.
    EXPECT_EQ(store_.StringValue(Hive::HKCR, ".pcf", ""), "PalixConfigFile");
    EXPECT_TRUE(QDir::current().isEmpty());
  }
  QDir::setCurrent(saved);
  // A home folder given again is used.
  const QString home = platform::testing::MakeTempFolder("home");
  cbtest::ScopedEnv data("XDG_DATA_HOME", QString(), true);
  cbtest::ScopedEnv withHome("HOME", home);
  // With XDG_DATA_HOME cleared, the data home is taken from HOME as <home>/.local/share.
  EXPECT_EQ(pcfdesktop::DataHome(), home + "/.local/share");
}

// Another program owns "*.pcf" on the desktop when another type claims the
// glob at least as heavily as ours and a program is registered for it.
TEST_F(Settings, AnotherProgramOwningTheExtensionOnTheDesktopCountsAsAnotherOwner) {
  cbtest::WriteFile(system_.data() + "/mime/globs2", "50:application/x-font-pcf:*.pcf\n");
  cRegistryCB r;
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 0);  // claimed, but no program opens it
  // Each of these registrations of a program for the claiming type is enough to make another
  // owner: a system cache, a defaults list, or an added association in the system or user list.
  // The type name matches in any letter case.
  const struct {
    QString file;
    QByteArray text;
  } registrations[] = {
      {system_.data() + "/applications/mimeinfo.cache", "[MIME Cache]\napplication/x-font-pcf=fonts.desktop;\n"},
      {system_.data() + "/applications/defaults.list", "[Default Applications]\napplication/x-font-pcf=f.desktop\n"},
      {system_.config() + "/mimeapps.list", "[Added Associations]\nApplication/X-Font-PCF=f.desktop;\n"},
      {pcfdesktop::MimeAppsListPath(), "[Default Applications]\napplication/x-font-pcf=f.desktop;\n"},
  };
  for (const auto& reg : registrations) {
    SCOPED_TRACE(reg.file.toStdString());
    cbtest::WriteFile(reg.file, reg.text);
    EXPECT_EQ(r.VerifyPCFAssociation(kApp), -1);
    // Removed again, so each registration is tested alone.
    QFile::remove(reg.file);
  }
  // Removed associations and other types do not count.
  cbtest::WriteFile(pcfdesktop::MimeAppsListPath(),
                    "[Removed Associations]\napplication/x-font-pcf=f.desktop;\n[Default Applications]\n"
                    "image/png=v.desktop;\n");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 0);

  // Once ours outweighs it, the other program no longer owns the extension.
  cbtest::WriteFile(system_.data() + "/applications/mimeinfo.cache",
                    "[MIME Cache]\napplication/x-font-pcf=fonts.desktop;\n");
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), -1);
  // AssociatePCF writes our package with a heavier glob and takes the desktop default, giving 1
  // while the cache entry is still present.
  r.AssociatePCF(kApp);
  EXPECT_EQ(r.VerifyPCFAssociation(kApp), 1);
}

}  // namespace
