// Override states and commands of a live VAV box, read back from the
// simulated box, whose airflow follows an air override.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/tests/core_fixture.h"
#include "outside/lonsim/vav_box.h"

using namespace awbtest;

using MMain::Number;
using MMain::OverrideState;
namespace vav = lonsim::vav;

namespace {

class OverridesTest : public CoreTest {
 protected:
  cAWBDevice bind(const char* neuronId) {
    cAWBDevice d;
    d.setUnitConverter(UnitsFor(JobIn(false)));
    d.setOnlineDevice(live(neuronId));
    return d;
  }
  QByteArray member(const char* neuronId, int m) {
    auto& d = sim(neuronId);
    return network_->readNetworkVariable(neuronId, vav::FindNetworkVariable(d, m));
  }
  void send(cAWBDevice& d, OverrideState state, QString percent = QString()) {
    d.setDeviceOverrideValue(percent, state);
  }
};

}  // namespace

TEST_F(OverridesTest, CommandsWriteTheirBytesAndReadBack) {
  struct Case {
    long state;
    int member;
    const char* bytes;
    long air, water, fan;
    bool overridden;
  } cases[] = {
      // The result rule as the tool has it: an air override other than a drive
      // to a percentage does not count, for want of a percentage text.
      {1, 16, "0400000000", 1, 10, 11, false}, {2, 16, "0500000000", 2, 10, 11, false},
      {3, 16, "0600000000", 3, 10, 11, false}, {4, 16, "0700000000", 4, 10, 11, false},
      {9, 16, "0000000000", 9, 10, 11, false}, {5, 15, "0400000000", 9, 5, 11, true},
      {6, 15, "0500000000", 9, 6, 11, true},   {10, 15, "0000000000", 9, 10, 11, false},
      {8, 10, "6401", 9, 10, 8, true},         {7, 10, "0000", 9, 10, 7, true},
      {11, 10, "00FF", 9, 10, 11, false},
  };
  cAWBDevice d = bind(kBox);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    send(d, OverrideState{c.state});
    EXPECT_EQ(member(kBox, c.member).toHex().toUpper(), c.bytes);
    OverrideState air{-1}, water{-1}, fan{-1};
    QString percent;
    EXPECT_EQ(d.DeviceOverrideStates(air, water, fan, percent), c.overridden);
    EXPECT_EQ(Number(air), c.air);
    EXPECT_EQ(Number(water), c.water);
    EXPECT_EQ(Number(fan), c.fan);
  }
}

TEST_F(OverridesTest, DriveToAPercentageAndTheStatusText) {
  cAWBDevice d = bind(kBox);
  send(d, OverrideState::AirDrivePercent, "50");
  EXPECT_EQ(member(kBox, 16), QByteArray::fromHex("0327100000"));
  OverrideState air{0}, water{0}, fan{0};
  QString percent;
  EXPECT_TRUE(d.DeviceOverrideStates(air, water, fan, percent));
  EXPECT_EQ(Number(air), 0);
  EXPECT_EQ(percent, "50");
  QString statusPercent;
  EXPECT_EQ(d.VAVAirOverrideStatus(statusPercent), "Drive to 50 %");
  EXPECT_EQ(statusPercent, "50");
  // The box takes 0 to 100 %: anything else is refused and nothing is sent.
  for (const char* refused : {"200", "400", "100.01", "-0.5", "", "  ", "not a number", "50 %"}) {
    network_->clearTrace();
    boxes_
        .expect("Override Value Error",
                QString("\"%1\" is not a drive percentage from 0 to 100.\nThe override was not sent.").arg(refused))
        .icon(platform::mb::Exclamation);
    send(d, OverrideState::AirDrivePercent, refused);
    EXPECT_TRUE(network_->traceOf("WriteNV").isEmpty()) << refused;
    EXPECT_EQ(member(kBox, 16), QByteArray::fromHex("0327100000")) << refused;
  }
  struct Edge {
    const char* percent;
    const char* bytes;
  } edges[] = {{"0", "0300000000"}, {"100", "034E200000"}, {" 12.5 ", "0309C40000"}};
  for (const Edge& e : edges) {
    send(d, OverrideState::AirDrivePercent, e.percent);
    EXPECT_EQ(member(kBox, 16).toHex().toUpper(), e.bytes) << e.percent;
  }
  send(d, OverrideState::AirMaximum);
  EXPECT_EQ(d.VAVAirOverrideStatus(statusPercent), "Drive Maximum");
  send(d, OverrideState::AirNormal);
  EXPECT_EQ(d.VAVAirOverrideStatus(statusPercent), "Auto");
}

TEST_F(OverridesTest, BoxAirflowFollowsTheAirOverride) {
  cAWBDevice d = bind(kBox);
  bool valid = false;
  struct Step {
    OverrideState state;
    double flow;      // the box's airflow (L/s) after rebinding
    double setpoint;  // the setpoint in force
  } steps[] = {{OverrideState::AirMaximum, 400, 400},
               {OverrideState::AirMinimum, 100, 100},
               {OverrideState::AirClosed, 0, 100},
               {OverrideState::AirNormal, 100, 100}};
  for (const Step& s : steps) {
    send(d, s.state);
    clock_->RunFor(10000);
    cAWBDevice now = bind(kBox);
    EXPECT_NEAR(now.VAVCurrentAirFlow(valid), s.flow, 1) << s.state;
    EXPECT_EQ(now.VAVAirflowSetpoint(valid), s.setpoint) << s.state;
  }
}

TEST_F(OverridesTest, ExactlyOneVariableTakesAState) {
  // The box lists the air override (16) before the water override (15): water goes to 15 only.
  cAWBDevice d = bind(kBox);
  const QByteArray airBefore = member(kBox, 16);
  send(d, OverrideState::WaterOpen);
  EXPECT_EQ(member(kBox, 16), airBefore);
  EXPECT_EQ(member(kBox, 15), QByteArray::fromHex("0400000000"));
  // A second air override variable is not written; an unknown state writes nothing.
  auto& box = sim(kBox);
  lonsim::NetworkVariable second = box.networkVariables[vav::FindNetworkVariable(box, 16)];
  box.networkVariables.append(second);
  network_->clearTrace();
  send(d, OverrideState::AirOpen);
  EXPECT_EQ(network_->traceOf("WriteNV").size(), 1);
  send(d, OverrideState::NotKnown);
  send(d, OverrideState{42});
  EXPECT_EQ(network_->traceOf("WriteNV").size(), 1);
  // When the first one refuses the write, the next one that takes the state gets it.
  box.networkVariables[vav::FindNetworkVariable(box, 16)].writable = false;
  send(d, OverrideState::AirMinimum);
  EXPECT_EQ(box.networkVariables.last().value, QByteArray::fromHex("0600000000"));
}

TEST_F(OverridesTest, DeviceWithoutOverrideVariables) {
  cAWBDevice d = bind(kPlain);
  OverrideState air{0}, water{0}, fan{0};
  QString percent;
  EXPECT_FALSE(d.DeviceOverrideStates(air, water, fan, percent));
  EXPECT_EQ(Number(air), 12);
  EXPECT_EQ(Number(water), 12);
  EXPECT_EQ(Number(fan), 12);
  EXPECT_EQ(d.VAVAirOverrideStatus(percent), "NA");
  network_->clearTrace();
  send(d, OverrideState::AirOpen);
  EXPECT_TRUE(network_->traceOf("WriteNV").isEmpty());
}

TEST_F(OverridesTest, ResultRuleAsTheToolHasAlwaysDecided) {
  // An air drive percentage counts only with its text: a later normal air
  // variable after a percentage keeps the text but not the state.
  auto& box = sim(kBox);
  lonsim::NetworkVariable second = box.networkVariables[vav::FindNetworkVariable(box, 16)];
  box.networkVariables[vav::FindNetworkVariable(box, 16)].value = QByteArray::fromHex("0327100000");
  second.value = QByteArray::fromHex("0000000000");
  box.networkVariables.append(second);
  cAWBDevice d = bind(kBox);
  OverrideState air{0}, water{0}, fan{0};
  QString percent;
  EXPECT_FALSE(d.DeviceOverrideStates(air, water, fan, percent));
  EXPECT_EQ(Number(air), 9);
  EXPECT_EQ(percent, "50");
  QString first;
  EXPECT_EQ(d.VAVAirOverrideStatus(first), "Drive to 50 %");  // the first air variable decides the text
}
