// A whole download as the flash download wizard drives it: discovery, save,
// removal, Neuron transfer with the link services stopped, adding back with
// new device IDs, the host part, and the restore.
#include "outside/flash/flash_host_download.h"
#include "outside/flash/tests/flash_fixture.h"

using namespace flashsvc;
using namespace linksvc;

using linktest::HostDevice;
using linktest::UseNetwork;

namespace {

class DownloadRunTest : public flashtest::FlashTest {};

}  // namespace

// Runs the wizard's order against two host devices. Link events and step reports go into one list,
// so each phase's check also fixes the order of its events.
TEST_F(DownloadRunTest, ANeuronAndHostDownloadOfTwoDevices) {
  auto net = UseNetwork({HostDevice("05C1A2000201", "VAV-201"), HostDevice("05C1A2000202", "VAV-202")});
  QStringList events;
  std::vector<platform::Subscription> subs, linkSubs;
  // Subscribes to the four events of a listener. It is called again after the link services
  // restart, because after a stop the old listener is gone.
  auto hook = [&](const std::shared_ptr<LinkManagerListener>& l) {
    linkSubs.push_back(l->DeviceAddedToLink.subscribe(
        [&](const QString& nid, const QString&, const QString&, const QString&) { events << "announced " + nid; }));
    linkSubs.push_back(l->LinkDiscovered.subscribe([&](bool) { events << "discovered"; }));
    linkSubs.push_back(l->DeviceRemovedFromLink.subscribe(
        [&](const QString& nid, const QString&, const QString&, const QString&) { events << "removed " + nid; }));
    linkSubs.push_back(l->OnDeviceModified.subscribe(
        [&](const QString& nid, const QString&, const QString&, const QString&) { events << "added " + nid; }));
  };

  // Link and discovery.
  FNServicesGlobal::Init(fs_);
  fs_->StartLinkServices();
  hook(fs_->LinkManagerListener());
  fs_->LinkManager()->Open(0);
  bool started = false;
  fs_->LinkManager()->StartDiscovery(false, 1, started);
  // Discovery announces each device before the discovered event. RunUntil gives it up to 60 s of
  // clock time.
  clock_->RunUntil([&] { return events.contains("discovered"); }, 60000);
  EXPECT_EQ(events, QStringList({"announced 05C1A2000201", "announced 05C1A2000202", "discovered"}));

  auto list = std::make_shared<DeviceCollection>();
  // Each record carries a download device for the H set with host code 3. The collection is keyed
  // by Neuron ID so that step 5 can find a record again.
  for (const char* nid : {"05C1A2000201", "05C1A2000202"})
    list->Add(nid, Record(*net->findDevice(nid), "H.nxe", false, "3"));
  auto dm = FNServicesGlobal::FNServices()->DownloadManager();
  auto cm = FNServicesGlobal::FNServices()->ConfigManager();
  // Both managers report into the same list in the same "step <n> <name> <ok|failed>" form.
  subs.push_back(
      dm->DownloadStatusLog.subscribe([&](bool ok, const std::shared_ptr<DownloadDeviceInfo>& r, DownloadStep step) {
        events << QString("step %1 %2 %3").arg(toInt(step)).arg(r->Name()).arg(ok ? "ok" : "failed");
      }));
  subs.push_back(
      cm->DownloadStatusLog.subscribe([&](bool ok, const std::shared_ptr<DownloadDeviceInfo>& r, DownloadStep step) {
        events << QString("step %1 %2 %3").arg(toInt(step)).arg(r->Name()).arg(ok ? "ok" : "failed");
      }));

  // Step 1: save.
  events.clear();
  // The save reports every device before it returns, so the clock does not need to run.
  dm->SaveConfiguration(list, list->Count());
  EXPECT_EQ(events, QStringList({"step 1 VAV-201 ok", "step 1 VAV-202 ok"}));

  // Step 2: remove, confirmed while the caller waits.
  events.clear();
  for (const auto& r : *list) {
    bool accepted = false;
    fs_->LinkManager()->RemoveLinkDevice(r->NeuronID(), r->ProgramID(), r->DeviceID(), accepted);
    EXPECT_TRUE(accepted);
  }
  // A removal is only accepted inside the call. The removed events arrive later, when the clock
  // runs.
  EXPECT_TRUE(events.isEmpty());
  clock_->RunUntil([&] { return events.size() == 2; }, 60000);
  EXPECT_EQ(events, QStringList({"removed 05C1A2000201", "removed 05C1A2000202"}));

  // Step 3: the link services stop; the transfer takes the driver.
  linkSubs.clear();  // the link's listener goes with the link services
  fs_->StopLinkServices();
  // Stopping the link services and also closing the Neuron-download services frees the interface's
  // driver for DownloadImage. While the link services run, it reports that it cannot open the
  // driver.
  FNServicesGlobal::FNServices()->Close();
  events.clear();
  const auto t0 = now();
  dm->DownloadImage(list, true);
  const auto transferMs = now() - t0;
  EXPECT_EQ(events, QStringList({"step 3 VAV-201 ok", "step 3 VAV-202 ok"}));
  // The transfer runs inside the call, so its clock time is measured directly.
  EXPECT_GT(transferMs, 2 * 4500) << "two 16 KiB images on FT-10";
  // Devices holds the records that were transferred, which here is both of them.
  EXPECT_EQ(dm->Devices()->Count(), 2);

  // Back on the link; step 4: add, each with a new device ID.
  fs_->StartLinkServices();
  hook(fs_->LinkManagerListener());
  fs_->LinkManager()->Open(0);
  events.clear();
  // The old device ID is kept so the test can show that the addition gave a new one.
  const QString oldId = list->At(0)->DeviceID();
  for (const auto& r : *list) {
    bool accepted = false;
    // Both devices are added with the H set's program ID.
    fs_->LinkManager()->AddLinkDevice(r->NeuronID(), "99F3A75205030420", accepted);
    EXPECT_TRUE(accepted);
  }
  clock_->RunUntil([&] { return events.size() == 2; }, 60000);
  EXPECT_EQ(events, QStringList({"added 05C1A2000201", "added 05C1A2000202"}));
  EXPECT_NE(net->findDevice("05C1A2000201")->deviceId, oldId);
  EXPECT_EQ(fs_->LinkManager()->GetDevices(0)->Count(), 2) << "the host part finds them on the link";

  // Step 5: the host part, one device at a time with a fresh component.
  int done = 0;
  const auto onLink = fs_->LinkManager()->GetDevices(0);
  // Each device on the link gets its own FlashHostDownload. Its subscription s ends with that loop
  // pass.
  for (const auto& live : *onLink) {
    auto c = std::make_shared<FlashHostDownload>();
    c->Setup(fs_->ImageFileCatalog()->ImageFilesInfoByName("H.nxe"),
             fs_->ImageFileCatalog()->ImgFileInfoByName("H.img"), true, fs_->LinkChannel(), fs_->LinkManager(), false,
             1);
    bool finished = false;
    auto s =
        c->UpdateStatusLog.subscribe([&](HostPhase code) { finished = finished || code == HostPhase::DeviceDone; });
    // The record is found again by the live device's Neuron ID, so the download device made for it
    // can be passed on.
    c->StartDownload(live, list->Item(live->NeuronID())->DownloadDevice());
    // DeviceDone ends the wait. If it has not come after two minutes, the device is not counted.
    clock_->RunUntil([&] { return finished; }, 120000);
    done += finished ? 1 : 0;
  }
  EXPECT_EQ(done, 2);

  // Step 7: restore.
  events.clear();
  cm->RestoreConfiguration(list, list->Count());
  EXPECT_EQ(events, QStringList({"step 7 VAV-201 ok", "step 7 VAV-202 ok"}));

  for (const char* nid : {"05C1A2000201", "05C1A2000202"}) {
    const lonsim::Device* d = net->findDevice(nid);
    // 3.20 and 1.20 are the revisions the fixture wrote into H.nxe and H.img. The check also
    // expects mode 4 and onLink, as for devices a download left untouched.
    EXPECT_EQ(d->firmwareRevision, "3.20") << nid;
    EXPECT_EQ(d->host->revisionA, "1.20") << nid;
    EXPECT_EQ(d->mode, 4) << nid;
    EXPECT_TRUE(d->onLink) << nid;
  }

  // The run ends: the link services stop and the Neuron-download services end.
  linkSubs.clear();
  fs_->StopLinkServices();
  FNServicesGlobal::Term();
}
