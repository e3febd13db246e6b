#pragma once
// The manager of one VAV box's two air-balance grids: the air-balancing
// window's input grid, where the technician types outlet data and hood
// readings, and the main window's results grid, which shows the same table.
// Both always carry the same layout and values. Rows 0 to 2 are headers; the
// data rows are a Primary row (fan-powered series box), a Sensor row, one row
// per outlet and a Total row (two or more outlets). Every change is raised to
// the application manager; the manager reads no device and no job.
#include "balancing/core/awb_views_airbalance.h"

#include <QPointer>
#include <QString>
#include <array>
#include <memory>

namespace controls {
class FlexGrid;
}  // namespace controls

class cAWBAirBalGrid : public IAWBAirBalGrid {
 public:
  // The grids it lays out from now on (either may be missing: the other is
  // still kept).
  cAWBAirBalGrid(controls::FlexGrid* fgInputGrid, controls::FlexGrid* fgResultsGrid);
  ~cAWBAirBalGrid() override;

  long InitAirBalanceGrids(const std::shared_ptr<cAWBUnits>& oUnitConverter, bool bIsSeriesBox, long lNumberOfOutlets,
                           jobs::AirflowUnits eJobUnits, const QString& sFlowLbl, const QString& sSizeDimLbl,
                           const QString& sSizeAreaLbl, const QString& sVelocityLbl, const QString& sDPLbl) override;
  void UpdateSensorRow(AirBalColumn eOutletData, const QString& sDisplayValue) override;
  long UpdateBoxConfig(bool bIsSeriesBox, long lNewOutletQty) override;
  void InitPrimaryData(const QString& sMaxAFVel, const QString& sMaxAFDP, const QString& sMaxAFDesign,
                       const QString& sMaxAFInit, const QString& sMaxAFCal, const QString& sMinAFDP,
                       const QString& sMinAFDesign, const QString& sMinAFInit, const QString& sMinAFCal) override;
  void InitOutletData(short iIndex, const QString& sLocation, const QString& sType, const QString& sLength,
                      const QString& sWidth, const QString& sArea, const QString& sKFactor, const QString& sMaxAFVel,
                      const QString& sMaxAFDP, const QString& sMaxAFDesign, const QString& sMaxAFInit,
                      const QString& sMaxAFCal, const QString& sMinAFDP, const QString& sMinAFDesign,
                      const QString& sMinAFInit, const QString& sMinAFCal) override;
  void InitVAVTotalData(const QString& sMaxAFDesign, const QString& sMinAFDesign, const QString& sMaxAFHoodInit,
                        const QString& sMaxAFHoodCal, const QString& sMinAFHoodInit, const QString& sMinAFHoodCal,
                        const QString& sMaxAFSensInit, const QString& sMaxAFSensCal, const QString& sMinAFSensInit,
                        const QString& sMinAFSensCal) override;
  bool GridColHasData(AirBalColumn eColumn) const override;
  void ClearGridCol(AirBalColumn eColumn, bool bHideColumn) override;
  void UpdateGridVisible(long eAction, bool bIsVisible) override;
  void InitCalibration() override;
  bool CalibrationReady(bool& bTwoPoint) const override;
  void CalculateDesignAirFlow(QString& sDesignFlow, QString& sPercentOfDesignFlow) const override;
  void Term() override;

  // The layout's rows (-1 where the box has none), for the windows' tests.
  long RowCount() const { return m_lRowCount; }
  long PrimaryRow() const { return m_lPrimaryRow; }
  long FirstOutletRow() const { return m_lFirstOutletRow; }
  long LastOutletRow() const { return m_lLastOutletRow; }
  long TotalRow() const { return m_lTotalRow; }
  long SensorRow() const { return m_lSensorRow; }

 private:
  void BuildGridHeaders(controls::FlexGrid& grid);
  void LayoutGridRows();
  void fgInput_BeforeEdit(long Row, long Col, bool& Cancel);
  void fgInput_ValidateEdit(long Row, long Col, bool& Cancel);
  void fgInput_AfterEdit(long Row, long Col);
  double CalcOutletArea(long lRow) const;
  void RecalcColumnTotals();
  double ColumnSum(AirBalColumn eColumn) const;
  // Writes the text into the cell of every grid that has the row.
  void SetBoth(long lRow, long lCol, const QString& sText);
  QString InputText(long lRow, AirBalColumn eColumn) const;
  bool HasRow(long lRow) const;
  void DropGrids();

  std::array<QPointer<controls::FlexGrid>, 2> m_fgBound;  // input, results as made
  std::array<QPointer<controls::FlexGrid>, 2> m_fgGrids;  // input, results in use
  std::shared_ptr<cAWBUnits> m_oUnits;
  long m_lRowCount = 0;
  bool m_bRecalcTotals = false;
  long m_lPrimaryRow = -1;
  long m_lFirstOutletRow = -1;
  long m_lLastOutletRow = -1;
  long m_lTotalRow = -1;
  long m_lSensorRow = -1;
  jobs::AirflowUnits m_eJobUnits = jobs::AirflowUnits::Cfm;
  std::array<QString, 5> m_sUnitLabels;  // airflow, size, area, velocity, DP
  bool m_bInchPound = true;
  bool m_bIsSeriesBox = false;
  bool m_bBoxTypeChanged = false;
  // False until the first layout: that one sets the series setting the later
  // ones are compared with, and is no change of box type.
  bool m_bSeriesKnown = false;
  platform::Subscription m_fgInputBeforeEdit;
  platform::Subscription m_fgInputValidateEdit;
  platform::Subscription m_fgInputAfterEdit;
};
