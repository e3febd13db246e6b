#pragma once
// The balancing tool's one place for units: labels and conversions of the
// open job's values (through the job store's units component, which is given
// the job at every call, so a change of the job's units takes effect at the
// next conversion) and the numeric display formats of flows, calibration
// values and grid columns. Value categories (eValueCat), airflow units codes
// (eJobUnits, eUnitsForFormat) and the formats of values in units are the
// units table's (outside/jobs/units_table.h).
//
// Display texts are written and read in the technician's locale
// (MCommonCEAPI::ReadDisplayNumber); the saved job's texts in its fixed
// convention (jobs::UnitsHelper::SavedNumberText), whatever the locale.
#include "outside/jobs/units_table.h"

#include <QString>
#include <memory>

namespace jobs {
class Job;
}  // namespace jobs
namespace jobs {
class UnitsHelper;
}  // namespace jobs

class cAWBUnits {
 public:
  cAWBUnits();
  ~cAWBUnits();

  // Keeps the job and takes a new units helper.
  void Init(std::shared_ptr<jobs::Job> oJob);
  QString GetUnitsLabel(jobs::ValueCategory eValueCat) const;
  // A value in saved-job units (a saved text) as a display text in the job's
  // display units, without grouping; "" for a text that is no number.
  QString FormatValueForDisplay(jobs::ValueCategory eValueCat, const QString& sValue) const;
  // A display text (grouping allowed) in display units as a saved text in
  // saved-job units; "" for a text that is no number.
  QString FormatValueForSavedJob(jobs::ValueCategory eValueCat, const QString& sValue) const;
  // A display text of a number without units (the flow gain and offset the
  // air-balancing window shows) as the saved job keeps it; "" for no number.
  static QString FormatNumberForSavedJob(const QString& sValue);
  QString FormatOutletTypeForDisplay(long eOutletType) const;
  // 0 for "", else the first type 0 to 9 of that name; 10 when none has it.
  long GetOutletTypeFromString(const QString& sTypeString) const;
  // dValue in the airflow format of the units code when valid and online, else "---".
  QString DisplayFlowValue(bool bValid, bool bIsOnline, double dValue, jobs::AirflowUnits eUnitsForFormat) const;
  QString DisplayFlowGain(bool bValid, double dValue) const;    // "0.000" or "---"
  QString DisplayFlowOffset(bool bValid, double dValue) const;  // "##0.000" or "---"
  // The display format of a column of an air-balance grid (AirBalColumn) or
  // of the water grid.
  QString GetGridDisplayFormat(bool bIsAirGrid, jobs::AirflowUnits eJobUnits, long lGridCol) const;
  // The airflow format of a units code ("" for a code outside 0 to 3).
  static QString GetFlowFormat(jobs::AirflowUnits eUnitsForFormat);

 private:
  std::shared_ptr<jobs::Job> m_oJob;
  std::unique_ptr<jobs::UnitsHelper> m_oHelper;
};
