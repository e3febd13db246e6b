#pragma once
// The balancing tool's model of one device, bound either to a live device on
// the link (LinkDevice) or to a device of the open job (JobDevice); binding
// one drops the other but keeps the VAV values read before.
//
// Bound live, it classifies the device's configuration properties and network
// variables by point type code (below), tells whether the device is one of
// the maker's VAV boxes, reads the box's setpoints, nominal flow, calibration,
// fan configuration, inlet size, airflow, airflow setpoint in force and damper
// position, and writes setpoints, calibration and override commands back.
// Bound to the job, it gives the stored name, Neuron ID, flags, outlet count,
// fan configuration and inlet size.
//
// Point type codes: a standard configuration property (scope 0) gives its type
// index (17 location, 37 heating maximum, 51 maximum, 54 minimum, 55 heating
// minimum, 57 nominal flow, 67 flow gain); scope 4 type 30 gives 430 (flow
// offset); scope 6 type 4 gives 604 (fan configuration) and type 7 gives 607
// (inlet K-factor). A network variable's self-documentation gives the code:
// "@<block>|<member>;..." a functional-block member (10 fan override, 15 water
// override, 16 air override, 27 unit status, 50 airflow setpoint in force,
// 52 box airflow; other members 0), "&<a>,<b>,<scope>...,<type>,..." a
// configuration network variable coded as a property of that scope and type.
//
// Flows are whole numbers in saved-job units (valid 0 to 10000) and are shown
// in the job's display units through its cAWBUnits (category 5).
//
// A member that needs a binding or the units object it lacks raises error 91
// ("Object variable or With block variable not set"); the members that catch
// errors (the display-name search, the override states, the override write)
// treat it as any other error of the device.
#include "balancing/core/MMain.h"
#include "platform/error.h"

#include <QString>
#include <functional>
#include <memory>

namespace linksvc {
class LinkDevice;
}  // namespace linksvc
namespace jobs {
class JobDevice;
}  // namespace jobs
namespace linksvc {
class ConfigProperty;
class NetworkVariable;
}  // namespace linksvc
class cAWBUnits;

class cAWBDevice {
 public:
  // Point type codes (None: no point of interest; a standard property gives
  // its type index, which may be none of those named).
  enum class PointCode : long {
    None = 0,
    Location = 17,
    MaxHeatFlow = 37,
    MaxFlow = 51,
    MinFlow = 54,
    MinHeatFlow = 55,
    NominalFlow = 57,
    FlowGain = 67,
    FlowOffset = 430,
    FanConfiguration = 604,
    InletKFactor = 607,
    FanOverride = 10,
    WaterOverride = 15,
    AirOverride = 16,
    UnitStatus = 27,
    AirflowSetpoint = 50,
    BoxAirflow = 52,
  };
  using enum PointCode;

  cAWBDevice() = default;
  ~cAWBDevice();

  // Bindings.
  void setOfflineDevice(std::shared_ptr<jobs::JobDevice> oJobDevice);
  void setOnlineDevice(std::shared_ptr<linksvc::LinkDevice> PKDevice);
  void setUnitConverter(std::shared_ptr<cAWBUnits> oJobUnitsMgr) { m_oUnitConverter = std::move(oJobUnitsMgr); }

  // The VAV test of the bound live device: the maker's program ID and every
  // VAV point; bRequires2PointCalibration receives the same answer.
  bool OnlineDevIsVAV(bool& bRequires2PointCalibration) const;
  bool OnlineVAVRequires2PtCalibration() const { return m_bIsOnline && m_bIsVAV && m_bRequires2PointCal; }

  const QString& DisplayName() const { return m_sDisplayName; }
  const QString& NeuronID() const { return m_sNeuronID; }
  const QString& ProgramID() const { return m_sProgramID; }
  bool IsVAV() const { return m_bIsVAV; }
  bool IsOnline() const { return m_bIsOnline; }

  // Setpoints in display units; bValid tells whether the value lies in 0 to
  // 10000 saved-job units. The setters store the converted value rounded,
  // also when it is out of range.
  double VAVMinFlow(bool& bValid) const;
  double VAVMaxFlow(bool& bValid) const;
  double VAVMinHeatFlow(bool& bValid) const;
  double VAVMaxHeatFlow(bool& bValid) const;
  void setVAVMinFlow(bool& bValid, double dNewValue);
  void setVAVMaxFlow(bool& bValid, double dNewValue);
  void setVAVMinHeatFlow(bool& bValid, double dNewValue);
  void setVAVMaxHeatFlow(bool& bValid, double dNewValue);
  double VAVCurrentAirFlow(bool& bValid) const;
  double VAVAirflowSetpoint(bool& bValid) const;
  double VAVAirValvePos(bool& bValid) const;
  double VAVNominalFlow(bool& bValid) const;
  double VAVFlowGain(bool& bValid) const;
  double VAVFlowOffset(bool& bValid) const;
  short VAVOutletsQuantity(bool& bValid) const;
  bool VAVIsSeriesBox() const { return m_eFanConfig == 2; }
  long VAVInletSize() const { return m_eInletSize; }
  long VAVFanConfig() const { return m_eFanConfig; }
  long VAVBoxType() const { return m_lBoxType; }
  // Store the value only when bValid is True.
  void setVAVFlowGain(bool& bValid, double dNewValue);
  void setVAVFlowOffset(bool& bValid, double dNewValue);

  // Overrides of the live box (cAWBDevice_overrides.cpp). The text of the air
  // override in force (sAirDrivePercent receives the percentage of state 0);
  // errors of the device reach the caller.
  QString VAVAirOverrideStatus(QString& sAirDrivePercent) const;
  // The air, water and fan override states in force (NotKnown for one the
  // device lacks); True when one of them is overridden. Stops at the first
  // error (keeping the states read until then, and answering False).
  bool DeviceOverrideStates(MMain::OverrideState& eAirStatus, MMain::OverrideState& eWaterStatus,
                            MMain::OverrideState& eFanStatus, QString& sAirDrivePercent) const;
  // Writes the command of an override state to the first variable that takes
  // it (sPercent for state 0 only: a display text of a percentage from 0 to
  // 100; any other text, blank included, is refused with a message, title
  // 3094, and nothing is written). Never fails; a state no variable takes
  // writes nothing.
  void setDeviceOverrideValue(QString& sPercent, MMain::OverrideState eOverrideState);

  // The bound job device is a VAV box with stored outlets.
  bool VAVDeviceHasGridData() const;

  // Writes the four setpoints to the live box; True when they were written
  // (and committed).
  bool DownloadSetpoints();
  // Writes the flow gain and offset to the live box. A value the device's
  // 16-bit scaling cannot hold (gain 0 to 32.767, offset -163.84 to 100 %) is
  // refused with a message, and nothing is written: the gain and offset the
  // object holds stay as they were.
  bool DownloadCalibration(const QString& sFlowGain, const QString& sFlowOffset);
  // The flow offset the box holds when it is sent dOffset: the box keeps
  // offsets in steps of 0.005 %, so -1.4537 is held, and read back, as -1.455.
  static double HeldFlowOffset(double dOffset);

  // The point type code of a configuration property / network variable (None
  // for no point of interest and for nullptr). Reading a variable's
  // self-documentation may fail; that reaches the caller.
  static PointCode GetPointTypeCode(const linksvc::ConfigProperty* oPoint);
  static PointCode GetPointTypeCode(const linksvc::NetworkVariable* oPoint);
  // The inlet size 0 to 9 of a K-factor and nominal flow (saved-job units); 10 none.
  static long InletSizeOf(float fKFactor, long lNominalFlow);

 private:
  static QString GetLiveDisplayName(const std::shared_ptr<linksvc::LinkDevice>& oDevice);
  static bool HasConfigPropertyList(const std::shared_ptr<linksvc::LinkDevice>& oDevice);
  double ConvertFlowValue(PointCode lCode, double dValue, bool& bValid, bool bToDisplay) const;
  static bool CombineVAVChecks(bool bMaker, bool b52, bool b50, bool b27, bool b54, bool b51, bool b57, bool b55,
                               bool b37, bool b67, bool b430, bool& bRequires2PointCalibration);
  bool IsMakersDevice() const;
  void ReadConfigPoint(linksvc::ConfigProperty& point, bool& offsetFound);
  // Writes hexadecimal values to the points that take them (by code),
  // committing a property list; False when none was written.
  bool WritePoints(const std::function<QString(PointCode code)>& valueFor);

  // A member used on a binding or units object that is not there raises 91,
  // as the platform does for a reference to nothing.
  template <typename T>
  static T& Bound(const std::shared_ptr<T>& object) {
    if (!object) platform::Raise(platform::err::ObjectNotSet);
    return *object;
  }

  std::shared_ptr<linksvc::LinkDevice> m_oLiveDevice;
  std::shared_ptr<jobs::JobDevice> m_oJobDevice;
  bool m_bIsVAV = false;
  bool m_bIsOnline = false;
  bool m_bRequires2PointCal = false;
  QString m_sDisplayName;
  QString m_sNeuronID;
  QString m_sProgramID;
  long m_lCurrentAirFlow = 0;
  long m_lAirflowSetpoint = 0;
  long m_lAirValvePos = 0;
  long m_lNominalFlow = 0;
  long m_lMinFlow = 0;
  long m_lMaxFlow = 0;
  long m_lMinHeatFlow = 0;
  long m_lMaxHeatFlow = 0;
  long m_lBoxType = 0;
  long m_eFanConfig = 0;
  long m_eInletSize = 0;
  short m_iOutletsQuantity = 0;
  double m_dFlowGain = 0;
  double m_dFlowOffset = 0;
  std::shared_ptr<cAWBUnits> m_oUnitConverter;
};

inline std::ostream& operator<<(std::ostream& os, cAWBDevice::PointCode c) { return os << MMain::Number(c); }
