// The units component: every category converted both ways for inch-pound
// and each SI airflow unit, labels, and names.
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace jobs;
using enum ValueCategory;

namespace {

// Sets both unit flags opposite to each other so the header is either inch-pound or SI, along with
// the SI airflow code.
std::shared_ptr<Job> JobIn(bool inchPound, long siAirflow = 0) {
  auto job = std::make_shared<Job>("unused");
  job->Header()->setEnglishUnits(inchPound);
  job->Header()->setSIUnits(!inchPound);
  job->Header()->setSIAirflowUnits(siAirflow);
  return job;
}

}  // namespace

// Each row is converted saved to display, then display back to saved, and its label is checked.
// Example: SI code 2 is m3/min with 1000/60 litres per second each, so 205 / 16.667 gives "12.3"
// and back gives "205". The 12-digit rounding in SavedNumberText turns near-integer quotients such
// as 0.630901964 / 0.0630901964 into exactly "10".
TEST(UnitsHelper, ConvertsEveryCategoryBothWays) {
  struct Case {
    bool inchPound;
    long siAirflow;
    ValueCategory category;
    const char* saved;
    const char* display;
    const char* label;
  } cases[] = {
      {true, 0, Size, "254", "100", "in."},
      {true, 0, WaterFlow, "0.630901964", "10", "gpm"},
      {true, 0, WaterPressure, "29.8898", "10", "ft. H2O"},
      {true, 0, Area, "0.9290304", "10", "sq. ft."},
      {true, 0, Velocity, "5.08", "1000", "fpm"},
      {true, 0, Airflow, "471.947443", "1000", "cfm"},
      {true, 0, AirDP, "498.164", "2", "in. w.g."},
      {false, 0, Size, "12.5", "12.5", "cm"},
      {false, 0, WaterFlow, "0.5", "0.5", "L/s"},
      {false, 0, WaterPressure, "30", "30", "kPa"},
      {false, 0, Area, "1.25", "1.25", "m2"},
      {false, 0, Velocity, "3", "3", "m/s"},
      {false, 0, Airflow, "1234.6", "1234.6", "L/s"},
      {false, 1, Airflow, "1234.56", "1.23456", "m3/s"},
      {false, 2, Airflow, "205", "12.3", "m3/min"},
      {false, 0, AirDP, "125", "125", "Pa"},
  };
  UnitsHelper units;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.category << (c.inchPound ? " IP" : " SI") << c.siAirflow);
    auto job = JobIn(c.inchPound, c.siAirflow);
    EXPECT_EQ(units.ConvertValue(job, c.category, c.saved, false), c.display);
    EXPECT_EQ(units.ConvertValue(job, c.category, c.display, true), c.saved);
    EXPECT_EQ(units.UnitLabel(job, c.category), c.label);
  }
}

// Text is read in the C locale without grouping, so "2,119" and "0,5" fail, "12 cfm" has trailing
// text, and "1e400" overflows to infinity.
TEST(UnitsHelper, TextThatIsNoNumberOfTheSavedConventionGivesNoValue) {
  UnitsHelper units;
  auto job = JobIn(true);
  // A grouped or comma-decimal display text is the balancing tool's to read.
  for (const char* text : {"", "   ", "---", "abc", "12 cfm", "2,119", "0,5", "1e400"})
    EXPECT_EQ(units.ConvertValue(job, Airflow, text, true), "") << text;
  // -1e-9 times 0.471947443 needs an exponent in 'g' form, so it is written with 12 fixed
  // decimals, rounding to ...472.
  EXPECT_EQ(units.ConvertValue(job, Airflow, "-0.000000001", true), "-0.000000000472");
  // 1e-20 cfm-based value rounds to all-zero fixed decimals, which trim down to "0".
  EXPECT_EQ(units.ConvertValue(job, Airflow, "1e-20", false), "0");
  // Surrounding spaces are trimmed before parsing.
  EXPECT_EQ(units.ConvertValue(job, Airflow, " 0 ", false), "0");
  // The job's units are read at every call.
  job->Header()->setEnglishUnits(false);
  job->Header()->setSIUnits(true);
  // SI with code 0 is litres per second at factor 1, so the value passes through unchanged.
  EXPECT_EQ(units.ConvertValue(job, Airflow, "1000", false), "1000");
}

TEST(UnitsHelper, NamesAreDistinctWithinTheirKind) {
  UnitsHelper units;
  QStringList outlets, inlets;
  for (int i = 1; i <= 9; ++i) outlets << units.OutletTypeName(i);
  // Size 10 is "Unknown", so the 0 to 10 range holds eleven names.
  for (int i = 0; i <= 10; ++i) inlets << units.InletSizeName(i);
  EXPECT_EQ(outlets.removeDuplicates(), 0);
  EXPECT_EQ(inlets.removeDuplicates(), 0);
  EXPECT_FALSE(outlets.contains(""));
  // 0 is the empty placeholder and 10 is past the table.
  EXPECT_EQ(units.OutletTypeName(0), "");
  EXPECT_EQ(units.OutletTypeName(10), "");
  EXPECT_EQ(units.OutletTypeName(5), "Oval");
  EXPECT_EQ(units.OutletTypeName(6), "Round");
  EXPECT_EQ(units.BoxManufacturerName(0), "Generic");
  EXPECT_NE(units.BoxManufacturerName(1), "");
}

// The inch-pound case carries SI code 2 and still gives cfm. SI codes -1 and 7 match no table
// entry and fall back to litres per second.
TEST(UnitsTable, TheHeaderSelectsOneAirflowUnitByItsCodes) {
  EXPECT_EQ(Number(AirflowUnits::Cfm), 0);
  EXPECT_EQ(Number(AirflowUnits::LitresPerSecond), 1);
  EXPECT_EQ(Number(AirflowUnits::CubicMetresPerSecond), 2);
  EXPECT_EQ(Number(AirflowUnits::CubicMetresPerMinute), 3);
  EXPECT_EQ(Number(Size), 0);
  EXPECT_EQ(Number(Airflow), 5);
  EXPECT_EQ(Number(AirDP), 6);
  struct Case {
    bool inchPound;
    long siAirflow;
    long code;
    const char* label;
  } cases[] = {{true, 2, 0, "cfm"},     {false, 0, 1, "L/s"},  {false, 1, 2, "m3/s"},
               {false, 2, 3, "m3/min"}, {false, -1, 1, "L/s"}, {false, 7, 1, "L/s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inchPound << " " << c.siAirflow);
    const AirflowUnits units = AirflowUnitsOf(*JobIn(c.inchPound, c.siAirflow)->Header());
    EXPECT_EQ(Number(units), c.code);
    EXPECT_EQ(UnitOf(Airflow, units).label, c.label);
  }
  // A code or category outside the table has no unit.
  const DisplayUnit& none = UnitOf(Airflow, static_cast<AirflowUnits>(4));
  EXPECT_EQ(QString(none.label), "");
  EXPECT_EQ(QString(none.format), "");
  EXPECT_EQ(none.savedPerUnit, 1);
  // Category 7 is past the seven category rows.
  EXPECT_EQ(QString(UnitOf(static_cast<ValueCategory>(7), AirflowUnits::Cfm).label), "");
  // Non-airflow categories treat any code other than Cfm as SI, so an invalid code still gives
  // centimetres.
  EXPECT_EQ(QString(UnitOf(Size, static_cast<AirflowUnits>(4)).label), "cm");
}
