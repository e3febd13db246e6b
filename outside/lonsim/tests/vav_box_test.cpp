// The VAV box: airflow following setpoints and overrides, and a calibration
// that corrects the flow sensor.
#include "outside/lonsim/network.h"
#include "outside/lonsim/tests/fixture.h"
#include "outside/lonsim/vav_box.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace lonsim;
using fixture::kBox;

namespace {

// The clock is declared first, so it is constructed before the network and destroyed after it;
// hood() evaluates the airflow at that clock's elapsed time.
struct Box {
  platform::ScopedVirtualClock clock;
  std::shared_ptr<Network> net = fixture::Tiny();
  Device& device = *net->editDevice(kBox);

  int nv(vav::PointCode member) const { return vav::FindNetworkVariable(device, member); }
  int cp(int scope, int type) const { return vav::FindConfigProperty(device, scope, type); }
  int cp(int scope, vav::PointCode type) const { return vav::FindConfigProperty(device, scope, type); }
  // reported() and setpoint() decode flows from the variables the box computes, so they show what
  // the sensor says; hood() shows the air actually delivered.
  int reported() { return vav::FlowOf(net->readNetworkVariable(kBox, nv(vav::code::BoxFlow))); }
  int setpoint() { return vav::FlowOf(net->readNetworkVariable(kBox, nv(vav::code::FlowSetpoint))); }
  double damper() { return vav::PercentOf(net->readNetworkVariable(kBox, nv(vav::code::UnitStatus)), 5); }
  double hood() { return vav::Evaluate(device, clock->elapsedMs()).actualFlow; }
  // The first command byte is the override mode: 07 maximum and 03 drive percent, as the codes
  // test checks.
  void air(const char* hex) { net->writeNetworkVariable(kBox, nv(vav::code::AirOverride), QByteArray::fromHex(hex)); }
};

}  // namespace

TEST(VavBox, AirflowFollowsSetpointsAndOverrides) {
  // At setpoint 100 (20 % of nominal) the box delivers 1.1 x 20 + 5 = 27 % of 500 = 135, which is
  // 22.5 % of the 600 full-open flow; at 400 it is 93 % = 465, or 77.5 %.
  Box box;  // nominal 500, min 100, max 400, full open 600; the sensor reads 1.1 x raw + 5 %
  struct Step {
    const char* command;
    int setpoint;
    int reported;
    double hood;
    double damper;
  } steps[] = {
      {"0000000000", 100, 100, 135, 22.5},  // normal: the box holds its minimum (no demand)
      {"0700000000", 400, 400, 465, 77.5},  // drive to maximum
      {"0600000000", 100, 100, 135, 22.5},  // drive to minimum
      {"0500000000", 100, 0, 0, 0},         // closed
      {"0400000000", 100, 523, 600, 100},   // open
      {"0327100000", 100, 250, 300, 50},    // 50 %
      {"0000000000", 100, 100, 135, 22.5},  // released
  };
  // The setpoint stays at the minimum under the closed, open and percent overrides. Fully open
  // delivers 600, which the sensor reads as (120 - 5) / 1.1 ≈ 104.5 % of 500 ≈ 523.
  for (const Step& s : steps) {
    box.air(s.command);
    EXPECT_EQ(box.setpoint(), s.setpoint) << s.command;
    EXPECT_NEAR(box.reported(), s.reported, 1) << s.command;
    EXPECT_NEAR(box.hood(), s.hood, 0.5) << s.command;
    EXPECT_NEAR(box.damper(), s.damper, 0.01) << s.command;
  }
  // A new maximum setpoint takes effect at once.
  box.net->writeConfigProperty(kBox, box.cp(0, vav::code::MaxFlow), vav::Flow(300));
  box.air("0700000000");
  EXPECT_EQ(box.setpoint(), 300);
  EXPECT_EQ(box.reported(), 300);
}

TEST(VavBox, AirflowSettlesOnThePlatformClock) {
  Box box;
  // With a 4000 ms time constant the flow does not change until the clock advances.
  box.device.vav->responseMs = 4000;
  EXPECT_NEAR(box.hood(), 135, 0.5);
  box.air("0700000000");
  EXPECT_LT(box.hood(), 150);  // the damper has only begun to move
  box.clock->RunFor(4000);
  // After one time constant the flow has covered 1 - e^-1 ≈ 63 % of the 330 step, about 344.
  EXPECT_NEAR(box.hood(), 135 + (465 - 135) * (1 - std::exp(-1.0)), 5);
  // By then 34 s have passed, 8.5 time constants, which leaves the flow within 0.5 of 465.
  box.clock->RunFor(30000);
  EXPECT_NEAR(box.hood(), 465, 0.5);
  EXPECT_NEAR(box.reported(), 400, 1);
}

TEST(VavBox, CalibrationCorrectsTheFlowSensor) {
  Box box;
  const double n = 500;
  // Readings at minimum and maximum, as a technician takes them.
  box.air("0600000000");
  // The readings are 100 and 400 from the sensor and 135 and 465 from the hood.
  const double sensorMin = box.reported(), hoodMin = box.hood();
  box.air("0700000000");
  const double sensorMax = box.reported(), hoodMax = box.hood();
  EXPECT_GT(hoodMax - sensorMax, 50);  // uncalibrated: the box delivers far more than it says

  // Two-point fit: hood% = gain x sensor% + offset.
  const double hMin = hoodMin / n * 100, hMax = hoodMax / n * 100, w = sensorMin / sensorMax;
  // Both points obey hood% = gain x sensor% + offset, and the minimum sensor reading is w times
  // the maximum, so hMin - w x hMax = offset x (1 - w): (27 - 23.25) / 0.75 = 5, then gain = (27 -
  // 5) / 20 = 1.1.
  const double offset = (hMin - w * hMax) / (1 - w);
  const double gain = (hMin - offset) / (sensorMin / n * 100);
  EXPECT_NEAR(gain, 1.1, 0.01);
  EXPECT_NEAR(offset, 5.0, 0.2);
  box.net->writeConfigProperties(kBox, {{box.cp(0, vav::code::FlowGain), vav::Gain(gain)},
                                        {box.cp(vav::kOffsetScope, vav::kOffsetType), vav::Percent(offset)}});

  EXPECT_NEAR(box.hood(), 400, 2);
  EXPECT_NEAR(box.reported(), box.hood(), 2);
  box.air("0600000000");
  EXPECT_NEAR(box.hood(), 100, 2);

  // One point on a box whose sensor has only a gain error.
  box.device.vav->trueFlowOffset = 0;
  box.net->writeConfigProperties(kBox, {{box.cp(0, vav::code::FlowGain), vav::Gain(1.0)},
                                        {box.cp(vav::kOffsetScope, vav::kOffsetType), vav::Percent(0)}});
  box.air("0700000000");
  const double oneGain = box.hood() / box.reported();
  EXPECT_NEAR(oneGain, 1.1, 0.01);
  box.net->writeConfigProperty(kBox, box.cp(0, vav::code::FlowGain), vav::Gain(oneGain));
  EXPECT_NEAR(box.hood(), 400, 2);
}

TEST(VavBox, PointLayoutsAreTheOnesTheBalancingToolReads) {
  Box box;
  const Device& d = box.device;
  EXPECT_EQ(d.configProperties[box.cp(0, vav::code::FlowGain)].value.toHex().toUpper(), "07D0");
  EXPECT_EQ(d.configProperties[box.cp(6, vav::kKFactorType)].value.toHex().toUpper().mid(10, 4), "0852");  // 1.065
  EXPECT_EQ(d.configProperties[box.cp(6, vav::kFanConfigType)].value.toHex().mid(8, 2), "00");
  EXPECT_EQ(QString::fromLatin1(d.configProperties[box.cp(0, vav::code::Location)].value.constData()), "Box");
  // Only the self-documentation form with '|' after the "@1" prefix yields a member number; the
  // other forms give 0.
  EXPECT_EQ(vav::MemberOf("@1|52;Box airflow"), 52);
  EXPECT_EQ(vav::MemberOf("@1;52"), 0);
  EXPECT_EQ(vav::MemberOf("&0,0,0,51"), 0);
  EXPECT_EQ(vav::Percent(-1).toHex().toUpper(), "FF38");
  EXPECT_DOUBLE_EQ(vav::PercentOf(QByteArray::fromHex("FF38")), -1.0);
  // The lookup gives -1 for a point the device lacks.
  EXPECT_EQ(box.nv(vav::code::FanOverride), -1);  // no fan on this box
}

TEST(VavBoxCodes, AreTheDesignsNumbers) {
  struct Case {
    vav::PointCode code;
    int number;
  } codes[] = {{vav::code::Location, 17},    {vav::code::MaxFlow, 51},     {vav::code::MaxHeatFlow, 37},
               {vav::code::MinFlow, 54},     {vav::code::MinHeatFlow, 55}, {vav::code::NominalFlow, 57},
               {vav::code::FlowGain, 67},    {vav::code::FanOverride, 10}, {vav::code::WaterOverride, 15},
               {vav::code::AirOverride, 16}, {vav::code::UnitStatus, 27},  {vav::code::FlowSetpoint, 50},
               {vav::code::BoxFlow, 52}};
  // Printing a code gives its bare number, and Number gives the same for an air command.
  for (const Case& c : codes) EXPECT_EQ(testing::PrintToString(c.code), std::to_string(c.number));
  EXPECT_EQ(vav::Number(vav::air::DrivePercent), 3);
  EXPECT_EQ(testing::PrintToString(vav::air::Maximum), "7");
}
