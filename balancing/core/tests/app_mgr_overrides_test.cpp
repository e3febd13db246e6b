// The manager's handling of the Overrides tab with a fake overrides manager:
// its making at the tab's load, the window's buttons routed to it, its
// events back to the window, and the live devices it gets from a link
// opened on the simulated network.
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/tests/core_fixture.h"
#include "balancing/core/tests/fake_views.h"
#include "platform/clock.h"

using namespace awbtest;

namespace {

class AppMgrOverridesTest : public AppMgrFixture {
 protected:
  void SetUp() override {
    AppMgrFixture::SetUp();
    UseLinkViews();
    UseFakeOverrides(overrides_);
    writeJob("A");
    ASSERT_TRUE(run({Open("A")}));
    mgr_ = main_->mgr;
  }
  void TearDown() override {
    mgr_.reset();
    AppMgrFixture::TearDown();  // the window's unload closes the link
    lonsim::Network::SetCurrent(nullptr);
  }
  void loadTab() {
    long tab = static_cast<long>(AWBMainTab::Overrides);
    main_->AWBLoadMainTab.raise(tab);
  }
  // The tree load on the simulated network, its discovery run to the end:
  // the manager holds the live link and the tree, whose selected node is a
  // group.
  void loadLiveTree() {
    loadTree();
    tree_ = trees_.back();
    tree_->type = AWBNodeType::Group;
  }
  std::shared_ptr<cAWBDevice> ask(const QString& neuronId) {
    auto device = std::make_shared<cAWBDevice>();
    overrides_->GetAWBActiveDevice.raise(neuronId, device);
    return device;
  }

  std::shared_ptr<lonsim::Network> network_ = UseNetwork();
  std::shared_ptr<FakeOverrides> overrides_;
  std::shared_ptr<FakeTree> tree_;
  std::shared_ptr<cAWBAppMgr> mgr_;
};

TEST_F(AppMgrOverridesTest, TheFirstLoadMakesTheManagerAndEveryLoadListsTheTreesGroup) {
  loadLiveTree();
  main_->calls.clear();
  tree_->selectedText = "North wing";
  loadTab();
  ASSERT_NE(overrides_, nullptr);
  EXPECT_EQ(overrides_->job, mgr_->CurrentJob());
  EXPECT_EQ(overrides_->calls, (QStringList{"Init", "UpdateGroupList", "SetCurrentGroup(North wing)"}));
  EXPECT_EQ(main_->calls, QStringList{"UpdateOverrideOptions(0)"});

  // Later loads keep the manager; a group or a branch is chosen, another node chooses none.
  struct Case {
    AWBNodeType node;
    const char* chosen;
  } cases[] = {{AWBNodeType::AllVAVBoxes, "All VAV Boxes"},
               {AWBNodeType::OtherEquipment, "Other Equipment"},
               {AWBNodeType::Group, "All VAV Boxes"},
               {AWBNodeType::Root, ""},
               {AWBNodeType::VAVDevice, ""},
               {AWBNodeType::OtherDevice, ""}};
  const auto first = overrides_;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.node));
    tree_->type = c.node;
    tree_->selectedText = c.chosen[0] ? QString::fromLatin1(c.chosen) : QStringLiteral("VAV-101");
    first->calls.clear();
    loadTab();
    EXPECT_EQ(overrides_, first);
    EXPECT_EQ(first->calls, (QStringList{"UpdateGroupList", QStringLiteral("SetCurrentGroup(%1)").arg(c.chosen)}));
  }
  EXPECT_EQ(main_->calls, QStringList{"UpdateOverrideOptions(0)"});

  // Opening a job ends the manager; the next load makes a new one.
  script_.passes = {Open("A")};
  ASSERT_TRUE(mgr_->RunAWBApp());
  EXPECT_EQ(first->calls.last(), "Term");
  loadTab();
  EXPECT_NE(overrides_, first);
  EXPECT_EQ(overrides_->calls.first(), "Init");
}

TEST_F(AppMgrOverridesTest, AFailedStartLeavesTheOptionsAndTheManagerServesTheNextLoads) {
  UseFakeOverrides(overrides_, -1);
  loadTab();
  loadTab();
  EXPECT_EQ(overrides_->calls,
            (QStringList{"Init", "UpdateGroupList", "SetCurrentGroup()", "UpdateGroupList", "SetCurrentGroup()"}));
  EXPECT_TRUE(main_->calls.isEmpty());
}

TEST_F(AppMgrOverridesTest, TheButtonsReachTheManagerAndItsEventsReachTheWindow) {
  // No manager yet: the buttons do nothing.
  long id = 2, type = 0, state = 1;
  QString percent;
  main_->OverridesActionRequest.raise(id, type, state, percent);
  loadTab();
  overrides_->calls.clear();
  struct Case {
    long action, type, state;
    const char* percent;
    const char* call;  // "" none
  } cases[] = {{0, -1, -1, "", "CheckAllDevices"},
               {1, -1, -1, "", "UncheckAllDevices"},
               {2, 0, 0, "55", "OverrideDevices(0,55)"},
               {2, 1, 6, "", "OverrideDevices(6,)"},
               {3, 2, 8, "", "ReleaseDeviceOverrides(2)"},
               {4, -1, -1, "", "ReleaseAll"},
               {5, 0, 1, "", ""},
               {-1, 0, 1, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    overrides_->calls.clear();
    id = c.action;
    type = c.type;
    state = c.state;
    percent = QString::fromLatin1(c.percent);
    main_->OverridesActionRequest.raise(id, type, state, percent);
    EXPECT_EQ(overrides_->calls, c.call[0] ? QStringList{c.call} : QStringList{});
  }

  main_->calls.clear();
  overrides_->LengthyProcess.raise(true);
  long kind = 2;
  overrides_->DisplayOverrideOptions.raise(kind);
  overrides_->UpdateOverrideControls.raise();
  overrides_->LengthyProcess.raise(false);
  EXPECT_EQ(main_->calls,
            (QStringList{"setBusy(1)", "UpdateOverrideOptions(2)", "UpdateOverrideControls", "setBusy(0)"}));

  boxes_
      .expect("Overrides Lost Device Communication",
              "One or more of the devices in the device list is no longer communicating on the link.\nThe command "
              "was successful for communicating devices only. The device list\nwill now be refreshed to display only "
              "communicating devices.\n\nIf you correct the communication problem, select this group's name "
              "from\nthe drop-down list to view the corrected devices again.")
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Exclamation);
  overrides_->LostDeviceCommBeforeOverride.raise();
  boxes_
      .expect("Overrides Lost Device Communication",
              "One or more devices on the link are no longer communicating. The lists of devices\nfor each group "
              "will contain only communicating devices.\n\nIf you correct the communication problem, click on the "
              "group name in the\ndrop-down list to refresh the list of communicating devices for that group.")
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Exclamation);
  overrides_->LostDeviceCommListingDevices.raise();
  EXPECT_EQ(boxes_.remaining(), 0);
}

TEST_F(AppMgrOverridesTest, GetAWBActiveDeviceBindsALiveDeviceOrGivesNothing) {
  loadTab();
  EXPECT_EQ(ask(kBox), nullptr);  // no link yet
  loadLiveTree();
  const auto box = ask(kBox);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsOnline());
  EXPECT_EQ(box->NeuronID(), kBox);
  EXPECT_EQ(box->DisplayName(), "Room 101");  // a box is named by its location
  const auto plain = ask(kPlain);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->NeuronID(), kPlain);

  // Not on the link, not a Neuron ID, or no longer answering: nothing.
  EXPECT_EQ(ask("0B00000000FF"), nullptr);
  EXPECT_EQ(ask(""), nullptr);
  network_->editDevice(kBox)->answers = false;
  EXPECT_EQ(ask(kBox), nullptr);
  EXPECT_NE(ask(kPlain), nullptr);
}

}  // namespace
