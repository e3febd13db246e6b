/*
 * Tests FlashHostDownload, which takes one device with a host processor through a host download:
 * saving its configuration, removal from the link, transfer of the host image, adding back and
 * restore. These phases run on the clock after StartDownload returns. The fixture turns every
 * event of the component into a text line and sums its progress steps, so each test compares a
 * whole sequence of phases. Devices come from a simulated network with scripted faults. The tests
 * cover the host query, retries, locked hosts, cancels, refused steps, listeners that raise, and
 * releasing the component from inside its own events.
 */
#include "outside/flash/flash_host_download.h"
#include "outside/flash/tests/flash_fixture.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/testing/scripted_boxes.h"

using namespace flashsvc;
using namespace linksvc;

using linktest::Device;
using linktest::HostDevice;
using linktest::UseNetwork;

namespace {

// Adds helpers that set up a component, find a device on the link, make its download device, and
// run the clock until the device ends.
class FlashHostTest : public flashtest::FlashTest {
 protected:
  // A component set up for a transfer of imgFile (image set setFile).
  std::shared_ptr<FlashHostDownload> Component(const QString& setFile, const QString& imgFile) {
    auto c = std::make_shared<FlashHostDownload>();
    // The set and the IMG are looked up in the catalog by file name. Every component here uses the
    // same trailing Setup arguments.
    auto catalog = fs_->ImageFileCatalog();
    c->Setup(catalog->ImageFilesInfoByName(setFile), catalog->ImgFileInfoByName(imgFile), true, fs_->LinkChannel(),
             fs_->LinkManager(), false, 1);
    Listen(*c);
    return c;
  }
  // Each event becomes one line: "status <phase>", "log <phase>", "error <code> <phase>" or
  // "config <n>". Progress steps are summed rather than listed.
  void Listen(FlashHostDownload& c) {
    subs_.push_back(c.UpdateStatus.subscribe(
        [this](HostPhase code, const QString&) { lines_ << QString("status %1").arg(toInt(code)); }));
    subs_.push_back(
        c.UpdateStatusLog.subscribe([this](HostPhase code) { lines_ << QString("log %1").arg(toInt(code)); }));
    subs_.push_back(c.ErrorEvent.subscribe(
        [this](FlashErrorCode e, HostPhase code) { lines_ << QString("error %1 %2").arg(toInt(e)).arg(toInt(code)); }));
    subs_.push_back(
        c.HostDownloadSaveRestoreConfigInit.subscribe([this](int n) { lines_ << QString("config %1").arg(n); }));
    subs_.push_back(c.UpdateProgressBar.subscribe([this](int v) { progress_ += v; }));
  }
  // The device is looked up by its current device ID on every call, because a download gives the
  // device a new one.
  std::shared_ptr<LinkDevice> Live(const QString& nid) {
    return fs_->LinkManager()->DeviceByID(lonsim::Network::Current()->findDevice(nid)->deviceId);
  }
  // Makes a download device for a host target, treated as applicationless when the network
  // device's mode is 3. The host code defaults to 3.
  std::shared_ptr<DownloadDevice> Target(const QString& imageFile, const QString& nid, const QString& hostCode = "3") {
    const lonsim::Device* d = lonsim::Network::Current()->findDevice(nid);
    return fs_->CreateDownloadDevice(imageFile, d->programId, true, d->mode == 3, hostCode);
  }
  // Runs until the component reports the end of its device (14 or 18).
  void RunToEnd() {
    // Gives the component up to 600 s of clock time.
    clock_->RunUntil([this] { return lines_.contains("log 14") || lines_.contains("log 18"); }, 600 * 1000);
  }

  QStringList lines_;
  int progress_ = 0;
  std::vector<platform::Subscription> subs_;
};

}  // namespace

TEST_F(FlashHostTest, AHostQueryFindsTheDevicesWithAHostProcessor) {
  UseNetwork({Device("05C1A2000101", "VAV-101"), HostDevice("05C1A2000201", "VAV-201"),
              HostDevice("05C1A2000202", "VAV-202", {{"answers", false}}), HostDevice("05C1A2000203", "VAV-203")});
  StartLink(false);
  auto msg = std::make_shared<ExplicitMsgManager>();
  msg->Attach(fs_->LinkManager()->LinkSession()->Network());
  msg->setActive(true);
  msg->setEnabled(true);
  auto c = std::make_shared<FlashHostDownload>();
  // With no image set or IMG and the sixth argument true, Setup starts a host query instead of a
  // download.
  c->Setup(nullptr, nullptr, true, fs_->LinkChannel(), fs_->LinkManager(), true, 1);
  // Nothing arrives until the clock runs. After 9 s, two of the four devices are left: VAV-101 has
  // no host processor and VAV-202 does not answer.
  EXPECT_EQ(c->HostDevices()->Count(), 0) << "nothing inside the call";
  clock_->RunFor(9000);
  auto hosts = c->HostDevices();
  ASSERT_EQ(hosts->Count(), 2);
  EXPECT_EQ(hosts->At(0), "05C1A2000201");
  // HostDevices is keyed and valued by Neuron ID, in network order.
  EXPECT_EQ(hosts->Item("05C1A2000203"), "05C1A2000203");

  // Once the manager is attached, active and enabled, it reads a host's information directly.
  // These are the values a plain HostDevice reports.
  auto info = msg->ReadHostDeviceInfo(Live("05C1A2000201"));
  EXPECT_EQ(info->HardwareModel(), 12);
  EXPECT_EQ(info->HostRevisionA(), "1.10");
  EXPECT_EQ(info->HostRevisionB(), "1.02");
  EXPECT_FALSE(info->Locked());
  EXPECT_EQ(info->HostCode(), 3);
  EXPECT_THROW(msg->ReadHostDeviceInfo(Live("05C1A2000101")), platform::Error) << "no host processor";
  EXPECT_THROW(msg->ReadHostDeviceInfo(Live("05C1A2000202")), platform::Error) << "no answer";
  msg->setEnabled(false);
  // After it is disabled, even a device that answered before raises.
  EXPECT_THROW(msg->ReadHostDeviceInfo(Live("05C1A2000201")), platform::Error);
}

TEST_F(FlashHostTest, AHostOnlyImageRunsEveryPhaseOnTheMessageLoop) {
  auto net = UseNetwork({HostDevice("05C1A2000201", "VAV-201")});
  auto link = StartLink();
  QStringList linkEvents;
  auto s1 = link->Listener()->DeviceRemovedFromLink.subscribe(
      [&](const QString& nid, const QString&, const QString&, const QString&) { linkEvents << "removed " + nid; });
  auto s2 = link->Listener()->OnDeviceModified.subscribe(
      [&](const QString& nid, const QString&, const QString&, const QString&) { linkEvents << "modified " + nid; });
  // HO.img is both the set and the image, so the component runs every phase itself, from save to
  // restore.
  auto c = Component("HO.img", "HO.img");
  const QString oldId = net->findDevice("05C1A2000201")->deviceId;
  // A configuration value changed before the download must be the same afterwards, carried through
  // the save and the restore.
  net->editDevice("05C1A2000201")->configProperties[0].value = QByteArray::fromHex("01F4");
  c->StartDownload(Live("05C1A2000201"), Target("HO.img", "05C1A2000201"));
  EXPECT_TRUE(lines_.isEmpty()) << "StartDownload returns at once";
  const auto start = now();
  RunToEnd();
  // The configuration count is announced twice: once before the save and once before the restore.
  EXPECT_EQ(lines_,
            QStringList({"status 1", "config 5", "status 2", "log 1", "status 8", "log 8", "status 4", "status 5",
                         "log 6", "status 9", "log 9", "status 10", "config 5", "status 11", "log 10", "log 14"}));
  EXPECT_EQ(c->Status(), HostPhase::DeviceDone);
  // 8 KiB in 64 blocks of 128 bytes: a progress step every 10 blocks, and the configuration items.
  EXPECT_EQ(progress_, 6 + 5 + 5);
  EXPECT_GT(now() - start, 2500) << "the application restart";
  const lonsim::Device* d = net->findDevice("05C1A2000201");
  EXPECT_EQ(d->host->revisionA, "1.21");
  EXPECT_EQ(d->host->imageName, "HO.img");
  EXPECT_TRUE(d->onLink);
  // Adding the device back gave it a new device ID.
  EXPECT_NE(d->deviceId, oldId);
  EXPECT_EQ(d->configProperties[0].value, QByteArray::fromHex("01F4"));
  // The link's removed and modified events arrive within one more second of clock time.
  clock_->RunFor(1000);
  EXPECT_EQ(linkEvents, QStringList({"removed 05C1A2000201", "modified 05C1A2000201"}));
  EXPECT_TRUE(link->DeviceByID(d->deviceId));
}

TEST_F(FlashHostTest, ANeuronAndHostImageTransfersTheHostPartOnly) {
  auto net = UseNetwork({HostDevice("05C1A2000201", "VAV-201")});
  StartLink();
  // With a Neuron image in the set, the component only transfers the host image. Only phases 4 and
  // 5 and the end are reported, with no save, removal or adding.
  auto c = Component("H.nxe", "H.img");
  c->StartDownload(Live("05C1A2000201"), Target("H.nxe", "05C1A2000201"));
  RunToEnd();
  EXPECT_EQ(lines_, QStringList({"status 4", "status 5", "log 6", "log 14"}));
  EXPECT_EQ(net->findDevice("05C1A2000201")->host->revisionA, "1.20");
}

TEST_F(FlashHostTest, ErrorsWaitForARetry) {
  auto net =
      UseNetwork({HostDevice("05C1A2000201", "VAV-201",
                             {{"faults", QJsonObject{{"hostCrcError", QJsonObject{{"atBlock", 3}, {"times", 1}}}}}}),
                  HostDevice("05C1A2000202", "VAV-202",
                             {{"faults", QJsonObject{{"hostCommLost", QJsonObject{{"atBlock", 10}, {"times", 1}}}}}})});
  StartLink();
  // CRC error: retried from inside the event, the block goes again.
  auto c = Component("H.nxe", "H.img");
  auto sub =
      c->ErrorEvent.subscribe([&](FlashErrorCode code, HostPhase) { c->Retry(code == FlashErrorCode::CrcError); });
  c->StartDownload(Live("05C1A2000201"), Target("H.nxe", "05C1A2000201"));
  RunToEnd();
  EXPECT_EQ(lines_, QStringList({"status 4", "error 1 4", "status 5", "log 6", "log 14"}));
  EXPECT_EQ(net->traceOf("HostBlock", "05C1A2000201").size(), 65) << "64 blocks and the one sent again";

  // Communication lost: the component waits; Retry(False) starts the transfer again.
  lines_.clear();
  auto c2 = Component("H.nxe", "H.img");
  c2->StartDownload(Live("05C1A2000202"), Target("H.nxe", "05C1A2000202"));
  // After a lost connection nothing follows the error for 60 s, because the component waits for
  // the caller.
  clock_->RunFor(60000);
  EXPECT_EQ(lines_, QStringList({"status 4", "error 2 4"}));
  // Retry(false) starts over from the transfer phase, which shows as a second "status 4".
  c2->Retry(false);
  RunToEnd();
  EXPECT_EQ(lines_, QStringList({"status 4", "error 2 4", "status 4", "status 5", "log 6", "log 14"}));
  EXPECT_EQ(net->findDevice("05C1A2000202")->host->revisionA, "1.20");
}

TEST_F(FlashHostTest, LockedHostsMissingTemplatesAndRefusedSaves) {
  UseNetwork({HostDevice("05C1A2000201", "VAV-201", {{"host", QJsonObject{{"locked", true}}}}),
              HostDevice("05C1A2000202", "VAV-202", {{"host", QJsonObject{{"hostCode", 5}}}}),
              HostDevice("05C1A2000203", "VAV-203", {{"faults", QJsonObject{{"saveConfigFails", true}}}}),
              HostDevice("05C1A2000204", "VAV-204", {{"faults", QJsonObject{{"refusesRemove", true}}}})});
  StartLink();
  struct Case {
    const char* nid;
    QString hostCode;
    QStringList expected;
  };
  // A locked host reaches the transfer and fails there with error 2. Host code 5 fails in phase 1
  // with error 4 before anything is saved. A failing save gives error 3 in phase 1 after the
  // configuration count.
  const Case cases[] = {
      {"05C1A2000201",
       "3",
       {"status 1", "config 5", "status 2", "log 1", "status 8", "log 8", "status 4", "error 2 4"}},
      {"05C1A2000202", "5", {"status 1", "error 4 1"}},
      {"05C1A2000203", "3", {"status 1", "config 5", "status 2", "error 3 1"}},
      // A refused removal fails the removal; it is no configuration error.
      {"05C1A2000204", "3", {"status 1", "config 5", "status 2", "log 1", "status 8", "error 2 8"}},
  };
  for (const Case& k : cases) {
    lines_.clear();
    auto c = Component("HO.img", "HO.img");
    c->StartDownload(Live(k.nid), Target("HO.img", k.nid, k.hostCode));
    // Each case gets 60 s. The component waits after its error, so each list ends with that error.
    clock_->RunFor(60000);
    EXPECT_EQ(lines_, k.expected) << k.nid;
  }
}

TEST_F(FlashHostTest, CancelStopsBeforeTheTransferAndFinishesADeviceInTransfer) {
  auto net = UseNetwork({HostDevice("05C1A2000201", "VAV-201"), HostDevice("05C1A2000202", "VAV-202")});
  StartLink();
  // Before the transfer: the device comes back onto the link and the component stops (18).
  auto c = Component("HO.img", "HO.img");
  // Cancel at the removing log does not stop the component at once: it adds the device back (phase
  // 9), then ends with 18 instead of transferring.
  auto sub = c->UpdateStatusLog.subscribe([&](HostPhase code) {
    if (code == HostPhase::Removing) c->Cancel();
  });
  c->StartDownload(Live("05C1A2000201"), Target("HO.img", "05C1A2000201"));
  RunToEnd();
  EXPECT_EQ(lines_, QStringList({"status 1", "config 5", "status 2", "log 1", "status 8", "log 8", "status 9", "log 9",
                                 "log 18"}));
  EXPECT_EQ(c->Status(), HostPhase::Stopped);
  EXPECT_EQ(c->StoppedStatus(), HostPhase::Removing) << "the phase it stopped in";
  EXPECT_TRUE(net->findDevice("05C1A2000201")->onLink);
  EXPECT_EQ(net->findDevice("05C1A2000201")->host->revisionA, "1.10");

  // During the transfer: the device is finished.
  lines_.clear();
  auto c2 = Component("HO.img", "HO.img");
  auto sub2 = c2->UpdateStatus.subscribe([&](HostPhase code, const QString&) {
    if (code == HostPhase::Transferring) c2->Cancel();
  });
  c2->StartDownload(Live("05C1A2000202"), Target("HO.img", "05C1A2000202"));
  // StartDownload sets the first phase at once, although no event has been raised yet.
  EXPECT_EQ(c2->Status(), HostPhase::SavingConfig);
  RunToEnd();
  // A cancel during the transfer still finishes this device. It ends with 14 and the host gets
  // revision 1.21, yet Status then reads Stopped.
  EXPECT_EQ(lines_.last(), "log 14");
  EXPECT_EQ(c2->Status(), HostPhase::Stopped);
  EXPECT_EQ(net->findDevice("05C1A2000202")->host->revisionA, "1.21");
}

TEST_F(FlashHostTest, TheComponentMayBeReleasedFromInsideItsOwnEvents) {
  UseNetwork({HostDevice("05C1A2000201", "VAV-201",
                         {{"faults", QJsonObject{{"hostCrcError", QJsonObject{{"atBlock", 2}, {"times", 0}}}}}}),
              HostDevice("05C1A2000202", "VAV-202")});
  StartLink();
  auto c = Component("H.nxe", "H.img");
  // Dropping the last reference from inside ErrorEvent must not break the component while it is
  // still running. After that, no further lines appear.
  auto sub = c->ErrorEvent.subscribe([&](FlashErrorCode, HostPhase) { c.reset(); });
  c->StartDownload(Live("05C1A2000201"), Target("H.nxe", "05C1A2000201"));
  clock_->RunFor(60000);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(lines_, QStringList({"status 4", "error 1 4"}));

  // Released at the end of the device, and a next one set up from inside the event.
  lines_.clear();
  auto c2 = Component("H.nxe", "H.img");
  std::shared_ptr<FlashHostDownload> next;
  // The check on next makes the handler act only once. The new component, started from inside the
  // old one's event, also reports log 14, which makes two.
  auto sub2 = c2->UpdateStatusLog.subscribe([&](HostPhase code) {
    if (code != HostPhase::DeviceDone || next) return;
    c2.reset();
    next = Component("H.nxe", "H.img");
    next->StartDownload(Live("05C1A2000202"), Target("H.nxe", "05C1A2000202"));
  });
  c2->StartDownload(Live("05C1A2000202"), Target("H.nxe", "05C1A2000202"));
  clock_->RunFor(120000);
  EXPECT_EQ(c2, nullptr);
  EXPECT_EQ(lines_.count("log 14"), 2);
}

// The removal goes with the target's program ID and device ID, the addition
// with the host image's (a "for any program" image must have been given the
// target's); a refused addition fails the adding, and a Cancel then stops in
// that phase.
TEST_F(FlashHostTest, AddingNeedsTheRightProgramIdAndACancelStopsInThePhaseItIsIn) {
  auto net = UseNetwork({HostDevice("05C1A2000201", "VAV-201")});
  StartLink();
  auto catalog = fs_->ImageFileCatalog();
  auto img = catalog->ImgFileInfoByName("HO.img");
  // The IMG's program ID is set to zeros here, so the addition is refused. That error, code 2 in
  // phase 9, triggers Cancel, and the component stops in the adding phase with the device still
  // off the link.
  img->setProgramID("0000000000000000");  // not stamped with the target's
  auto c = std::make_shared<FlashHostDownload>();
  c->Setup(catalog->ImageFilesInfoByName("HO.img"), img, true, fs_->LinkChannel(), fs_->LinkManager(), false, 1);
  Listen(*c);
  auto cancel = c->ErrorEvent.subscribe([&](FlashErrorCode, HostPhase) { c->Cancel(); });
  c->StartDownload(Live("05C1A2000201"), Target("HO.img", "05C1A2000201"));
  RunToEnd();
  EXPECT_TRUE(lines_.contains("error 2 9")) << lines_.join(", ").toStdString();
  EXPECT_EQ(lines_.last(), "log 18");
  EXPECT_EQ(c->Status(), HostPhase::Stopped);
  EXPECT_EQ(c->StoppedStatus(), HostPhase::Adding) << "status 18 with stopped status 9";
  EXPECT_FALSE(net->findDevice("05C1A2000201")->onLink);
}

// A listener that raises into the component from the message loop ends the
// device with the stop event; a device taken off the link goes back on it.
// The error itself, which nobody caught, is reported and ends the program.
TEST_F(FlashHostTest, AListenerThatRaisesEndsTheDeviceWithTheStopEvent) {
  auto net = UseNetwork({HostDevice("05C1A2000201", "VAV-201")});
  StartLink();
  // ScriptedBoxes expects the one critical message box that shows the uncaught error.
  platform::testing::ScriptedBoxes boxes;
  boxes.expect("", "Error 1234: The listener failed").icon(platform::mb::Critical);
  auto c = Component("HO.img", "HO.img");
  auto raising = c->UpdateStatus.subscribe([](HostPhase code, const QString&) {
    // The raise happens inside the component's own status event, as the transfer begins.
    if (code == HostPhase::Transferring) platform::Raise(1234, "The listener failed");
  });
  c->StartDownload(Live("05C1A2000201"), Target("HO.img", "05C1A2000201"));
  RunToEnd();
  EXPECT_EQ(lines_.last(), "log 18") << lines_.join(", ").toStdString();
  EXPECT_EQ(c->Status(), HostPhase::Stopped);
  EXPECT_EQ(c->StoppedStatus(), HostPhase::Transferring);
  EXPECT_TRUE(net->findDevice("05C1A2000201")->onLink);
  EXPECT_EQ(net->findDevice("05C1A2000201")->host->revisionA, "1.10") << "nothing was transferred";
  // The uncaught error sets the program's exit status to 1.
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
}

// The host takes the image it was sent: its revision and image come from
// the transfer, and a transfer broken off leaves the host without its
// application until a whole one gets through.
TEST_F(FlashHostTest, ABrokenOffTransferLeavesTheHostStoppedUntilAWholeOne) {
  auto net =
      UseNetwork({HostDevice("05C1A2000201", "VAV-201",
                             {{"faults", QJsonObject{{"hostCommLost", QJsonObject{{"atBlock", 5}, {"times", 1}}}}}})});
  StartLink();
  auto c = Component("H.nxe", "H.img");
  bool sawStopped = false;
  // Reads the host at the moment of the error, five blocks in: it is stopped and has no revision.
  // Retry(false) then runs the transfer again in full.
  auto retry = c->ErrorEvent.subscribe([&](FlashErrorCode, HostPhase) {
    const lonsim::HostProcessor& h = *net->findDevice("05C1A2000201")->host;
    sawStopped = !h.running && h.revisionA.isEmpty();
    c->Retry(false);
  });
  c->StartDownload(Live("05C1A2000201"), Target("H.nxe", "05C1A2000201"));
  RunToEnd();
  EXPECT_TRUE(sawStopped) << "the old revision is gone while the transfer is broken off";
  EXPECT_EQ(lines_.last(), "log 14");
  const lonsim::HostProcessor& h = *net->findDevice("05C1A2000201")->host;
  // After a whole transfer, the host runs the image it received, with that image's revision.
  EXPECT_TRUE(h.running);
  EXPECT_EQ(h.revisionA, "1.20");
  EXPECT_EQ(h.imageName, "H.img");
}
