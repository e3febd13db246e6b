// The image page on the demo site: every demo image set with its details and
// the answer of Next, folders made for a case, Browse through a scripted file
// dialog, and the shortened location.
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/tests/image_fixture.h"
#include "platform/controls/common_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using flashsvc::FSServicesGlobal;
using platform::testing::ScriptedBoxes;

namespace wizardtest {
namespace {

// The text of the box that Next shows for a set whose program ID no plug-in serves; compared word
// for word.
const char* const NoPlugIn =
    "The wizard cannot proceed because Palix LonTalk does not have a compatible device plug-in for the selected "
    "application program. Please obtain and install the plug-in and then try again.";

// Helpers that read the image page: its combo of sets, the file labels and the current image
// catalog.
class ImageStepTest : public WizardTest {
 public:
  QComboBox* combo() const { return window->cboS2Files; }
  QStringList entries() const {
    QStringList list;
    // The combo's entries, kept in combo order.
    for (int i = 0; i < combo()->count(); ++i) list << combo()->itemText(i);
    return list;
  }
  // The technician picks an entry.
  void Pick(const QString& entry) { combo()->setCurrentIndex(combo()->findText(entry)); }
  // Only labels 1 to 3 are read. A set's files fill them from the first, and empty text marks
  // unused labels: a host-only set shows its .img first.
  QStringList files() const {
    return {window->lblS2FilesFound[1]->text(), window->lblS2FilesFound[2]->text(), window->lblS2FilesFound[3]->text()};
  }
  // The catalog of the global file services; its ImageFolder is the folder the page lists.
  std::shared_ptr<flashsvc::ImageFileCatalog> catalog() const {
    return FSServicesGlobal::FSServices()->ImageFileCatalog();
  }
};

TEST_F(ImageStepTest, EveryDemoSetShowsItsDetailsAndNextTakesOrRefusesIt) {
  ASSERT_TRUE(ToImagePage());
  EXPECT_EQ(entries(), QStringList({"PVC100-210", "PVC100-220-Beta", "PVC200H-320", "PVC200H-Boot-100",
                                    "PVC200H-Host-121", "RS20-15"}));
  // Each set behind its entry: the later file of a set stands for it.
  EXPECT_EQ(wizardStateMgr->imageFileList().value(2), "PVC200H-320.nxe");
  EXPECT_EQ(combo()->currentText(), "PVC100-210");  // the first set is shown on entry

  struct Case {
    const char* entry;
    const char* deviceType;
    const char* programId;
    const char* fileType;
    const char* revision;
    const char* plugIn;
    QStringList files;
    QString refusal;  // empty: Next goes on to the targets
  };
  // Built with the default image folder because the demo sets are read from there.
  const QString incomplete =
      "The image set \"PVC100-220-Beta\" is incomplete: the interface file "
      "PVC100-220-Beta.xif is missing from the folder " +
      flashsvc::ImageFileCatalog::DefaultImageFolder() +
      ". Copy every file of the set into that folder and select it again.";
  const Case cases[] = {
      {"PVC100-210",
       "PVC-100 VAV Controller",
       "99F3A7-5202-0304-10",
       "Neuron image (NXE)",
       "2.10",
       "Yes",
       {"PVC100-210.xif", "PVC100-210.nxe", ""},
       ""},
      {"PVC100-220-Beta",
       "PVC-100 VAV Controller",
       "99F3A7-5202-0304-10",
       "Neuron image (NXE)",
       "2.20",
       "Yes",
       {"", "PVC100-220-Beta.nxe", ""},
       incomplete},
      {"PVC200H-320",
       "PVC-200H VAV Controller",
       "99F3A7-5205-0304-20",
       "Neuron and host image (NXE, IMG)",
       "3.20",
       "Yes",
       {"PVC200H-320.xif", "PVC200H-320.nxe", "PVC200H-320.img"},
       ""},
      {"PVC200H-Boot-100",
       "PVC-200H VAV Controller",
       "99F3A7-5205-0304-20",
       "Host image (IMG, Bootloader Program)",
       "1.00",
       "N/A",
       {"PVC200H-Boot-100.img", "", ""},
       ""},
      {"PVC200H-Host-121",
       "PVC-200H VAV Controller",
       "99F3A7-5205-0304-20",
       "Host image (IMG, Application)",
       "1.21",
       "Yes",
       {"PVC200H-Host-121.img", "", ""},
       ""},
      {"RS20-15",
       "RS-20 Room Sensor",
       "800001-0A12-0304-01",
       "Neuron image (NXE)",
       "1.5",
       "No",
       {"RS20-15.xif", "RS20-15.nxe", ""},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Pick(c.entry);
    // Compared with ShortenPath's own result, so the check holds for a folder path of any length.
    EXPECT_EQ(window->lblS2Location->text(), CFDWizardStateMgr::ShortenPath(catalog()->ImageFolder()));
    EXPECT_EQ(window->lblS2DevType->text(), c.deviceType);
    EXPECT_EQ(window->lblS2ProgID->text(), c.programId);
    EXPECT_EQ(window->lblS2ImgFileType->text(), c.fileType);
    EXPECT_EQ(window->lblS2Revision->text(), c.revision);
    EXPECT_EQ(window->lblS2PlugInAvail->text(), c.plugIn);
    EXPECT_EQ(files(), c.files);
    // Next is enabled before the click for every entry, including the one it then refuses.
    EXPECT_TRUE(Enabled(WizardCmd::Next));
    {
      ScriptedBoxes boxes;
      // A refusal expects a box with exclamation icon and OK button only; the accepted PVC-100 and
      // RS-20 lists expect the silent box instead.
      if (!c.refusal.isEmpty())
        boxes.expect(Title, c.refusal).icon(platform::mb::Exclamation).buttons(platform::mb::OKOnly);
      // The PVC-100 and other makers' lists meet the demo's silent box.
      if (c.refusal.isEmpty() && (QString(c.entry) == "PVC100-210" || QString(c.entry) == "RS20-15"))
        boxes.expect(Title, Silent);
      Click(WizardCmd::Next);
    }
    if (c.refusal.isEmpty()) {
      // An accepted set goes on to the targets; Back must return to the image page as it was left.
      EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
      Click(WizardCmd::Back);
      ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
      // Back from the targets keeps the page as it was.
      EXPECT_EQ(combo()->currentText(), c.entry);
      EXPECT_EQ(window->lblS2Revision->text(), c.revision);
      EXPECT_TRUE(Enabled(WizardCmd::Next));
      EXPECT_TRUE(window->button(WizardCmd::Next)->isDefault());
    } else {
      // A refused set stays on the image page with Back, Next and Settings off.
      EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
      // Refused, Back, Next and Settings stay as the click left them.
      for (WizardCmd cmd : {WizardCmd::Back, WizardCmd::Next, WizardCmd::Settings}) EXPECT_FALSE(Enabled(cmd));
    }
  }
}

TEST_F(ImageStepTest, ClickingTheFileNameCaptionPutsTheFocusOnTheCombo) {
  ASSERT_TRUE(ToImagePage());
  // Activating the window lets focusWidget report the focus, and moving the focus to Next first
  // shows that the click moved it.
  window->activateWindow();
  window->button(WizardCmd::Next)->setFocus();
  QTest::mouseClick(window->lblS2FileName, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), combo());
}

TEST_F(ImageStepTest, AFolderListsEachSetOnceByTheTextBeforeItsFirstDot) {
  const QString folder = platform::testing::MakeTempFolder("sets");
  const QString pvc100 = "99F3A75202030410";
  // Three files named A make one entry; the file named Set.rev2 makes another, taken by the text
  // before its first dot.
  flashtest::Write(folder, "A.xif", flashtest::Xif(pvc100, "PVC-100", "PVC-100 VAV Controller", "2.10"));
  flashtest::Write(folder, "A.nxe", flashtest::Nxe(pvc100, "PVC-100", "PVC-100 VAV Controller", "2.10", 2048));
  flashtest::Write(folder, "A.img", flashtest::Img(pvc100, "PVC-100", "PVC-100 VAV Controller", "1.00", 2048));
  flashtest::Write(folder, "Set.rev2.nxe", flashtest::Nxe(pvc100, "PVC-100", "PVC-100 VAV Controller", "2.10", 2048));
  ASSERT_TRUE(ToImagePage());
  // Browse there and pick the second set's file, its name in another case.
  controls::ScopedFileDialogResponder dialog([&](const controls::FileDialogRequest& r) {
    EXPECT_EQ(r.title, "Select Image File");
    // The dialog opens at the catalog's current folder with the three filters of image files.
    EXPECT_EQ(r.initialFolder, catalog()->ImageFolder());
    EXPECT_EQ(r.filter,
              "All Image Files (*.nxe, *.img)|*.nxe;*.img|Neuron Image Files (*.nxe)|*.nxe|Host Image "
              "Files (*.img)|*.img");
    // The dialog returns the file name in capital letters, unlike the file on disk.
    return folder + "/SET.REV2.NXE";
  });
  ScriptedBoxes boxes;  // the name is matched without regard to case: no box
  window->cmdS2Browse->click();
  EXPECT_EQ(catalog()->ImageFolder(), folder);
  // The page now lists the new folder, one entry per set, and selects the entry of the chosen
  // file.
  EXPECT_EQ(entries(), QStringList({"A", "Set"}));
  EXPECT_EQ(wizardStateMgr->imageFileList(), QStringList({"A.nxe", "Set.rev2.nxe", ""}));
  EXPECT_EQ(combo()->currentText(), "Set");
  // The chosen file keeps its on-disk case, although the dialog returned capitals.
  EXPECT_EQ(wizardStateMgr->ImageFilesInfo()->NxeFileName(), "Set.rev2.nxe");
}

}  // namespace
}  // namespace wizardtest

namespace wizardtest {
namespace {

// Adds Browse through a scripted file dialog to the image-page helpers.
class ImageFolderTest : public ImageStepTest {
 public:
  // Browse to a file of another folder.
  void BrowseTo(const QString& path) {
    // The responder returns the given path for any request; CancellingBrowse passes an empty path
    // to play a dialog closed with Cancel.
    controls::ScopedFileDialogResponder dialog([&](const controls::FileDialogRequest&) { return path; });
    window->cmdS2Browse->click();
  }
};

TEST_F(ImageFolderTest, ProgramIDsPlugInsAndBrokenSetsOfAFolder) {
  const QString folder = platform::testing::MakeTempFolder("more");
  const QString unserved = "99F3A75202039999";  // the maker's, but no plug-in serves it
  flashtest::Write(folder, "A.xif", flashtest::Xif(unserved, "PVC-100", "PVC-100 VAV Controller", "2.30"));
  flashtest::Write(folder, "A.nxe", flashtest::Nxe(unserved, "PVC-100", "PVC-100 VAV Controller", "2.30", 2048));
  // The same program ID as A, in a host image marked as a resource file.
  flashtest::Write(folder, "B.img",
                   flashtest::Img(unserved, "PVC-100", "PVC-100 VAV Controller", "1.00", 2048, "12", 18,
                                  "Resource file"));
  // Sixteen zeros as program ID; Pick("C") below shows how the page displays it.
  flashtest::Write(folder, "C.img", flashtest::Img("0000000000000000", "PVC-200H", "Any", "1.00", 2048));
  // Only a header line and one more line are written, so the file cannot be read as a set.
  QFile damaged(folder + "/D.nxe");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("PALIX-IMAGE 1 NXE\nbroken\n");
  damaged.close();
  ASSERT_TRUE(ToImagePage());
  // Browsing to A.nxe selects A, whose program ID no plug-in serves.
  BrowseTo(folder + "/A.nxe");
  EXPECT_EQ(entries(), QStringList({"A", "B", "C", "D"}));
  EXPECT_EQ(window->lblS2PlugInAvail->text(), "No");
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, NoPlugIn).icon(platform::mb::Exclamation);
    Click(WizardCmd::Next);
  }
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  // After the refusal Next stays off until another entry is picked.
  EXPECT_FALSE(Enabled(WizardCmd::Next));

  // A resource file needs no plug-in.
  Pick("B");
  EXPECT_EQ(window->lblS2PlugInAvail->text(), "N/A");
  EXPECT_TRUE(Enabled(WizardCmd::Next));  // another selection enables Next again
  // The resource file passes the page's check with no plug-in.
  EXPECT_TRUE(wizardStateMgr->Step2IsValid());
  // Sixteen zeros: no program ID to show.
  Pick("C");
  EXPECT_EQ(window->lblS2ProgID->text(), "N/A");

  // A set that cannot be read: its own description, Next stays off and
  // refuses silently, and the set shown before is gone.
  {
    ScriptedBoxes boxes;
    // Picking D brings a box that describes the damage in its own words.
    boxes.expect(Title, "D.nxe: the file is truncated (its end line is missing)").icon(platform::mb::Exclamation);
    Pick("D");
  }
  EXPECT_FALSE(Enabled(WizardCmd::Next));
  // The set shown before is dropped: no image info and an empty device type label.
  EXPECT_EQ(wizardStateMgr->ImageFilesInfo(), nullptr);
  EXPECT_EQ(window->lblS2DevType->text(), "");
  // No box is expected from the check below, so it refuses silently.
  ScriptedBoxes none;
  EXPECT_FALSE(wizardStateMgr->Step2IsValid());
}

TEST_F(ImageFolderTest, AnEmptyFolderLeavesTheComboAndTheLabelsEmptyAndAMissingOneIsReported) {
  const QString empty = platform::testing::MakeTempFolder("empty");
  ASSERT_TRUE(ToImagePage());
  // The dialog returns a name in a folder without image files.
  BrowseTo(empty + "/nothing.nxe");
  // A folder without image files leaves the combo, the labels and the file list empty.
  EXPECT_EQ(combo()->count(), 0);
  EXPECT_EQ(window->lblS2DevType->text(), "");
  EXPECT_EQ(files(), QStringList({"", "", ""}));
  {
    ScriptedBoxes none;
    Click(WizardCmd::Next);  // nothing to go on with, and no message
  }
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);

  ScriptedBoxes boxes;
  // Browsing into a folder that does not exist brings the "Path not found" box, and Next stays
  // off.
  boxes.expect(Title, "Path not found").icon(platform::mb::Exclamation);
  BrowseTo(empty + "/gone/X.nxe");
  EXPECT_FALSE(Enabled(WizardCmd::Next));
}

TEST_F(ImageFolderTest, CancellingBrowseChangesNothing) {
  ASSERT_TRUE(ToImagePage());
  const QString before = catalog()->ImageFolder();
  // An empty path plays a cancelled dialog: the folder and the selected entry stay as they were.
  BrowseTo(QString());
  EXPECT_EQ(catalog()->ImageFolder(), before);
  EXPECT_EQ(combo()->currentText(), "PVC100-210");
}

TEST(ShortenPath, FortyCharactersShowWholeLongerOnesTheirStartAndLastTwoParts) {
  const QString forty = "/data/firmware/images/controllers/model7";
  ASSERT_EQ(forty.size(), 40);
  // Exactly 40 characters are shown whole. Forty-one keep their start, then "...", then the last
  // two parts: "/.../controllers/model7x".
  EXPECT_EQ(CFDWizardStateMgr::ShortenPath(forty), forty);
  EXPECT_EQ(CFDWizardStateMgr::ShortenPath(forty + "x"), "/.../controllers/model7x");
  // A drive letter stays in front, and spaces inside a part are kept.
  EXPECT_EQ(CFDWizardStateMgr::ShortenPath("D:/Data/Firmware/Images/Controllers/Model 7"),
            "D:/.../Controllers/Model 7");
}

}  // namespace
}  // namespace wizardtest
