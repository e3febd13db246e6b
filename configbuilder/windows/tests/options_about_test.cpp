// The options dialog over the settings store, and the about box with the
// system-information program registered in the settings.
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/frmAbout.h"
#include "configbuilder/windows/frmOptions.h"
#include "configbuilder/windows/tests/dialog_fixture.h"
#include "configbuilder/workspace/modBrowse.h"
#include "platform/error.h"
#include "platform/help.h"
#include "platform/testing/scripted_boxes.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

using helpers::RegistryHelper;
using platform::testing::ScriptedBoxes;

namespace {

// Each Options test starts from a known store: a fresh temporary start-up folder, address-bar
// format 1 and the association warning shown. This lets expectStored tell whether a dialog wrote
// anything.
class Options : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    stored_ = platform::testing::MakeTempFolder("stored");
    modMain::g_oRegistry->setStartupFolder(stored_);
    modMain::g_oRegistry->setAddressBarFormat(1);
    modMain::g_oRegistry->setHideAssociationWarning(false);
  }
  // Checks all three stored values together. After OK it shows what the dialog wrote; after a
  // refused or cancelled dialog it confirms the SetUp values are still there.
  void expectStored(const QString& folder, long format, bool hide) {
    EXPECT_EQ(modMain::g_oRegistry->StartupFolder(), folder);
    EXPECT_EQ(modMain::g_oRegistry->AddressBarFormat(), format);
    EXPECT_EQ(modMain::g_oRegistry->HideAssociationWarning(), hide);
  }

  QString stored_;
};

// A click on the button's mark (a wide button's middle may lie past its text).
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// A folder dialog that answers as scripted and records what it was asked.
class Chooser : public modBrowse::FolderChooser {
 public:
  // The request title is recorded before any raise, so a test can still check it when the chooser
  // fails. An empty optional is how a cancelled folder dialog is represented.
  std::optional<QString> Choose(const modBrowse::BrowseRequest& request) override {
    title = request.title;
    if (fail) platform::Raise(platform::err::CannotCreateObject);
    return answer;
  }
  std::optional<QString> answer;
  bool fail = false;
  QString title;
};

TEST_F(Options, LoadsTheStoredSettings) {
  modMain::g_oRegistry->setAddressBarFormat(2);
  modMain::g_oRegistry->setHideAssociationWarning(true);
  frmOptions dlg;
  EXPECT_EQ(dlg.windowTitle(), " Options");
  EXPECT_EQ(dlg.tabOptions->tabText(0), "&General");
  EXPECT_EQ(dlg.optFormat[2]->accessibleName(), "Display folder name only");
  EXPECT_EQ(dlg.txtStartupFolder->text(), stored_);
  EXPECT_TRUE(dlg.optFormat[2]->isChecked());
  EXPECT_TRUE(dlg.chkHideWarning->isChecked());
  EXPECT_FALSE(dlg.UpdatedEngUnits());
  // Top to bottom: folder name only, relative path, full path.
  EXPECT_LT(dlg.optFormat[2]->y(), dlg.optFormat[1]->y());
  EXPECT_LT(dlg.optFormat[1]->y(), dlg.optFormat[0]->y());
  EXPECT_LT(dlg.tabOptions->geometry().bottom(), dlg.cmdOkay->y());
  EXPECT_LT(dlg.cmdHelp->geometry().right(), dlg.width());
  dlg.show();
  // Saves a screenshot of the shown dialog into the fixture's shot folder.
  EXPECT_TRUE(dlg.grab().save(ShotFolder() + "/frmOptions.png"));

  // A stored format outside 0..2 matches no option, so the dialog falls back to checking
  // optFormat[0].
  modMain::g_oRegistry->setAddressBarFormat(7);  // outside 0 to 2
  frmOptions other;
  EXPECT_TRUE(other.optFormat[0]->isChecked());
}

// The entered "Site A/../Site A" is relative to the current directory. The test therefore switches
// into a fresh parent folder and expects the stored value resolved to parent + "/Site A". The old
// current directory is restored afterwards.
TEST_F(Options, OKStoresTheThreeSettingsAndARelativeFolderAsItsFullPath) {
  const QString parent = platform::testing::MakeTempFolder("cwd");
  ASSERT_TRUE(QDir(parent).mkdir("Site A"));
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(parent));
  const struct {
    int option;
    bool hide;
  } rows[] = {{2, true}, {0, false}};
  for (const auto& r : rows) {
    frmOptions dlg;
    dlg.show();
    dlg.txtStartupFolder->setText("Site A/../Site A");
    Click(dlg.optFormat[r.option]);
    // A click toggles the checkbox, so it is clicked only when its state differs. The second row
    // therefore starts from the hidden-warning value the first row stored.
    if (dlg.chkHideWarning->isChecked() != r.hide) Click(dlg.chkHideWarning);
    dlg.cmdOkay->click();
    EXPECT_FALSE(dlg.isVisible());
    // The chosen option's index is stored directly as the address-bar format number.
    expectStored(parent + "/Site A", r.option, r.hide);
  }
  QDir::setCurrent(cwd);
}

TEST_F(Options, AMissingFolderIsRefusedAndCancelStoresNothing) {
  // An empty entry and a path that was never created under the stored folder both count as a
  // missing folder.
  for (const QString& entered : {QString(), stored_ + "/gone"}) {
    frmOptions dlg;
    dlg.show();
    // Tab 1 is shown first so the test can see the refusal switch back to tab 0 and move focus to
    // the folder box.
    dlg.tabOptions->setCurrentIndex(1);
    dlg.txtStartupFolder->setText(entered);
    Click(dlg.optFormat[2]);
    // The scripted box answers the critical, OK-only error that the dialog raises when OK is
    // clicked.
    ScriptedBoxes boxes;
    boxes
        .expect("Start-up Folder Error",
                "The start-up folder you specified does not exist.  You must specify an existing folder.\n\n"
                "Use the browse button to select an existing folder as the start-up folder.")
        .buttons(platform::mb::OKOnly)
        .icon(platform::mb::Critical);
    dlg.cmdOkay->click();
    // After the error the dialog stays open and nothing is written: the store still holds the
    // SetUp values.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.tabOptions->currentIndex(), 0);
    EXPECT_EQ(dlg.focusWidget(), dlg.txtStartupFolder);
    expectStored(stored_, 1, false);
  }
  frmOptions dlg;
  dlg.show();
  dlg.txtStartupFolder->setText(dataFolder_);
  Click(dlg.optFormat[0]);
  Click(dlg.chkHideWarning);
  // Escape cancels the dialog. The changed folder, format and checkbox are discarded, and a fresh
  // dialog loads the SetUp values again.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  expectStored(stored_, 1, false);
  frmOptions next;
  EXPECT_EQ(next.txtStartupFolder->text(), stored_);
  EXPECT_TRUE(next.optFormat[1]->isChecked());
  EXPECT_FALSE(next.chkHideWarning->isChecked());
}

TEST_F(Options, BrowsePutsTheChosenFolderInTheBox) {
  auto chooser = std::make_shared<Chooser>();
  // The chooser replaces the folder dialog for every browse call. The answer is set after the
  // dialog is built, so only the Browse click reads it.
  modBrowse::SetFolderChooser(chooser);
  frmOptions dlg;
  chooser->answer = dataFolder_;
  dlg.cmdBrowse->click();
  EXPECT_EQ(chooser->title, "Select start-up folder.");
  EXPECT_EQ(dlg.txtStartupFolder->text(), dataFolder_);
  // A cancelled choice and a raised error both leave the box holding the earlier answer. The raise
  // does not escape the click.
  chooser->answer.reset();  // cancelled
  dlg.cmdBrowse->click();
  chooser->fail = true;
  dlg.cmdBrowse->click();
  EXPECT_EQ(dlg.txtStartupFolder->text(), dataFolder_);
}

TEST_F(Options, HelpOpensTheTopicOfTheShownTab) {
  platform::ClearHelpRequests();
  platform::testing::ScriptedBoxes boxes;
  // ExpectNoHelpFile is called once per context, in the order the two help requests are made.
  ExpectNoHelpFile(boxes, 3);
  ExpectNoHelpFile(boxes, 4);
  frmOptions dlg;
  dlg.show();
  // The Help button on tab 0 asks for context 3, and F1 on tab 1 asks for context 4.
  dlg.cmdHelp->click();
  dlg.tabOptions->setCurrentIndex(1);
  QTest::keyClick(dlg.tabOptions, Qt::Key_F1);
  const QList<platform::HelpRequest> asked = platform::HelpRequests();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].context, 3);
  EXPECT_EQ(asked[1].context, 4);
}

// About tests use registry values under HKEY_LOCAL_MACHINE that name the system-information
// program, plus fake programs written into a temporary folder. Unregister removes the values after
// each test.
class About : public dialogtest::DialogTest {
 protected:
  // kFirst's PATH value holds a full program path. kSecond's MSINFO value holds a folder, in which
  // the program MSINFO32 is looked for.
  static constexpr const char* kFirst = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
  static constexpr const char* kSecond = "SOFTWARE\\Microsoft\\Shared Tools Location";

  void SetUp() override {
    DialogTest::SetUp();
    folder_ = platform::testing::MakeTempFolder("msinfo");
  }
  void TearDown() override {
    Unregister();
    DialogTest::TearDown();
  }
  static void Unregister() {
    // Only the two values are deleted, never the keys. A key that fails to open is skipped.
    for (const auto& [key, name] : {std::pair{kFirst, "PATH"}, std::pair{kSecond, "MSINFO"}}) {
      RegistryHelper reg;
      long error = 0;
      reg.OpenKey(RegistryHelper::HKEY_LOCAL_MACHINE, key, RegistryHelper::KEY_ALL, error);
      if (error == 0) reg.DeleteValue(name, error);
    }
  }
  // The key is created if it is missing. ASSERT_EQ inside this void helper returns from Set only,
  // not from the calling test.
  static void Set(const char* key, const char* name, long type, const QVariant& value) {
    RegistryHelper reg;
    long disposition = 0, error = 0;
    reg.CreateKey(key, RegistryHelper::HKEY_LOCAL_MACHINE, 0, RegistryHelper::KEY_ALL, disposition, error);
    reg.SetValue(name, type, value, error);
    ASSERT_EQ(error, 0);
  }
  // Writes a shell script that exits 0. Passing executable false leaves the owner-execute bit off,
  // giving a file that exists but cannot be started.
  QString program(const QString& name, bool executable = true) {
    const QString path = folder_ + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
  }

  QString folder_;
};

TEST_F(About, ShowsTheProgramsNameVersionAndNotices) {
  frmAbout dlg;
  EXPECT_EQ(dlg.windowTitle(), "About Palix Configuration Builder");
  EXPECT_EQ(dlg.lblProductName->text(), "Palix Configuration Builder");
  EXPECT_EQ(dlg.lblDescription->text(), "Offline Device Configuraiton Editor for Palix Configuration Files");
  EXPECT_EQ(dlg.lblVersion->text(), "Version " + modMain::GetAppVersion() + "\nPalix Configuration Builder");
  // The version string the label is built from, as the tests fix it.
  EXPECT_EQ(modMain::GetAppVersion(), "1.01.0000");
  EXPECT_EQ(dlg.cmdSysInfo->accessibleName(), "System Info...");
  EXPECT_TRUE(dlg.cmdOK->isDefault());
  const std::pair<QLabel*, int> notices[] = {{dlg.lblCompany, 102},
                                             {dlg.lblCopyright, 106},
                                             {dlg.lblAllRights, 107},
                                             {dlg.lblLegal, 109}};
  // Each notice label shows the resource text for its paired id.
  for (const auto& [label, id] : notices) EXPECT_EQ(label->text(), modMain::LoadResText(id));
  // The System Info button's x position, converted from pixels, is 4470 twips.
  EXPECT_EQ(twips::FromPixelsX(dlg.cmdSysInfo->x()), 4470);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The dialog is centred horizontally on the primary screen, within 2 pixels.
  EXPECT_NEAR(dlg.x() + dlg.width() / 2, screen.center().x(), 2);
  dlg.show();
  EXPECT_TRUE(dlg.grab().save(ShotFolder() + "/frmAbout.png"));
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(About, TheSystemInformationProgramIsTheRegisteredOne) {
  const QString first = program("first");
  const QString second = program("MSINFO32");
  struct Row {
    const char* what;
    std::function<void()> registered;
    QString expected;
  };
  // The rows trace the lookup order. PATH under the first key wins when it is text, REG_SZ or
  // REG_EXPAND_SZ. A DWORD PATH falls through to the second key's folder plus MSINFO32. A
  // registered file that does not exist gives an empty path.
  const Row rows[] = {
      {"nothing registered", [] {}, ""},
      {"the first location", [&] { Set(kFirst, "PATH", RegistryHelper::REG_SZ, first); }, first},
      {"the first location wins",
       [&] {
         Set(kFirst, "PATH", RegistryHelper::REG_EXPAND_SZ, first);
         Set(kSecond, "MSINFO", RegistryHelper::REG_SZ, folder_);
       },
       first},
      {"only the second location", [&] { Set(kSecond, "MSINFO", RegistryHelper::REG_SZ, folder_); }, second},
      {"a PATH that is no text",
       [&] {
         Set(kFirst, "PATH", RegistryHelper::REG_DWORD, 7);
         Set(kSecond, "MSINFO", RegistryHelper::REG_SZ, folder_);
       },
       second},
      {"a registered file that is missing", [&] { Set(kFirst, "PATH", RegistryHelper::REG_SZ, first + ".gone"); }, ""},
  };
  for (const Row& r : rows) {
    r.registered();
    EXPECT_EQ(frmAbout::SystemInfoPath(), r.expected) << r.what;
    // Values are cleared between rows so each row sees only its own registrations.
    Unregister();
  }
}

TEST_F(About, SystemInfoStartsTheProgramOrSaysItIsUnavailable) {
  frmAbout dlg;
  // Each call expects the unavailable box for one click. remaining() being 0 confirms the box was
  // actually shown.
  const auto expectUnavailable = [&](const char* what) {
    ScriptedBoxes boxes;
    boxes.expect("System Info Error", "System Information is unavailable at this time.")
        .buttons(platform::mb::OKOnly)
        .icon(platform::mb::Information);
    dlg.cmdSysInfo->click();
    EXPECT_EQ(boxes.remaining(), 0) << what;
  };
  expectUnavailable("nothing registered");
  // A registered file without execute permission also produces the unavailable message.
  Set(kFirst, "PATH", RegistryHelper::REG_SZ, program("not-a-program", false));
  expectUnavailable("a file that cannot be started");
  Set(kFirst, "PATH", RegistryHelper::REG_SZ, program("sysinfo"));
  // Once a runnable program is registered, the click starts it and no box appears.
  ScriptedBoxes none;  // started: no box
  dlg.cmdSysInfo->click();
  EXPECT_EQ(none.shown().size(), 0);
}

}  // namespace
