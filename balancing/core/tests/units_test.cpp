// cAWBUnits: conversions through the job's units, labels, outlet types and
// the display formats.
#include "balancing/core/tests/core_fixture.h"

using namespace awbtest;
using jobs::AirflowUnits;
using jobs::ValueCategory;
using enum jobs::ValueCategory;

class UnitsTest : public ::testing::Test {
 protected:
  // Labels and outlet names are read from the tool's string table, so it is installed before each
  // test.
  void SetUp() override { awb::UseAWBStringTable(); }
};

// Each case is a round trip: saved text to display, the display back to the same saved text, and
// the category's label.
TEST_F(UnitsTest, EveryCategoryAndUnitsCodeBothWays) {
  struct Case {
    long unitsCode;  // 0 cfm, 1 L/s, 2 m3/s, 3 m3/min
    ValueCategory category;
    const char* saved;
    const char* display;
    const char* label;
  } cases[] = {
      {0, Size, "25.4", "10", "in."},
      {0, WaterFlow, "6.30901964", "100", "gpm"},
      {0, WaterPressure, "2.98898", "1", "ft. H2O"},
      {0, Area, "0.09290304", "1", "sq. ft."},
      {0, Velocity, "2.54", "500", "fpm"},
      {0, Airflow, "471.947443", "1000", "cfm"},
      {0, AirDP, "249.082", "1", "in. w.g."},
      {1, Airflow, "1234.6", "1234.6", "L/s"},
      {2, Airflow, "1234.56", "1.23456", "m3/s"},
      {3, Airflow, "205", "12.3", "m3/min"},
      {1, Size, "30", "30", "cm"},
      {3, WaterFlow, "2.5", "2.5", "L/s"},
      {2, WaterPressure, "40", "40", "kPa"},
      {1, Area, "0.5", "0.5", "m2"},
      {1, Velocity, "2.5", "2.5", "m/s"},
      {1, AirDP, "62.5", "62.5", "Pa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.unitsCode << " category " << c.category);
    // Code 0 is built as JobIn(true); codes 1 to 3 as JobIn(false, code - 1), so code 2 passes 1.
    auto units = UnitsFor(c.unitsCode == 0 ? JobIn(true) : JobIn(false, c.unitsCode - 1));
    // Saved flows are in L/s here: 471.947443 shows as 1000 cfm, and 205 shows as 12.3 m3/min
    // (12.3 * 1000 / 60).
    EXPECT_EQ(units->FormatValueForDisplay(c.category, c.saved), c.display);
    EXPECT_EQ(units->FormatValueForSavedJob(c.category, c.display), c.saved);
    EXPECT_EQ(units->GetUnitsLabel(c.category), c.label);
  }
}

TEST_F(UnitsTest, DisplayTextsMayBeGroupedAndSavedTextsMayNot) {
  auto cfm = UnitsFor(JobIn(true));
  // 2119 cfm at 0.471947443 L/s each is 1000.05663172 L/s. The grouping comma is accepted in
  // display text.
  EXPECT_EQ(cfm->FormatValueForSavedJob(Airflow, "2,119"), "1000.05663172");
  // The display text DisplayFlowValue makes for 2119 cfm reads back to the same saved value.
  EXPECT_EQ(cfm->FormatValueForSavedJob(Airflow, cfm->DisplayFlowValue(true, true, 2119, AirflowUnits::Cfm)),
            "1000.05663172");
  // Saved text with a grouping comma is refused and gives an empty display.
  EXPECT_EQ(cfm->FormatValueForDisplay(Airflow, "1,000"), "");
  // Empty text, the "---" placeholder and text carrying a unit all give an empty saved value.
  for (const char* text : {"", "---", "12 cfm"}) EXPECT_EQ(cfm->FormatValueForSavedJob(Airflow, text), "") << text;
  // Trailing zeros are dropped from a saved number.
  EXPECT_EQ(cAWBUnits::FormatNumberForSavedJob("1.050"), "1.05");
  EXPECT_EQ(cAWBUnits::FormatNumberForSavedJob(""), "");
}

// The units object reads the job header at each call, so header changes made after construction
// show at once.
TEST_F(UnitsTest, FollowsTheHeaderAtEachConversion) {
  auto job = JobIn(true);
  auto units = UnitsFor(job);
  EXPECT_EQ(units->GetUnitsLabel(Airflow), "cfm");
  job->Header()->setEnglishUnits(false);
  job->Header()->setSIUnits(true);
  job->Header()->setSIAirflowUnits(1);
  EXPECT_EQ(units->GetUnitsLabel(Airflow), "m3/s");
  // 500 L/s saved shows as 0.5 under the m3/s setting.
  EXPECT_EQ(units->FormatValueForDisplay(Airflow, "500"), "0.5");
}

TEST_F(UnitsTest, FlowGainAndOffsetTexts) {
  cAWBUnits units;
  units.Init(JobIn(false));
  struct Case {
    bool valid, online;
    double value;
    long code;
    const char* text;
  } flows[] = {
      {true, true, 1234.6, 1, "1,235"}, {true, true, 1234.6, 0, "1,235"}, {true, true, 1.23456, 2, "1.235"},
      {true, true, 12.34, 3, "12.3"},   {true, false, 1234.6, 1, "---"},  {false, true, 1234.6, 1, "---"},
      {true, true, 0, 2, "0.000"},      {true, true, 12.34, 7, "12"},
  };
  // Codes 0 and 1 round to whole numbers with grouping, 2 to three decimals and 3 to one. An
  // invalid or offline value shows "---", and code 7 shows a plain whole number.
  for (const Case& c : flows)
    EXPECT_EQ(units.DisplayFlowValue(c.valid, c.online, c.value, static_cast<AirflowUnits>(c.code)), c.text) << c.value;
  // Gain and offset show three decimals, or "---" when not valid.
  EXPECT_EQ(units.DisplayFlowGain(true, 1), "1.000");
  EXPECT_EQ(units.DisplayFlowGain(false, 1), "---");
  EXPECT_EQ(units.DisplayFlowOffset(true, -3.5), "-3.500");
  EXPECT_EQ(units.DisplayFlowOffset(false, -3.5), "---");
}

TEST_F(UnitsTest, OutletTypesByName) {
  cAWBUnits units;
  units.Init(JobIn(true));
  // Empty text gives 0 and an unknown name gives 10.
  EXPECT_EQ(units.GetOutletTypeFromString(""), 0);
  EXPECT_EQ(units.GetOutletTypeFromString("No such outlet"), 10);
  // Each type 1 to 9 reads back from its own display name.
  for (long type = 1; type <= 9; ++type)
    EXPECT_EQ(units.GetOutletTypeFromString(units.FormatOutletTypeForDisplay(type)), type);
  EXPECT_EQ(units.GetOutletTypeFromString("round"), 10);  // names match exactly
}

TEST_F(UnitsTest, GridColumnFormats) {
  cAWBUnits units;
  units.Init(JobIn(true));
  // "F" marks the air columns that take the flow format of the units code. Column 16 is past the
  // sixteen columns and gets an empty format.
  const char* air[16] = {"",      "",  "",  "##0.0", "##0.0", "#0.00", "0.00", "#,##0.0",
                         "#0.00", "F", "F", "F",     "#0.00", "F",     "F",    "F"};
  // Code 4 has no flow format, so its "F" columns are empty.
  const char* flow[] = {"#,##0", "#,##0", "#,##0.000", "#,##0.0", ""};
  for (long code = 0; code <= 4; ++code)
    for (long col = 0; col <= 16; ++col) {
      const QString want = col < 16 ? QString(air[col]) : QString();
      EXPECT_EQ(units.GetGridDisplayFormat(true, static_cast<AirflowUnits>(code), col),
                want == "F" ? QString(flow[code]) : want)
          << code << "/" << col;
    }
  // Water formats don't depend on the units code: codes 0, 3 and 9 give the same list.
  const char* water[] = {"", "", "#,##0.00", "#,##0.00", "#,##0.0", "#,##0.00", "#,##0.0", ""};
  for (long col = 0; col <= 7; ++col)
    for (long code : {0L, 3L, 9L})
      EXPECT_EQ(units.GetGridDisplayFormat(false, static_cast<AirflowUnits>(code), col), water[col]) << col;
}
