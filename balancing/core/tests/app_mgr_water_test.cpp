// The manager's Water tab with a fake valve grid: the valve count applied,
// shown and saved, and every edited valve cell stored in the job in
// saved-job units and shown again in display units when the tab reloads.
#include "balancing/core/tests/fake_views.h"
#include "outside/jobs/job_file.h"

namespace {

using namespace awbtest;

class AppMgrWaterTest : public AppMgrFixture {
 protected:
  void SetUp() override {
    AppMgrFixture::SetUp();
    AWBViews views = CurrentAWBViews();
    views.createWaterGrid = [this](IAWBMain& main) {
      EXPECT_EQ(&main, main_.get());  // bound to the window the manager holds
      grids_.push_back(std::make_shared<FakeWaterGrid>());
      return grids_.back();
    };
    SetAWBViews(std::move(views));
  }
  void writeJobWithUnits(const QString& name, bool si) const {
    QDir().mkpath(jobs());
    QFile f(QDir(jobs()).filePath(name + ".awb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"%1","EnglishUnits":%2,)"
                           R"("SIUnits":%3}})")
                .arg(name, si ? "false" : "true", si ? "true" : "false")
                .toUtf8());
  }
  // The job as its file holds it now.
  std::shared_ptr<jobs::Job> saved(const QString& name) const {
    QFile f(QDir(jobs()).filePath(name + ".awb"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    auto job = std::make_shared<jobs::Job>(jobs());
    jobs::ReadJobFile(f.readAll(), f.fileName(), *job);
    return job;
  }
  void loadWaterTab() {
    long tab = static_cast<long>(AWBMainTab::Water);
    main_->AWBLoadMainTab.raise(tab);
  }
  void apply(long n) { main_->StartWaterBalance.raise(n); }
  FakeWaterGrid& grid() { return *grids_.back(); }

  std::vector<std::shared_ptr<FakeWaterGrid>> grids_;
};

TEST_F(AppMgrWaterTest, AValveCountMakesTheGridAndIsSavedAndTheSameCountAgainDoesNothing) {
  writeJob("A");
  ASSERT_TRUE(run({Open("A")}));
  // A job without valves shows 0 and lays out no valve rows; the grid is
  // given the job's unit labels, and no manager is kept.
  loadWaterTab();
  EXPECT_EQ(main_->waterValves, 0);
  ASSERT_EQ(grids_.size(), 1u);
  EXPECT_EQ(grid().calls, QStringList{"InitWaterGrid(0,in.,gpm,ft. H2O)"});

  // A count the grid refuses stores nothing and keeps no manager.
  apply(0);
  ASSERT_EQ(grids_.size(), 2u);
  EXPECT_EQ(grid().calls, QStringList{"InitWaterGrid(0,in.,gpm,ft. H2O)"});
  EXPECT_EQ(saved("A")->WaterData()->ValveCount(), 0);

  apply(3);  // a new grid, as none was kept
  ASSERT_EQ(grids_.size(), 3u);
  EXPECT_EQ(grid().calls, QStringList{"InitWaterGrid(3,in.,gpm,ft. H2O)"});
  EXPECT_TRUE(grid().hasUnits);
  EXPECT_EQ(saved("A")->WaterData()->ValveCount(), 3);

  // The same count again: no call, no save.
  QFile::remove(QDir(jobs()).filePath("A.awb"));
  apply(3);
  EXPECT_EQ(grid().calls.size(), 1);
  EXPECT_FALSE(QFile::exists(QDir(jobs()).filePath("A.awb")));

  // More valves, then fewer: the grid's rows follow and the job is saved at once.
  grid().Edit(1, 1, "Boiler room");
  apply(5);
  EXPECT_EQ(grid().calls.last(), "UpdateValveQty(5)");
  EXPECT_EQ(saved("A")->WaterData()->ValveCount(), 5);
  EXPECT_EQ(saved("A")->WaterData()->Item(1)->Location(), "Boiler room");
  apply(2);
  EXPECT_EQ(grid().calls.last(), "UpdateValveQty(2)");
  EXPECT_EQ(saved("A")->WaterData()->ValveCount(), 2);
  EXPECT_EQ(grids_.size(), 3u);

  // The tab loaded again shows the count and lays out a new grid with the valves.
  loadWaterTab();
  EXPECT_EQ(main_->waterValves, 2);
  ASSERT_EQ(grids_.size(), 4u);
  EXPECT_EQ(grid().rows, (std::vector<QStringList>{{"Boiler room", "", "", "", "", ""}, QStringList(6, "")}));
  // Only the newest grid's edits reach the job.
  grids_[2]->UpdateDeviceValve.raise(short{1}, 1L, QStringLiteral("stale"));
  EXPECT_EQ(main_->mgr->CurrentJob()->WaterData()->Item(1)->Location(), "Boiler room");
}

TEST_F(AppMgrWaterTest, EditedValvesAreSavedInSavedJobUnitsAndReadTheSameAfterReloading) {
  struct Case {
    bool si;
    long column;
    QString entered;
    QString saved;  // the job file's text
    QString shown;  // the cell's text after reloading
  };
  const Case cases[] = {
      {false, 1, "Boiler room", "Boiler room", "Boiler room"},
      {false, 2, "1.5", "3.81", "1.5"},        // inches -> cm
      {false, 3, "2.25", "2.25", "2.25"},      // as entered
      {false, 4, "12", "0.7570823568", "12"},  // gpm -> L/s
      {false, 5, "10.5", "31.38429", "10.5"},  // ft. H2O -> kPa
      {false, 6, "1,234.5", "77.8848474558", "1234.5"},
      {false, 5, "", "", ""},  // an emptied cell
      {true, 2, "3.81", "3.81", "3.81"},
      {true, 5, "31.4", "31.4", "31.4"},
      {true, 6, "7.5", "7.5", "7.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 column %2 %3").arg(c.si ? "SI" : "IP").arg(c.column).arg(c.entered).toStdString());
    const QString name = c.si ? "SI" : "IP";
    writeJobWithUnits(name, c.si);
    ASSERT_TRUE(run({Open(name)}));
    loadWaterTab();
    apply(2);
    grid().Edit(2, c.column, c.entered);

    const auto job = saved(name);
    const auto& valve = *job->WaterData()->Item(2);
    const QString fields[] = {valve.Location(),   valve.Size(),     valve.Setting(),
                              valve.DesignFlow(), valve.Pressure(), valve.ActualFlow()};
    EXPECT_EQ(fields[c.column - 1], c.saved);

    // Another job opened and this one again: the tab shows what was entered.
    script_.passes = {Open(name)};
    ASSERT_TRUE(main_->mgr->RunAWBApp());
    loadWaterTab();
    EXPECT_EQ(main_->waterValves, 2);
    EXPECT_EQ(grid().rows.at(1).at(static_cast<int>(c.column) - 1), c.shown);
    EXPECT_EQ(grid().calls.first(), c.si ? "InitWaterGrid(2,cm,L/s,kPa)" : "InitWaterGrid(2,in.,gpm,ft. H2O)");
    main_->Unload();
    main_->mgr = cAWBAppMgr::Create();
    weak_ = main_->mgr;
  }
}

TEST_F(AppMgrWaterTest, AnUnknownColumnChangesNoValveButTheJobIsSaved) {
  writeJob("A");
  ASSERT_TRUE(run({Open("A")}));
  apply(1);
  grid().Edit(1, 2, "4");
  QFile::remove(QDir(jobs()).filePath("A.awb"));
  grid().UpdateDeviceValve.raise(short{1}, 7L, QStringLiteral("9"));
  const auto job = saved("A");
  const auto& valve = *job->WaterData()->Item(1);
  EXPECT_EQ(valve.Size(), "10.16");
  EXPECT_EQ(QStringList({valve.Location(), valve.Setting(), valve.DesignFlow(), valve.Pressure(), valve.ActualFlow()}),
            QStringList(5, ""));
}

}  // namespace
