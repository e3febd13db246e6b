/*
 * Tests the folder browser and the window help. The folder test scripts the next modal dialog to
 * check its title, start folder, status line and hidden file-name box, then picks a subfolder and
 * also cancels. The help test checks the not-installed box for contexts 0 and 2, the recorded help
 * requests, error 91 for a null window, and an installed help file opened through the desktop.
 */
#include "configbuilder/windows/folder_dialog.h"
#include "configbuilder/windows/modHTMLHelp.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/app.h"
#include "platform/error.h"
#include "platform/help.h"
#include "platform/testing/desktop_urls.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/scripted_modals.h"
#include "platform/testing/test_env.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using platform::testing::ScriptedModals;

TEST(FolderDialog, OpensAtTheInitialFolderShowsItsPathAndReturnsTheChoice) {
  FolderDialog::Install();
  const QString root = platform::testing::MakeTempFolder("browse") + "/Palix Configs/Site A/Building 12";
  ASSERT_TRUE(QDir().mkpath(root + "/Floor 3"));
  ScriptedModals modals;
  modals.onNext([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    auto* status = dlg ? dlg->findChild<QLabel*>("lblStatus") : nullptr;
    if (!status) {
      ADD_FAILURE() << "no folder dialog with a status line";
      return 0;
    }
    // Shown explicitly, so the visibility checks hold inside the scripted run.
    dlg->show();
    EXPECT_EQ(dlg->windowTitle(), "Select base folder for tree view.");
    EXPECT_EQ(QDir(dlg->directory()).absolutePath(), root);
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(dlg->findChild<QLineEdit*>("fileNameEdit")->isVisible());
    EXPECT_EQ(status->text(), modBrowse::StatusPath(root));
    if (const QString shots = qEnvironmentVariable("PALIX_SCREENSHOT_DIR"); !shots.isEmpty())
      dlg->grab().save(shots + "/folder-dialog.png");
    // Changing folder must update the status line at once.
    dlg->setDirectory(root + "/Floor 3");
    EXPECT_EQ(status->text(), modBrowse::StatusPath(root + "/Floor 3"));
    dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    return dlg->result();
  });
  // The chosen subfolder comes back as the result.
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "Select base folder for tree view.", root, false, false, false, false),
            root + "/Floor 3");

  modals.onNext([](QWidget* w) {
    qobject_cast<QDialog*>(w)->reject();
    return 0;
  });
  // A rejected dialog gives an empty result.
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "t", root, false, false, false, false), "");
  // No printers or computers here: the dialog does not open.
  EXPECT_EQ(modBrowse::BrowseForFolder(nullptr, "t", root, false, true, false, false), "");
}

}  // namespace

namespace {

TEST(FormHelp, OpensTheProgramsHelpFileAtTheWindowsContextOrSaysItIsNotInstalled) {
  modMain::UseCBStringTable();
  // Clears the recorded help requests, so the counts below start from zero.
  platform::ClearHelpRequests();
  // Catches URLs handed to the desktop, to tell whether a help file was opened.
  platform::testing::CaughtDesktopUrls catcher;
  // Every program looks for its help in the help folder beside the programs.
  const QString file = platform::ProgramFolder() + "/help/PalixCB.chm";
  platform::testing::ScriptedBoxes boxes;
  // One box per request, for context 0 first and then 2.
  for (const char* topic : {"0", "2"})
    boxes
        .expect("Help Not Installed",
                "No help can be shown, as this help file is not installed:\n\n" + file + "\n\nHelp topic: " + topic)
        .icon(platform::mb::Exclamation)
        .answer(platform::mr::OK);
  QWidget dlg;
  modHTMLHelp::ShowFormHelp(&dlg);  // no context set: 0
  modHTMLHelp::SetHelpContextID(&dlg, 2);
  modHTMLHelp::ShowFormHelp(&dlg);
  const QList<platform::HelpRequest> asked = platform::HelpRequests();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].context, 0);
  EXPECT_EQ(asked[1].context, 2);
  EXPECT_EQ(asked[1].helpFile, file);
  // A null window must raise 91 and record no help request.
  try {
    modHTMLHelp::ShowFormHelp(nullptr);
    ADD_FAILURE() << "no error without a window";
  } catch (...) {
    EXPECT_EQ(platform::CurrentError().number(), 91);
  }
  EXPECT_EQ(platform::HelpRequests().size(), 2);
  // With no help file installed, nothing is handed to the desktop.
  EXPECT_TRUE(catcher.urls().isEmpty());

  // Where a help file is installed, it is opened and nothing is said.
  const QString folder = platform::testing::MakeTempFolder("program");
  ASSERT_TRUE(QDir().mkpath(folder + "/help"));
  QFile installed(folder + "/help/PalixCB.chm");
  ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
  installed.close();
  // Points the program folder variable at the temporary folder, restoring the old value right
  // after the call.
  const QByteArray programFolder = qgetenv("PALIX_PROGRAM_DIR");
  qputenv("PALIX_PROGRAM_DIR", folder.toLocal8Bit());
  modHTMLHelp::ShowFormHelp(&dlg);
  qputenv("PALIX_PROGRAM_DIR", programFolder);
  // The installed file is opened once, as a local file URL.
  EXPECT_EQ(catcher.urls(), QList<QUrl>{QUrl::fromLocalFile(installed.fileName())});
  // Both scripted boxes were used, and none was shown for the installed file.
  EXPECT_EQ(boxes.remaining(), 0);
}

}  // namespace
