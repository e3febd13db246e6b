#pragma once
// The units table: every unit a job shows its values in, with its label, its
// size in saved-job units and the pattern the screen shows its values in.
// The job store's conversions and labels (UnitsHelper), the balancing tool's
// display formats (cAWBUnits) and the job report all read it, so a value
// reads alike on the screen and in the report.
//
// Value categories, with the units values are saved in (what the job file
// and the devices hold) and the display units:
//
// | category             | saved | inch-pound job       | SI job | shown      |
// |----------------------|-------|----------------------|--------|------------|
// | 0 size               | cm    | in.  (2.54 cm)       | cm     | "##0.0"    |
// | 1 water flow         | L/s   | gpm  (0.0630901964)  | L/s    | "#,##0.0"  |
// | 2 water pressure     | kPa   | ft. H2O (2.98898)    | kPa    | "#,##0.00" |
// | 3 area               | m2    | sq. ft. (0.09290304) | m2     | "#0.00"    |
// | 4 velocity           | m/s   | fpm  (0.00508)       | m/s    | "#,##0.0"  |
// | 5 airflow            | L/s   | by the airflow units below              |
// | 6 air diff. pressure | Pa    | in. w.g. (249.082)   | Pa     | "#0.00"    |
//
// The figure in brackets is the number of saved-job units in one display
// unit (a US gallon is 3.785411784 L; water columns at 4 degrees C). A
// valve's size and setting show two decimals (kValveFormat), an outlet's
// length and width one.
//
// Airflow units codes: the unit a job shows airflow in, which also tells its
// unit system (cfm: inch-pound). The job header keeps the unit system and,
// for SI, its own code (JobHeader::SIAirflowUnits):
//
// | code | unit   | header                     | L/s in one     | shown       |
// |------|--------|----------------------------|----------------|-------------|
// | 0    | cfm    | inch-pound                 | 0.471947443    | "#,##0"     |
// | 1    | L/s    | SI, 0 (and any other code) | 1              | "#,##0"     |
// | 2    | m3/s   | SI, 1                      | 1000           | "#,##0.000" |
// | 3    | m3/min | SI, 2                      | 16.6666...     | "#,##0.0"   |
#include <QLatin1String>
#include <ostream>

namespace jobs {

class JobHeader;

enum class ValueCategory : long {
  Size = 0,
  WaterFlow = 1,
  WaterPressure = 2,
  Area = 3,
  Velocity = 4,
  Airflow = 5,
  AirDP = 6,
};

enum class AirflowUnits : long {
  Cfm = 0,
  LitresPerSecond = 1,
  CubicMetresPerSecond = 2,
  CubicMetresPerMinute = 3,
};

// The design's number of a code; codes print as their numbers.
constexpr long Number(ValueCategory category) { return static_cast<long>(category); }
constexpr long Number(AirflowUnits units) { return static_cast<long>(units); }
inline std::ostream& operator<<(std::ostream& os, ValueCategory category) { return os << Number(category); }
inline std::ostream& operator<<(std::ostream& os, AirflowUnits units) { return os << Number(units); }

// One row of the table.
struct DisplayUnit {
  QLatin1String label;   // "cfm"
  double savedPerUnit;   // saved-job units in one display unit
  QLatin1String format;  // the pattern the screen shows a value in
};

// The display unit of a category in a job of those airflow units. A category
// outside 0 to 6 has no unit (no label, factor 1, no format); an airflow
// units code outside 0 to 3 is no airflow unit either, and an SI one for the
// other categories.
const DisplayUnit& UnitOf(ValueCategory category, AirflowUnits units);

// The airflow units of a job: cfm for an inch-pound header, else by its SI
// airflow unit.
AirflowUnits AirflowUnitsOf(const JobHeader& header);
// The SI airflow unit of a header's code (SIAirflowUnits): 0 L/s, 1 m3/s,
// 2 m3/min; any other code L/s.
AirflowUnits SIAirflowUnitsOf(long siAirflowUnits);

// The pattern of a valve's size and setting.
inline constexpr QLatin1String kValveFormat("#,##0.00");

}  // namespace jobs
