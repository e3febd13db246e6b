#pragma once
// Air balancing with fake views on lonsim: a set-up dialog that answers as
// scripted, an air-balancing window that shows the gain and offset as the
// real one does, a grid manager that keeps its cells, sums its outlets and
// raises the grid's events on each edit, and a fixture with a job holding
// lonsim's VAV box, the live link open and the box selected on the tree.
#include "balancing/core/tests/core_fixture.h"
#include "balancing/core/tests/fake_views.h"
#include "common/MCommonCEAPI.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/jobs/units_helper.h"
#include "outside/lonsim/vav_box.h"
#include "platform/clock.h"
#include "platform/format.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace awbtest {

// The set-up dialog: OK (or Cancel) with the values it was given, the
// outlet count and fan configuration replaced where scripted.
class FakeSetup : public IAirBalanceSetup {
 public:
  struct Script {
    bool ok = true;
    std::optional<long> outlets, fan;
    QStringList inits;  // "name fan maker inlet outlets" of every Init
    int unloads = 0;
  };
  explicit FakeSetup(Script& s) : s_(s) {}
  void Init(const QString& name, long fan, long maker, long inlet, long outlets) override {
    s_.inits << QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(fan).arg(maker).arg(inlet).arg(outlets);
    fan_ = fan, maker_ = maker, inlet_ = inlet, outlets_ = outlets;
  }
  Flow ShowModal(IAWBMain&) override { return Flow::GoOn; }
  bool OKClicked(long& fan, long& maker, long& inlet, long& outlets) const override {
    fan = s_.fan.value_or(fan_), maker = maker_, inlet = inlet_, outlets = s_.outlets.value_or(outlets_);
    return s_.ok;
  }
  void Unload() override { ++s_.unloads; }

 private:
  Script& s_;
  long fan_ = 0, maker_ = 0, inlet_ = 0, outlets_ = 0;
};

// The air-balancing window: its labels as the real one shows them, and the
// technician's button presses as its events.
class FakeAirBalance : public IAirBalance {
 public:
  void Unload() override { ++unloads; }
  void setTag(const QString& s) override { tag = s; }
  QString Tag() const override { return tag; }
  void InitAirBalancing(const QString& name, const QString& maker, const QString& inlet, bool series,
                        const QString& outlets, const QString& units, const QString& tens, bool enableCalc) override {
    inits << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                 .arg(name, maker, inlet)
                 .arg(series)
                 .arg(outlets, units, tens)
                 .arg(enableCalc);
    allowCalc = allowSave = enableCalc;
  }
  void setAllowCalibrationCalc(bool calc, bool save) override {
    allowCalc = calc;
    allowSave = save;
  }
  void UpdateFlowGainOffset(QString& gain, QString& offset) override {
    if (MCommonCEAPI::TextValue(gain) == 0) gain.clear();
    if (MCommonCEAPI::TextValue(offset) == 0) offset.clear();
    lblFlowGain = gain.isEmpty() ? QString() : platform::Format(MCommonCEAPI::TextValue(gain), "0.000", true);
    lblFlowOffset = offset.isEmpty() ? QString() : platform::Format(MCommonCEAPI::TextValue(offset), "##0.000", true);
    ++calculations;
  }
  void GetECMSettings(QString& units, QString& tens) const override {
    units = ecmUnits;
    tens = ecmTens;
  }
  Flow ShowModal(IAWBMain&) override {
    ++shows;
    if (whileShown) whileShown(*this);
    return Flow::GoOn;
  }

  // The buttons: drive (4 maximum, 3 minimum, 9 back to normal), Calculate, Save, Reset.
  void drive(long state) {
    QString percent;
    OverrideDevice.raise(state, percent);
  }
  void calculate() { CalculateCalibration.raise(); }
  bool save() {
    bool ok = false;
    QString g = lblFlowGain, o = lblFlowOffset;
    DownloadCalibration.raise(g, o, ok);
    return ok;
  }
  QStringList refresh() {
    QStringList t(7);
    RefreshStatus.raise(t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
    return t;
  }

  QString tag, ecmUnits, ecmTens;
  QStringList inits;
  bool allowCalc = false, allowSave = false;
  QString lblFlowGain, lblFlowOffset;
  int calculations = 0, shows = 0, unloads = 0;
  std::function<void(FakeAirBalance&)> whileShown;
};

// The grids: rows 0 primary, 1..n outlets, kTotal and kSensor; a Total row
// when there is more than one outlet. Readings columns 10, 11, 14, 15 start
// hidden. Cells and columns are kept and given by the columns' numbers.
class FakeAirBalGrid : public IAWBAirBalGrid {
 public:
  static constexpr int kTotal = 100, kSensor = 101;

  long InitAirBalanceGrids(const std::shared_ptr<cAWBUnits>&, bool series, long n, jobs::AirflowUnits units,
                           const QString&, const QString&, const QString&, const QString&, const QString&) override {
    ++layouts;
    series_ = series, n_ = n, units_ = units;
    return 0;
  }
  void UpdateSensorRow(AirBalColumn col, const QString& text) override { cells[kSensor][MMain::Number(col)] = text; }
  long UpdateBoxConfig(bool series, long n) override {
    const bool changed = series != series_;
    series_ = series, n_ = n;
    if (changed) ResetAllDataColumns.raise();
    return 0;
  }
  void InitPrimaryData(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                       const QString& f, const QString& g, const QString& h, const QString& i) override {
    const QString v[] = {a, b, c, d, e, f, g, h, i};
    for (long col = 7; col <= 15; ++col) cells[0][col] = v[col - 7];
  }
  void InitOutletData(short index, const QString& loc, const QString& type, const QString& len, const QString& wid,
                      const QString& area, const QString& k, const QString& a, const QString& b, const QString& c,
                      const QString& d, const QString& e, const QString& f, const QString& g, const QString& h,
                      const QString& i) override {
    const QString v[] = {loc, type, len, wid, area, k, a, b, c, d, e, f, g, h, i};
    for (long col = 1; col <= 15; ++col) cells[index][col] = v[col - 1];
  }
  void InitVAVTotalData(const QString& d9, const QString& d13, const QString& h10, const QString& h11,
                        const QString& h14, const QString& h15, const QString& s10, const QString& s11,
                        const QString& s14, const QString& s15) override {
    totalsLoaded = {d9, d13, h10, h11, h14, h15, s10, s11, s14, s15};
    cells[kTotal][9] = d9, cells[kTotal][13] = d13, cells[kTotal][10] = h10, cells[kTotal][11] = h11;
    cells[kTotal][14] = h14, cells[kTotal][15] = h15;
    cells[kSensor][10] = s10, cells[kSensor][11] = s11, cells[kSensor][14] = s14, cells[kSensor][15] = s15;
  }
  bool GridColHasData(AirBalColumn col) const override { return shown.contains(MMain::Number(col)); }
  void ClearGridCol(AirBalColumn column, bool hide) override {
    const long col = MMain::Number(column);
    cleared.push_back(col);
    for (auto& [row, c] : cells) c.erase(col);
    if (hide) shown.erase(col);
  }
  void UpdateGridVisible(long action, bool visible) override {
    const long col = action == 0 ? 10 : action == 1 ? 14 : action == 4 ? 11 : 15;
    if (visible) shown.insert(col);
    else shown.erase(col);
  }
  void InitCalibration() override {
    const int hood = HoodRow();
    CalibrateWithValues.raise(Whole(hood, 14), Whole(hood, 10), Whole(kSensor, 14), Whole(kSensor, 10));
  }
  bool CalibrationReady(bool& twoPoint) const override {
    const bool high = Complete(10);
    twoPoint = high && Complete(14);
    return high;
  }
  void CalculateDesignAirFlow(QString& design, QString& percent) const override {
    design = Cell(HoodRow() == 0 ? 0 : (n_ > 1 ? kTotal : 1), 9);
    double d = 0, s = 0;
    const bool ok = MCommonCEAPI::ReadDisplayNumber(design, d) && MCommonCEAPI::ReadDisplayNumber(Cell(kSensor, 11), s);
    percent = ok && d != 0 ? platform::Format(s / d * 100, "##0.0", true) : QStringLiteral("---");
  }
  void Term() override { ++terms; }

  // The technician types a cell of the primary row (0) or of an outlet row.
  void edit(int row, long col, const QString& text) {
    cells[row][col] = text;
    const auto column = static_cast<AirBalColumn>(col);
    if (row == 0) UpdateVAVPrimary.raise(column, text);
    else UpdateVAVOutlet.raise(static_cast<short>(row), column, text);
    if (row != 0 && n_ > 1 && col >= 9 && col != 12) {
      double sum = 0;
      for (int r = 1; r <= n_; ++r) {
        double v = 0;
        if (MCommonCEAPI::ReadDisplayNumber(Cell(r, col), v)) sum += v;
      }
      cells[kTotal][col] = platform::Format(sum, cAWBUnits::GetFlowFormat(units_), true);
      UpdateVAVTotalCell.raise(column, cells[kTotal][col]);
    }
    if (col == 10 || col == 11 || col == 14 || col == 15) {
      UpdateVAVSensorCell.raise(column, text.isEmpty());
      UpdateCalibrationActions.raise();
    }
  }
  QString Cell(int row, long col) const {
    const auto r = cells.find(row);
    if (r == cells.end()) return {};
    const auto c = r->second.find(col);
    return c == r->second.end() ? QString() : c->second;
  }
  bool series() const { return series_; }

  std::map<int, std::map<long, QString>> cells;
  std::set<long> shown;
  std::vector<long> cleared;
  QStringList totalsLoaded;
  int layouts = 0, terms = 0;

 private:
  int HoodRow() const { return series_ ? 0 : (n_ > 1 ? kTotal : 1); }
  long Whole(int row, long col) const {
    double v = 0;
    return MCommonCEAPI::ReadDisplayNumber(Cell(row, col), v) ? std::lround(v) : -1;
  }
  bool Complete(long col) const {
    double v = 0;
    if (series_) return MCommonCEAPI::ReadDisplayNumber(Cell(0, col), v);
    for (int r = 1; r <= n_; ++r)
      if (!MCommonCEAPI::ReadDisplayNumber(Cell(r, col), v)) return false;
    return n_ > 0 && (n_ == 1 || MCommonCEAPI::ReadDisplayNumber(Cell(kTotal, col), v));
  }
  bool series_ = false;
  long n_ = 0;
  jobs::AirflowUnits units_ = jobs::AirflowUnits::Cfm;
};

// A job holding lonsim's VAV box (series by default), the link open, the
// box shown on the Equipment tab with its window and grids made.
class AirBalanceFixture : public AppMgrFixture {
 protected:
  void SetUp() override {
    AppMgrFixture::SetUp();
    UseLinkViews();
    AWBViews views = CurrentAWBViews();
    views.createAirBalanceSetup = [this] { return std::make_shared<FakeSetup>(setup_); };
    views.createAirBalance = [this] { return ab_; };
    views.createAirBalGrid = [this](IAWBMain&, IAirBalance&) { return grid_; };
    SetAWBViews(std::move(views));
  }
  void TearDown() override {
    AppMgrFixture::TearDown();
    lonsim::Network::SetCurrent(nullptr);
  }

  // fanConfig of lonsim's box: 0 none, 1 parallel, 2 series.
  void open(long unitsCode, int fanConfig = 2) {
    QJsonArray devices = Devices();
    QJsonObject box = devices[0].toObject();
    QJsonObject vav = box["vav"].toObject();
    vav["fanConfig"] = fanConfig;
    box["vav"] = vav;
    devices[0] = box;
    network_ = UseNetwork(devices);
    QDir().mkpath(jobs());
    QFile f(QDir(jobs()).filePath("J.awb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"J","EnglishUnits":%1,)"
                           R"("SIUnits":%2,"SIAirflowUnits":%3}})")
                .arg(unitsCode == 0 ? "true" : "false", unitsCode == 0 ? "false" : "true")
                .arg(unitsCode == 0 ? 0 : unitsCode - 1)
                .toUtf8());
    f.close();
    ASSERT_TRUE(run({Open("J")}));
    mgr_ = main_->mgr;
    job_ = mgr_->CurrentJob();
    loadTree();
    jobDevice_ = job_->Devices()->Add(kBox, kMakerProgramId, "VAV-101", true, true);  // the job's name for it
    // The box's node clicked: the Equipment tab makes the window and the
    // grids, names the window after the box and lays the grids out empty
    // (no stored outlets).
    const auto tree = trees_.back();
    tree->type = AWBNodeType::VAVDevice;
    tree->NodeClicked.raise(AWBNodeType::VAVDevice, network_->findDevice(kBox)->deviceId, true);
    ASSERT_EQ(ab_->tag, kBox);
    ASSERT_EQ(grid_->layouts, 1);
    units_ = static_cast<jobs::AirflowUnits>(unitsCode);
    perDisplay_ = jobs::UnitOf(jobs::ValueCategory::Airflow, units_).savedPerUnit;
  }
  jobs::AirBalanceData& data() { return *jobDevice_->AirBalanceData(); }
  // The Equipment tab's layout of the grids for the stored data.
  void layOut() {
    (void)grid_->InitAirBalanceGrids(mgr_->UnitConverter(), data().FanConfig() == 2, data().Outlets()->Count(), units_,
                                     {}, {}, {}, {}, {});
  }
  lonsim::Device& box() { return *network_->editDevice(kBox); }
  lonsim::vav::Reading now() { return lonsim::vav::Evaluate(box(), platform::CurrentClock().elapsedMs()); }
  // A flow in L/s as the grid shows it in the job's units.
  QString shown(double flowLs) const {
    return platform::Format(flowLs / perDisplay_, cAWBUnits::GetFlowFormat(units_), true);
  }
  bool start() {
    bool cancel = false;
    main_->StartAirBalance.raise(cancel);
    return !cancel;
  }

  // Hood readings of a column: the primary row of a series box, else the
  // flow shared out over the outlets, as the technician types them.
  void enterHood(long col, double flowLs, int outlets, bool series) {
    if (series) {
      grid_->edit(0, col, shown(flowLs));
      return;
    }
    for (int i = 1; i <= outlets; ++i) grid_->edit(i, col, shown(flowLs / outlets));
  }
  // The technician's run: drive to maximum and minimum with the hood
  // readings, Calculate, Save, back to normal.
  void balance(int outlets, bool series) {
    ab_->whileShown = [=, this](FakeAirBalance& w) {
      w.drive(4);
      long button = 0;
      bool on = true;
      w.EnableABColumns.raise(button, on);
      enterHood(10, now().actualFlow, outlets, series);
      w.drive(3);
      enterHood(14, now().actualFlow, outlets, series);
      EXPECT_TRUE(w.allowCalc);
      w.calculate();
      EXPECT_FALSE(w.lblFlowGain.isEmpty());
      EXPECT_TRUE(w.save());
      w.drive(9);
    };
    setup_.outlets = outlets;
    ASSERT_TRUE(start());
  }
  // The box reports what the hood reads, at maximum and minimum.
  void expectCalibrated() {
    for (long state : {4L, 3L}) {
      ab_->drive(state);
      const lonsim::vav::Reading r = now();
      EXPECT_NEAR(r.reportedFlow, r.actualFlow, 0.02 * r.actualFlow) << "state " << state;
    }
  }
  int gainAt() { return lonsim::vav::FindConfigProperty(box(), 0, lonsim::vav::code::FlowGain); }
  int offsetAt() { return lonsim::vav::FindConfigProperty(box(), lonsim::vav::kOffsetScope, lonsim::vav::kOffsetType); }

  std::shared_ptr<lonsim::Network> network_;
  FakeSetup::Script setup_;
  std::shared_ptr<cAWBAppMgr> mgr_;
  std::shared_ptr<jobs::Job> job_;
  std::shared_ptr<jobs::JobDevice> jobDevice_;
  std::shared_ptr<FakeAirBalance> ab_ = std::make_shared<FakeAirBalance>();
  std::shared_ptr<FakeAirBalGrid> grid_ = std::make_shared<FakeAirBalGrid>();
  double perDisplay_ = 1;
  jobs::AirflowUnits units_ = jobs::AirflowUnits::Cfm;
};

}  // namespace awbtest
