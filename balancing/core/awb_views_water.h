#pragma once
// What the balancing core drives of the Water tab: the manager of the
// water-valve grid, made bound to the main window's grid. Columns 1 to 6 of
// the grid are the valve's fields, and the column number is the data type
// of its edit event: 1 location, 2 size, 3 setting, 4 design flow,
// 5 pressure drop, 6 actual flow. Texts are display texts in the job's
// display units.
#include "balancing/core/awb_views.h"
#include "platform/event.h"

#include <QString>
#include <memory>

class cAWBUnits;

// The water-valve grid's columns after the valve number (column 0); the
// number is also the data type of the grid's edit event.
enum class WaterColumn : long {
  Location = 1,
  Size = 2,
  Setting = 3,
  DesignFlow = 4,
  Pressure = 5,
  ActualFlow = 6,
};
constexpr long WaterCol(WaterColumn column) { return static_cast<long>(column); }

// The water-valve grid's manager (cAWBWaterGrid). Term drops every valve row.
class IAWBWaterGrid : public IAWBViewManager {
 public:
  // Keeps the grid and the units object and lays out one row per valve with
  // the three unit labels: 0 on success, 2 for fewer than 1 valve (the unit
  // labels are shown and the grid is let go again).
  virtual long InitWaterGrid(long lNumberOfValves, const std::shared_ptr<cAWBUnits>& oUnitConverter,
                             const QString& sUnitsSize, const QString& sUnitsFlow, const QString& sUnitsPressure) = 0;
  // Cuts or adds valve rows; the rows kept keep their texts.
  virtual void UpdateValveQty(long lNewValveCount) = 0;
  // The valve rows shown.
  virtual long ValveQuantity() const = 0;
  // Fills the row of valve iValveIndex (from 1).
  virtual void InitValveData(short iValveIndex, const QString& sLocation, const QString& sSize, const QString& sSetting,
                             const QString& sDesignFlow, const QString& sPressure, const QString& sActualFlow) = 0;

  // 1: a valve cell edited: the valve number, the column (1 to 6) and the
  // cell's text.
  platform::Event<short, long, const QString&> UpdateDeviceValve;
};
