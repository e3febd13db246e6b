// A device's mode state and its text, the Query Status ping and the driver
// test, on a simulated network.
#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/Global.h"
#include "flashwizard/engine/tests/engine_fixture.h"
#include "outside/link/link_device.h"
#include "outside/link/link_manager.h"
#include "outside/plugins/plugin_server.h"
#include "platform/testing/test_env.h"

using linksvc::LinkDevice;

using namespace fdwtest;

namespace {

// A mode code by its number.
constexpr Global::DeviceMode Mode(short number) { return Global::DeviceMode{number}; }

// The Global helpers tested here take a device on the current simulated network.
class GlobalTest : public EngineTest {
 protected:
  // Each call makes a new LinkDevice for the given Neuron ID on the fixture's network, whether or
  // not a device with that ID exists.
  std::shared_ptr<LinkDevice> Device(const QString& neuronId) {
    return std::make_shared<LinkDevice>(network, neuronId);
  }
};

}  // namespace

// Each device's description sets the node mode and sub-mode that it reports. The last device never
// answers.
TEST_F(GlobalTest, ModeStatesAndTheirTexts) {
  UseNetwork(Description(Vav("0A0000000002", "D0000002", "U", R"("mode": 2)") + "," +
                         Vav("0A0000000003", "D0000003", "A", R"("mode": 3)") + "," +
                         Vav("0A0000000004", "D0000004", "On", R"("mode": 4, "subMode": 0)") + "," +
                         Vav("0A000000000C", "D000000C", "Off", R"("mode": 4, "subMode": 1)") + "," +
                         Vav("0A0000000006", "D0000006", "Hard", R"("mode": 6)") + "," +
                         Vav("0A000000000F", "D000000F", "None", R"("mode": 15)") + "," +
                         Vav("0A0000000001", "D0000001", "Silent", R"("answers": false)")));
  // Only LON1 is used; the other interfaces in the description are not touched.
  network->useInterface("LON1");
  struct Case {
    QString neuronId;
    short code;
    QString text;
  };
  // Mode 4 splits by sub-mode into code 4 or 12, mode 15 reads as -1 "None", and a device that
  // does not answer reads as code 1.
  for (const Case& c : {Case{"0A0000000002", 2, "Unconfigured"}, Case{"0A0000000003", 3, "Applicationless"},
                        Case{"0A0000000004", 4, "Configured/Online"}, Case{"0A000000000C", 12, "Configured/Offline"},
                        Case{"0A0000000006", 6, "Hard Offline"}, Case{"0A000000000F", -1, "None"},
                        Case{"0A0000000001", 1, "Not communicating"}}) {
    // The last argument asks for the Query Status ping before the mode is read.
    const Global::DeviceMode code = Global::GetDeviceModeState(0, Device(c.neuronId), true);
    EXPECT_EQ(code, Mode(c.code)) << c.neuronId.toStdString();
    EXPECT_EQ(Global::DeviceModeStateText(code), c.text) << c.neuronId.toStdString();
  }
  // A device that does not answer, asked without the ping, still cannot be read.
  EXPECT_EQ(Global::GetDeviceModeState(0, Device("0A0000000001"), false), Mode(1));
}

TEST(ModeCodes, NodeStatesAndSubStates) {
  struct Case {
    int node, sub;
    short code;
  };
  // ModeCodeOf traced: node 4 gives 4 with sub-state 0, 12 with sub-state 1 and 0 with sub-state
  // 2. Node 15 gives -1, and nodes 5 and 0 give 0.
  for (const Case& c : {Case{2, 0, 2}, Case{3, 0, 3}, Case{4, 0, 4}, Case{4, 1, 12}, Case{4, 2, 0}, Case{6, 0, 6},
                        Case{15, 0, -1}, Case{5, 0, 0}, Case{0, 0, 0}}) {
    EXPECT_EQ(Global::ModeCodeOf(c.node, c.sub), Mode(c.code)) << c.node << "/" << c.sub;
  }
  // Code 0, which ModeCodeOf returns for states it does not know, has no text of its own either.
  for (short unlisted : {0, 5, 7, 99, -2})
    EXPECT_EQ(Global::DeviceModeStateText(Mode(unlisted)), "Unknown") << unlisted;
}

TEST_F(GlobalTest, QueryStatusAsTheDeviceSeesIt) {
  UseNetwork(Description(Vav("0A0000000004", "D0000004", "On") + "," +
                         Vav("0A0000000001", "D0000001", "Silent", R"("answers": false)")));
  network->useInterface("LON1");
  // Earlier frames are dropped, so the trace holds only the two queries below.
  network->clearTrace();
  EXPECT_TRUE(Global::QueryDeviceStatus(Device("0A0000000004")));
  EXPECT_FALSE(Global::QueryDeviceStatus(Device("0A0000000001")));
  // Both queries are sent, including the one to the silent device; only the answered flag tells
  // them apart.
  const auto sent = network->traceOf("QueryStatus");
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].neuronId, "0A0000000004");
  EXPECT_EQ(sent[0].detail, "code 0x51");  // addressed by Neuron ID
  // The frame size is checked against the sum 12 + 14 + 1 + 2, that is 29 bytes.
  EXPECT_EQ(sent[0].bytes, 12 + 14 + 1 + 2);
  EXPECT_TRUE(sent[0].answered);
  EXPECT_EQ(sent[1].neuronId, "0A0000000001");
  EXPECT_FALSE(sent[1].answered);
}

// The bad IDs cover a non-hexadecimal digit, a dash, lower-case non-digits, and ten, fourteen and
// two digits.
TEST_F(GlobalTest, ANeuronIDThatIsNotSixBytesOfHexadecimalSendsNothing) {
  UseNetwork(Description(Vav("0A0000000004", "D0000004", "On")));
  network->useInterface("LON1");
  network->clearTrace();
  // An empty Neuron ID converts to nothing either, and an even number of
  // digits other than twelve cannot be addressed: the device is not
  // communicating, and nothing raises.
  for (const QString& bad : {QString(), QString("0A000000000G"), QString("0A000-000004"), QString("0a00000000zz"),
                             QString("0A00000004"), QString("0A000000000004"), QString("0A")}) {
    EXPECT_FALSE(Global::QueryDeviceStatus(Device(bad))) << bad.toStdString();
    EXPECT_EQ(Global::GetDeviceModeState(0, Device(bad), true), Mode(1)) << bad.toStdString();
  }
  // The whole trace is checked, not only QueryStatus, so neither call put any frame on the
  // network.
  EXPECT_TRUE(network->trace().isEmpty());
}

// The description has no devices; only the interfaces matter for the driver test.
TEST_F(GlobalTest, DriverTest) {
  UseNetwork(Description(""));
  EXPECT_TRUE(FlashCommon::CanOpenNetworkDriver("LON1"));
  // The interface name is matched regardless of case.
  EXPECT_TRUE(FlashCommon::CanOpenNetworkDriver("lon1"));
  EXPECT_FALSE(FlashCommon::CanOpenNetworkDriver("LON2"));  // its driver does not open
  EXPECT_FALSE(FlashCommon::CanOpenNetworkDriver("LON9"));  // no such interface
  EXPECT_TRUE(FlashCommon::CanOpenNetworkDriver("LON1"));   // closed again each time
}

namespace {

// A plain test without the engine fixture: it asks the plug-in catalogue directly.
TEST(PlugInForProgramID, AHandleForAServedProgramAndNothingForAnyOtherOrAnyFailure) {
  const auto served = Global::GetPlugInForProgramID("99F3A75202030410");
  ASSERT_NE(served, nullptr);
  EXPECT_EQ(served->PlugInInfo()->Id(), "PalixVAV");
  EXPECT_EQ(Global::GetPlugInForProgramID("99F3A75202030499"), nullptr);  // the maker's, but not served
  EXPECT_EQ(Global::GetPlugInForProgramID("8000010A12030401"), nullptr);
  EXPECT_EQ(Global::GetPlugInForProgramID("not an id"), nullptr);
  // A catalogue that cannot be read counts as no plug-in.
  plugins::UseCatalogFile(platform::testing::MakeTempFolder("plugins") + "/missing.json");
  EXPECT_EQ(Global::GetPlugInForProgramID("99F3A75202030410"), nullptr);
  // After the check, the catalogue file is set back with an empty path.
  plugins::UseCatalogFile(QString());
}

}  // namespace
