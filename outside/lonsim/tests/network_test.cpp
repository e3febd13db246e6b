// Messages on the simulated network: pacing, Query Status, network
// management, transfers and injected faults.
#include "outside/lonsim/description.h"
#include "outside/lonsim/explicit_message.h"
#include "outside/lonsim/network.h"
#include "outside/lonsim/tests/fixture.h"
#include "outside/lonsim/vav_box.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace lonsim;
using fixture::kBox;
using fixture::kPlain;
using fixture::kSilent;
using Result = ImageTransfer::Result;

namespace {

// Returns the number of a platform::Error thrown by fn, or 0 when fn returns normally; other
// exception types propagate. Tables of expected err:: codes therefore use 0 for "it is done".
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
  // The neuron ID goes into the request as bytes, so only the device with that ID can answer.
  r.neuronId = NeuronIdToBytes(neuronId);
  r.code = nm::QueryStatus;
  r.data = QByteArray(2, '\0');
  // These are the bytes sendExplicit takes; cutting them short makes a message that cannot be
  // decoded.
  return EncodeRequest(r);
}

// An image of n bytes, each block different.
QByteArray Image(int bytes) {
  QByteArray image(bytes, '\0');
  // Each byte is its block index plus i % 7, so blocks differ. With 64-byte blocks, byte 1 is 0 +
  // 1 = 1 and byte 65 is 1 + 2 = 3. A dropped, repeated or swapped block therefore changes the
  // checksum.
  for (int i = 0; i < bytes; ++i) image[i] = char(i / Network::kNeuronBlockBytes + i % 7);
  return image;
}

std::unique_ptr<ImageTransfer> Neuron(Network& net, const QString& nid, const QString& name, const QString& programId,
                                      const QString& revision, const QByteArray& image) {
  // The size and checksum of the whole image are given before any block, so the device can judge
  // at the end whether what it got is that image.
  return net.beginNeuronTransfer(nid, name, programId, revision, image.size(), Network::Checksum(image));
}

std::unique_ptr<ImageTransfer> Host(Network& net, const QString& nid, const QString& revision, bool processorB,
                                    const QByteArray& image) {
  // processorB picks the host revision the load replaces: with false, revisionA changes and
  // revisionB stays; with true, revisionB changes.
  return net.beginHostTransfer(nid, "host.img", revision, processorB, image.size(), Network::Checksum(image));
}

// Sends the blocks of an image in order (or those order gives); returns the
// first result that is not Ok, else the finish's.
Result SendImage(ImageTransfer& t, const QByteArray& image, int blockBytes = Network::kNeuronBlockBytes,
                 QList<int> order = {}) {
  // This is a ceiling division. A 600-byte image in 64-byte blocks gives (600 + 63) / 64 = 10
  // blocks, and the last one holds 24 bytes.
  const int blocks = static_cast<int>((image.size() + blockBytes - 1) / blockBytes);
  // An empty order sends every block once, in sequence.
  if (order.isEmpty())
    for (int b = 0; b < blocks; ++b) order << b;
  for (int b : order) {
    // The index is widened before the multiplication. For an index past the end, mid returns a
    // short or empty piece.
    const Result r = t.sendBlock(image.mid(qsizetype(b) * blockBytes, blockBytes));
    // It stops at the first failure, so finish is only called when every block sent was accepted.
    if (r != Result::Ok) return r;
  }
  return t.finish();
}

}  // namespace

TEST(Network, ImageTransferTakesTheChannelTime) {
  // A 64 KiB image in the loader's 64-byte pieces: 1024 block messages of
  // 4 + 64 bytes, each answered by 2, every packet with 8 bytes of framing;
  // then the finish (8 bytes, answered by 2). About 9 s on FT-10.
  struct Case {
    const char* channel;
    int bitRate;
    double aboutMs;
  } cases[] = {{R"({"type": "FT-10"})", 78125, 9020}, {R"({"type": "TP/XF-1250"})", 1250000, 564}};
  for (const Case& c : cases) {
    platform::ScopedVirtualClock clock;
    auto net = fixture::Tiny(c.channel);
    const std::int64_t start = clock->elapsedMs();
    const QByteArray image = Image(64 * 1024);
    auto t = Neuron(*net, kBox, "new.nxe", "", "3.20", image);
    ASSERT_EQ(SendImage(*t, image), Result::Ok);
    const double took = static_cast<double>(clock->elapsedMs() - start);
    // With the existing breakdown, 1024 × (76 + 10) + 16 + 10 = 88090 bytes. At 78125 bit/s, 88090
    // × 8 × 1000 / 78125 ≈ 9020.4 ms; at 1250000 bit/s it is about 563.8 ms.
    const double packetBytes = 1024.0 * ((4 + 64 + 8) + (2 + 8)) + (8 + 8) + (2 + 8);
    // The formula has to hold within 2 ms, while the rounded figure in the case only has to be
    // within 1 %.
    EXPECT_NEAR(took, packetBytes * 8 * 1000 / c.bitRate, 2) << c.channel;
    EXPECT_NEAR(took, c.aboutMs, c.aboutMs * 0.01) << c.channel << ": what SCHEMA.md says";
    // This confirms the block size is 64, which the 1024 in the byte count above depends on.
    EXPECT_EQ(64 * 1024 / Network::kNeuronBlockBytes, 1024);
    // One trace entry is recorded for each block message sent to the box.
    EXPECT_EQ(net->traceOf("NeuronBlock", kBox).size(), 1024);
  }
}

TEST(Network, QueryStatusIsAnsweredOnlyByTheAddressedAnsweringDevice) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  // Mode 3 is not the fixture's state, so the first data byte of the answer can only have come
  // from the box.
  net->editDevice(kBox)->mode = 3;

  const auto answer = net->sendExplicit(WizardQueryStatus(kBox));
  ASSERT_TRUE(answer.has_value());
  const auto response = DecodeResponse(*answer);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->code, 0x31);
  EXPECT_EQ(static_cast<int>(response->data[0]), 3);  // the box's own state, not another device's
  EXPECT_EQ(static_cast<int>(response->data[3]), 0x20);
  // Exactly one QueryStatus is traced for the one request, and it names the addressed device.
  ASSERT_EQ(net->traceOf("QueryStatus").size(), 1);
  EXPECT_EQ(net->traceOf("QueryStatus")[0].neuronId, kBox);

  // A device that does not answer costs the message's own time-out: 11 tries of 512 ms.
  const std::int64_t before = clock->elapsedMs();
  EXPECT_FALSE(net->sendExplicit(WizardQueryStatus(kSilent)).has_value());
  EXPECT_GE(clock->elapsedMs() - before, 11 * 512);
  // An ID that no device has also gets no answer.
  EXPECT_FALSE(net->sendExplicit(WizardQueryStatus("0A00000000EE")).has_value());  // nobody there
  // The request that nobody answered is still traced, and it is marked unanswered.
  EXPECT_FALSE(net->traceOf("QueryStatus").last().answered);

  // Bytes that are not a message go nowhere and take no time.
  const std::int64_t t0 = clock->elapsedMs();
  EXPECT_FALSE(net->sendExplicit(WizardQueryStatus(kBox).left(20)).has_value());
  EXPECT_EQ(clock->elapsedMs(), t0);

  EXPECT_TRUE(net->queryStatus(kPlain));
  EXPECT_FALSE(net->queryStatus(kSilent));
  // A neuron ID that is too short gives false instead of raising an error.
  EXPECT_FALSE(net->queryStatus("0A00"));
}

TEST(Network, PointsAreReadAndWrittenWithTheDevicesRules) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  // Index 1 is nvoC, which the fixture loads as 1234.
  EXPECT_EQ(net->readNetworkVariable(kPlain, 1), QByteArray::fromHex("1234"));
  // Index 0 is nviB, the only variable marked writable, and it is one byte long.
  net->writeNetworkVariable(kPlain, 0, QByteArray::fromHex("05"));
  EXPECT_EQ(net->readNetworkVariable(kPlain, 0), QByteArray::fromHex("05"));
  // nvoC has no writable flag, so the write is refused.
  EXPECT_EQ(ErrorOf([&] { net->writeNetworkVariable(kPlain, 1, QByteArray::fromHex("0000")); }),
            err::Refused);  // output
  // Two bytes do not fit the one-byte nviB, so the write is refused for its length.
  EXPECT_EQ(ErrorOf([&] { net->writeNetworkVariable(kPlain, 0, QByteArray::fromHex("0000")); }),
            err::Refused);  // length
  EXPECT_EQ(ErrorOf([&] { net->readNetworkVariable(kPlain, 9); }), err::BadIndex);
  // Silent lists no variables, so the index check fails first and this gives BadIndex rather than
  // NoAnswer.
  EXPECT_EQ(ErrorOf([&] { net->readNetworkVariable(kSilent, 0); }), err::BadIndex);
  EXPECT_EQ(ErrorOf([&] { net->modeState(kSilent); }), err::NoAnswer);
  EXPECT_EQ(ErrorOf([&] { net->modeState("0A00000000EE"); }), err::UnknownDevice);
  net->editDevice(kPlain)->mode = 3;  // applicationless: no application answers
  // Reads fail in mode 3 although the device still answers Query Status.
  EXPECT_EQ(ErrorOf([&] { net->readNetworkVariable(kPlain, 0); }), err::Refused);
}

TEST(Network, NeuronDownloadWithSaveRemoveAddAndRestore) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  const int gain = 6;  // the flow gain property of the box's standard points
  // This value differs from the image's default 07D0, so both the overwrite by the load and the
  // restore are visible.
  net->writeConfigProperty(kBox, gain, QByteArray::fromHex("0898"));

  // The snapshot is taken while the box is still configured and on the link; in the refusal table
  // below, saving refuses in any other state.
  const ConfigSnapshot saved = net->saveConfiguration(kBox);
  net->removeFromLink(kBox);
  EXPECT_FALSE(net->findDevice(kBox)->onLink);
  const QByteArray image = Image(3000);
  auto t = Neuron(*net, kBox, "PVC200H_0320.nxe", "99F3A75205030421", "3.20", image);
  ASSERT_EQ(SendImage(*t, image), Result::Ok);
  const Device* d = net->findDevice(kBox);
  EXPECT_EQ(d->firmwareRevision, "3.20");
  EXPECT_EQ(d->programId, "99F3A75205030421");
  EXPECT_EQ(d->image.size, 3000);
  EXPECT_EQ(d->image.checksum, Network::Checksum(image));
  // A whole Neuron load leaves the device in mode 2 with the new program ID and revision.
  EXPECT_EQ(d->mode, 2);
  clock->RunFor(d->resetMs);                                                // it restarts before it answers again
  EXPECT_EQ(d->configProperties[gain].value, QByteArray::fromHex("07D0"));  // the image's default

  // The load changed the program ID to ...21, so the old one no longer matches and the device
  // stays off the link.
  EXPECT_EQ(ErrorOf([&] { net->addToLink(kBox, "99F3A75205030420"); }), err::Refused) << "the old program ID";
  EXPECT_FALSE(d->onLink);
  // The program ID matches with the dashes left out, and adding gives the box a new device ID.
  const QString newId = net->addToLink(kBox, "99F3A7-5205-0304-21");
  EXPECT_NE(newId, "00000002");
  EXPECT_EQ(net->findDeviceById(newId), d);
  // The old device ID no longer finds anything.
  EXPECT_EQ(net->findDeviceById("00000002"), nullptr);
  EXPECT_EQ(d->mode, 4);
  net->restoreConfiguration(saved);
  // The restore writes back the value saved before the load.
  EXPECT_EQ(d->configProperties[gain].value, QByteArray::fromHex("0898"));
}

TEST(Network, AHostLoadStartsItsApplicationOnTheDefaultsUntilTheRestore) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  const Device* d = net->findDevice(kBox);
  const int gain = 6;  // the flow gain property of the box's standard points
  // The variable is looked up by its code, so the test does not depend on where the box's points
  // put it.
  const int air = vav::FindNetworkVariable(*d, vav::code::AirOverride);
  net->writeConfigProperty(kBox, gain, QByteArray::fromHex("0898"));
  net->writeNetworkVariable(kBox, air, QByteArray::fromHex("0100000001"));
  const ConfigSnapshot saved = net->saveConfiguration(kBox);
  const QByteArray image = Image(600);

  // An image that does not arrive whole starts nothing: the configuration stays.
  auto broken = Host(*net, kBox, "1.30", false, image);
  // Only blocks 0, 2 and 1 of the 10 are sent, and out of order, so the image is not whole.
  ASSERT_EQ(SendImage(*broken, image, 64, {0, 2, 1}), Result::BadImage);
  // A failed host load leaves the configuration as it was.
  EXPECT_EQ(d->configProperties[gain].value, QByteArray::fromHex("0898"));

  auto t = Host(*net, kBox, "1.30", false, image);
  ASSERT_EQ(SendImage(*t, image, 64), Result::Ok);
  // A whole host load resets every property to its default, not only the one written above.
  for (const ConfigProperty& cp : d->configProperties)
    EXPECT_EQ(cp.value, cp.defaultValue) << cp.name.toStdString() << ": the new application's default";
  // The air override variable is cleared to five zero bytes until the restore.
  EXPECT_EQ(d->networkVariables[air].value, QByteArray(5, '\0'));
  net->restoreConfiguration(saved);
  EXPECT_EQ(d->configProperties[gain].value, QByteArray::fromHex("0898"));
  // The restore puts back network variables as well as properties.
  EXPECT_EQ(d->networkVariables[air].value, QByteArray::fromHex("0100000001"));
}

TEST(Network, InjectedDeviceFaults) {
  platform::ScopedVirtualClock clock;
  {  // stops answering during the Neuron transfer, at block 5
    auto net = fixture::Tiny();
    DeviceFaults& f = net->deviceFaults(kBox);
    // The fault is tied to the NeuronDownload step and set to strike during it, at block 5.
    f.stopsAnsweringStep = "NeuronDownload";
    f.stopsAnsweringDuring = true;
    f.stopsAnsweringAtBlock = 5;
    auto t = Neuron(*net, kBox, "x.nxe", "", "", Image(10 * Network::kNeuronBlockBytes));
    // Blocks 0 to 4 are accepted, and block 5 gets no answer.
    EXPECT_EQ(SendImage(*t, Image(10 * Network::kNeuronBlockBytes)), Result::NoAnswer);
    // The transfer stays at the block that failed.
    EXPECT_EQ(t->nextBlock(), 5);
    EXPECT_EQ(t->finish(), Result::NoAnswer);
    EXPECT_FALSE(net->queryStatus(kBox));
    // Nobody set it applicationless before the load: the broken-off load did.
    EXPECT_EQ(net->findDevice(kBox)->mode, 3);
    EXPECT_EQ(net->findDevice(kBox)->firmwareRevision, "");
    // The device recorded the five blocks it received, 5 × 64 = 320 bytes.
    EXPECT_EQ(net->findDevice(kBox)->image.size, 5 * Network::kNeuronBlockBytes);
  }
  {  // stops answering before the configuration restore (the step begins)
    auto net = fixture::Tiny();
    net->deviceFaults(kBox).stopsAnsweringStep = "RestoreConfig";
    // The fault names RestoreConfig, so saving during SaveConfig still works.
    net->beginStep("SaveConfig", {kBox});
    const ConfigSnapshot saved = net->saveConfiguration(kBox);
    net->beginStep("RestoreConfig", {kBox});
    // Once the RestoreConfig step has begun, the box stops answering and the restore raises
    // NoAnswer.
    EXPECT_EQ(ErrorOf([&] { net->restoreConfiguration(saved); }), err::NoAnswer);
  }
  {  // refusals
    auto net = fixture::Tiny();
    DeviceFaults& f = net->deviceFaults(kBox);
    // All four refusal flags are set at once, and each operation below is checked on its own.
    f.refusesRemove = f.refusesAdd = f.saveConfigFails = f.restoreConfigFails = true;
    EXPECT_EQ(ErrorOf([&] { net->removeFromLink(kBox); }), err::Refused);
    // A refused removal leaves the device on the link.
    EXPECT_TRUE(net->findDevice(kBox)->onLink);
    EXPECT_EQ(ErrorOf([&] { net->addToLink(kBox); }), err::Refused);
    EXPECT_EQ(ErrorOf([&] { net->saveConfiguration(kBox); }), err::Refused);
    EXPECT_EQ(ErrorOf([&] { net->restoreConfiguration(ConfigSnapshot{kBox, {}, {}}); }), err::Refused);
  }
  {  // a device silenced from a test answers again when told
    auto net = fixture::Tiny();
    // setAnswering changes the device's answers directly, and the change can be undone.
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
    // The CRC error strikes at block 2 once; the resend below is accepted.
    net->deviceFaults(kBox).hostCrcErrorAtBlock = 2;
    auto t = Host(*net, kBox, "1.20", false, QByteArray(3 * 64, 'h'));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(t->sendBlock(QByteArray(64, 'h')), Result::Ok);
    EXPECT_EQ(t->sendBlock(QByteArray(64, 'h')), Result::CrcError);
    // After the CRC error, block 2 is still the one expected, so the caller resends it.
    EXPECT_EQ(t->nextBlock(), 2);
    EXPECT_EQ(t->sendBlock(QByteArray(64, 'h')), Result::Ok);
    EXPECT_EQ(t->finish(), Result::Ok);
    EXPECT_EQ(net->findDevice(kBox)->host->revisionA, "1.20");
    // The load went to processor A, so revision B is untouched.
    EXPECT_EQ(net->findDevice(kBox)->host->revisionB, "1.02");
  }
  {  // communication lost at block 1 for one transfer; the next transfer gets through
    auto net = fixture::Tiny();
    net->deviceFaults(kBox).hostCommLostAtBlock = 1;
    const QByteArray image = Image(600);
    auto t = Host(*net, kBox, "1.20", true, image);
    // Host blocks here are 256 bytes; the size is chosen by the caller, not fixed by the transfer.
    EXPECT_EQ(t->sendBlock(image.left(256)), Result::Ok);
    EXPECT_EQ(t->sendBlock(image.mid(256, 256)), Result::CommLost);
    // over() reports that the transfer has ended, so it cannot go on after the lost communication.
    EXPECT_TRUE(t->over());
    // The broken-off transfer leaves its trace: the host runs nothing and
    // its old revision is gone, in the user's copy too.
    EXPECT_FALSE(net->findDevice(kBox)->host->running);
    EXPECT_EQ(net->findDevice(kBox)->host->revisionB, "");
    // DeviceToJson writes the stopped host, so the state a file would hold matches.
    EXPECT_FALSE(DeviceToJson(*net->findDevice(kBox))["host"].toObject()["running"].toBool());
    auto again = Host(*net, kBox, "1.20", true, image);
    // The retry uses the default 64-byte blocks: 10 blocks for 600 bytes. The fault does not
    // strike this transfer.
    EXPECT_EQ(SendImage(*again, image), Result::Ok);
    EXPECT_EQ(net->findDevice(kBox)->host->revisionB, "1.20");
    EXPECT_TRUE(net->findDevice(kBox)->host->running);
  }
  {  // a locked host, and a device without a host
    auto net = fixture::Tiny();
    net->editDevice(kBox)->host->locked = true;
    // A locked host refuses from the first block.
    EXPECT_EQ(Host(*net, kBox, "2", false, "a")->sendBlock("a"), Result::Locked);
    // A device without a host gives no answer to a host transfer.
    EXPECT_EQ(Host(*net, kPlain, "2", false, "a")->sendBlock("a"), Result::NoAnswer);
    // Reading host info from a device without a host raises Refused rather than NoAnswer.
    EXPECT_EQ(ErrorOf([&] { net->readHostInfo(kPlain); }), err::Refused);
    EXPECT_TRUE(net->readHostInfo(kBox).locked);
  }
}

TEST(Network, ServiceFaultsAreDataForTheServices) {
  // Service faults are read from a top-level "faults" member placed before "devices".
  auto net = Network::FromBytes(fixture::TinyDescription().replace(
      R"("devices": [)",
      R"("faults": {"failures": {"LinkManager.Open": {"number": 1234, "description": "No link"}},
                    "discoveryNeverEnds": true, "serverAppears": true}, "devices": [)"));
  EXPECT_EQ(net->serviceFaults().failure("LinkManager.Open").number, 1234);
  EXPECT_EQ(net->serviceFaults().failure("LinkManager.Open").description, "No link");
  // A failure that is not named is inactive.
  EXPECT_FALSE(net->serviceFaults().failure("FSServices.Init").active());
  EXPECT_TRUE(net->serviceFaults().discoveryNeverEnds);
  EXPECT_TRUE(net->serviceFaults().serverAppears);
  // The failures map can be changed after loading, and failure() reflects the change at once.
  net->serviceFaults().failures["FSServices.Init"] = {77, "Broken"};
  EXPECT_TRUE(net->serviceFaults().failure("FSServices.Init").active());
}

TEST(Network, ADeviceTakesOnlyTheImageItReceivedWhole) {
  platform::ScopedVirtualClock clock;
  const QByteArray image = Image(8 * Network::kNeuronBlockBytes);
  struct Case {
    const char* what;
    QList<int> order;  // the blocks sent, in order
  } cases[] = {
      {"every block in order", {0, 1, 2, 3, 4, 5, 6, 7}},          {"a block dropped", {0, 1, 2, 4, 5, 6, 7}},
      {"a block sent twice", {0, 1, 2, 2, 3, 4, 5, 6, 7}},         {"two blocks swapped", {0, 1, 3, 2, 4, 5, 6, 7}},
      {"the first block over and over", {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Only the eight blocks sent once each and in order count as whole.
    const bool whole = c.order == QList<int>({0, 1, 2, 3, 4, 5, 6, 7});
    auto net = fixture::Tiny();
    // Program ID ...21 differs from the fixture's ...20, so the check below shows whether the new
    // one was taken.
    auto neuron = Neuron(*net, kBox, "new.nxe", "99F3A75205030421", "3.20", image);
    EXPECT_EQ(SendImage(*neuron, image, Network::kNeuronBlockBytes, c.order), whole ? Result::Ok : Result::BadImage)
        << c.what;
    const Device* d = net->findDevice(kBox);
    EXPECT_EQ(d->image.checksum == Network::Checksum(image), whole) << c.what;
    // A whole image leaves mode 2. Any other order leaves the device in mode 3, without a revision
    // and keeping its old program ID.
    EXPECT_EQ(d->mode, whole ? 2 : 3) << c.what << ": applicationless unless whole";
    EXPECT_EQ(d->firmwareRevision, whole ? "3.20" : "") << c.what;
    EXPECT_EQ(d->programId, whole ? "99F3A75205030421" : "99F3A75205030420") << c.what;

    // The device is given its reset time before the host load, because it does not answer until
    // then.
    clock->RunFor(d->resetMs);  // it restarts after the load
    auto host = Host(*net, kBox, "1.30", false, image);
    // The host load is sent in the same block order, and it runs the host only when the image
    // arrived whole.
    EXPECT_EQ(SendImage(*host, image, Network::kNeuronBlockBytes, c.order), whole ? Result::Ok : Result::BadImage)
        << c.what;
    EXPECT_EQ(d->host->running, whole) << c.what;
    EXPECT_EQ(d->host->revisionA, whole ? "1.30" : "") << c.what;
  }
}

TEST(Network, ABrokenOffNeuronLoadLeavesTheDeviceApplicationless) {
  platform::ScopedVirtualClock clock;
  const QByteArray image = Image(10 * Network::kNeuronBlockBytes);
  struct Case {
    const char* what;
    bool loaderMarksFirst;  // the loader sets the device applicationless before the first block
    bool stopsAnswering;    // else the loader gives the transfer up after block 3 (never finishes it)
  } cases[] = {
      {"stops answering, marked first", true, true},
      {"stops answering, not marked", false, true},
      {"given up, marked first", true, false},
      {"given up, not marked", false, false},
  };
  for (const Case& c : cases) {
    const QString path = platform::testing::MakeTempFolder("broken-load") + "/net.json";
    fixture::WriteFile(path, fixture::TinyDescription());
    auto net = Network::OpenFile(path);
    if (c.stopsAnswering) {
      DeviceFaults& f = net->deviceFaults(kBox);
      f.stopsAnsweringStep = "NeuronDownload";
      f.stopsAnsweringDuring = true;
      f.stopsAnsweringAtBlock = 3;
      // The fault names the NeuronDownload step, so that step is begun for the box.
      net->beginStep("NeuronDownload", {kBox});
    }
    // Mode 3 with subMode 0 is set the way a loader marks the device before sending.
    if (c.loaderMarksFirst) net->setModeState(kBox, 3, 0);
    {
      auto t = Neuron(*net, kBox, "new.nxe", "99F3A75205030421", "3.20", image);
      Result last = Result::Ok;
      // Without the fault the loop sends three blocks. With it, a fourth send is made, and that
      // one, block 3, gets no answer. The loop also ends at the first result that is not Ok.
      for (int b = 0; b < 3 + (c.stopsAnswering ? 1 : 0) && last == Result::Ok; ++b)
        last = t->sendBlock(image.mid(qsizetype(b) * Network::kNeuronBlockBytes, Network::kNeuronBlockBytes));
      EXPECT_EQ(last, c.stopsAnswering ? Result::NoAnswer : Result::Ok) << c.what;
    }  // the loader lets go of the transfer
    // Both the network in memory and a fresh load of its file are checked, so the state left by
    // the abandoned transfer must have been written back.
    for (const auto& at : {net, Network::OpenFile(path)}) {
      const Device* d = at->findDevice(kBox);
      EXPECT_EQ(d->mode, 3) << c.what << (at == net ? "" : ", written back");
      EXPECT_EQ(d->firmwareRevision, "") << c.what << (at == net ? "" : ", written back");
      EXPECT_EQ(d->programId, "99F3A75205030420") << c.what << ": the program of the image it lost";
      EXPECT_EQ(d->image.name, "new.nxe") << c.what;
      // The three blocks received, 3 × 64 = 192 bytes, are recorded under the image's name.
      EXPECT_EQ(d->image.size, 3 * Network::kNeuronBlockBytes) << c.what;
    }
    // The next whole load brings it back.
    net->beginStep(QString(), {kBox});
    net->setAnswering(kBox, true);
    net->deviceFaults(kBox) = {};
    auto again = Neuron(*net, kBox, "new.nxe", "99F3A75205030421", "3.20", image);
    EXPECT_EQ(SendImage(*again, image), Result::Ok) << c.what;
    EXPECT_EQ(net->findDevice(kBox)->firmwareRevision, "3.20") << c.what;
    // A whole load after a broken one brings back mode 2 and the revision.
    EXPECT_EQ(net->findDevice(kBox)->mode, 2) << c.what;
  }
}

TEST(Network, ADeviceAnswersAgainOnlyAfterItsResetTime) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  // The reset time is set to 3000 ms so the wait can be checked against a known value.
  net->editDevice(kBox)->resetMs = 3000;
  const QByteArray image = Image(1000);
  auto t = Neuron(*net, kBox, "new.nxe", "", "3.20", image);
  ASSERT_EQ(SendImage(*t, image), Result::Ok);
  const std::int64_t loaded = clock->elapsedMs();
  // Right after the load the device is still resetting, so it does not answer.
  EXPECT_FALSE(net->queryStatus(kBox));
  // The clock runs up to 3000 ms counted from the end of the load, minus what the failed query
  // already spent.
  clock->RunFor(3000 - (clock->elapsedMs() - loaded));
  EXPECT_TRUE(net->queryStatus(kBox));
}

// What each operation raises against each device state (0: it is done).
TEST(Network, RefusalsByDeviceState) {
  platform::ScopedVirtualClock clock;
  enum Op { Save, Restore, Remove, RemoveOtherProgram, RemoveOtherDeviceId, Add, AddOtherProgram, Transfer, kOps };
  // R and N are short names for the table's cells.
  const long R = err::Refused, N = err::NoAnswer;
  struct Row {
    const char* state;
    int mode, subMode;
    bool answers;
    long expected[kOps];
  } rows[] = {
      //                                     save restore remove  pid  did  add  pid  transfer
      {"configured online", 4, 0, true, {0, 0, 0, R, R, 0, R, 0}},
      {"applicationless", 3, 0, true, {R, R, 0, R, R, 0, R, 0}},
      {"unconfigured", 2, 0, true, {R, R, 0, R, R, 0, R, 0}},
      {"configured offline", 4, 1, true, {R, R, 0, R, R, 0, R, 0}},
      {"hard offline", 6, 0, true, {R, R, 0, R, R, 0, R, 0}},
      {"not answering", 4, 0, false, {N, N, N, N, N, N, N, N}},
  };
  const QString other = "99F3A75205039999";
  for (const Row& row : rows) {
    for (int op = 0; op < kOps; ++op) {
      auto net = fixture::Tiny();
      // The snapshot is taken while the box is still in the fixture's state, before the row's
      // state is applied.
      const ConfigSnapshot snapshot = net->saveConfiguration(kBox);
      Device* d = net->editDevice(kBox);
      d->mode = row.mode;
      d->subMode = row.subMode;
      d->answers = row.answers;
      // The box's own program and device IDs are read here and passed where the operation should
      // be accepted.
      const QString pid = d->programId, did = d->deviceId;
      const long got = ErrorOf([&] {
        switch (op) {
          case Save: net->saveConfiguration(kBox); break;
          case Restore: net->restoreConfiguration(snapshot); break;
          case Remove: net->removeFromLink(kBox, pid, did); break;
          case RemoveOtherProgram: net->removeFromLink(kBox, other, did); break;
          // A device ID that is not the box's is refused even when the program ID matches.
          case RemoveOtherDeviceId: net->removeFromLink(kBox, pid, "0000FFFF"); break;
          case Add: net->addToLink(kBox, pid); break;
          case AddOtherProgram: net->addToLink(kBox, other); break;
          case Transfer: {
            const QByteArray image = Image(600);
            const Result r = SendImage(*Neuron(*net, kBox, "n.nxe", "", "", image), image);
            // A transfer that got no answer is turned into an error so it can be compared with the
            // table; any other result counts as done.
            if (r == Result::NoAnswer) platform::Raise(err::NoAnswer);
            break;
          }
        }
      });
      EXPECT_EQ(got, row.expected[op]) << row.state << ", operation " << op;
    }
  }
}

TEST(Network, RemovingAndAddingTakeTheOwnProgramIdInEitherCaseWithOrWithoutDashes) {
  platform::ScopedVirtualClock clock;
  struct Case {
    const char* programId;
    bool own;
  } cases[] = {
      {"99F3A75205030420", true},    {"99f3a75205030420", true},  {"99F3A7-5205-0304-20", true},
      {"99f3a7-5205-0304-20", true}, {"99F3A75205030421", false}, {"99f3a7-5205-0304-21", false},
  };
  for (const Case& c : cases) {
    auto net = fixture::Tiny();
    const long expected = c.own ? 0 : err::Refused;
    // The program ID matches without regard to case or dashes; any other ID is refused and leaves
    // the device on the link.
    EXPECT_EQ(ErrorOf([&] { net->removeFromLink(kBox, c.programId); }), expected) << c.programId << ": removing";
    EXPECT_EQ(net->findDevice(kBox)->onLink, !c.own) << c.programId;
    // Afterwards the box is on the link either way: it was added back, or it was never removed.
    EXPECT_EQ(ErrorOf([&] { net->addToLink(kBox, c.programId); }), expected) << c.programId << ": adding";
    EXPECT_TRUE(net->findDevice(kBox)->onLink) << c.programId;
  }
}

TEST(Network, TimedFaultsStartAndEndDuringARun) {
  platform::ScopedVirtualClock clock;
  auto net =
      Network::FromBytes(fixture::TinyDescription()
                             .replace(R"("name": "Plain",)",
                                      R"("name": "Plain", "faults": {"stopsAnswering":
                                                {"when": "after", "step": "NeuronDownload", "afterSeconds": 5,
                                                 "recoversAfterSeconds": 10}},)")
                             .replace(R"("devices": [)", R"("faults": {"serverLost": {"fromStep": "NeuronDownload",
                                                "afterSeconds": 1, "recoversAfterSeconds": 60}}, "devices": [)"));
  // A full minute passes before the step, and neither fault starts, since both wait for
  // NeuronDownload.
  clock->RunFor(60000);
  EXPECT_TRUE(net->queryStatus(kPlain)) << "nothing before the step";
  EXPECT_FALSE(net->serverLost());
  net->beginStep("NeuronDownload", {kPlain});
  // At 4 s into the step, the server loss, which starts 1 s in, is active while the device still
  // answers.
  clock->RunFor(4000);
  EXPECT_TRUE(net->queryStatus(kPlain));
  EXPECT_TRUE(net->serverLost());
  clock->RunFor(1000);
  EXPECT_FALSE(net->queryStatus(kPlain)) << "5 s into the step";
  // At 15 s the device answers again, 10 s after it stopped at 5 s.
  clock->RunFor(10000);
  EXPECT_TRUE(net->queryStatus(kPlain)) << "back 10 s later";
  // At 75 s the server loss, which lasts from 1 s to 61 s, is over.
  clock->RunFor(60000);
  EXPECT_FALSE(net->serverLost()) << "the server is back";
  // The faults are written back as they were read.
  auto again = Network::FromBytes(QJsonDocument(net->toJson()).toJson());
  EXPECT_EQ(QJsonDocument(again->toJson()).toJson(), QJsonDocument(net->toJson()).toJson());
  // Seconds are held as milliseconds: 10 s becomes 10000.
  EXPECT_EQ(again->findDevice(kPlain)->faults.recoversAfterMs, 10000);
  EXPECT_EQ(again->serviceFaults().serverLost.afterMs, 1000);
}

TEST(Network, TheTraceKeepsTheLatestMessages) {
  platform::ScopedVirtualClock clock;
  auto net = fixture::Tiny();
  net->setTraceLimit(100);
  for (int i = 0; i < 1000; ++i) net->queryStatus(kPlain);
  // After 1000 messages with a limit of 100, the test accepts a trace of anywhere from 100 to 200
  // entries.
  EXPECT_LE(net->trace().size(), 200);
  EXPECT_GE(net->trace().size(), 100);
  net->readHostInfo(kBox);
  // The newest message stays in the trace after trimming.
  EXPECT_EQ(net->trace().last().kind, "HostInfo") << "the latest is kept";
}
