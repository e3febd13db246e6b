// The manager's Equipment tab on a simulated network: the selected device
// shown in the job's units, setpoints re-read and sent to the box and read
// back from it, and a box that stops answering.
#include "balancing/core/awb_views_airbalance.h"
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/tests/airbalance_fakes.h"
#include "outside/link/link_device.h"

namespace {

using namespace awbtest;

const QString kLostTitle = QStringLiteral("Device Stopped Communicating Error");

QString LostText(const QString& pairs) { return MMain::LoadResText(3079).replace('|', pairs); }

// The grids' manager as the tab load makes it: the layouts it was asked for,
// answered with the result given.
class LayoutGrid : public IAWBAirBalGrid {
 public:
  explicit LayoutGrid(long result) : result_(result) {}
  long InitAirBalanceGrids(const std::shared_ptr<cAWBUnits>&, bool bIsSeriesBox, long lNumberOfOutlets,
                           jobs::AirflowUnits eJobUnits, const QString& sFlow, const QString& sSize,
                           const QString& sArea, const QString& sVelocity, const QString& sDP) override {
    layouts << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                   .arg(bIsSeriesBox)
                   .arg(lNumberOfOutlets)
                   .arg(jobs::Number(eJobUnits))
                   .arg(sFlow, sSize, sArea, sVelocity, sDP);
    return result_;
  }
  void UpdateSensorRow(AirBalColumn, const QString&) override {}
  long UpdateBoxConfig(bool, long) override { return 0; }
  void InitPrimaryData(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                       const QString&, const QString&, const QString&) override {}
  void InitOutletData(short, const QString&, const QString&, const QString&, const QString&, const QString&,
                      const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                      const QString&, const QString&, const QString&, const QString&) override {}
  void InitVAVTotalData(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                        const QString&, const QString&, const QString&, const QString&) override {}
  bool GridColHasData(AirBalColumn) const override { return false; }
  void ClearGridCol(AirBalColumn, bool) override {}
  void UpdateGridVisible(long, bool) override {}
  void InitCalibration() override {}
  bool CalibrationReady(bool& bTwoPoint) const override { return bTwoPoint = false; }
  void CalculateDesignAirFlow(QString& sDesignFlow, QString& sPercentOfDesignFlow) const override {
    sDesignFlow = "1,200";
    sPercentOfDesignFlow = "95.0";
  }
  void Term() override {}
  QStringList layouts;

 private:
  long result_;
};

class AppMgrEquipmentTest : public AppMgrFixture {
 protected:
  void SetUp() override {
    AppMgrFixture::SetUp();
    UseLinkViews();
    // Every VAV box shown gets a new air-balancing window, named after it.
    AWBViews views = CurrentAWBViews();
    views.createAirBalance = [this] { return windows_.emplace_back(std::make_shared<FakeAirBalance>()); };
    SetAWBViews(std::move(views));
  }
  void TearDown() override {
    AppMgrFixture::TearDown();  // ends the link with the manager
    lonsim::Network::SetCurrent(nullptr);
  }

  // Opens a job in the given units code (0 cfm, 1 L/s, 2 m3/s, 3 m3/min)
  // and loads its tree, which records the network's devices in the job; the
  // job names three of them VAV-101, NV box and Plain.
  void openJob(long eUnits) {
    QDir().mkpath(jobs());
    QFile f(QDir(jobs()).filePath("A.awb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const bool si = eUnits != 0;
    f.write(QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"A","EnglishUnits":%1,)"
                           R"("SIUnits":%2,"SIAirflowUnits":%3}})")
                .arg(si ? "false" : "true", si ? "true" : "false")
                .arg(si ? eUnits - 1 : 0)
                .toUtf8());
    f.close();
    // A new job: no journal of the last one's file is left beside it.
    QFile::remove(QDir(jobs()).filePath("A.awb.journal"));
    mgr_.reset();  // the last case's manager, and the job it holds, go
    if (!main_->mgr) {
      main_->mgr = cAWBAppMgr::Create();
      weak_ = main_->mgr;
    }
    ASSERT_TRUE(run({Open("A")}));
    mgr_ = main_->mgr;
    loadTree();
    tree_ = trees_.back();
    tree_->toggles.clear();  // the discovery's probes
    const auto devices = mgr_->CurrentJob()->Devices();
    devices->Add(kBox, kMakerProgramId, "VAV-101", true, true);
    devices->Add(kNvBox, kMakerProgramId, "NV box", true, true);
    devices->Add(kPlain, "8000010A12030401", "Plain", false, true);
  }
  // A click on the device's node: a live VAV box by its device ID, any
  // other device by its Neuron ID.
  void select(const char* neuronId, AWBNodeType type, bool online) {
    tree_->type = type;
    tree_->selectedOnline = online;
    const bool liveVAV = online && type == AWBNodeType::VAVDevice;
    const QString id = liveVAV ? QString::fromLatin1(neuronId).right(8) : QString::fromLatin1(neuronId);
    main_->calls.clear();
    tree_->NodeClicked.raise(type, id, liveVAV);
  }
  // The flows of the device the tab was handed, as the tab shows them:
  // current, nominal, minimum, maximum, heating minimum, heating maximum.
  QStringList shownFlows(bool online, jobs::AirflowUnits eUnits) const {
    const auto& d = *main_->vavDevice;
    const auto units = mgr_->UnitConverter();
    QStringList out;
    bool bValid = false;
    for (auto getter : {&cAWBDevice::VAVCurrentAirFlow, &cAWBDevice::VAVNominalFlow, &cAWBDevice::VAVMinFlow,
                        &cAWBDevice::VAVMaxFlow, &cAWBDevice::VAVMinHeatFlow, &cAWBDevice::VAVMaxHeatFlow}) {
      const double v = (d.*getter)(bValid);
      out << units->DisplayFlowValue(bValid, online, v, eUnits);
    }
    return out;
  }
  // The box's setpoints as a fresh read of it gives them, in saved-job units.
  QList<long> boxSetpoints(const char* neuronId) {
    cAWBDevice d;
    d.setUnitConverter(UnitsFor(JobIn(false, 0)));  // L/s: saved-job units
    d.setOnlineDevice(std::make_shared<linksvc::LinkDevice>(network_, neuronId));
    bool bValid = false;
    return {std::lround(d.VAVMinFlow(bValid)), std::lround(d.VAVMaxFlow(bValid)), std::lround(d.VAVMinHeatFlow(bValid)),
            std::lround(d.VAVMaxHeatFlow(bValid))};
  }

  std::shared_ptr<lonsim::Network> network_ = UseNetwork();
  std::shared_ptr<FakeTree> tree_;  // the tree of the latest load
  std::shared_ptr<cAWBAppMgr> mgr_;
  std::vector<std::shared_ptr<FakeAirBalance>> windows_;  // every air-balancing window made
};

TEST_F(AppMgrEquipmentTest, AnOnlineBoxShowsItsFlowsInTheJobsUnits) {
  struct Case {
    long eUnits;
    const char* label;
    QStringList setpoints;  // nominal, minimum, maximum, heating minimum, heating maximum
  };
  const Case cases[] = {
      {0, "cfm", {"901", "212", "848", "318", "636"}},
      {1, "L/s", {"425", "100", "400", "150", "300"}},
      {2, "m3/s", {"0.425", "0.100", "0.400", "0.150", "0.300"}},
      {3, "m3/min", {"25.5", "6.0", "24.0", "9.0", "18.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    openJob(c.eUnits);
    select(kBox, AWBNodeType::VAVDevice, true);
    ASSERT_EQ(main_->shown.back(), AWBMainTab::Equipment);
    const QString label = mgr_->UnitConverter()->GetUnitsLabel(jobs::ValueCategory::Airflow);
    EXPECT_EQ(main_->calls, (QStringList{QStringLiteral("setVAVTabData(1,1,%1,%2)").arg(c.eUnits).arg(label),
                                         "setShowResultsGrid(0)"}));
    ASSERT_TRUE(main_->vavDevice);
    EXPECT_EQ(main_->vavDevice->DisplayName(), "VAV-101");
    EXPECT_EQ(windows_.back()->tag, kBox);
    const QStringList flows = shownFlows(true, static_cast<jobs::AirflowUnits>(c.eUnits));
    EXPECT_EQ(flows.mid(1), c.setpoints);
    EXPECT_NE(flows[0], "---");  // the box's current airflow
    main_->Unload();             // the next case opens the job with a new manager
  }
}

TEST_F(AppMgrEquipmentTest, OfflineAndOtherDevicesShowTheJobsDeviceWithoutFlows) {
  openJob(1);
  // An offline VAV box: its stored name and Neuron ID, every flow "---".
  select(kBox, AWBNodeType::VAVDevice, false);
  EXPECT_EQ(main_->calls, (QStringList{"setVAVTabData(1,0,1,L/s)", "setShowResultsGrid(0)"}));
  EXPECT_EQ(main_->vavDevice->DisplayName(), "VAV-101");
  EXPECT_EQ(main_->vavDevice->NeuronID(), kBox);
  EXPECT_EQ(shownFlows(false, jobs::AirflowUnits::LitresPerSecond), QStringList(6, "---"));
  EXPECT_TRUE(tree_->toggles.empty());  // no probe

  // Another device, live.
  select(kPlain, AWBNodeType::OtherDevice, true);
  EXPECT_EQ(main_->calls, (QStringList{"setVAVTabData(0,1,1,L/s)", "setShowResultsGrid(0)"}));
  EXPECT_EQ(main_->vavDevice->DisplayName(), "Plain");
  EXPECT_EQ(windows_.back()->tag, kPlain);
  EXPECT_EQ(main_->onlineVAV.back(), (std::pair{false, false}));
}

TEST_F(AppMgrEquipmentTest, SetpointsSentAreWhatTheBoxReadsBackAndReRead) {
  struct Case {
    const char* neuronId;
    long eUnits;
    QStringList texts;  // as the window shows and sends them
    QList<long> onBox;  // L/s
  };
  const Case cases[] = {
      {kBox, 1, {"120", "380", "140", "320"}, {120, 380, 140, 320}},
      // Shown with grouping in cfm: 1,200 cfm is 566 L/s, not 1.
      {kBox, 0, {"250", "1,200", "300", "1,000"}, {118, 566, 142, 472}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neuronId);
    openJob(c.eUnits);
    select(c.neuronId, AWBNodeType::VAVDevice, true);
    QStringList t = c.texts;
    bool bSucceeded = false;
    main_->DownloadSetpoints.raise(t[0], t[1], t[2], t[3], bSucceeded);
    EXPECT_TRUE(bSucceeded);
    EXPECT_EQ(boxSetpoints(c.neuronId), c.onBox);
    // The job keeps no setpoints: nothing of them was saved.
    EXPECT_EQ(mgr_->CurrentJob()->Devices()->Item(c.neuronId)->NeuronID(), c.neuronId);

    // Revert to Saved: a new device object on the box, in the job's units.
    std::shared_ptr<cAWBDevice> oDevice = std::make_shared<cAWBDevice>();
    auto eJobUnits = jobs::AirflowUnits::Cfm;
    bool bCancel = true;
    main_->UploadSetpoints.raise(oDevice, eJobUnits, bCancel);
    EXPECT_FALSE(bCancel);
    EXPECT_EQ(jobs::Number(eJobUnits), c.eUnits);
    ASSERT_TRUE(oDevice);
    bool bValid = false;
    EXPECT_EQ(mgr_->UnitConverter()->DisplayFlowValue(true, true, oDevice->VAVMinFlow(bValid), eJobUnits),
              c.eUnits == 0 ? "250" : c.texts[0]);
    main_->Unload();  // the next case opens the job with a new manager
  }
}

TEST_F(AppMgrEquipmentTest, ABoxWithSetpointVariablesTakesThemAndADeviceWithoutSetpointsReportsFailure) {
  openJob(1);
  select(kNvBox, AWBNodeType::VAVDevice, true);
  QString a = "90", b = "410", c = "110", d = "290";
  bool bSucceeded = false;
  main_->DownloadSetpoints.raise(a, b, c, d, bSucceeded);
  EXPECT_TRUE(bSucceeded);
  QStringList values;  // maximum, heating maximum, minimum, heating minimum
  for (int i = 0; i < 4; ++i)
    values << QString::fromLatin1(network_->findDevice(kNvBox)->networkVariables[i].value.toHex().toUpper());
  EXPECT_EQ(values, (QStringList{"019A", "0122", "005A", "006E"}));

  // A variable that refuses the write: the send failed, nothing more.
  network_->editDevice(kNvBox)->networkVariables[0].writable = false;
  bSucceeded = true;
  EXPECT_NO_THROW(main_->DownloadSetpoints.raise(a, b, c, d, bSucceeded));
  EXPECT_FALSE(bSucceeded);

  select(kPlain, AWBNodeType::OtherDevice, true);
  bSucceeded = true;
  main_->DownloadSetpoints.raise(a, b, c, d, bSucceeded);
  EXPECT_FALSE(bSucceeded);
}

TEST_F(AppMgrEquipmentTest, ALiveBoxTheJobDoesNotHoldIsShownAsRead) {
  // On the link, but silent while the link was searched: never recorded in the job.
  network_->setAnswering(kForeignBox, false);
  openJob(1);
  ASSERT_FALSE(mgr_->CurrentJob()->Devices()->Item(kForeignBox));
  network_->setAnswering(kForeignBox, true);
  select(kForeignBox, AWBNodeType::VAVDevice, true);
  EXPECT_EQ(main_->calls, (QStringList{"setVAVTabData(1,1,1,L/s)", "setShowResultsGrid(0)"}));
  EXPECT_EQ(main_->vavDevice->NeuronID(), kForeignBox);
  EXPECT_EQ(windows_.back()->tag, kForeignBox);
}

TEST_F(AppMgrEquipmentTest, ABoxThatStopsAnsweringShowsTheMessageWithItsNeuronIDInPairs) {
  openJob(1);
  select(kBox, AWBNodeType::VAVDevice, true);
  const QList<long> before = boxSetpoints(kBox);
  network_->editDevice(kBox)->answers = false;
  tree_->toggles.clear();

  boxes_.expect(kLostTitle, LostText("0B-00-00-00-00-01"))
      .buttons(platform::mb::OKOnly)
      .icon(platform::mb::Exclamation);
  std::shared_ptr<cAWBDevice> oDevice = std::make_shared<cAWBDevice>();
  auto eJobUnits = jobs::AirflowUnits::Cfm;
  bool bCancel = false;
  main_->UploadSetpoints.raise(oDevice, eJobUnits, bCancel);
  EXPECT_TRUE(bCancel);
  EXPECT_FALSE(oDevice);
  EXPECT_EQ(boxes_.remaining(), 0);

  boxes_.expect(kLostTitle, LostText("0B-00-00-00-00-01"));
  QString a = "50", b = "60", c = "70", d = "80";
  bool bSucceeded = true;
  main_->DownloadSetpoints.raise(a, b, c, d, bSucceeded);
  EXPECT_FALSE(bSucceeded);
  EXPECT_EQ(tree_->toggles, (std::vector<std::pair<bool, QString>>{{false, kBox}, {false, kBox}}));
  network_->editDevice(kBox)->answers = true;
  EXPECT_EQ(boxSetpoints(kBox), before);  // nothing was written

  // Selected while silent: the tab shows a fresh object's zeros as flows.
  network_->editDevice(kBox)->answers = false;
  select(kBox, AWBNodeType::VAVDevice, true);
  EXPECT_EQ(main_->calls, (QStringList{"setVAVTabData(1,1,1,L/s)", "setShowResultsGrid(0)"}));
  EXPECT_EQ(shownFlows(true, jobs::AirflowUnits::LitresPerSecond), QStringList(6, "0"));
  EXPECT_EQ(main_->vavDevice->NeuronID(), kBox);
}

TEST_F(AppMgrEquipmentTest, AVAVBoxStartsItsAirBalanceObjectsAfreshAndShowsStoredResults) {
  std::vector<std::shared_ptr<LayoutGrid>> grids;
  long gridResult = 0;
  AWBViews views = CurrentAWBViews();
  views.createAirBalGrid = [&](IAWBMain&, IAirBalance&) {
    return grids.emplace_back(std::make_shared<LayoutGrid>(gridResult));
  };
  SetAWBViews(views);
  openJob(1);
  const auto stored = mgr_->CurrentJob()->Devices()->Item(kBox)->AirBalanceData();
  stored->Outlets()->setCount(3);
  stored->setFanConfig(2);  // series

  // A box with stored outlets: grids laid out for them, design airflow shown.
  select(kBox, AWBNodeType::VAVDevice, true);
  ASSERT_EQ(windows_.size(), 1u);
  EXPECT_EQ(windows_[0]->tag, kBox);
  EXPECT_EQ(grids[0]->layouts, QStringList{"1,3,1,L/s,cm,m2,m/s,Pa"});
  EXPECT_EQ(main_->calls,
            (QStringList{"setVAVTabData(1,1,1,L/s)", "UpdateDesignAirFlow(1,200,95.0)", "setShowResultsGrid(1)"}));

  // Another device keeps them; the next VAV box unloads the window.
  select(kPlain, AWBNodeType::OtherDevice, true);
  EXPECT_EQ(windows_.size(), 1u);
  EXPECT_EQ(windows_[0]->unloads, 0);
  EXPECT_EQ(main_->calls, (QStringList{"setVAVTabData(0,1,1,L/s)", "setShowResultsGrid(0)"}));
  select(kNvBox, AWBNodeType::VAVDevice, true);
  EXPECT_EQ(windows_[0]->unloads, 1);
  ASSERT_EQ(windows_.size(), 2u);
  EXPECT_EQ(windows_[1]->tag, kNvBox);
  // No outlets: laid out empty, results hidden.
  EXPECT_EQ(grids[1]->layouts, QStringList{"0,0,1,L/s,cm,m2,m/s,Pa"});
  EXPECT_EQ(main_->calls, (QStringList{"setVAVTabData(1,1,1,L/s)", "setShowResultsGrid(0)"}));

  // An offline box: the new window is named after it, not the box before.
  select(kBox, AWBNodeType::VAVDevice, false);
  EXPECT_EQ(windows_.back()->tag, kBox);

  // Grids that cannot be laid out keep the results hidden.
  gridResult = 1;
  select(kBox, AWBNodeType::VAVDevice, true);
  EXPECT_EQ(main_->calls, (QStringList{"setVAVTabData(1,1,1,L/s)", "setShowResultsGrid(0)"}));
}

}  // namespace
