#pragma once
// The VAV box: its points, their byte layouts, and the airflow it produces.
//
// Points (all values most significant byte first; flows are whole numbers in
// saved-job units, L/s, unsigned 16-bit, valid 0..10000):
//
// Configuration properties
//   scope 0 type 17   location (display name)   31 bytes: text, zero padded
//   scope 0 type 51   maximum airflow setpoint  2 bytes
//   scope 0 type 37   heating maximum airflow   2 bytes
//   scope 0 type 54   minimum airflow setpoint  2 bytes
//   scope 0 type 55   heating minimum airflow   2 bytes
//   scope 0 type 57   nominal airflow           2 bytes
//   scope 0 type 67   flow gain                 2 bytes: gain x 2000, unsigned (1.0 = 07D0)
//   scope 4 type 30   flow offset               2 bytes: percent of nominal x 200, signed 16-bit
//   scope 6 type 4    fan configuration         6 bytes: byte 5 (of 1..6) mod 4: 1 series, 3 parallel, 0/2 none
//   scope 6 type 7    inlet K-factor            7 bytes: bytes 6..7 = K / 0.0005
//
// Network variables (self-documentation "@<block>|<member>;<name>")
//   member 52  nvoBoxFlow        box airflow as the sensor reports it      2 bytes, output
//   member 50  nvoFlowSetpoint   airflow setpoint in force                 2 bytes, output
//   member 27  nvoUnitStatus     unit status                               12 bytes, output:
//              [0] mode, [1..2] heat primary, [3..4] heat secondary, [5..6] cool output = damper
//              position (percent x 200), [7..8] economiser, [9..10] fan output, [11] alarm
//   member 16  nviAirOverride    air (damper) override                     5 bytes, input:
//              [0] command 0 normal, 3 drive to percent, 4 open, 5 closed, 6 minimum, 7 maximum;
//              [1..2] percent x 200 (command 3); [3..4] zero
//   member 15  nviWaterOverride  water valve override                      5 bytes, input:
//              [0] 0 normal, 4 open, 5 closed
//   member 10  nviFanOverride    fan override                              2 bytes, input:
//              [0] level (0x64 = 100 %), [1] state 0 off, 1 on, 0xFF normal
//
// Behaviour. The box controls the airflow its sensor reports to the target:
//  - normal: the setpoint in force is min + demand % x (max - min);
//  - override minimum / maximum: the minimum / maximum setpoint;
//  - override open / closed / percent: the damper is driven to 100 % / 0 % / the
//    percentage and the setpoint in force stays the normal one.
// The sensor reads raw% = (actual% - trueFlowOffset) / trueFlowGain (percent of
// nominal flow); the box reports gain x raw% + offset (its flow gain and offset
// properties). So an uncalibrated box (gain 1, offset 0) delivers a different
// actual airflow than it reports, and a calibration that finds trueFlowGain and
// trueFlowOffset makes them agree. The actual airflow approaches its target with
// the time constant responseMs on the platform clock, and never exceeds the
// full-open flow. The damper position is actual / full-open flow.
#include "outside/lonsim/types.h"

#include <cstdint>
#include <ostream>

namespace lonsim::vav {

// Point codes (configuration property scope-0 type numbers and variable members).
enum class PointCode : int {
  Location = 17,
  MaxFlow = 51,
  MaxHeatFlow = 37,
  MinFlow = 54,
  MinHeatFlow = 55,
  NominalFlow = 57,
  FlowGain = 67,
  FanOverride = 10,
  WaterOverride = 15,
  AirOverride = 16,
  UnitStatus = 27,
  FlowSetpoint = 50,
  BoxFlow = 52,
};
namespace code {
using enum PointCode;
}  // namespace code
inline constexpr int kOffsetScope = 4, kOffsetType = 30;
inline constexpr int kMakerScope = 6, kFanConfigType = 4, kKFactorType = 7;

// The air override's command (the first byte of its value).
enum class AirCommand : int { Normal = 0, DrivePercent = 3, Open = 4, Closed = 5, Minimum = 6, Maximum = 7 };
namespace air {
using enum AirCommand;
}  // namespace air

// The design's number of a code; codes print as their numbers.
constexpr int Number(PointCode c) { return static_cast<int>(c); }
constexpr int Number(AirCommand c) { return static_cast<int>(c); }
inline std::ostream& operator<<(std::ostream& os, PointCode c) { return os << Number(c); }
inline std::ostream& operator<<(std::ostream& os, AirCommand c) { return os << Number(c); }

// Initial values for a box whose points are generated (SCHEMA.md "vav").
struct BoxSetup {
  QString location;
  int nominalFlow = 425;
  int minFlow = 100, maxFlow = 400, minHeatFlow = 150, maxHeatFlow = 300;
  double flowGain = 1.0, flowOffset = 0.0;
  int fanConfig = 0;  // 0 none, 1 parallel, 2 series
  double kFactor = 1.065;
};

// Appends the standard VAV points (above) to the device's lists.
void AddStandardPoints(Device& device, const BoxSetup& setup);

// What the box does at a moment.
struct Reading {
  double actualFlow = 0;    // what a flow hood measures
  int reportedFlow = 0;     // box airflow (member 52)
  int setpointInForce = 0;  // member 50
  double damperPercent = 0;
  AirCommand airOverride = AirCommand::Normal;
};

// Evaluates the box at the clock time nowMs (updates device.runtime.flow).
// Requires device.vav.
Reading Evaluate(Device& device, std::int64_t nowMs);

// Refreshes the output variables (52, 50, 27) of the box from Evaluate.
void RefreshOutputs(Device& device, std::int64_t nowMs);

// Finds a configuration property / network variable by point; -1 when absent.
int FindConfigProperty(const Device& device, int scope, int typeIndex);
int FindNetworkVariable(const Device& device, int member);
inline int FindConfigProperty(const Device& device, int scope, PointCode type) {
  return FindConfigProperty(device, scope, Number(type));
}
inline int FindNetworkVariable(const Device& device, PointCode member) {
  return FindNetworkVariable(device, Number(member));
}
// The member number of a "@<block>|<member>" self-documentation text, or 0.
int MemberOf(const QString& selfDoc);

// Codecs of the layouts above.
QByteArray Flow(int flow);            // 2 bytes
int FlowOf(const QByteArray& bytes);  // unsigned 16-bit; -1 when too short
QByteArray Gain(double gain);         // x 2000, 2 bytes
double GainOf(const QByteArray& bytes);
QByteArray Percent(double percent);  // x 200, signed, 2 bytes
double PercentOf(const QByteArray& bytes, int at = 0);

}  // namespace lonsim::vav
