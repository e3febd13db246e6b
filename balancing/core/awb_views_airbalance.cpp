/*
 * Sorts the air-balance grid columns: which value category their values belong to, which hold
 * airflows or readings, and which reading column a drive button's action fills. The range tests
 * rely on AirBalColumn's numeric order.
 */
#include "balancing/core/awb_views_airbalance.h"

using enum AirBalColumn;
using jobs::ValueCategory;

std::optional<ValueCategory> CategoryOf(AirBalColumn eColumn) {
  switch (eColumn) {
    case Length:
    case Width: return ValueCategory::Size;
    case Area: return ValueCategory::Area;
    case MaxVelocity: return ValueCategory::Velocity;
    case MaxDP:
    case MinDP: return ValueCategory::AirDP;
    // The remaining airflow columns (design, initial, calibrated) are Airflow; No, Location,
    // OutletType and KFactor get none.
    default: return IsAirflowColumn(eColumn) ? std::optional(ValueCategory::Airflow) : std::nullopt;
  }
}

bool IsAirflowColumn(AirBalColumn eColumn) {
  // The two ranges skip MinDP (12), which sits between the maximum and minimum airflow blocks.
  return (eColumn >= MaxDesign && eColumn <= MaxCalibrated) || (eColumn >= MinDesign && eColumn <= MinCalibrated);
}

bool IsReadingColumn(AirBalColumn eColumn) {
  return eColumn == MaxInitial || eColumn == MaxCalibrated || eColumn == MinInitial || eColumn == MinCalibrated;
}

std::optional<AirBalColumn> ReadingColumnOf(long eAction) {
  switch (eAction) {
    case 0: return MaxInitial;
    case 1: return MinInitial;
    case 4: return MaxCalibrated;
    case 5: return MinCalibrated;
    // Actions 2 and 3, and any other number, map to no column.
    default: return std::nullopt;
  }
}
