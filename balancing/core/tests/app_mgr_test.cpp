// The application manager with fake views: the welcome loop's paths, the
// routing of the main window's events, tab enabling, the ending of the held
// views and the manager's own lifetime while it runs.
#include "balancing/core/tests/airbalance_fakes.h"
#include "outside/link/link_manager.h"
#include "platform/boundary.h"
#include "platform/testing/file_calls.h"
#include "platform/testing/file_system_cases.h"

#include <cerrno>
#include <cstring>

namespace {

using namespace awbtest;
using helpers::RegistryHelper;

class AppMgrTest : public AppMgrFixture {};

TEST_F(AppMgrTest, OpeningASavedJobOpensItWithItsUnits) {
  writeJob("North Wing");
  EXPECT_TRUE(run({Open("North Wing")}));
  auto mgr = main_->mgr;
  ASSERT_TRUE(mgr->CurrentJob());
  EXPECT_EQ(mgr->CurrentJob()->Header()->JobName(), "North Wing");
  EXPECT_TRUE(mgr->UnitConverter());
  EXPECT_EQ(script_.listsShown, (std::vector<QStringList>{{"North Wing"}}));
  EXPECT_EQ(main_->unloads, 0);
}

TEST_F(AppMgrTest, CreatingAJobSavesItUnderItsNameAndLeavesNoTemporaryJob) {
  // Cancelled, named as the temporary job and a name in use bring the
  // welcome dialog back; the fourth pass creates the job.
  writeJob("Taken");
  boxes_
      .expect("Job Name Error",
              "A job named Taken is already saved. Enter another job name, or open the saved job from the job list.")
      .answer(platform::mr::OK);
  EXPECT_TRUE(run({Create({}), Create(cAWBAppMgr::kTempJobName), Create("Taken"), Create("South Wing")}));
  EXPECT_EQ(script_.welcomesMade, 4);
  EXPECT_EQ(main_->mgr->CurrentJob()->Header()->JobName(), "South Wing");
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("South Wing.awb")));
  EXPECT_FALSE(QFile::exists(QDir(jobs()).filePath(QString(cAWBAppMgr::kTempJobName) + ".awb")));
}

// A failure is told with the store's reason; a deletion that failed once
// the job's file went (its journal left) lists the job no more.
TEST_F(AppMgrTest, DeletingAJobRefreshesTheListOrReportsTheFailure) {
  writeJob("A");
  writeJob("B");
  writeJob("C");
  writeJob("D");
  platform::testing::WriteAll(QDir(jobs()).filePath("D.awb.journal"), "");
  const QString failed =
      "An error occurred while deleting the file %1.awb. This file may already have been deleted "
      "by another process.";
  const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
  boxes_.expect("File Deletion Error", failed.arg("Gone")).answer(platform::mr::OK);
  boxes_
      .expect("File Deletion Error",
              failed.arg("C") + "\n\nC.awb could not be removed (" + eio + "): the job is kept as it was.")
      .answer(platform::mr::OK);
  boxes_
      .expect("File Deletion Error", failed.arg("D") +
                                         "\n\nD.awb was removed. Its journal D.awb.journal could not "
                                         "be removed (" +
                                         eio + ").")
      .answer(platform::mr::OK);
  platform::testing::RecordedFileCalls calls(jobs());
  calls.Fail("unlink C.awb", EIO);
  calls.Fail("unlink D.awb.journal", EIO);
  EXPECT_TRUE(run({Open("B", {"A", "Gone", "C", "D"})}));
  EXPECT_FALSE(QFile::exists(QDir(jobs()).filePath("A.awb")));
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("C.awb")));
  // The first list, then the list after each deletion the job went with.
  EXPECT_EQ(script_.listsShown, (std::vector<QStringList>{{"A", "B", "C", "D"}, {"B", "C", "D"}, {"B", "C"}}));
}

TEST_F(AppMgrTest, OpenAnotherJobDoesNotDeleteTheJobStillOpen) {
  writeJob("A");
  writeJob("a");
  writeJob("B");
  ASSERT_TRUE(run({Open("A")}));
  const auto mgr = main_->mgr;  // Open Another Job: the same manager
  boxes_
      .expect("Job Is Open",
              "The job A is open and cannot be deleted now. Open another job first; then A can be deleted from the "
              "job list.")
      .icon(platform::mb::Exclamation);
  // The open job is refused (a job whose name differs in case is not it);
  // once a new job is begun, the old one is no longer open.
  script_.passes = {WelcomePass{true, {}, {"A", "a"}, {}}, Open("B", {"A"})};
  EXPECT_TRUE(mgr->RunAWBApp());
  EXPECT_EQ(script_.listsShown,
            (std::vector<QStringList>{{"A", "a", "B"}, {"A", "a", "B"}, {"A", "B"}, {"A", "B"}, {"B"}}));
  EXPECT_EQ(mgr->CurrentJob()->Header()->JobName(), "B");
}

TEST_F(AppMgrTest, JobFilesLeftOutOfTheListAreToldOnce) {
  writeJob("A");
  QFile broken(QDir(jobs()).filePath("Broken.awb"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("{");
  broken.close();
  boxes_
      .expect("Jobs Left Out of the List",
              "These job files in " + jobs() +
                  " are not in the job list, because they cannot be opened:\n\nBroken.awb: line 1, column 2: "
                  "unterminated object")
      .icon(platform::mb::Exclamation);
  EXPECT_TRUE(run({Create({}), Open("A")}));
  EXPECT_EQ(script_.welcomesMade, 2);
}

TEST_F(AppMgrTest, QuittingUnloadsTheMainWindowAndReleasesTheManagerOnlyAfterTheLoop) {
  EXPECT_FALSE(run({Quit()}));
  EXPECT_EQ(main_->unloads, 1);
  EXPECT_TRUE(weak_.expired());  // released by the window, gone once the loop returned
}

TEST_F(AppMgrTest, QuittingDuringOpenAnotherJobRequestsNoTreeLoad) {
  const auto network = awbtest::UseNetwork();
  UseLinkViews();
  writeJob("A");
  EXPECT_TRUE(run({Open("A")}));
  main_->AWBLoadDeviceTree.raise(true);
  EXPECT_EQ(waits_.size(), 1u);  // each load shows a wait window and makes a tree
  EXPECT_EQ(trees_.size(), 1u);
  const auto mgr = main_->mgr;  // the window's restart keeps the same manager
  script_.passes = {Quit()};
  EXPECT_FALSE(mgr->RunAWBApp());
  main_->AWBLoadDeviceTree.raise(false);  // a restarting window's load
  EXPECT_EQ(waits_.size(), 1u);
  EXPECT_EQ(trees_.size(), 1u);
  lonsim::Network::SetCurrent(nullptr);
}

// Without a jobs folder the tool says why, its main window goes and it ends
// with 1; no tree is asked for.
TEST_F(AppMgrTest, AFailedInitIsToldEndsTheProgramAndRequestsNoTreeLoad) {
  RegistryHelper::WriteString(RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix", "DataFolder",
                              "/proc/no-such-folder");
  boxes_
      .expect("No Jobs Folder",
              "Palix Air and Water Balancing Tool cannot make the folder /proc/no-such-folder/Palix AWB it keeps its "
              "jobs in, and without it can keep no job. It will now close.\n\n/proc/no-such-folder: No such file or "
              "directory")
      .icon(platform::mb::Critical);
  const auto mgr = main_->mgr;
  EXPECT_FALSE(mgr->InitAWBApp(main_));
  EXPECT_EQ(main_->unloads, 1);
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
  UseLinkViews();
  main_->AWBLoadDeviceTree.raise(true);
  EXPECT_TRUE(waits_.empty());
  EXPECT_TRUE(trees_.empty());
  EXPECT_EQ(script_.welcomesMade, 0);
}

TEST_F(AppMgrTest, TheThirteenEventsReachTheirAreasAndTabLoadsEnableTheEquipmentTabForDevicesOnly) {
  writeJob("A");
  ASSERT_TRUE(run({Open("A")}));
  const auto mgr = main_->mgr;
  FakeMain& w = *main_;
  QString s1, s2, s3, s4;
  bool b = false;
  long n = 0, n2 = 0, n3 = 0;
  auto units = jobs::AirflowUnits::Cfm;
  std::shared_ptr<cAWBDevice> device;
  w.CreateNewGroup.raise();
  w.DeleteGroup.raise(s1);
  w.GroupActionRequest.raise(n);
  w.SaveCurrentGroup.raise();
  // Without a link the Equipment tab's box does not answer.
  const QString lost = MMain::LoadResText(3079).replace('|', QString());
  boxes_.expect("Device Stopped Communicating Error", lost);
  boxes_.expect("Device Stopped Communicating Error", lost);
  w.DownloadSetpoints.raise(s1, s2, s3, s4, b);
  w.UploadSetpoints.raise(device, units, b);
  w.StartAirBalance.raise(b);
  w.OverridesActionRequest.raise(n, n2, n3, s1);
  boxes_.expect("Job Report Written",
                "The report of the job A was written to:\n\n" + QDir(jobs()).filePath("A Report.txt"));
  w.CreateJobReport.raise();

  // Tab loads: no tree disables the Equipment tab; a device node enables it.
  std::shared_ptr<FakeOverrides> overrides;
  UseFakeOverrides(overrides);
  AWBViews views = CurrentAWBViews();
  views.createWaterGrid = [](IAWBMain&) { return std::make_shared<FakeWaterGrid>(); };
  SetAWBViews(std::move(views));
  for (long tab = 0; tab <= 4; ++tab) w.AWBLoadMainTab.raise(tab);
  EXPECT_EQ(w.enabled.back(), std::make_pair(AWBMainTab::Equipment, false));
  const auto network = UseNetwork(QJsonArray{});  // a tree of the job's devices only
  UseLinkViews();
  loadTree();
  struct Case {
    AWBNodeType node;
    bool enabled;
  };
  for (const Case c : {Case{AWBNodeType::Root, false}, Case{AWBNodeType::Group, false},
                       Case{AWBNodeType::VAVDevice, true}, Case{AWBNodeType::OtherDevice, true}}) {
    trees_.back()->type = c.node;
    w.enabled.clear();
    long tab = 1;
    w.AWBLoadMainTab.raise(tab);
    EXPECT_EQ(w.enabled, (std::vector<std::pair<AWBMainTab, bool>>{{AWBMainTab::Equipment, c.enabled}}))
        << MMain::Number(c.node);
  }

  // Saving on request writes the job.
  QFile::remove(QDir(jobs()).filePath("A.awb"));
  w.SaveCurrentJob.raise();
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("A.awb")));
  lonsim::Network::SetCurrent(nullptr);
}

// The tool saves on its own after every change and tells a failure once;
// the job page's Save is the technician's own, and is never left unanswered.
TEST_F(AppMgrTest, EachSaveTheTechnicianAsksForTellsItsFailure) {
  writeJob("A");
  ASSERT_TRUE(run({Open("A")}));
  main_->mgr->CurrentJob()->Header()->setJobName("a/b");
  for (int i = 0; i < 2; ++i)
    boxes_.expect("Job Not Saved", "The job a/b could not be saved:\n\n\"a/b\" cannot be the name of a job file.")
        .icon(platform::mb::Exclamation);
  main_->SaveCurrentJob.raise();
  main_->SaveCurrentJob.raise();
}

TEST_F(AppMgrTest, TreeClicksRememberTheNodeAndShowItsTab) {
  const auto network = UseNetwork(QJsonArray{});
  UseLinkViews();
  writeJob("A");
  ASSERT_TRUE(run({Open("A")}));
  loadTree();
  FakeTree& tree = *trees_.back();
  tree.NodeClicked.raise(AWBNodeType::Root, "A", false);
  tree.NodeClicked.raise(AWBNodeType::AllVAVBoxes, "All VAV Boxes", false);
  tree.NodeClicked.raise(AWBNodeType::OtherEquipment, "Other Equipment", false);
  tree.NodeClicked.raise(AWBNodeType::Group, "Floor 1", false);
  tree.NodeClicked.raise(AWBNodeType::VAVDevice, "00000001", true);
  tree.NodeClicked.raise(AWBNodeType::OtherDevice, "0B0000000004", false);
  EXPECT_EQ(main_->shown, (std::vector<AWBMainTab>{AWBMainTab::Job, AWBMainTab::Groups, AWBMainTab::Groups,
                                                   AWBMainTab::Groups, AWBMainTab::Equipment, AWBMainTab::Equipment}));
  EXPECT_EQ(main_->onlineVAV, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
  lonsim::Network::SetCurrent(nullptr);
}

// Views whose endings fail, each noting its name first.
class FailingWait : public FakeWait {
 public:
  explicit FailingWait(std::vector<std::string>& log) : log_(log) {}
  void Unload() override {
    log_.push_back("wait");
    platform::Raise(platform::err::InvalidProcedureCall);
  }
  std::vector<std::string>& log_;
};
class FailingAirBalance : public FakeAirBalance {
 public:
  explicit FailingAirBalance(std::vector<std::string>& log) : log_(log) {}
  void Unload() override {
    log_.push_back("ab");
    platform::Raise(platform::err::InvalidProcedureCall);
  }
  std::vector<std::string>& log_;
};
class FailingGroups : public FakeGroups {
 public:
  explicit FailingGroups(std::vector<std::string>& log) : log_(log) {}
  void Term() override {
    log_.push_back("groups");
    platform::Raise(platform::err::InvalidProcedureCall);
  }
  std::vector<std::string>& log_;
};
class FailingTree : public FakeTree {
 public:
  explicit FailingTree(std::vector<std::string>& log) : FakeTree(AWBNodeType::VAVDevice), log_(log) {}
  void Term() override {
    log_.push_back("tree");
    platform::Raise(platform::err::InvalidProcedureCall);
  }
  std::vector<std::string>& log_;
};

TEST_F(AppMgrTest, TermRunsEveryStepWhenEachFailsAndANewJobEndsTheTabManagers) {
  const auto network = UseNetwork(QJsonArray{});
  UseLinkViews();
  std::vector<std::string> log;
  AWBViews views = CurrentAWBViews();
  views.createFindingEquipment = [&log] { return std::make_shared<FailingWait>(log); };
  views.createTree = [&log](IAWBMain&) { return std::make_shared<FailingTree>(log); };
  views.createGroups = [&log](IAWBMain&) { return std::make_shared<FailingGroups>(log); };
  views.createAirBalance = [&log] { return std::make_shared<FailingAirBalance>(log); };
  SetAWBViews(views);
  writeJob("A");
  ASSERT_TRUE(run({Open("A")}));
  const auto mgr = main_->mgr;
  // Ended while discovery runs (the wait window up), with the Groups tab
  // loaded and the tree's VAV box shown on the Equipment tab.
  main_->AWBLoadDeviceTree.raise(true);
  for (long tab : {static_cast<long>(AWBMainTab::Groups), static_cast<long>(AWBMainTab::Equipment)})
    main_->AWBLoadMainTab.raise(tab);
  ASSERT_TRUE(linksvc::LinkServicesApp::Global().CurrentLink());
  EXPECT_NO_THROW(mgr->TermAWBApp());
  EXPECT_EQ(log, (std::vector<std::string>{"ab", "wait", "groups", "tree"}));
  EXPECT_FALSE(linksvc::LinkServicesApp::Global().CurrentLink());  // the last step, ending the link, ran too

  // Opening another job ends the previous job's Water manager: the next
  // valve count makes a new one.
  std::vector<std::shared_ptr<FakeWaterGrid>> grids;
  views.createWaterGrid = [&grids](IAWBMain&) { return grids.emplace_back(std::make_shared<FakeWaterGrid>()); };
  SetAWBViews(views);
  long valves = 2;
  main_->StartWaterBalance.raise(valves);
  ASSERT_EQ(grids.size(), 1u);
  script_.passes = {Open("A")};
  EXPECT_TRUE(mgr->RunAWBApp());
  EXPECT_EQ(grids[0]->terms, 1);
  main_->StartWaterBalance.raise(valves);
  EXPECT_EQ(grids.size(), 2u);
  main_->Unload();  // while the log the failing views write to lives
  lonsim::Network::SetCurrent(nullptr);
}

}  // namespace
