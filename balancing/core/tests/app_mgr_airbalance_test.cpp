// Air balancing through the application manager with fake views on lonsim:
// the calibration of a box whose sensor has a hidden gain and offset error
// in a job of every airflow unit, every result of the fit with its message,
// the job kept in step with the grids, the gate, reset and clearing, and the
// failures of a box that stops answering.
#include "balancing/core/tests/airbalance_fakes.h"

namespace {

using namespace awbtest;
namespace vav = lonsim::vav;
using platform::mr::OK;

class AirBalanceTest : public AirBalanceFixture {
 protected:
  void expectCommLost() {
    boxes_.expect("Device Stopped Communicating Error", MMain::LoadResText(3079).replace('|', "0B-00-00-00-00-01"))
        .answer(OK);
  }
};

struct UnitsCase {
  long units;  // 0 cfm, 1 L/s, 2 m3/s, 3 m3/min
  int fan;     // 2 series: the hood reads the primary row
  int outlets;
};
class AirBalanceUnits : public AirBalanceTest, public testing::WithParamInterface<UnitsCase> {};

TEST_P(AirBalanceUnits, TheBoxReadsWhatTheHoodReadsAfterCalibration) {
  const UnitsCase c = GetParam();
  open(c.units, c.fan);
  balance(c.outlets, c.fan == 2);
  // lonsim's box has a hidden gain of 1.1 and offset of 5 %.
  EXPECT_NEAR(vav::GainOf(box().configProperties[gainAt()].value), 1.1, 0.01);
  EXPECT_NEAR(vav::PercentOf(box().configProperties[offsetAt()].value), 5, 0.5);
  expectCalibrated();
  // The job keeps what was sent, in the saved jobs' convention.
  EXPECT_NEAR(data().FlowGain().toDouble(), 1.1, 0.01);
  EXPECT_NEAR(data().FlowOffset().toDouble(), 5, 0.5);
  EXPECT_TRUE(main_->calls.contains("setShowResultsGrid(1)"));
}

INSTANTIATE_TEST_SUITE_P(EveryAirflowUnit, AirBalanceUnits,
                         testing::Values(UnitsCase{0, 2, 1}, UnitsCase{1, 1, 3}, UnitsCase{2, 2, 1}, UnitsCase{2, 0, 2},
                                         UnitsCase{3, 1, 2}));

TEST_F(AirBalanceTest, EveryResultOfTheFitShowsItsMessage) {
  open(1);  // L/s: the grid's whole numbers are saved-job units
  ASSERT_TRUE(start());
  struct Case {
    long hoodLow, hoodHigh, ucmLow, ucmHigh;
    int title;  // 0: the fit succeeds
  };
  const Case cases[] = {
      {131, 461, 100, 400, 0},   {50, 400, 100, 0, 3066},   {50, 400, 0, 380, 3068},
      {50, 400, 390, 380, 3072}, {50, 400, 380, 380, 3054}, {50, 400, 99999999, 100000000, 3070},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ab_->lblFlowGain.clear();
    if (c.title) boxes_.expect("Calibration Calculation Error", awb::Res(c.title + 1)).answer(OK);
    grid_->CalibrateWithValues.raise(c.hoodLow, c.hoodHigh, c.ucmLow, c.ucmHigh);
    EXPECT_EQ(ab_->lblFlowGain.isEmpty(), c.title != 0);
  }
  // hood% = gain x sensor% + offset, in percent of the 425 L/s nominal flow
  grid_->CalibrateWithValues.raise(131, 461, 100, 400);
  EXPECT_EQ(ab_->lblFlowGain, "1.100");
  EXPECT_EQ(ab_->lblFlowOffset, "4.940");                // 4.941 as the box holds it: in steps of 0.005 %
  EXPECT_NEAR(data().FlowGain().toDouble(), 1.1, 1e-6);  // stored unrounded, in the saved jobs' convention

  // A box that does not answer has no nominal flow: two messages, in order.
  box().answers = false;
  expectCommLost();
  boxes_.expect("Calibration Calculation Error", awb::Res(3065)).answer(OK);
  grid_->CalibrateWithValues.raise(131, 461, 100, 400);
}

TEST_F(AirBalanceTest, TheCalibrationShownAfterCalculateIsWhatTheBoxShowsAfterSave) {
  open(1);
  ASSERT_TRUE(start());
  grid_->cells[0][10] = "461";  // both points read: Save sends the offset
  grid_->cells[0][14] = "131";
  struct Case {
    long hoodLow, hoodHigh, ucmLow, ucmHigh;
  };
  for (const Case& c : {Case{131, 461, 100, 400}, Case{50, 461, 100, 400}, Case{95, 390, 100, 400}}) {
    SCOPED_TRACE(c.hoodLow);
    grid_->CalibrateWithValues.raise(c.hoodLow, c.hoodHigh, c.ucmLow, c.ucmHigh);
    const QString gain = ab_->lblFlowGain, offset = ab_->lblFlowOffset;
    ASSERT_TRUE(ab_->save());
    const QStringList t = ab_->refresh();
    EXPECT_EQ(t[5], gain);
    EXPECT_EQ(t[6], offset);
  }
}

TEST_F(AirBalanceTest, AZeroHoodReadingAtMinimumGivesAGainOnlyFit) {
  open(1);
  ASSERT_TRUE(start());
  grid_->CalibrateWithValues.raise(0, 460, 100, 400);
  EXPECT_EQ(ab_->lblFlowGain, "1.150");  // 460 / 400, not a two-point gain with its offset dropped
  EXPECT_EQ(ab_->lblFlowOffset, "");
  // One point (no minimum readings): the gain of the maximum alone.
  grid_->CalibrateWithValues.raise(-1, 440, -1, 400);
  EXPECT_EQ(ab_->lblFlowGain, "1.100");
}

TEST_F(AirBalanceTest, TheFitUsesTheStoredReadingsNotTheGridsWholeNumbers) {
  // In m3/s the box's 425 L/s nominal flow is 0.425 and every reading below 1.
  open(2);
  ASSERT_TRUE(start());
  ab_->drive(4);
  grid_->edit(0, 10, "0.461");
  ab_->drive(3);
  grid_->edit(0, 14, "0.131");
  EXPECT_EQ(data().MaxSensorInitial(), "400");  // the box's own reading
  ab_->calculate();                             // the grid hands over 0, 0, 0, 0
  EXPECT_EQ(ab_->lblFlowGain.left(3), "1.1");
  EXPECT_NEAR(MCommonCEAPI::TextValue(ab_->lblFlowOffset), 5, 0.5);
}

TEST_F(AirBalanceTest, SaveSendsTheLabelsAndOffsetZeroForOnePoint) {
  open(1, 0);
  setup_.outlets = 1;
  ASSERT_TRUE(start());
  ab_->drive(4);
  grid_->edit(1, 10, "461");
  ab_->calculate();
  ab_->lblFlowOffset = "7.000";  // whatever the label shows, one point sends offset 0
  ASSERT_TRUE(ab_->save());
  EXPECT_EQ(box().configProperties[gainAt()].value, vav::Gain(1.153));
  EXPECT_EQ(box().configProperties[offsetAt()].value, vav::Percent(0));
  EXPECT_EQ(data().FlowGain(), "1.153");
  EXPECT_EQ(data().FlowOffset(), "0");
  // Without complete maximum readings nothing is sent.
  grid_->edit(1, 10, "");
  ab_->lblFlowGain = "2.000";
  EXPECT_FALSE(ab_->save());
  EXPECT_EQ(box().configProperties[gainAt()].value, vav::Gain(1.153));
}

TEST_F(AirBalanceTest, AFailedDownloadIsReportedAndLeavesTheJobAlone) {
  open(1, 0);
  setup_.outlets = 1;
  ASSERT_TRUE(start());
  grid_->edit(1, 10, "461");
  ab_->calculate();
  data().setFlowGain("1");
  box().configProperties[gainAt()].writable = false;
  expectCommLost();
  EXPECT_FALSE(ab_->save());
  EXPECT_EQ(data().FlowGain(), "1");
  // A value the box cannot hold is refused with its own message only.
  ab_->lblFlowGain = "40.000";
  boxes_.expect("Calibration Download Error", awb::Res(3087).replace('|', "40.000")).answer(OK);
  EXPECT_FALSE(ab_->save());
}

TEST_F(AirBalanceTest, TheGateAllowsCalculateAndSaveOnlyOnAFactoryGainUntilReset) {
  open(1, 0);
  setup_.outlets = 2;
  ASSERT_TRUE(start());
  box().configProperties[gainAt()].value = QByteArray::fromHex("07D1");  // 1.0005
  grid_->edit(1, 10, "200");
  grid_->edit(2, 10, "260");
  EXPECT_FALSE(ab_->allowCalc);
  EXPECT_FALSE(ab_->allowSave);
  ab_->ResetAll.raise();
  EXPECT_EQ(box().configProperties[gainAt()].value, vav::Gain(1.0));
  EXPECT_EQ(box().configProperties[offsetAt()].value, vav::Percent(0));
  EXPECT_FALSE(ab_->allowCalc);  // the window starts again without readings
  grid_->edit(1, 10, "200");
  grid_->edit(2, 10, "260");
  EXPECT_TRUE(ab_->allowCalc);
  EXPECT_TRUE(ab_->allowSave);
}

TEST_F(AirBalanceTest, ResetEmptiesTheReadingsAndCalibrationKeepsTheDesignAndReleasesTheBox) {
  open(1, 0);
  data().Outlets()->setCount(2);
  for (int i = 1; i <= 2; ++i) {
    auto o = data().Outlets()->Item(i);
    o->setLocation("Room");
    o->setMaxDesign("200");
    o->setMaxInitial("210");
    o->setMaxDP("12");
    o->setMinInitial("60");
  }
  data().setMaxDesignTotal("400");
  data().setMaxHoodInitial("420");
  data().setMaxSensorInitial("400");
  data().setFlowGain("1.1");
  box().configProperties[gainAt()].value = vav::Gain(1.1);
  layOut();
  ASSERT_TRUE(start());
  ab_->drive(4);
  ab_->ResetAll.raise();
  auto o = data().Outlets()->Item(2);
  EXPECT_EQ(o->MaxInitial() + o->MaxDP() + o->MinInitial(), "");
  EXPECT_EQ(o->Location() + o->MaxDesign(), "Room200");
  EXPECT_EQ(data().MaxHoodInitial() + data().MaxSensorInitial(), "");
  EXPECT_EQ(data().MaxDesignTotal(), "400");
  EXPECT_EQ(data().FlowGain() + data().FlowOffset(), "10");
  EXPECT_EQ(grid_->Cell(2, 10), "");
  EXPECT_EQ(grid_->Cell(2, 9), "200");
  EXPECT_TRUE(ab_->inits.last().endsWith("|0"));
  EXPECT_EQ(box().configProperties[gainAt()].value, vav::Gain(1.0));
  EXPECT_EQ(now().airOverride, vav::air::Normal);
  EXPECT_EQ(mgr_->CurrentJob()->Header()->JobName(), "J");
  QFile saved(QDir(jobs()).filePath("J.awb"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_FALSE(saved.readAll().contains("\"210\""));
}

TEST_F(AirBalanceTest, ABoxThatDoesNotAnswerKeepsTheJobAndTheBoxAsTheyAre) {
  open(1, 0);
  setup_.outlets = 1;
  ASSERT_TRUE(start());
  grid_->edit(1, 10, "461");
  box().configProperties[gainAt()].value = vav::Gain(1.2);
  box().answers = false;
  // Reset: the lost-communication message and nothing else.
  expectCommLost();
  ab_->ResetAll.raise();
  EXPECT_EQ(data().Outlets()->Item(1)->MaxInitial(), "461");
  box().answers = true;
  EXPECT_EQ(box().configProperties[gainAt()].value, vav::Gain(1.2));
  box().answers = false;
  bool comm = true;
  ab_->CheckDeviceComm.raise(comm);
  EXPECT_FALSE(comm);
  // Refresh and drive: the message, the texts left as they were.
  expectCommLost();
  EXPECT_EQ(ab_->refresh(), QStringList(7));
  expectCommLost();
  ab_->drive(4);
  // A sensor reading asked for becomes empty.
  expectCommLost();
  expectCommLost();  // (the gate's probe after the edit)
  grid_->edit(1, 14, "100");
  EXPECT_EQ(grid_->Cell(FakeAirBalGrid::kSensor, 14), "");
  EXPECT_EQ(data().MinSensorInitial(), "");
  // Starting: the message and bCancel, no set-up dialog.
  expectCommLost();
  EXPECT_FALSE(start());
  EXPECT_EQ(setup_.inits.size(), 1);
}

TEST_F(AirBalanceTest, StartPresetsTheDialogFromTheBoxStoresTheChoiceAndShowsTheResults) {
  open(0);  // cfm
  data().Outlets()->setCount(4);
  data().Outlets()->Item(1)->setMaxInitial("471.947443");  // 1000 cfm
  data().Outlets()->Item(1)->setKFactor("1.5");
  data().PrimaryAir()->setMaxDesign("471.947443");
  data().setECMUnits("3");
  data().setFanConfig(2);
  layOut();
  setup_.outlets = 3;
  ab_->ecmUnits = "4";
  ab_->ecmTens = "1";
  ab_->whileShown = [this](FakeAirBalance&) { grid_->cells[FakeAirBalGrid::kSensor][11] = "900"; };
  ASSERT_TRUE(start());
  // The box is the maker's series box with the 425 L/s inlet (size 3).
  EXPECT_EQ(setup_.inits, QStringList{"VAV-101 2 1 3 4"});
  EXPECT_EQ(setup_.unloads, 1);
  EXPECT_EQ(data().Outlets()->Count(), 3);
  EXPECT_EQ(data().FanConfig(), 2);
  EXPECT_EQ(data().ManufacturerID(), 1);
  EXPECT_EQ(data().InletSize(), 3);
  ASSERT_EQ(ab_->inits.size(), 1);
  const jobs::UnitsHelper names;
  EXPECT_EQ(ab_->inits[0],
            QStringLiteral("VAV-101|%1|%2|1|3|3||0").arg(names.BoxManufacturerName(1), names.InletSizeName(3)));
  EXPECT_EQ(grid_->Cell(1, 10), "1000");
  EXPECT_EQ(grid_->Cell(1, 6), "1.5");
  EXPECT_EQ(grid_->Cell(0, 9), "1000");
  EXPECT_EQ(data().ECMUnits() + data().ECMTens(), "41");
  EXPECT_TRUE(main_->calls.contains("UpdateDesignAirFlow(1000,90.0)"));
  EXPECT_TRUE(main_->calls.contains("setShowResultsGrid(1)"));
  QFile saved(QDir(jobs()).filePath("J.awb"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString(saved.readAll()).remove(' ').contains(R"("ECMTens":"1")"));

  // Cancel stores nothing and shows no window.
  setup_.ok = false;
  setup_.outlets = 5;
  ASSERT_TRUE(start());
  EXPECT_EQ(data().Outlets()->Count(), 3);
  EXPECT_EQ(ab_->shows, 1);
}

TEST_F(AirBalanceTest, OnlyAChangeOfBoxTypeAtTheStartClearsTheStoredReadings) {
  open(1);  // a series box
  data().setFanConfig(2);
  data().Outlets()->setCount(2);
  data().Outlets()->Item(1)->setMaxInitial("200");
  data().PrimaryAir()->setMaxInitial("420");
  data().setMaxSensorInitial("400");
  layOut();
  setup_.outlets = 2;
  ASSERT_TRUE(start());
  // A re-layout of the grids (the Equipment tab showing the box again) erases nothing.
  grid_->ResetAllDataColumns.raise();
  EXPECT_EQ(data().Outlets()->Item(1)->MaxInitial(), "200");
  EXPECT_EQ(data().MaxSensorInitial(), "400");
  // Another fan configuration chosen: the primary row first, then every column.
  setup_.fan = 1;
  ASSERT_TRUE(start());
  EXPECT_EQ(data().PrimaryAir()->MaxInitial(), "");
  EXPECT_EQ(data().Outlets()->Item(1)->MaxInitial(), "");
  EXPECT_EQ(data().MaxSensorInitial(), "");
  EXPECT_EQ(data().FanConfig(), 1);
  EXPECT_EQ(grid_->cleared.size(), 15u);
}

TEST_F(AirBalanceTest, GridEditsAreStoredInSavedJobUnits) {
  open(0, 0);  // cfm, inch-pound sizes
  setup_.outlets = 2;
  ASSERT_TRUE(start());
  const jobs::UnitsHelper names;
  grid_->edit(1, 1, "Lobby");
  grid_->edit(1, 2, names.OutletTypeName(5));
  grid_->edit(1, 3, "10");
  grid_->edit(1, 5, "1");
  grid_->edit(1, 6, "1.25");
  grid_->edit(1, 8, "0.25");
  grid_->edit(1, 9, "1000");
  grid_->edit(2, 9, "0");
  const auto o = data().Outlets()->Item(1);
  EXPECT_EQ(o->Location(), "Lobby");
  EXPECT_EQ(o->OutletType(), 5);
  EXPECT_EQ(o->Length(), "25.4");
  EXPECT_EQ(o->Area(), "0.09290304");
  EXPECT_EQ(o->KFactor(), "1.25");
  EXPECT_EQ(o->MaxDP(), "62.2705");
  EXPECT_EQ(o->MaxDesign(), "471.947443");
  EXPECT_EQ(data().MaxDesignTotal(), "471.947443");
  grid_->UpdateVAVTotalCell.raise(AirBalColumn::MaxDesign, QStringLiteral("0"));  // a zero total is stored empty
  EXPECT_EQ(data().MaxDesignTotal(), "");
  grid_->UpdateVAVPrimary.raise(AirBalColumn::MinDP, QStringLiteral("0.5"));
  EXPECT_EQ(data().PrimaryAir()->MinDP(), "124.541");
  // The sensor reading: the box's own, unrounded; a cleared one is empty.
  ab_->drive(3);
  grid_->edit(1, 14, "120");
  EXPECT_EQ(grid_->Cell(FakeAirBalGrid::kSensor, 14), "212");
  EXPECT_EQ(data().MinSensorInitial(), "100");
  grid_->edit(1, 14, "");
  EXPECT_EQ(data().MinSensorInitial(), "");
}

TEST_F(AirBalanceTest, ClearingAColumnEmptiesItInEveryOutletAndEveryTotalAndSavesTheJob) {
  open(1, 0);
  data().Outlets()->setCount(2);
  for (int i = 1; i <= 2; ++i) {
    data().Outlets()->Item(i)->setMaxInitial("200");
    data().Outlets()->Item(i)->setMinInitial("60");
  }
  data().PrimaryAir()->setMaxInitial("420");
  data().setMaxDesignTotal("400");
  data().setMinHoodInitial("120");
  data().setMinSensorCalibrated("100");
  layOut();
  setup_.outlets = 2;
  ASSERT_TRUE(start());
  grid_->shown.insert(10);
  QFile::remove(QDir(jobs()).filePath("J.awb"));
  auto col = AirBalColumn::MaxInitial;
  ab_->ClearDataColumn.raise(col);
  EXPECT_EQ(grid_->cleared, std::vector<long>{10});
  EXPECT_FALSE(grid_->GridColHasData(col));
  EXPECT_EQ(data().Outlets()->Item(2)->MaxInitial(), "");
  EXPECT_EQ(data().Outlets()->Item(2)->MinInitial(), "60");
  EXPECT_EQ(data().MaxDesignTotal() + data().MinHoodInitial() + data().MinSensorCalibrated(), "");
  EXPECT_EQ(data().PrimaryAir()->MaxInitial(), "420");
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("J.awb")));
  bool has = true;
  ab_->CheckDataColumn.raise(col, has);
  EXPECT_FALSE(has);
}

TEST_F(AirBalanceTest, TheStatusShowsTheBoxInTheJobsUnits) {
  open(3, 0);  // m3/min
  ASSERT_TRUE(start());
  ab_->drive(3);
  const QStringList t = ab_->refresh();
  EXPECT_EQ(t[0], "6.0");  // 100 L/s
  EXPECT_EQ(t[1], "6.0");
  EXPECT_EQ(t[2], mgr_->UnitConverter()->GetUnitsLabel(jobs::ValueCategory::Airflow));
  EXPECT_EQ(t[4], "Drive Minimum");
  EXPECT_EQ(t[5], "1.000");
  EXPECT_EQ(t[6], "0.000");
}

}  // namespace
