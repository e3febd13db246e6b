#pragma once
// What the balancing core drives of air balancing: the set-up dialog, the
// air-balancing window and the manager of the air-balance grids (the
// window's input grid and the main window's results grid). Columns are the
// grids' columns (AirBalColumn); override states are the device model's codes.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_views.h"
#include "common/flow.h"
#include "outside/jobs/units_table.h"
#include "platform/event.h"

#include <QString>
#include <memory>
#include <optional>
#include <ostream>

class cAWBUnits;

// The air-balance grids' columns (eOutletData, ePrimaryData, eColumn,
// eAirflowColumn): the outlet's number (hidden), location, type and size,
// then the design and the readings at maximum and at minimum airflow.
enum class AirBalColumn : long {
  No = 0,
  Location = 1,
  OutletType = 2,
  Length = 3,
  Width = 4,
  Area = 5,
  KFactor = 6,
  MaxVelocity = 7,
  MaxDP = 8,
  MaxDesign = 9,
  MaxInitial = 10,
  MaxCalibrated = 11,
  MinDP = 12,
  MinDesign = 13,
  MinInitial = 14,
  MinCalibrated = 15,
};
inline std::ostream& operator<<(std::ostream& os, AirBalColumn c) { return os << MMain::Number(c); }

// The value category of a column's values; none for a column whose text is
// kept as it stands (location, type, K-factor).
std::optional<jobs::ValueCategory> CategoryOf(AirBalColumn eColumn);
// The columns of an airflow (9 to 11 and 13 to 15), and of those the reading
// columns (10, 11, 14, 15: the hood readings and the box's sensor beside them).
bool IsAirflowColumn(AirBalColumn eColumn);
bool IsReadingColumn(AirBalColumn eColumn);
// The reading column of a drive button's action (0 maximum initial, 1 minimum
// initial, 4 maximum calibrated, 5 minimum calibrated); none for another.
std::optional<AirBalColumn> ReadingColumnOf(long eAction);

// The air-balance set-up dialog (fAirBalanceSetup).
class IAirBalanceSetup {
 public:
  virtual ~IAirBalanceSetup() = default;
  // Presets the dialog: fan configuration (0 none, 1 parallel, 2 series),
  // box manufacturer, inlet size (0 to 10) and number of outlets.
  virtual void Init(const QString& sDeviceName, long eFanConfig, long lManufacturerID, long eInletSize,
                    long lNumOutlets) = 0;
  [[nodiscard]] virtual Flow ShowModal(IAWBMain& owner) = 0;
  // True when OK closed it; the four values as chosen (outlets 1 to 20).
  virtual bool OKClicked(long& eFanConfig, long& lManufacturerID, long& eInletSize, long& lNumOutlets) const = 0;
  virtual void Unload() = 0;
};

// The air-balancing window (fAirBalance).
class IAirBalance : public IAWBWindow {
 public:
  // The Neuron ID of the box it balances (12 hexadecimal digits).
  virtual void setTag(const QString& sNeuronID) = 0;
  virtual QString Tag() const = 0;
  virtual void InitAirBalancing(const QString& sDeviceName, const QString& sManufacturerID, const QString& sInletSize,
                                bool bIsSeriesBox, const QString& sNumOutlets, const QString& sECMUnits,
                                const QString& sECMTens, bool bEnableCalc) = 0;
  // Calculate and Save are enabled when both are True.
  virtual void setAllowCalibrationCalc(bool bAllowCalc, bool bAllowSave) = 0;
  // A value that is 0 as a number becomes empty, in the caller's text too.
  virtual void UpdateFlowGainOffset(QString& sFlowGain, QString& sFlowOffset) = 0;
  virtual void GetECMSettings(QString& sUnits, QString& sTens) const = 0;
  // Shown modal over the main window.
  [[nodiscard]] virtual Flow ShowModal(IAWBMain& owner) = 0;

  platform::Event<long&, QString&> OverrideDevice;                 // 1 eOverride, sPercent
  platform::Event<> CalculateCalibration;                          // 2
  platform::Event<QString&, QString&, bool&> DownloadCalibration;  // 3 sFlowGain, sFlowOffset, bSucceeded
  // 4 sAFSensor, sAFSetpoint, sFlowUnits, sValvePos, sCurrentOverride, sFlowGain, sFlowOffset (all read back)
  platform::Event<QString&, QString&, QString&, QString&, QString&, QString&, QString&> RefreshStatus;
  platform::Event<long&, bool&> EnableABColumns;          // 5 eAction, bEnableAction
  platform::Event<AirBalColumn&, bool&> CheckDataColumn;  // 6 eAirflowColumn, bHasData (read back)
  platform::Event<AirBalColumn&> ClearDataColumn;         // 7 eAirflowColumn
  platform::Event<> ResetAll;                             // 8
  platform::Event<bool&> CheckDeviceComm;                 // 9 bIsComm (read back)
};

// The air-balance grids' manager (cAWBAirBalGrid), made bound to the
// air-balancing window's input grid and the main window's results grid.
class IAWBAirBalGrid : public IAWBViewManager {
 public:
  // Lays both grids out: 0 on success, non-zero when they could not be.
  virtual long InitAirBalanceGrids(const std::shared_ptr<cAWBUnits>& oUnitConverter, bool bIsSeriesBox,
                                   long lNumberOfOutlets, jobs::AirflowUnits eJobUnits, const QString& sFlowLbl,
                                   const QString& sSizeDimLbl, const QString& sSizeAreaLbl, const QString& sVelocityLbl,
                                   const QString& sDPLbl) = 0;
  virtual void UpdateSensorRow(AirBalColumn eOutletData, const QString& sDisplayValue) = 0;
  virtual long UpdateBoxConfig(bool bIsSeriesBox, long lNewOutletQty) = 0;
  virtual void InitPrimaryData(const QString& sMaxAFVel, const QString& sMaxAFDP, const QString& sMaxAFDesign,
                               const QString& sMaxAFInit, const QString& sMaxAFCal, const QString& sMinAFDP,
                               const QString& sMinAFDesign, const QString& sMinAFInit, const QString& sMinAFCal) = 0;
  virtual void InitOutletData(short iIndex, const QString& sLocation, const QString& sType, const QString& sLength,
                              const QString& sWidth, const QString& sArea, const QString& sKFactor,
                              const QString& sMaxAFVel, const QString& sMaxAFDP, const QString& sMaxAFDesign,
                              const QString& sMaxAFInit, const QString& sMaxAFCal, const QString& sMinAFDP,
                              const QString& sMinAFDesign, const QString& sMinAFInit, const QString& sMinAFCal) = 0;
  virtual void InitVAVTotalData(const QString& sMaxAFDesign, const QString& sMinAFDesign, const QString& sMaxAFHoodInit,
                                const QString& sMaxAFHoodCal, const QString& sMinAFHoodInit,
                                const QString& sMinAFHoodCal, const QString& sMaxAFSensInit,
                                const QString& sMaxAFSensCal, const QString& sMinAFSensInit,
                                const QString& sMinAFSensCal) = 0;
  virtual bool GridColHasData(AirBalColumn eColumn) const = 0;
  virtual void ClearGridCol(AirBalColumn eColumn, bool bHideColumn) = 0;
  virtual void UpdateGridVisible(long eAction, bool bIsVisible) = 0;
  virtual void InitCalibration() = 0;
  virtual bool CalibrationReady(bool& bTwoPoint) const = 0;
  virtual void CalculateDesignAirFlow(QString& sDesignFlow, QString& sPercentOfDesignFlow) const = 0;

  platform::Event<AirBalColumn, const QString&> UpdateVAVPrimary;        // 1 ePrimaryData, sValue
  platform::Event<short, AirBalColumn, const QString&> UpdateVAVOutlet;  // 2 iIndex, eOutletData, sValue
  platform::Event<AirBalColumn, const QString&> UpdateVAVTotalCell;      // 3 eOutletData, sValue
  platform::Event<AirBalColumn, bool> UpdateVAVSensorCell;               // 4 eOutletData, bClear
  platform::Event<> ResetAllDataColumns;                                 // 5
  platform::Event<> UpdateCalibrationActions;                            // 6
  // 7 HoodValLow, HoodValHigh, UCMValLow, UCMValHigh: the grid's whole numbers
  // in display units. A reading given as none (-1) stays none; for any other
  // the core fits on the value stored in the job (in saved-job units), and
  // takes the grid's number only where none is stored.
  platform::Event<long, long, long, long> CalibrateWithValues;
  platform::Event<bool> ToggleRefresh;  // 8 bEnableRefresh (nothing handles it)
};
