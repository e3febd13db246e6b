/*
 * Carries out the units class's work by handing each conversion and label to a units helper along
 * with the kept job, so each call reads the job's units as they are then. Display texts go through
 * MCommonCEAPI's locale readers and writers, and saved texts through UnitsHelper's saved-number
 * ones. A text that fails either read gives "". Flow formats come from the units table, and "---"
 * stands in for a value that is not valid.
 */
#include "balancing/core/cAWBUnits.h"

#include "balancing/core/awb_strings.h"
#include "balancing/core/awb_views_airbalance.h"
#include "common/MCommonCEAPI.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"
#include "platform/format.h"

using namespace jobs;

namespace {
constexpr int kUnavailable = 114;  // "---"
}

cAWBUnits::cAWBUnits() = default;
cAWBUnits::~cAWBUnits() = default;

// The old helper goes before the job is replaced, then a new one is made; the other methods use
// m_oHelper unchecked, so Init must run first.
void cAWBUnits::Init(std::shared_ptr<Job> oJob) {
  m_oHelper.reset();
  m_oJob = std::move(oJob);
  m_oHelper = std::make_unique<UnitsHelper>();
}

QString cAWBUnits::GetUnitsLabel(ValueCategory eValueCat) const { return m_oHelper->UnitLabel(m_oJob, eValueCat, 0); }

// The saved text is converted with the false flag (FormatValueForSavedJob passes true), and the
// result must read as a saved number before it is written in the locale.
QString cAWBUnits::FormatValueForDisplay(ValueCategory eValueCat, const QString& sValue) const {
  double shown = 0;
  if (!UnitsHelper::ReadSavedNumber(m_oHelper->ConvertValue(m_oJob, eValueCat, sValue, false, 0), shown))
    return QString();
  return MCommonCEAPI::DoubleText(shown);
}

QString cAWBUnits::FormatValueForSavedJob(ValueCategory eValueCat, const QString& sValue) const {
  double shown = 0;
  if (!MCommonCEAPI::ReadDisplayNumber(sValue, shown)) return QString();
  return m_oHelper->ConvertValue(m_oJob, eValueCat, UnitsHelper::SavedNumberText(shown), true, 0);
}

QString cAWBUnits::FormatNumberForSavedJob(const QString& sValue) {
  double value = 0;
  return MCommonCEAPI::ReadDisplayNumber(sValue, value) ? UnitsHelper::SavedNumberText(value) : QString();
}

QString cAWBUnits::FormatOutletTypeForDisplay(long eOutletType) const { return m_oHelper->OutletTypeName(eOutletType); }

// Names must match exactly and the lowest type wins: a name shared by types 3 and 7 gives 3, and
// an unmatched name gives 10.
long cAWBUnits::GetOutletTypeFromString(const QString& sTypeString) const {
  if (sTypeString.isEmpty()) return 0;
  for (long type = 0; type <= 9; ++type)
    if (m_oHelper->OutletTypeName(type) == sTypeString) return type;
  return 10;
}

QString cAWBUnits::DisplayFlowValue(bool bValid, bool bIsOnline, double dValue, AirflowUnits eUnitsForFormat) const {
  if (bValid && bIsOnline) return platform::Format(dValue, GetFlowFormat(eUnitsForFormat), true);
  return awb::Res(kUnavailable);
}

QString cAWBUnits::DisplayFlowGain(bool bValid, double dValue) const {
  return bValid ? platform::Format(dValue, QStringLiteral("0.000"), true) : awb::Res(kUnavailable);
}

QString cAWBUnits::DisplayFlowOffset(bool bValid, double dValue) const {
  return bValid ? platform::Format(dValue, QStringLiteral("##0.000"), true) : awb::Res(kUnavailable);
}

QString cAWBUnits::GetFlowFormat(AirflowUnits eUnitsForFormat) {
  return UnitOf(ValueCategory::Airflow, eUnitsForFormat).format;
}

// On the water grid, columns 2 and 3 take the valve format, 4 and 6 water flow, 5 water pressure,
// and any other column "". On the air grid a column with no value category gives "".
QString cAWBUnits::GetGridDisplayFormat(bool bIsAirGrid, AirflowUnits eJobUnits, long lGridCol) const {
  if (!bIsAirGrid) {
    switch (lGridCol) {
      case 2:
      case 3: return kValveFormat;  // size, setting
      case 4:
      case 6: return UnitOf(ValueCategory::WaterFlow, eJobUnits).format;
      case 5: return UnitOf(ValueCategory::WaterPressure, eJobUnits).format;
      default: return QString();
    }
  }
  const auto column = static_cast<AirBalColumn>(lGridCol);
  if (column == AirBalColumn::KFactor) return QStringLiteral("0.00");
  const auto category = CategoryOf(column);
  return category ? QString(UnitOf(*category, eJobUnits).format) : QString();
}
