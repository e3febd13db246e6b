// Messages on the simulated network: pacing, Query Status, network
// management, transfers and injected faults.
#include "outside/lonsim/explicit_message.h"
#include "outside/lonsim/network.h"
#include "outside/lonsim/tests/fixture.h"
#include "platform/clock.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace lonsim;
using fixture::kBox;
using fixture::kPlain;
using fixture::kSilent;
using Result = ImageTransfer::Result;

namespace {

long ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const platform::Error& e) {
    return e.number();
  }
  return 0;
}

// The Query Status request the flash wizard builds.
QByteArray WizardQueryStatus(const QString& neuronId) {
  ExplicitRequest r;
  const int service[12] = {0, 3, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1};
  const int address[8] = {2, 0, 0, 10, 8, 0, 10, 0};
  for (int i = 0; i < 12; ++i) r.service[i] = static_cast<std::uint8_t>(service[i]);
  for (int i = 0; i < 8; ++i) r.addressing[i] = static_cast<std::uint8_t>(address[i]);
  r.neuronId = NeuronIdToBytes(neuronId);
  r.code = nm::QueryStatus;
  r.data = QByteArray(2, '\0');
  return EncodeRequest(r);
}

// Sends an image of n bytes in blocks; returns the first result that is not Ok.
Result SendImage(ImageTransfer& t, int bytes) {
  for (int at = 0; at < bytes; at += Network::kBlockBytes) {
    const Result r = t.sendBlock(QByteArray(std::min(Network::kBlockBytes, bytes - at), char(at / Network::kBlockBytes)));
    if (r != Result::Ok) return r;
  }
  return t.finish();
}

}  // namespace

TEST(Network, ImageTransferTakesTheChannelTime) {
  struct Case {
    const char* channel;
    int bitRate;
  } cases[] = {{R"({"type": "FT-10"})", 78125}, {R"({"type": "TP/XF-1250"})", 1250000}};
  for (const Case& c : cases) {
    platform::ScopedVirtualClock clock;
    auto net = fixture::Tiny(c.channel);
    const std::int64_t start = clock->elapsedMs();
    auto t = net->beginNeuronTransfer(kBox, "new.nxe", "", "3.20");
    ASSERT_EQ(SendImage(*t, 64 * 1024), Result::Ok);
    const double took = static_cast<double>(clock->elapsedMs() - start);
    const double bitTime = 64.0 * 1024 * 8 * 1000 / c.bitRate;
    EXPECT_GE(took, bitTime) << c.channel;
    EXPECT_LE(took, bitTime * 1.15) << c.channel;
    EXPECT_EQ(net->traceOf("NeuronBlock", kBox).size(), 256);
  }
}

TEST(Network, QueryStatusIsAnsweredOnlyByTheAddressedAnsweringDevice) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  net->editDevice(kBox)->mode = 3;

  const auto answer = net->sendExplicit(WizardQueryStatus(kBox));
  ASSERT_TRUE(answer.has_value());
  const auto response = DecodeResponse(*answer);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->code, 0x31);
  EXPECT_EQ(static_cast<int>(response->data[0]), 3);  // the box's own state, not another device's
  EXPECT_EQ(static_cast<int>(response->data[3]), 0x20);
  ASSERT_EQ(net->traceOf("QueryStatus").size(), 1);
  EXPECT_EQ(net->traceOf("QueryStatus")[0].neuronId, kBox);

  // A device that does not answer costs the message's own time-out: 11 tries of 512 ms.
  const std::int64_t before = clock->elapsedMs();
  EXPECT_FALSE(net->sendExplicit(WizardQueryStatus(kSilent)).has_value());
  EXPECT_GE(clock->elapsedMs() - before, 11 * 512);
  EXPECT_FALSE(net->sendExplicit(WizardQueryStatus("0A00000000EE")).has_value());  // nobody there
  EXPECT_FALSE(net->traceOf("QueryStatus").last().answered);

  // Bytes that are not a message go nowhere and take no time.
  const std::int64_t t0 = clock->elapsedMs();
  EXPECT_FALSE(net->sendExplicit(WizardQueryStatus(kBox).left(20)).has_value());
  EXPECT_EQ(clock->elapsedMs(), t0);

  EXPECT_TRUE(net->queryStatus(kPlain));
  EXPECT_FALSE(net->queryStatus(kSilent));
  EXPECT_FALSE(net->queryStatus("0A00"));
}

TEST(Network, PointsAreReadAndWrittenWithTheDevicesRules) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  EXPECT_EQ(net->readNetworkVariable(kPlain, 1), QByteArray::fromHex("1234"));
  net->writeNetworkVariable(kPlain, 0, QByteArray::fromHex("05"));
  EXPECT_EQ(net->readNetworkVariable(kPlain, 0), QByteArray::fromHex("05"));
  EXPECT_EQ(ErrorOf([&] { net->writeNetworkVariable(kPlain, 1, QByteArray::fromHex("0000")); }), err::Refused);  // output
  EXPECT_EQ(ErrorOf([&] { net->writeNetworkVariable(kPlain, 0, QByteArray::fromHex("0000")); }), err::Refused);  // length
  EXPECT_EQ(ErrorOf([&] { net->readNetworkVariable(kPlain, 9); }), err::BadIndex);
  EXPECT_EQ(ErrorOf([&] { net->readNetworkVariable(kSilent, 0); }), err::BadIndex);
  EXPECT_EQ(ErrorOf([&] { net->modeState(kSilent); }), err::NoAnswer);
  EXPECT_EQ(ErrorOf([&] { net->modeState("0A00000000EE"); }), err::UnknownDevice);
  net->editDevice(kPlain)->mode = 3;  // applicationless: no application answers
  EXPECT_EQ(ErrorOf([&] { net->readNetworkVariable(kPlain, 0); }), err::Refused);
}

TEST(Network, NeuronDownloadWithSaveRemoveAddAndRestore) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  const int gain = 6;  // the flow gain property of the box's standard points
  net->writeConfigProperty(kBox, gain, QByteArray::fromHex("0898"));

  const ConfigSnapshot saved = net->saveConfiguration(kBox);
  net->removeFromLink(kBox);
  EXPECT_FALSE(net->findDevice(kBox)->onLink);
  auto t = net->beginNeuronTransfer(kBox, "PVC200H_0320.nxe", "99F3A75205030421", "3.20");
  ASSERT_EQ(SendImage(*t, 3000), Result::Ok);
  const Device* d = net->findDevice(kBox);
  EXPECT_EQ(d->firmwareRevision, "3.20");
  EXPECT_EQ(d->programId, "99F3A75205030421");
  EXPECT_EQ(d->image.size, 3000);
  EXPECT_EQ(d->mode, 2);
  EXPECT_EQ(d->configProperties[gain].value, QByteArray::fromHex("07D0"));  // the image's default

  const QString newId = net->addToLink(kBox);
  EXPECT_NE(newId, "00000002");
  EXPECT_EQ(net->findDeviceById(newId), d);
  EXPECT_EQ(net->findDeviceById("00000002"), nullptr);
  EXPECT_EQ(d->mode, 4);
  net->restoreConfiguration(saved);
  EXPECT_EQ(d->configProperties[gain].value, QByteArray::fromHex("0898"));
}

TEST(Network, InjectedDeviceFaults) {
  platform::ScopedVirtualClock clock;
  {  // stops answering during the Neuron transfer, at block 5
    auto net = fixture::Tiny();
    DeviceFaults& f = net->deviceFaults(kBox);
    f.stopsAnsweringStep = "NeuronDownload";
    f.stopsAnsweringDuring = true;
    f.stopsAnsweringAtBlock = 5;
    auto t = net->beginNeuronTransfer(kBox, "x.nxe", "", "");
    EXPECT_EQ(SendImage(*t, 10 * Network::kBlockBytes), Result::NoAnswer);
    EXPECT_EQ(t->nextBlock(), 5);
    EXPECT_EQ(t->finish(), Result::NoAnswer);
    EXPECT_FALSE(net->queryStatus(kBox));
    EXPECT_EQ(net->findDevice(kBox)->firmwareRevision, "3.10");
  }
  {  // stops answering before the configuration restore (the step begins)
    auto net = fixture::Tiny();
    net->deviceFaults(kBox).stopsAnsweringStep = "RestoreConfig";
    net->beginStep("SaveConfig", {kBox});
    const ConfigSnapshot saved = net->saveConfiguration(kBox);
    net->beginStep("RestoreConfig", {kBox});
    EXPECT_EQ(ErrorOf([&] { net->restoreConfiguration(saved); }), err::NoAnswer);
  }
  {  // refusals
    auto net = fixture::Tiny();
    DeviceFaults& f = net->deviceFaults(kBox);
    f.refusesRemove = f.refusesAdd = f.saveConfigFails = f.restoreConfigFails = true;
    EXPECT_EQ(ErrorOf([&] { net->removeFromLink(kBox); }), err::Refused);
    EXPECT_TRUE(net->findDevice(kBox)->onLink);
    EXPECT_EQ(ErrorOf([&] { net->addToLink(kBox); }), err::Refused);
    EXPECT_EQ(ErrorOf([&] { net->saveConfiguration(kBox); }), err::Refused);
    EXPECT_EQ(ErrorOf([&] { net->restoreConfiguration(ConfigSnapshot{kBox, {}, {}}); }), err::Refused);
  }
  {  // a device silenced from a test answers again when told
    auto net = fixture::Tiny();
    net->setAnswering(kPlain, false);
    EXPECT_FALSE(net->queryStatus(kPlain));
    net->setAnswering(kPlain, true);
    EXPECT_TRUE(net->queryStatus(kPlain));
  }
}

TEST(Network, HostTransferFaults) {
  platform::ScopedVirtualClock clock;
  {  // a CRC error at block 2 once: resending the block goes on
    auto net = fixture::Tiny();
    net->deviceFaults(kBox).hostCrcErrorAtBlock = 2;
    auto t = net->beginHostTransfer(kBox, "host.img", "1.20", false);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(t->sendBlock(QByteArray(64, 'h')), Result::Ok);
    EXPECT_EQ(t->sendBlock(QByteArray(64, 'h')), Result::CrcError);
    EXPECT_EQ(t->nextBlock(), 2);
    EXPECT_EQ(t->sendBlock(QByteArray(64, 'h')), Result::Ok);
    EXPECT_EQ(t->finish(), Result::Ok);
    EXPECT_EQ(net->findDevice(kBox)->host->revisionA, "1.20");
    EXPECT_EQ(net->findDevice(kBox)->host->revisionB, "1.02");
  }
  {  // communication lost at block 1 for one transfer; the next transfer gets through
    auto net = fixture::Tiny();
    net->deviceFaults(kBox).hostCommLostAtBlock = 1;
    auto t = net->beginHostTransfer(kBox, "host.img", "1.20", true);
    EXPECT_EQ(t->sendBlock("a"), Result::Ok);
    EXPECT_EQ(t->sendBlock("b"), Result::CommLost);
    EXPECT_TRUE(t->over());
    auto again = net->beginHostTransfer(kBox, "host.img", "1.20", true);
    EXPECT_EQ(SendImage(*again, 600), Result::Ok);
    EXPECT_EQ(net->findDevice(kBox)->host->revisionB, "1.20");
  }
  {  // a locked host, and a device without a host
    auto net = fixture::Tiny();
    net->editDevice(kBox)->host->locked = true;
    EXPECT_EQ(net->beginHostTransfer(kBox, "h.img", "2", false)->sendBlock("a"), Result::Locked);
    EXPECT_EQ(net->beginHostTransfer(kPlain, "h.img", "2", false)->sendBlock("a"), Result::NoAnswer);
    EXPECT_EQ(ErrorOf([&] { net->readHostInfo(kPlain); }), err::Refused);
    EXPECT_TRUE(net->readHostInfo(kBox).locked);
  }
}

TEST(Network, ServiceFaultsAreDataForTheServices) {
  auto net = Network::FromBytes(fixture::TinyDescription().replace(
      R"("devices": [)",
      R"("faults": {"failures": {"LinkManager.Open": {"number": 1234, "description": "No link"}},
                    "discoveryNeverEnds": true, "serverAppears": true}, "devices": [)"));
  EXPECT_EQ(net->serviceFaults().failure("LinkManager.Open").number, 1234);
  EXPECT_EQ(net->serviceFaults().failure("LinkManager.Open").description, "No link");
  EXPECT_FALSE(net->serviceFaults().failure("FSServices.Init").active());
  EXPECT_TRUE(net->serviceFaults().discoveryNeverEnds);
  EXPECT_TRUE(net->serviceFaults().serverAppears);
  net->serviceFaults().failures["FSServices.Init"] = {77, "Broken"};
  EXPECT_TRUE(net->serviceFaults().failure("FSServices.Init").active());
}
