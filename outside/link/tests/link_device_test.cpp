/*
 * Tests of the link's device objects over the simulated network: an explicit Query Status round
 * trip and its time-out, a device's identity, mode and kind, configuration properties written only
 * on Commit against network variables written at once, and the zero-based lists that raise error 9
 * out of range. Each test first installs a network with UseNetwork and then reaches devices
 * through an open link by the device ID the network gives them.
 */
#include "outside/link/link_device.h"
#include "outside/link/tests/link_fixture.h"
#include "outside/lonsim/network.h"
#include "platform/error.h"

#include <functional>
#include <vector>

using namespace linksvc;
using helpers::LonTalkSettings;

using linktest::Device;
using linktest::UseNetwork;

namespace {

class LinkDeviceTest : public linktest::LinkTest {
 protected:
  // Opens the link on every call; net_ must already be set by UseNetwork.
  std::shared_ptr<LinkDevice> device(const QString& nid) {
    auto link = OpenLink();
    return link->DeviceByID(net_->findDevice(nid)->deviceId);
  }
  std::shared_ptr<lonsim::Network> net_;
};

// The Query Status message as the flash wizard builds it.
void BuildQueryStatus(ExplicitMessage& msg, const QByteArray& nid) {
  msg.SetAddressing({2, 0, 0, 10, 8, 0, 10, 0}, nid);
  // The length covers one byte plus both headers: with the 12 and 14 the first test checks, 27.
  const int total = 1 + msg.HeaderLength(0) + msg.HeaderLength(1);
  msg.Prepare(1, 2, total);
  msg.SetService({0, 3, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1});
  msg.SetCode(0x51, QByteArray(2, '\0'));
}

}  // namespace

// An answering device replies with code 0x31 and its mode and sub-mode (4 and 1 from its
// description) as the first two data bytes; the network records exactly one answered Query Status
// for it.
TEST_F(LinkDeviceTest, QueryStatusGoesToTheNetworkAndFailsForASilentDevice) {
  net_ = UseNetwork({Device("05C1A2000101", "VAV-101", {{"mode", 4}, {"subMode", 1}}),
                     Device("05C1A2000102", "VAV-102", {{"answers", false}})});
  auto dev = device("05C1A2000101");
  auto msg = dev->ExplicitMessage();
  EXPECT_EQ(msg->HeaderLength(0), 12);
  EXPECT_EQ(msg->HeaderLength(1), 14);
  BuildQueryStatus(*msg, lonsim::NeuronIdToBytes("05C1A2000101"));
  msg->Send(0);
  EXPECT_EQ(msg->ResponseCode(), 0x31);
  EXPECT_EQ(static_cast<int>(msg->ResponseData()[0]), 4);
  EXPECT_EQ(static_cast<int>(msg->ResponseData()[1]), 1);
  const auto trace = net_->traceOf("QueryStatus", "05C1A2000101");
  ASSERT_EQ(trace.size(), 1);
  EXPECT_TRUE(trace[0].answered);

  // The silent device is built directly on the network rather than looked up through the link.
  auto silent = std::make_shared<LinkDevice>(net_, "05C1A2000102");
  auto msg2 = silent->ExplicitMessage();
  BuildQueryStatus(*msg2, lonsim::NeuronIdToBytes("05C1A2000102"));
  const auto before = now();
  try {
    msg2->Send(0);
    ADD_FAILURE() << "a silent device answered";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), lonsim::err::NoAnswer);
  }
  // Measured on the test clock, so the wait costs no real time.
  EXPECT_GE(now() - before, 1000) << "the message's own time-out: 2 retries of the 10th timer";

  // A message that is not complete is refused before anything is sent.
  auto msg3 = dev->ExplicitMessage();
  msg3->SetCode(0x51, QByteArray(2, '\0'));
  // The test expects Send, SetService and Prepare all to be refused on a message that had only its
  // code set.
  EXPECT_THROW(msg3->Send(0), platform::Error);
  EXPECT_THROW(msg3->SetService({0, 3}), platform::Error);
  EXPECT_THROW(msg3->Prepare(1, 2, 3), platform::Error);
}

TEST_F(LinkDeviceTest, ModeKindAndIdentity) {
  net_ = UseNetwork({Device("05C1A2000101", "VAV-101", {{"mode", 4}, {"subMode", 1}}),
                     Device("05C1A2000102", "VAV-102", {{"answers", false}})});
  // The program ID comes from the network description; only the device ID's length (8) is checked,
  // not its value.
  auto dev = device("05C1A2000101");
  EXPECT_EQ(dev->NeuronID(), "05C1A2000101");
  EXPECT_EQ(dev->ProgramID(), "99F3A75202030410");
  EXPECT_EQ(dev->DeviceID().size(), 8);
  int sub = -1, mode = -1;
  dev->DeviceModeState(0, sub, mode);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(sub, 1);
  long kind = 0;
  // Refresh runs before DeviceKind; kind 1 is an application device.
  dev->Refresh();
  dev->DeviceKind(kind);
  EXPECT_EQ(kind, 1);
  EXPECT_TRUE(dev->ReadFlag());
  auto silent = std::make_shared<LinkDevice>(net_, "05C1A2000102");
  // A device that never answers raises on both mode and property reads.
  EXPECT_THROW(silent->DeviceModeState(0, sub, mode), platform::Error);
  EXPECT_THROW(silent->ConfigProperties(), platform::Error);
}

TEST_F(LinkDeviceTest, ConfigurationPropertiesAreWrittenOnCommitAndVariablesAtOnce) {
  net_ = UseNetwork({Device("05C1A2000101", "VAV-101")});
  auto dev = device("05C1A2000101");
  auto cps = dev->ConfigProperties();
  ASSERT_EQ(cps->Count(), 4);
  QList<long> scopes;
  for (const auto& cp : *cps) scopes << cp->Scope();
  EXPECT_EQ(scopes, QList<long>({0, 0, 4, 6}));
  EXPECT_EQ(cps->Item(0)->TypeIndex(), 51);
  EXPECT_EQ(cps->Item(0)->Value(), QByteArray::fromHex("0190"));

  // setValue changes only the local copy: the network still holds 0190 until Commit writes 01F4.
  cps->Item(0)->setValue(QByteArray::fromHex("01F4"));
  EXPECT_EQ(net_->findDevice("05C1A2000101")->configProperties[0].value, QByteArray::fromHex("0190"))
      << "not before Commit";
  cps->Commit();
  EXPECT_EQ(net_->findDevice("05C1A2000101")->configProperties[0].value, QByteArray::fromHex("01F4"));

  // A refused write (read-only property) fails the commit and takes nothing.
  cps->Item(1)->setValue(QByteArray::fromHex("0050"));
  cps->Item(3)->setValue(QByteArray::fromHex("00000002"));
  EXPECT_THROW(cps->Commit(), platform::Error);
  EXPECT_EQ(net_->findDevice("05C1A2000101")->configProperties[1].value, QByteArray::fromHex("0064"));

  // Network variables, unlike properties, reach the device on setValue; an output refuses writes,
  // and Item(2) on a list of two raises.
  auto nvs = dev->NetworkVariables();
  ASSERT_EQ(nvs->Count(), 2);
  EXPECT_EQ(nvs->Item(0)->SelfDoc(), "@1|52;Box flow");
  nvs->Item(1)->setValue(QByteArray::fromHex("0300C80000"));
  EXPECT_EQ(nvs->Item(1)->Value(), QByteArray::fromHex("0300C80000"));
  EXPECT_THROW(nvs->Item(0)->setValue(QByteArray::fromHex("0000")), platform::Error) << "an output";
  EXPECT_THROW(nvs->Item(2), platform::Error);
}

TEST_F(LinkDeviceTest, TheLinksListsCountFromZeroAndRaiseNineOutOfRange) {
  net_ = UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102")});
  auto dev = device("05C1A2000101");
  auto link = LinkServicesApp::Global().LinkManager();
  bool started = false;
  // Discovery in mode 2 with 5000 ms of clock time fills the device list, so Item(1) is the second
  // device described.
  link->StartDiscovery(false, 2, started);
  clock_->RunFor(5000);
  auto properties = dev->ConfigProperties();
  auto variables = dev->NetworkVariables();
  auto devices = link->GetDevices(0);
  auto interfaces = link->NetworkInterfaces();
  EXPECT_EQ(properties->Item(0)->TypeIndex(), 51);
  EXPECT_EQ(variables->Item(1)->SelfDoc(), "@1|16;Air override");
  EXPECT_EQ(devices->Item(1)->NeuronID(), "05C1A2000102");
  EXPECT_EQ(interfaces->Item(0)->Name(), "LON1");

  // Each case steps one past either end of a list; all must raise 9 "Subscript out of range",
  // since LinkDeviceSet shifts its zero-based index by one before reaching the indexed list.
  const std::vector<std::function<void()>> outOfRange = {[&] { properties->Item(properties->Count()); },
                                                         [&] { properties->Item(-1); },
                                                         [&] { variables->Item(variables->Count()); },
                                                         [&] { devices->Item(devices->Count()); },
                                                         [&] { interfaces->Item(-1); },
                                                         [&] { interfaces->Item(interfaces->Count()); }};
  for (std::size_t i = 0; i < outOfRange.size(); ++i) {
    try {
      outOfRange[i]();
      ADD_FAILURE() << "case " << i << " raised nothing";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 9) << "case " << i;
      EXPECT_EQ(e.description(), "Subscript out of range") << "case " << i;
    }
  }
}
