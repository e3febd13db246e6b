// The Groups tab offscreen through the real application manager: groups
// chosen, filled from the two lists, saved, deleted and named, in a job of a
// temporary jobs folder.
#include "balancing/core/awb_strings.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/ole_color.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using controls::FlexGrid;
using helpers::RegistryHelper;
using platform::testing::PostClick;

class GroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awb::UseAWBStringTable();
    RegistryHelper::WriteString(RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix", "DataFolder", data_);
    SetAWBViews(awbviews::Views());
    // "Site": VAV-101 (found live) in "Floor 1"; VAV-102 (offline) and
    // AHU-1 (live, no VAV box) in no group; "floor 1" empty.
    QDir().mkpath(jobs());
    jobs::Job job(jobs());
    job.Header()->setJobName("Site");
    auto box = job.Devices()->Add("0B0000000101", "99F3A75202030410", "VAV-101", true, true);
    job.Devices()->Add("0B0000000201", "8000010A12030401", "AHU-1", false, true);
    job.Devices()->Add("0B0000000102", "99F3A75202030410", "VAV-102", true, false);
    job.Groups()->Add("Floor 1")->AddDevice(box);
    job.Groups()->Add("floor 1");
    ASSERT_TRUE(job.Save());
    job.Close();  // the tool's copy holds the file

    w_ = awbtest::OpenSavedJobWindow(clock_);
    ASSERT_NE(w_, nullptr);
    w_->ssTabMain->setCurrentIndex(1);
  }
  void TearDown() override {
    if (auto* main = fAWBMain::Current()) main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString jobs() const { return QDir(data_).filePath("Palix AWB"); }
  std::shared_ptr<jobs::Job> saved() const { return jobs::JobStore::Global().OpenJob("Site", jobs()); }
  static QStringList Names(const FlexGrid* grid) {
    QStringList names;
    for (long r = 0; r < grid->Rows(); ++r) names << grid->TextMatrix(r, 0);
    return names;
  }
  static QStringList Combo(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  // The enabled state of Add >>, Add All >>, << Remove, << Remove All and Save Group.
  QString Buttons() const {
    QString s;
    for (auto* b : w_->cmdGroupAction) s += b->isEnabled() ? '1' : '0';
    return s + (w_->cmdSaveGroup->isEnabled() ? '1' : '0');
  }
  // A technician's click on a list row.
  static void ClickRow(FlexGrid* grid, long row, Qt::KeyboardModifiers keys = {}) {
    const QRect cell = grid->visualRect(grid->model()->index(static_cast<int>(row), 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys, cell.center());
  }
  static void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
  }

  platform::ScopedVirtualClock clock_;
  awbtest::EmptyLink link_;  // the window's tree load finds no devices
  QString data_ = platform::testing::MakeTempFolder("data");
  platform::testing::ScriptedBoxes boxes_;
  fAWBMain* w_ = nullptr;
};

TEST_F(GroupsTest, AGroupIsChosenFilledFromTheListsSavedAndDeleted) {
  FlexGrid* all = w_->fgUnassigned;
  FlexGrid* group = w_->fgAssigned;
  // No group chosen: both lists are empty and nothing can act.
  EXPECT_EQ(Combo(w_->cboSelectGroup), (QStringList{"Floor 1", "floor 1"}));
  EXPECT_EQ(w_->cboSelectGroup->currentIndex(), -1);
  EXPECT_EQ(all->Rows() + group->Rows(), 0);
  EXPECT_EQ(Buttons(), "00000");
  EXPECT_FALSE(w_->cmdDeleteGroup->isEnabled());

  // The group differing only in case is a group of its own.
  w_->cboSelectGroup->setCurrentIndex(1);
  EXPECT_EQ(w_->lblAssigned->text(), "floor 1 Assigned Equipment:");
  EXPECT_TRUE(w_->cmdDeleteGroup->isEnabled());
  EXPECT_EQ(Names(group), QStringList{});
  EXPECT_EQ(Names(all), (QStringList{"VAV-102", "AHU-1"}));  // VAV boxes first
  EXPECT_EQ(all->CellForeColor(0, 0), controls::color::GrayText);
  EXPECT_EQ(all->CellForeColor(1, 0), controls::color::WindowText);
  EXPECT_EQ(Buttons(), "01000");

  // A row chosen enables Add >>; moved, the offline box stays grey.
  ClickRow(all, 0);
  EXPECT_EQ(Buttons(), "11000");
  w_->cmdGroupAction[0]->click();
  EXPECT_EQ(Names(group), QStringList{"VAV-102"});
  EXPECT_EQ(group->CellForeColor(0, 0), controls::color::GrayText);
  EXPECT_EQ(Buttons(), "01011");

  // A row chosen in one list leaves none chosen in the other.
  ClickRow(all, 0);
  ClickRow(group, 0);
  EXPECT_EQ(all->SelectedRows(), 0);
  EXPECT_EQ(Buttons(), "01111");
  w_->cmdGroupAction[2]->click();  // << Remove: back, still grey
  EXPECT_EQ(Names(all), (QStringList{"AHU-1", "VAV-102"}));
  EXPECT_EQ(all->CellForeColor(1, 0), controls::color::GrayText);

  // Add All >> then Save Group makes every device in no group a member.
  w_->cmdGroupAction[1]->click();
  EXPECT_EQ(Names(all), QStringList{});
  EXPECT_EQ(Names(group), (QStringList{"AHU-1", "VAV-102"}));
  Grab(w_, "groups_filled.png");
  w_->cmdSaveGroup->click();
  EXPECT_EQ(Buttons(), "00010");
  auto job = saved();
  EXPECT_EQ(job->Groups()->Item("floor 1")->Devices().size(), 2u);
  EXPECT_EQ(job->Groups()->Item("Floor 1")->Devices().size(), 1u);

  // Choosing the group again shows what was saved.
  w_->cboSelectGroup->setCurrentIndex(0);
  EXPECT_EQ(Names(group), QStringList{"VAV-101"});
  EXPECT_EQ(Names(all), QStringList{});
  w_->cboSelectGroup->setCurrentIndex(1);
  EXPECT_EQ(Names(group), (QStringList{"AHU-1", "VAV-102"}));
  Grab(w_, "groups_saved.png");

  // Delete Group, confirmed: gone from the job and the list, its devices free.
  boxes_
      .expect("Confirm Group Deletion",
              "You are deleting floor 1.\nAll members will be removed and made available to other groups.\n\nAre "
              "you sure you want to delete this group?")
      .answer(platform::mr::Yes);
  w_->cmdDeleteGroup->click();
  EXPECT_EQ(Combo(w_->cboSelectGroup), QStringList{"Floor 1"});
  EXPECT_EQ(w_->cboSelectGroup->currentIndex(), -1);
  EXPECT_EQ(all->Rows() + group->Rows(), 0);
  EXPECT_FALSE(w_->cmdDeleteGroup->isEnabled());
  job = saved();
  EXPECT_FALSE(job->Groups()->Item("floor 1"));
  EXPECT_EQ(job->Devices()->Item("0B0000000102")->GroupName(), "");
  w_->cboSelectGroup->setCurrentIndex(0);
  EXPECT_EQ(Names(all), (QStringList{"VAV-102", "AHU-1"}));
}

TEST_F(GroupsTest, SaveGroupTakesOutASavedMemberMovedBackToTheUnassignedList) {
  FlexGrid* all = w_->fgUnassigned;
  FlexGrid* group = w_->fgAssigned;
  w_->cboSelectGroup->setCurrentIndex(0);  // "Floor 1", VAV-101 saved in it
  ClickRow(all, 0);
  w_->cmdGroupAction[0]->click();  // Add >>: VAV-102 joins
  w_->cmdSaveGroup->click();
  ASSERT_EQ(Names(group), (QStringList{"VAV-101", "VAV-102"}));
  ASSERT_EQ(saved()->Groups()->Item("Floor 1")->Devices().size(), 2u);

  ClickRow(group, 0);
  w_->cmdGroupAction[2]->click();  // << Remove: VAV-101 goes back
  w_->cmdSaveGroup->click();
  const auto job = saved();
  const auto members = job->Groups()->Item("Floor 1")->Devices();
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0]->NeuronID(), "0B0000000102");
  EXPECT_EQ(job->Devices()->Item("0B0000000101")->GroupName(), "");
  // Chosen again, the group shows what was saved.
  w_->cboSelectGroup->setCurrentIndex(1);
  w_->cboSelectGroup->setCurrentIndex(0);
  EXPECT_EQ(Names(group), QStringList{"VAV-102"});
  EXPECT_TRUE(Names(all).contains("VAV-101"));
}

TEST_F(GroupsTest, DevicesMovedAndAGroupSavedOrDeletedAreHeardOnce) {
  FlexGrid* all = w_->fgUnassigned;
  w_->cboSelectGroup->setCurrentIndex(1);
  platform::testing::AccessibleEvents events;
  ClickRow(all, 0);
  events.clear();
  w_->cmdGroupAction[0]->click();  // Add >>
  EXPECT_EQ(events.announcements(), QStringList{"floor 1 Assigned Equipment VAV-102"});
  events.clear();
  w_->cmdGroupAction[1]->click();  // Add All >>
  EXPECT_EQ(events.announcements(), QStringList{"floor 1 Assigned Equipment AHU-1"});
  events.clear();
  w_->cmdSaveGroup->click();
  EXPECT_EQ(events.announcements(), QStringList{"Save Group floor 1"});

  // Delete Group: not confirmed (No, or Escape's answer), nothing; confirmed,
  // the deletion alone, not its members going back one list to the other.
  const QString question =
      "You are deleting floor 1.\nAll members will be removed and made available to other groups.\n\nAre you sure "
      "you want to delete this group?";
  boxes_.expect("Confirm Group Deletion", question).answer(platform::mr::No);
  events.clear();
  w_->cmdDeleteGroup->click();
  EXPECT_EQ(events.announcements(), QStringList{});
  boxes_.expect("Confirm Group Deletion", question).answer(platform::mr::Yes);
  w_->cmdDeleteGroup->click();
  EXPECT_EQ(boxes_.remaining(), 0);
  EXPECT_EQ(events.announcements(), QStringList{"Delete Group floor 1"});
}

TEST_F(GroupsTest, CreateReportWritesTheJobsReportBesideItsFile) {
  w_->cboSelectGroup->setCurrentIndex(1);
  w_->cmdGroupAction[1]->click();
  w_->cmdSaveGroup->click();
  QFile report(QDir(jobs()).filePath("Site Report.txt"));
  // Where it went is told.
  boxes_.expect("Job Report Written", "The report of the job Site was written to:\n\n" + report.fileName())
      .icon(platform::mb::Information)
      .answer(platform::mr::OK);
  w_->cmdMainAction[0]->click();
  EXPECT_EQ(boxes_.remaining(), 0);
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(report.readAll());
  EXPECT_TRUE(text.startsWith("BALANCING JOB REPORT\n\nJob:          Site\n"));
  for (const char* line :
       {"VAV-101   Neuron ID 0B0000000101   Group: Floor 1", "VAV-102   Neuron ID 0B0000000102   Group: floor 1",
        "AHU-1   Neuron ID 0B0000000201   Group: floor 1"})
    EXPECT_TRUE(text.contains(line)) << line;
  const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
  if (!dir.isEmpty()) report.copy(QDir(dir).filePath("Site Report.txt"));
}

TEST_F(GroupsTest, ANewGroupNeedsANameNoGroupHasInTheSameCase) {
  boxes_.expect("Group Name Error", "Group name is already in use. Select a unique group name.")
      .answer(platform::mr::OK);
  boxes_.expect("Group Name Error", "Enter a group name").answer(platform::mr::OK);
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Enter Group Name");
        EXPECT_EQ(dialog->findChild<QLabel*>("lblIntro")->text(), "Enter name of group");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("txtNewName")->maxLength(), 80);
        dialog->findChild<QLineEdit*>("txtNewName")->setText("Floor 1");
        Grab(dialog, "groups_new_name.png");
        PostClick(dialog, "OKButton");  // refused: the dialog comes back empty
      })
      .then([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("txtNewName")->text(), "");
        PostClick(dialog, "OKButton");  // no name: it stays
      })
      .then([](QWidget* dialog) {
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QLineEdit*>("txtNewName")->setText("FLOOR 1 ");
        PostClick(dialog, "OKButton");
      });
  w_->cmdNewGroup->click();
  // Added at the end and shown; the job keeps it unsaved until a group save.
  EXPECT_EQ(Combo(w_->cboSelectGroup), (QStringList{"Floor 1", "floor 1", "FLOOR 1 "}));
  EXPECT_EQ(w_->cboSelectGroup->currentIndex(), 2);
  EXPECT_EQ(w_->lblAssigned->text(), "FLOOR 1  Assigned Equipment:");
  EXPECT_EQ(Names(w_->fgUnassigned), (QStringList{"VAV-102", "AHU-1"}));
  EXPECT_FALSE(saved()->Groups()->Item("FLOOR 1 "));

  // Cancel after a refused name creates nothing.
  boxes_.expect("Group Name Error", "Group name is already in use. Select a unique group name.")
      .answer(platform::mr::OK);
  platform::testing::RealModalLoop again;
  again
      .then([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("txtNewName")->setText("floor 1");
        PostClick(dialog, "OKButton");
      })
      .then([](QWidget* dialog) { PostClick(dialog, "CancelButton"); });
  w_->cmdNewGroup->click();
  EXPECT_EQ(w_->cboSelectGroup->count(), 3);
  EXPECT_EQ(w_->cboSelectGroup->currentIndex(), 2);
}

}  // namespace
