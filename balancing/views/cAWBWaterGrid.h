#pragma once
// The water-valve grid's manager: one row per valve below the two header
// rows (the titles, then the job's unit labels), the valve number in the
// fixed column 0 and the valve's six fields in columns 1 to 6. It checks
// what the technician types (a location of at most 32 characters, numbers
// elsewhere, an empty cell always) and reports every completed edit.
#include "balancing/core/awb_views_water.h"

#include <QPointer>
#include <vector>

namespace controls {
class FlexGrid;
}  // namespace controls

class cAWBWaterGrid : public IAWBWaterGrid {
 public:
  // Bound to the main window's valve grid (kept by InitWaterGrid).
  explicit cAWBWaterGrid(controls::FlexGrid* fgWaterGrid);
  ~cAWBWaterGrid() override;

  void Term() override;
  long InitWaterGrid(long lNumberOfValves, const std::shared_ptr<cAWBUnits>& oUnitConverter, const QString& sUnitsSize,
                     const QString& sUnitsFlow, const QString& sUnitsPressure) override;
  void UpdateValveQty(long lNewValveCount) override;
  long ValveQuantity() const override;
  void InitValveData(short iValveIndex, const QString& sLocation, const QString& sSize, const QString& sSetting,
                     const QString& sDesignFlow, const QString& sPressure, const QString& sActualFlow) override;

  // The longest location a valve takes.
  static constexpr int kLocationLength = 32;

 private:
  long FormatWaterGrid(const QString& sUnitsSize, const QString& sUnitsFlow, const QString& sUnitsPressure);
  // The job's units in the grid's unit row.
  void ShowUnitLabels(const QString& sUnitsSize, const QString& sUnitsFlow, const QString& sUnitsPressure);
  void m_fg_ValidateEdit(long Row, long Col, bool& Cancel);
  void m_fg_AfterEdit(long Row, long Col);

  std::shared_ptr<cAWBUnits> m_oUnits;
  long m_lRowCount = 0;  // valves + the two header rows
  QPointer<controls::FlexGrid> m_fg;
  QPointer<controls::FlexGrid> m_bound;  // the grid the manager was made for
  std::vector<platform::Subscription> m_fgEvents;
};
