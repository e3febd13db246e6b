/*
 * Holds constant unit tables, each giving a label, the saved units per display unit and a format
 * pattern. Non-airflow categories have an inch-pound and an SI unit per row, while airflow has its
 * own table indexed by the airflow units code. UnitOf picks an entry, AirflowUnitsOf turns a job
 * header into that code, and SIAirflowUnitsOf matches the header's SI code against the airflow
 * table. Codes or categories outside the tables give kNoUnit, and unknown SI codes fall back to
 * litres per second.
 */
#include "outside/jobs/units_table.h"

#include "outside/jobs/job_model.h"

#include <iterator>

namespace jobs {

namespace {

// One row per non-airflow category, chosen by whether the job is inch-pound.
struct CategoryUnits {
  DisplayUnit inchPound;
  DisplayUnit si;
};

constexpr QLatin1String kSizeFormat("##0.0");
constexpr QLatin1String kWaterFlowFormat("#,##0.0");
constexpr QLatin1String kWaterPressureFormat("#,##0.00");
constexpr QLatin1String kAreaFormat("#0.00");
constexpr QLatin1String kVelocityFormat("#,##0.0");
constexpr QLatin1String kAirDPFormat("#0.00");

// By category; airflow by kAirflow.
constexpr CategoryUnits kCategories[] = {
    {{QLatin1String("in."), 2.54, kSizeFormat}, {QLatin1String("cm"), 1, kSizeFormat}},
    {{QLatin1String("gpm"), 0.0630901964, kWaterFlowFormat}, {QLatin1String("L/s"), 1, kWaterFlowFormat}},
    {{QLatin1String("ft. H2O"), 2.98898, kWaterPressureFormat}, {QLatin1String("kPa"), 1, kWaterPressureFormat}},
    {{QLatin1String("sq. ft."), 0.09290304, kAreaFormat}, {QLatin1String("m2"), 1, kAreaFormat}},
    {{QLatin1String("fpm"), 0.00508, kVelocityFormat}, {QLatin1String("m/s"), 1, kVelocityFormat}},
    {},
    {{QLatin1String("in. w.g."), 249.082, kAirDPFormat}, {QLatin1String("Pa"), 1, kAirDPFormat}},
};

// Cfm's -1 can never match in SIAirflowUnitsOf, which accepts only non-negative codes.
struct AirflowUnit {
  long siAirflowUnits;  // the header's SI code of the unit (-1: inch-pound)
  DisplayUnit unit;
};

// By airflow units code.
constexpr AirflowUnit kAirflow[] = {
    {-1, {QLatin1String("cfm"), 0.471947443, QLatin1String("#,##0")}},
    {0, {QLatin1String("L/s"), 1, QLatin1String("#,##0")}},
    {1, {QLatin1String("m3/s"), 1000, QLatin1String("#,##0.000")}},
    {2, {QLatin1String("m3/min"), 1000.0 / 60.0, QLatin1String("#,##0.0")}},
};

// Its factor of 1 leaves a converted value unchanged rather than dividing by zero.
constexpr DisplayUnit kNoUnit{QLatin1String(""), 1, QLatin1String("")};

// Four airflow codes, 0 to 3.
constexpr long kCount = static_cast<long>(std::size(kAirflow));

}  // namespace

// Airflow indexes kAirflow by code. Other categories use the inch-pound unit only for Cfm, so any
// other code, even an invalid one such as 4, picks the SI unit. The empty airflow row of
// kCategories is never reached.
const DisplayUnit& UnitOf(ValueCategory category, AirflowUnits units) {
  const long code = Number(units);
  if (category == ValueCategory::Airflow) return code >= 0 && code < kCount ? kAirflow[code].unit : kNoUnit;
  const long row = Number(category);
  if (row < 0 || row >= static_cast<long>(std::size(kCategories))) return kNoUnit;
  return units == AirflowUnits::Cfm ? kCategories[row].inchPound : kCategories[row].si;
}

// The inch-pound flag wins over any SI airflow code in the header.
AirflowUnits AirflowUnitsOf(const JobHeader& header) {
  return header.IsInchPound() ? AirflowUnits::Cfm : SIAirflowUnitsOf(header.SIAirflowUnits());
}

// Returns the table index whose SI code matches. Example: header code 2 matches index 3, m3/min.
// Negative or unlisted codes fall through to litres per second.
AirflowUnits SIAirflowUnitsOf(long siAirflowUnits) {
  for (long code = 0; code < kCount; ++code)
    if (siAirflowUnits >= 0 && kAirflow[code].siAirflowUnits == siAirflowUnits) return static_cast<AirflowUnits>(code);
  return AirflowUnits::LitresPerSecond;
}

}  // namespace jobs
