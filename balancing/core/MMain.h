#pragma once
// The balancing tool's shared helpers: override state texts, the string
// loader and message box of the tool's message convention, the airflow-sensor
// calibration fit, the flow-gain codec, the box maker's name and the
// device-alive probe. None keeps state between calls. (The helpers that work
// on windows, such as caption localisation, are on the window side:
// common/windows.)
//
// Message convention: a message is a pair of string-table entries, the title
// at N and the text at N + 1; a text's "|" marks are replaced by the caller.
#include <QString>
#include <memory>
#include <ostream>
#include <type_traits>

namespace linksvc {
class LinkDevice;
}  // namespace linksvc

namespace MMain {

// The program's name in the running-copy test and its application window.
inline constexpr const char* kAppTitle = "PalixAWB";

// The program's start-up: the main menu's switch ("/FULL", the whole command
// line; without it the main menu is started and the program is to end), one
// copy at a time (a second copy brings the first one's main window forward,
// restored, and ends), then the main window (AWBViews::showMainWindow).
// True when the program runs on while its main window lives.
[[nodiscard]] bool Main();

// The program's end: its application window leaves the window directory.
// Called by the program's main before the application object goes, however
// the program ended (the welcome dialog quit included).
void EndMain();

// Override states (the device model's, cAWBDevice).
enum class OverrideState : long {
  AirDrivePercent = 0,
  AirOpen = 1,
  AirClosed = 2,
  AirMinimum = 3,
  AirMaximum = 4,
  WaterOpen = 5,
  WaterClosed = 6,
  FanOff = 7,
  FanOn = 8,
  AirNormal = 9,
  WaterNormal = 10,
  FanNormal = 11,
  NotKnown = 12,
};

// Results of CalcFlowCalibration.
enum class CalibrationResult : long {
  Ok = 0,
  ArithmeticFailure = 1,
  NoNominalFlow = 2,
  MaxSensorZero = 3,
  MinSensorZero = 4,
  SensorsEqual = 5,
  MinAboveMax = 6,
};

// The design's number of a state or code; codes print as their numbers.
template <typename Code>
requires std::is_enum_v<Code>
constexpr long Number(Code code) { return static_cast<long>(code); }
inline std::ostream& operator<<(std::ostream& os, OverrideState s) { return os << Number(s); }
inline std::ostream& operator<<(std::ostream& os, CalibrationResult r) { return os << Number(r); }

// The display text of an override state 0 to 12 (state 0 keeps its "|" for
// the percentage). Another number raises error 326 (there is no text for it).
QString GetOverrideStateText(OverrideState eState);

// The string-table entry, or "Internal Error: <number>, Loading String
// Resource #<id>" when it cannot be loaded.
QString LoadResText(int iResID);

// The message box of the convention: title entry lTitleID, the text sText or,
// when empty, entry lTitleID + 1, the style as given; returns the button
// pressed. Failing steps are skipped: no title entry shows no box and gives 0;
// no text entry shows an empty text.
int ShowResMessage(long lTitleID, const QString& sText, long lStyle);

// The calibration fit: hood% = gain x sensor% + offset, both in percent of the
// nominal flow. Readings not taken are -1. One point (a minimum reading not
// taken): offset 0; two points otherwise. lResult receives the result; on
// any result but Ok gain and offset are 0. True for Ok.
bool CalcFlowCalibration(long HoodValLow, long UCMValLow, long HoodValHigh, long UCMValHigh, long lNominalFlow,
                         double& dFlowGain, double& dFlowOffset, CalibrationResult& lResult);

// The flow gain from its 4 hexadecimal digits: unsigned / 2000 in single
// precision as text (system decimal character); with bFlag False a value
// above 100 becomes value - 32.7675.
QString HexToScaledValue(const QString& sHex, bool bFlag);
// 4 hexadecimal digits of the text's leading number x 2000 ("." decimal point),
// rounded to the nearest, negative values as two's complement; a value that
// needs more than 4 digits keeps its last 4.
QString ScaledValueToHex(const QString& sValue);

// The box maker's display name for a box type code.
QString GetManufacturerText(long lManufacturerID);

// Sends the device a Query Status and waits for the answer: True when it
// answered. A Neuron ID that does not convert sends nothing and gives False;
// a failure while building the message reaches the caller.
bool QueryDeviceStatus(const std::shared_ptr<linksvc::LinkDevice>& oDevice);

}  // namespace MMain
