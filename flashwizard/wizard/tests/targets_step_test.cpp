// The target page on the demo site: the lists of each kind of image set with
// the status of every device mode state, grey rows that never tick, the
// host-device cache, the hardware-model rule and the count rule of Next, and
// the other makers' page with its program IDs.
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/tests/image_fixture.h"
#include "outside/lonsim/network.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/list_view.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QLabel>

using platform::testing::ScriptedBoxes;

namespace wizardtest {
namespace {

struct Row {
  QString name, neuronId, programId, revision, status;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.name.toStdString() << ", " << r.neuronId.toStdString() << ", " << r.programId.toStdString()
            << ", " << r.revision.toStdString() << ", " << r.status.toStdString() << "}";
}

class TargetsStepTest : public WizardTest {
 public:
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int r = 0; r < H()->count(); ++r)
      rows.push_back({H()->text(r), H()->subItem(r, 1), H()->subItem(r, 2), H()->subItem(r, 3), H()->subItem(r, 4)});
    return rows;
  }
};

TEST_F(TargetsStepTest, ANeuronImageListsTheDevicesOfItsModelWithTheStatusOfTheirModeState) {
  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent).icon(platform::mb::Exclamation); });
  EXPECT_EQ(window->visiblePage(), 3);
  EXPECT_EQ(window->lblS3HTargetDevices->text(), "&Possible PVC-100 VAV Controller target devices:");
  const QString pid = "99F3A7-5202-0304-10";
  const std::vector<Row> expected = {
      {"VAV-101", "05-C1-A2-00-01-01", pid, "2.01", "Available"},
      {"VAV-102", "05-C1-A2-00-01-02", pid, "2.01", "Available"},
      {"VAV-103", "05-C1-A2-00-01-03", pid, "2.01", "Available"},
      {"VAV-104", "05-C1-A2-00-01-04", pid, "", "Not communicating"},
      {"VAV-105", "05-C1-A2-00-01-05", pid, "", "Applicationless"},
      {"VAV-106", "05-C1-A2-00-01-06", pid, "", "Unconfigured"},
      {"VAV-107", "05-C1-A2-00-01-07", pid, "", "Configured/Offline"},
  };
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(H()->key(0), "05C1A2000101X");
  EXPECT_EQ(H()->subItem(0, 5), "D0000101");
  // Grey rows: the blocked statuses; the others keep the list's colour.
  for (int r = 0; r < H()->count(); ++r) EXPECT_EQ(H()->rowColor(r) == QColor(128, 128, 128), r == 3 || r >= 5) << r;
  // Nothing ticked: Next off, Select All the default.
  EXPECT_FALSE(Enabled(WizardCmd::Next));
  EXPECT_TRUE(window->button(WizardCmd::S3HSelectAll)->isDefault());
  EXPECT_TRUE(Enabled(WizardCmd::Back));

  // Blocked rows never tick; an applicationless one does and passes Next unchecked.
  for (int r : {3, 5, 6}) {
    Tick(H(), r);
    EXPECT_FALSE(H()->checked(r)) << r;
  }
  Tick(H(), 4);
  EXPECT_TRUE(H()->checked(4));
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  Click(WizardCmd::Next);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  // Back from the confirmation keeps rows and ticks.
  Click(WizardCmd::Back);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  EXPECT_EQ(Rows(), expected);
  EXPECT_TRUE(H()->checked(4));
  EXPECT_TRUE(Enabled(WizardCmd::Next));
}

// Space on a grey row from the keyboard: the tick is refused and the keys
// stay in the list (on the next row), not sent to Select All.
TEST_F(TargetsStepTest, SpaceOnAGreyRowLeavesTheKeysInTheList) {
  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent).icon(platform::mb::Exclamation); });
  QApplication::setActiveWindow(window.get());
  H()->setFocus(Qt::TabFocusReason);
  H()->setCurrentItem(H()->topLevelItem(3));  // "Not communicating"
  ASSERT_EQ(QApplication::focusWidget(), H());
  QTest::keyClick(H(), Qt::Key_Space);
  EXPECT_FALSE(H()->checked(3));
  EXPECT_EQ(H()->selectedRow(), 4);
  EXPECT_EQ(QApplication::focusWidget(), H());
  // A tick that holds moves on as before.
  QTest::keyClick(H(), Qt::Key_Space);
  EXPECT_TRUE(H()->checked(4));
  EXPECT_TRUE(Enabled(WizardCmd::Next));
}

TEST_F(TargetsStepTest, HardOfflineAndLockedDevicesAreBlockedToo) {
  ASSERT_TRUE(ToImagePage());
  Device("05C1A2000203")->host->locked = true;  // as the demo has it
  Device("05C1A2000202")->mode = 6;
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC200H-Host-121"));
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  const QString pid = "99F3A7-5205-0304-20";
  EXPECT_EQ(Rows(), (std::vector<Row>{{"VAV-201", "05-C1-A2-00-02-01", pid, "1.10", "Available"},
                                      {"VAV-202", "05-C1-A2-00-02-02", pid, "", "Hard Offline"},
                                      {"VAV-203", "05-C1-A2-00-02-03", pid, "1.10", "Locked"},
                                      {"VAV-204", "05-C1-A2-00-02-04", pid, "1.08", "Available"}}));
  window->SetAllTargetsChecked(true);
  EXPECT_EQ(std::vector<bool>({H()->checked(0), H()->checked(1), H()->checked(2), H()->checked(3)}),
            std::vector<bool>({true, false, false, true}));
}

TEST_F(TargetsStepTest, HostInformationIsReadOncePerDeviceAndListAndChecksTheHardwareModel) {
  ToTargets("PVC200H-320");
  // Three devices answer with a usable host: one read each, for the lock
  // flag, the revision and Next's hardware check together (the locked one is
  // read once as well).
  EXPECT_EQ(wizardStateMgr->hostInfoReads(), 4);
  EXPECT_EQ(wizardStateMgr->HostDeviceInfoCache()->Count(), 4);
  Tick(H(), 0);
  Tick(H(), 3);
  Click(WizardCmd::Next);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  EXPECT_EQ(wizardStateMgr->hostInfoReads(), 4);

  // Another hardware model on the device: refused with the device's name and
  // Neuron ID, once the list is read again (the cache is per list).
  Click(WizardCmd::Back);
  Click(WizardCmd::Back);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  Device("05C1A2000204")->host->hardwareModel = 5;
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  EXPECT_EQ(wizardStateMgr->hostInfoReads(), 8);
  Tick(H(), 0);
  Tick(H(), 3);
  {
    ScriptedBoxes boxes;
    boxes
        .expect(Title,
                "The hardware of device VAV-204 (Neuron ID 05-C1-A2-00-02-04) does not match the host image "
                "you selected. Clear this device or go back and select an image made for its hardware.")
        .icon(platform::mb::Exclamation)
        .buttons(platform::mb::OKOnly);
    Click(WizardCmd::Next);
  }
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  EXPECT_TRUE(Enabled(WizardCmd::Back));  // the technician can clear the device and go on
}

TEST_F(TargetsStepTest, ADeviceWhoseHostCannotBeReadIsNotCommunicatingAndIsReadAgainLater) {
  ASSERT_TRUE(ToImagePage());
  Device("05C1A2000201")->host.reset();
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC200H-320"));
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, SilentDevice("VAV-201", "05-C1-A2-00-02-01")).icon(platform::mb::Exclamation);
    Click(WizardCmd::Next);
  }
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  EXPECT_EQ(H()->subItem(0, 4), "Not communicating");
  EXPECT_FALSE(wizardStateMgr->HostDeviceInfoCache()->Contains("D0000201"));
  EXPECT_EQ(wizardStateMgr->hostInfoReads(), 4);  // a failed read is made and not kept
}

TEST_F(TargetsStepTest, MoreThanTenTickedDevicesAskFirstForNeuronImagesOnly) {
  const QString question =
      "You have selected more than 10 target devices.\n\nDownloading to many devices at once keeps the link busy for "
      "a long time, and the devices cannot be used until their download is done.\n\nDo you want to download to all "
      "the selected devices?";
  struct Case {
    const char* entry;
    int ticked;
    bool asks;
  };
  for (const Case& c :
       {Case{"PVC100-210", 10, false}, Case{"PVC100-210", 11, true}, Case{"PVC200H-Host-121", 11, false}}) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.ticked));
    TearDown();
    SetUp();
    ToTargets(c.entry, [&](ScriptedBoxes& b) {
      if (std::string(c.entry) == "PVC100-210") b.expect(Title, Silent);
    });
    H()->clearRows();
    for (int i = 0; i < c.ticked; ++i) {
      const int row = H()->add(QString("05C1A20009%1X").arg(i, 2, 10, QChar('0')), QString("Box %1").arg(i));
      H()->setSubItem(row, 4, "Applicationless");
    }
    window->SetAllTargetsChecked(true);
    ScriptedBoxes boxes;
    if (c.asks)
      boxes.expect(Title, question)
          .buttons(platform::mb::YesNo)
          .icon(platform::mb::Exclamation)
          .answer(platform::mr::No);
    Click(WizardCmd::Next);
    EXPECT_EQ(wizardStateMgr->WizardState(), c.asks ? FDWizardState::Targets : FDWizardState::Confirm);
  }
}

TEST_F(TargetsStepTest, TheSpecialProgramIDIsListedFromRevisionThreeAndNotForARevisionThatIsNoNumber) {
  ASSERT_TRUE(ToImagePage());
  const struct {
    const char* neuronId;
    const char* revision;
  } edits[] = {{"05C1A2000101", "3.10"}, {"05C1A2000102", "2.99"}, {"05C1A2000103", "x1"}};
  for (const auto& e : edits) {
    Device(e.neuronId)->programId = CFDWizardStateMgr::SpecialProgramID;
    Device(e.neuronId)->firmwareRevision = e.revision;
  }
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC100-210"));
  ScriptedBoxes boxes;
  boxes.expect(Title, Silent);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  QStringList names;
  for (const Row& r : Rows()) names << r.name;
  EXPECT_EQ(names, QStringList({"VAV-101", "VAV-104", "VAV-105", "VAV-106", "VAV-107"}));
}

TEST_F(TargetsStepTest, ASortedListStaysSortedWhenItIsListedAgain) {
  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  window->SortListByColumn(H(), 0);
  window->SortListByColumn(H(), 0);  // descending
  ASSERT_EQ(H()->text(0), "VAV-107");
  Click(WizardCmd::Back);
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Next);
  }
  EXPECT_EQ(H()->count(), 7);
  EXPECT_EQ(H()->text(0), "VAV-107");
  EXPECT_EQ(H()->text(6), "VAV-101");
}

TEST_F(TargetsStepTest, AnotherMakersImageOffersTheProgramIDsOfTheLinkAndListsTheChosenOnesDevices) {
  ToTargets("RS20-15", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  EXPECT_EQ(window->visiblePage(), 4);
  QComboBox* combo = window->cboS3NHProgramIDs;
  QStringList ids;
  for (int i = 0; i < combo->count(); ++i) ids << combo->itemText(i);
  EXPECT_EQ(ids, QStringList({"99F3A7-5202-0304-10", "99F3A7-5205-0304-20", "800001-0A12-0304-01"}));
  EXPECT_EQ(NH()->count(), 7);  // the first program ID's devices
  EXPECT_EQ(NH()->text(0), "05-C1-A2-00-01-01");
  EXPECT_EQ(NH()->subItem(0, 1), "Available");
  EXPECT_EQ(NH()->subItem(0, 2), "D0000101");
  const auto firstCache = wizardStateMgr->HostDeviceInfoCache();

  combo->setCurrentIndex(2);
  ASSERT_EQ(NH()->count(), 1);
  EXPECT_EQ(NH()->text(0), "0B-22-00-A1-00-01");
  EXPECT_EQ(NH()->subItem(0, 1), "Available");
  EXPECT_NE(wizardStateMgr->HostDeviceInfoCache(), firstCache);  // a new list, a new cache
  Tick(NH(), 0);
  Click(WizardCmd::Next);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
}

TEST_F(TargetsStepTest, AnotherMakersHostImageHasItsHardwareCheckedOnItsOwnPage) {
  const QString folder = platform::testing::MakeTempFolder("other");
  flashtest::Write(folder, "R.img", flashtest::Img("8000010A12030401", "RS-20", "RS-20 Room Sensor", "2.00", 2048));
  ASSERT_TRUE(ToImagePage());
  lonsim::HostProcessor host;
  host.hardwareModel = 7;
  host.revisionA = "1.00";
  host.revisionB = "1.00";
  host.hostCode = 3;
  Device("0B2200A10001")->host = host;
  {
    controls::ScopedFileDialogResponder dialog([&](const controls::FileDialogRequest&) { return folder + "/R.img"; });
    window->cmdS2Browse->click();
  }
  {
    // The first program ID's devices: the PVC-100 boxes have no host to ask.
    ScriptedBoxes boxes;
    for (const char* box : {"101", "102", "103", "104"})
      boxes.expect(Title, SilentDevice(QString("VAV-") + box, QString("05-C1-A2-00-0") + box[0] + "-" + (box + 1)));
    Click(WizardCmd::Next);
  }
  ASSERT_EQ(window->visiblePage(), 4);
  window->cboS3NHProgramIDs->setCurrentIndex(2);
  ASSERT_EQ(NH()->count(), 1);
  EXPECT_EQ(NH()->subItem(0, 1), "Available");
  Tick(NH(), 0);
  ScriptedBoxes boxes;
  boxes.expect(Title,
               "The hardware of device 0B-22-00-A1-00-01 (Neuron ID 0B-22-00-A1-00-01) does not match the host "
               "image you selected. Clear this device or go back and select an image made for its hardware.");
  Click(WizardCmd::Next);
  EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
}

}  // namespace
}  // namespace wizardtest
