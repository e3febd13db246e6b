// The application manager's Groups tab and job report with fake views: the
// groups manager made at every tab load, the routing of the group buttons
// and of the manager's events to the main window, saving and deleting a
// group with its node in the device tree, and the report file.
#include "balancing/core/tests/core_fixture.h"
#include "balancing/core/tests/fake_views.h"
#include "outside/jobs/job_store.h"
#include "platform/clock.h"

namespace {

using namespace awbtest;

class AppMgrGroupsTest : public AppMgrFixture {
 protected:
  // Opens the job "Site" with a VAV box and a plain device in "Floor 1", one
  // device in no group, and an empty group "floor 1".
  std::shared_ptr<cAWBAppMgr> open() {
    QDir().mkpath(jobs());
    jobs::Job job(jobs());
    job.Header()->setJobName("Site");
    job.Header()->setTechnician("Ann");
    auto box = job.Devices()->Add(kBox, kMakerProgramId, "VAV-101", true, true);
    auto plain = job.Devices()->Add(kPlain, "8000010A12030401", "Plain", false, true);
    job.Devices()->Add("0B00000000AA", kMakerProgramId, "VAV-gone", true, false);
    job.Groups()->Add("Floor 1")->AddDevice(box);
    job.Groups()->Item("Floor 1")->AddDevice(plain);
    job.Groups()->Add("floor 1");
    EXPECT_TRUE(job.Save());
    job.Close();  // the tool's copy holds the file
    EXPECT_TRUE(run({Open("Site")}));
    return main_->mgr;
  }
  std::shared_ptr<jobs::Job> saved() const { return jobs::JobStore::Global().OpenJob("Site", jobs()); }
  FakeGroups& groups() { return *groups_.back(); }
  void loadGroupsTab() {
    long tab = static_cast<long>(AWBMainTab::Groups);
    main_->AWBLoadMainTab.raise(tab);
  }
  // The tree of the open job loaded on a network of those devices: its
  // selected node is of that type, the nodes it was given are forgotten.
  std::shared_ptr<FakeTree> loadTreeOn(QJsonArray devices, AWBNodeType selected) {
    network_ = UseNetwork(std::move(devices));
    UseLinkViews();
    loadTree();
    const auto tree = trees_.back();
    tree->type = selected;
    tree->added.clear();
    return tree;
  }
  // The main window's group buttons reach the newest manager.
  void expectButtonsReachTheNewest() {
    long add = 0;
    main_->GroupActionRequest.raise(add);
    EXPECT_EQ(groups().calls.last(), "AddToGroup");
  }
  void TearDown() override {
    AppMgrFixture::TearDown();
    lonsim::Network::SetCurrent(nullptr);
  }

  std::shared_ptr<lonsim::Network> network_;
};

TEST_F(AppMgrGroupsTest, EveryTabLoadMakesANewManagerShowingTheTreesGroupOrBranch) {
  const auto mgr = open();
  struct Case {
    AWBNodeType node;
    const char* selected;
    const char* shown;
  } cases[] = {
      {AWBNodeType::Root, "Site", ""},
      {AWBNodeType::AllVAVBoxes, "All VAV Boxes", "All VAV Boxes"},
      {AWBNodeType::OtherEquipment, "Other Equipment", "Other Equipment"},
      {AWBNodeType::Group, "Floor 1", "Floor 1"},
      {AWBNodeType::VAVDevice, "00000001", ""},
  };
  const auto tree = loadTreeOn({}, AWBNodeType::Root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    tree->type = c.node;
    // The click shows the Groups tab (for a device, the Equipment tab:
    // load it here as a tab click would).
    tree->NodeClicked.raise(c.node, c.selected, false);
    const size_t made = groups_.size();
    const auto earlier = made ? groups_.back() : nullptr;
    loadGroupsTab();
    ASSERT_EQ(groups_.size(), made + 1);
    if (earlier) {
      EXPECT_EQ(earlier->calls.last(), "Term");
    }
    EXPECT_EQ(groups().calls, (QStringList{"Init", QStringLiteral("UpdateViewForGroup(%1)").arg(c.shown)}));
    expectButtonsReachTheNewest();
  }
  // Delete Group follows the combo's choice once the tab has loaded.
  for (const QString choice : {"Floor 1", ""}) {
    main_->selectedGroup = choice;
    main_->deleteGroupEnabled = choice.isEmpty();
    loadGroupsTab();
    EXPECT_EQ(main_->deleteGroupEnabled, !choice.isEmpty());
  }
}

TEST_F(AppMgrGroupsTest, ButtonsReachTheManagerAndItsEventsTheWindow) {
  const auto mgr = open();
  loadGroupsTab();
  for (long id : {0L, 1L, 2L, 3L, 4L, -1L}) main_->GroupActionRequest.raise(id);
  EXPECT_EQ(groups().calls, (QStringList{"Init", "UpdateViewForGroup()", "AddToGroup", "AddAllToGroup",
                                         "RemoveFromGroup", "RemoveAllFromGroup"}));

  // The button states go to the window Save Group first, then 0 to 3.
  main_->calls.clear();
  bool save = true, add = false, addAll = true, remove = false, removeAll = true;
  groups().EnableGroupActions.raise(save, add, addAll, remove, removeAll);
  EXPECT_EQ(main_->calls, (QStringList{"GroupButtonEnable(4,1)", "GroupButtonEnable(0,0)", "GroupButtonEnable(1,1)",
                                       "GroupButtonEnable(2,0)", "GroupButtonEnable(3,1)"}));

  // The chosen group names the assigned list and enables Delete Group.
  QString group = "Floor 1";
  groups().SelectedGroupChanged.raise(group);
  EXPECT_EQ(main_->assignedCaption, "Floor 1 Assigned Equipment:");
  EXPECT_TRUE(main_->deleteGroupEnabled);
  QString none;
  groups().SelectedGroupChanged.raise(none);
  EXPECT_EQ(main_->assignedCaption, " Assigned Equipment:");
  EXPECT_FALSE(main_->deleteGroupEnabled);

  // A released manager's events reach the window no more.
  const auto earlier = groups_.back();
  loadGroupsTab();
  main_->calls.clear();
  earlier->EnableGroupActions.raise(save, add, addAll, remove, removeAll);
  EXPECT_TRUE(main_->calls.isEmpty());
}

TEST_F(AppMgrGroupsTest, ANewGroupIsShownWhenNamedAndTheJobIsNotSavedForIt) {
  const auto mgr = open();
  main_->CreateNewGroup.raise();  // no tab loaded: nothing to ask
  ASSERT_EQ(groups_.size(), 0u);
  loadGroupsTab();
  struct Case {
    const char* name;
    bool fails;
    QStringList after;
  } cases[] = {
      {"", false, {"CreateNewGroup"}},  // cancelled
      {"x", true, {"CreateNewGroup"}},  // failed: the view stays as it was
      {"Floor 2", false, {"CreateNewGroup", "UpdateViewForGroup(Floor 2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    groups().calls.clear();
    groups().createAs = c.name;
    groups().createFails = c.fails;
    EXPECT_NO_THROW(main_->CreateNewGroup.raise());
    EXPECT_EQ(groups().calls, c.after);
  }
  EXPECT_TRUE(mgr->CurrentJob()->Groups()->Item("Floor 2"));
  EXPECT_FALSE(saved()->Groups()->Item("Floor 2"));
}

TEST_F(AppMgrGroupsTest, DeletingAGroupRemovesItsNodeAndTheGroupAndReloadsTheTab) {
  const auto mgr = open();
  const auto tree = loadTreeOn({}, AWBNodeType::Group);
  tree->NodeClicked.raise(AWBNodeType::Group, "Floor 1", false);  // loads the tab
  const auto first = groups_.back();
  QString name = "Floor 1";
  main_->DeleteGroup.raise(name);

  EXPECT_EQ(first->calls.mid(2), (QStringList{"RemoveAllFromGroup", "Term"}));
  EXPECT_EQ(tree->resets, (std::vector<std::pair<QString, bool>>{{"Floor 1", true}}));
  EXPECT_FALSE(mgr->CurrentJob()->Groups()->Item("Floor 1"));
  const auto job = saved();
  EXPECT_FALSE(job->Groups()->Item("Floor 1"));
  EXPECT_TRUE(job->Groups()->Item("floor 1"));  // the group differing in case stays
  EXPECT_EQ(job->Devices()->Item(kBox)->GroupName(), "");
  // The new manager is made and loaded; the deleted name selects nothing.
  ASSERT_EQ(groups_.size(), 2u);
  EXPECT_EQ(groups().calls, (QStringList{"Init", "UpdateViewForGroup(Floor 1)"}));
  expectButtonsReachTheNewest();
}

// The link open on the simulated network with its devices discovered.
class AppMgrGroupsLiveTest : public AppMgrGroupsTest {};

TEST_F(AppMgrGroupsLiveTest, SavingAGroupRefreshesExactlyItsNodeWithLiveAndOfflineDevices) {
  const auto mgr = open();
  const auto tree = loadTreeOn(Devices(), AWBNodeType::Group);
  tree->NodeClicked.raise(AWBNodeType::Group, "floor 1", false);
  // The technician moved the box and the gone box into "floor 1".
  groups().saveAs = "floor 1";
  groups().members = {kBox, "0B00000000AA"};
  main_->SaveCurrentGroup.raise();

  EXPECT_EQ(tree->resets, (std::vector<std::pair<QString, bool>>{{"floor 1", false}}));
  ASSERT_EQ(tree->added.size(), 2u);
  EXPECT_TRUE(tree->added[0].active);
  EXPECT_EQ(tree->added[0].neuronId, kBox);
  EXPECT_FALSE(tree->added[0].deviceId.isEmpty());
  EXPECT_FALSE(tree->added[1].active);
  EXPECT_EQ(tree->added[1].neuronId, "0B00000000AA");
  for (const auto& a : tree->added) {
    EXPECT_EQ(a.group, "floor 1");
    EXPECT_TRUE(a.groupOnly);
  }
  // Saved at once; "Floor 1" keeps only the plain device.
  const auto job = saved();
  EXPECT_EQ(job->Groups()->Item("floor 1")->Devices().size(), 2u);
  EXPECT_EQ(job->Groups()->Item("Floor 1")->Devices().size(), 1u);

  // The gone box moved back to the unassigned list: the node and the job lose it.
  tree->added.clear();
  groups().members = {kBox};
  main_->SaveCurrentGroup.raise();
  ASSERT_EQ(tree->added.size(), 1u);
  EXPECT_EQ(tree->added[0].neuronId, kBox);
  EXPECT_EQ(saved()->Devices()->Item("0B00000000AA")->GroupName(), "");

  // With no group shown nothing is added under any node.
  tree->added.clear();
  groups().saveAs.clear();
  main_->SaveCurrentGroup.raise();
  EXPECT_TRUE(tree->added.empty());
}

TEST_F(AppMgrGroupsTest, TheReportIsWrittenBesideTheJobAndWhereOrItsFailureIsTold) {
  const auto mgr = open();
  mgr->CurrentJob()->Header()->setProjectNumber("P-17");  // saved first
  boxes_
      .expect("Job Report Written",
              "The report of the job Site was written to:\n\n" + QDir(jobs()).filePath("Site Report.txt"))
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Information)
      .answer(platform::mr::OK);
  main_->CreateJobReport.raise();
  EXPECT_EQ(boxes_.remaining(), 0);
  EXPECT_EQ(saved()->Header()->ProjectNumber(), "P-17");
  QFile report(QDir(jobs()).filePath("Site Report.txt"));
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(report.readAll());
  EXPECT_TRUE(text.contains("Site")) << text.toStdString();
  EXPECT_TRUE(text.contains("P-17"));
  EXPECT_TRUE(text.contains("Ann"));
  for (const char* device : {"VAV-101", "Plain", "VAV-gone"}) EXPECT_TRUE(text.contains(device)) << device;
  report.close();

  // A report that cannot be written (a folder in its place) is told.
  QFile::remove(report.fileName());
  ASSERT_TRUE(QDir(jobs()).mkdir("Site Report.txt"));
  boxes_.expect("Job Report Not Written", "The report of the job Site could not be written:\n\nIs a directory")
      .icon(platform::mb::Exclamation)
      .answer(platform::mr::OK);
  main_->CreateJobReport.raise();
}

}  // namespace
