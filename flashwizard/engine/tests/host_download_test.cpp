// The host-image download on a simulated network: device by device through
// fresh flash-host components, the per-device events for a host-only image
// (the component saves, removes, adds and restores itself) and for a
// Neuron-and-host image, retries after a CRC error and a lost
// communication, and a cancel.
#include "flashwizard/engine/CFDFlashDownload.h"
#include "flashwizard/engine/CFHDownload.h"
#include "flashwizard/engine/tests/download_fixture.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/tests/image_fixture.h"
#include "platform/boundary.h"
#include "platform/testing/scripted_boxes.h"

using flashsvc::DeviceCollection;
using flashsvc::DownloadStep;
using flashsvc::FlashErrorCode;
using flashsvc::FSServicesGlobal;
using flashsvc::HostPhase;

namespace fdwtest {
namespace {

// Neuron IDs of the three host devices, in the order in which the list is built.
const char* const kA = "05C1A2000201";
const char* const kB = "05C1A2000202";
const char* const kC = "05C1A2000203";
// The program ID shared by every host device and every H and HO image written by Start.
const char* const kHostProgram = "99F3A75205030420";

// Like Vav, but with the host program, model PVC-200H and a host entry. Any extra fields follow
// after a comma.
QByteArray HostVav(const char* neuronId, const char* deviceId, const char* name, const QByteArray& extra = "") {
  return QByteArray(R"({"neuronId": ")") + neuronId + R"(", "programId": ")" + kHostProgram + R"(", "deviceId": ")" +
         deviceId + R"(", "name": ")" + name +
         R"(", "model": "PVC-200H", "host": {"hardwareModel": 12, "hostCode": 3})" +
         (extra.isEmpty() ? "" : ", " + extra) + "}";
}

// Drives the host download of a CFDFlashDownload through state 22 and records its events and those
// of each CFHDownload as text lines.
class HostDownload : public DownloadTest {
 protected:
  // Three host boxes, the second with extra fields; the link open and
  // discovered; a download object for them with the host-only image (kind
  // 2) or the Neuron-and-host set (kind 3).
  void Start(int kind, const QByteArray& secondExtra = "", const QString& hostCode = "3") {
    // The image set is added to the folder that EngineTest::UseImageFolder put in the catalogue,
    // next to the PVC100 set.
    const QString folder = flashsvc::ImageFileCatalog().ImageFolder();
    using namespace flashtest;
    Write(folder, "H.xif", Xif(kHostProgram, "PVC-200H", "PVC-200H VAV", "3.20"));
    Write(folder, "H.nxe", Nxe(kHostProgram, "PVC-200H", "PVC-200H VAV", "3.20", 4 * 1024));
    // H.img and HO.img differ only in revision, so a test can tell which of them reached a device.
    Write(folder, "H.img", Img(kHostProgram, "PVC-200H", "PVC-200H VAV", "1.20", 4 * 1024));
    Write(folder, "HO.img", Img(kHostProgram, "PVC-200H", "PVC-200H VAV", "1.21", 4 * 1024));
    // Only the second device gets secondExtra, so a fault given there touches kB alone.
    UseNetwork(Description(HostVav(kA, "00000201", "VAV-201") + "," + HostVav(kB, "00000202", "VAV-202", secondExtra) +
                           "," + HostVav(kC, "00000203", "VAV-203")));
    OpenLink();
    ASSERT_TRUE(Discover());
    // The FN services are started after discovery and before the download object is made.
    stateMgr->InitFNServices();
    ListenToStateMgr();
    const QString file = kind == 2 ? "HO.img" : "H.img";
    list = std::make_shared<DeviceCollection>();
    // Every record gets the same kind and host code; for kind 3 the record names H.nxe, while the
    // download is given H.img.
    for (const char* nid : {kA, kB, kC}) list->Add(nid, Record(nid, kind, hostCode, kind == 2 ? "HO.img" : "H.nxe"));
    const auto catalog = FSServicesGlobal::FSServices()->ImageFileCatalog();
    download = std::make_shared<CFDFlashDownload>();
    stateMgr->setFDFlashDownload(download);
    // The collection, the image-file info and the img-file info are all looked up by the same file
    // name.
    download->Init(list, catalog->ImageFilesInfoByName(file), catalog->ImgFileInfoByName(file));
    // In the expected lines, "init 1 2 3" means step 1, value 2 and a count of 3. With kind 3 and
    // one device refused, the line reads "init 5 3 2".
    subs.push_back(download->InitS5DwnldSeqStatus.subscribe([this](DownloadStep step, int k, short count) {
      note(QString("init %1 %2 %3").arg(flashsvc::toInt(step)).arg(k).arg(count));
    }));
    subs.push_back(download->FlashHostDownloadNotRequired.subscribe([this] { note("not required"); }));
    // ListenTo is called from inside the event, so each new CFHDownload is heard from its first
    // device.
    subs.push_back(download->FlashHostDownloadListenters.subscribe(
        [this](const std::shared_ptr<CFHDownload>& host,
               const std::shared_ptr<flashsvc::FlashHostDownload>& component) {
          note(component ? "listeners with a component" : "listeners");
          ListenTo(*host);
        }));
  }
  // The host download's events, as the download sequence would hear them.
  void ListenTo(CFHDownload& host) {
    using Rec = CFHDownload::Record;
    // A missing record prints as "-", as in the "host state -1 5 -" lines.
    auto nid = [](const Rec& r) { return r ? r->NeuronID() : QString("-"); };
    subs.push_back(host.WaitingForApplicationRestart.subscribe([this, nid](bool wait, short i, const Rec& r) {
      note(QString("restart %1 %2 %3").arg(wait).arg(i).arg(nid(r)));
    }));
    subs.push_back(host.HostDownloadStatusLog.subscribe([this, nid](DownloadStep step, const Rec& r) {
      note(QString("host log %1 %2").arg(flashsvc::toInt(step)).arg(nid(r)));
    }));
    subs.push_back(host.HostDownloadDeviceState.subscribe([this, nid](short i, DownloadStep step, const Rec& r) {
      note(QString("host state %1 %2 %3").arg(i).arg(flashsvc::toInt(step)).arg(nid(r)));
      // ends counts every state with index -1; one run can raise several of them.
      if (i == -1) ++ends;
      // onHostState runs after the line is noted, so lines from an action it takes follow it.
      if (onHostState) onHostState(i, step);
    }));
    subs.push_back(
        host.HostError.subscribe([this, nid](FlashErrorCode code, DownloadStep step, const Rec& r, bool& retry) {
          note(QString("host error %1 %2 %3").arg(flashsvc::toInt(code)).arg(flashsvc::toInt(step)).arg(nid(r)));
          // The listener's answer goes back through the reference argument and decides whether the
          // failed device is retried.
          retry = retryAnswer;
        }));
    subs.push_back(
        host.HostDevicesDownloaded.subscribe([this](const std::shared_ptr<DeviceCollection>& d, bool complete) {
          // The second number is 1 only on the last report of a run, as in the expected lines.
          note(QString("downloaded %1 %2").arg(Keys(d).join(",")).arg(complete));
        }));
  }
  // Runs the host step until the host download has ended.
  bool RunHostStep() {
    stateMgr->StateChange(State(22));
    // Because -1 states come before the end (five in one run), the wait also needs FHDownload to
    // be gone; the limit is 600000 ms of virtual time.
    return clock->RunUntil([this] { return ends > 0 && !download->FHDownload(); }, 600000);
  }

  std::shared_ptr<DeviceCollection> list;
  std::shared_ptr<CFDFlashDownload> download;
  // Default answer to HostError: retry.
  bool retryAnswer = true;
  int ends = 0;
  // Optional hook, called on each device state with its index and step.
  std::function<void(short, DownloadStep)> onHostState;
};

TEST(HostStatusStep, EachComponentStatusBelongsToItsStep) {
  // Status to step: 1 and 2 give 1, 8 gives 2, 9 gives 4, 10 to 13 give 7, and 16 gives 6.
  // Statuses 0, 4, 5, 14 and 18 give 5.
  const std::pair<int, int> table[] = {{1, 1},  {2, 1},  {8, 2}, {9, 4}, {10, 7}, {11, 7}, {12, 7},
                                       {13, 7}, {16, 6}, {4, 5}, {5, 5}, {14, 5}, {18, 5}, {0, 5}};
  for (auto [status, step] : table)
    EXPECT_EQ(flashsvc::toInt(CFHDownload::StatusStep(HostPhase{status})), step) << "status " << status;
}

TEST_F(HostDownload, HostOnlyImageGoesDeviceByDeviceWithEachPhaseAsItsStep) {
  Start(2);
  ASSERT_TRUE(RunHostStep());
  // Devices are counted one by one. The first two reports are marked incomplete and the third
  // complete, and the step-5 end state comes last.
  EXPECT_EQ(events.filter(QRegularExpression("^(init|listeners|downloaded|host state -1)")),
            QStringList({"init 1 2 3", "listeners", "downloaded 05C1A2000201 0",
                         "downloaded 05C1A2000201,05C1A2000202 0", "host state -1 1 -", "host state -1 2 -",
                         "host state -1 4 -", "host state -1 7 -",
                         "downloaded 05C1A2000201,05C1A2000202,05C1A2000203 1", "host state -1 5 -"}));
  // One device's phases: save, remove, transfer, restart, add, restore, done.
  EXPECT_EQ(events.filter(QRegularExpression("^(host|restart).*05C1A2000202")),
            QStringList({"host state 2 1 05C1A2000202", "host log 1 05C1A2000202", "host state 2 2 05C1A2000202",
                         "host log 2 05C1A2000202", "host state 2 5 05C1A2000202", "restart 1 2 05C1A2000202",
                         "restart 0 2 05C1A2000202", "host state 2 4 05C1A2000202", "host log 4 05C1A2000202",
                         "host state 2 7 05C1A2000202", "host log 7 05C1A2000202", "host log 5 05C1A2000202"}));
  // The simulated device now holds the host-only image file.
  EXPECT_EQ(network->findDevice(kB)->host->imageName, "HO.img");
  // The run's devices are now the downloaded ones, and the targets keep only their ticks.
  EXPECT_EQ(Keys(download->DevicesToDownload()), QStringList({kA, kB, kC}));
  // UncheckTargetsNotIn is called once, with that same collection.
  ASSERT_EQ(wizardStateMgr->uncheckedAgainst.size(), 1u);
  EXPECT_EQ(Keys(wizardStateMgr->uncheckedAgainst[0]), QStringList({kA, kB, kC}));
}

TEST_F(HostDownload, HostOnlyTargetsWithoutAKnownHostCodeStartAtTheTransfer) {
  // A host code of "-1" is given to every record.
  Start(2, "", "-1");
  ASSERT_TRUE(RunHostStep());
  // With no known host code, the sequence starts at step 5 instead of 1.
  EXPECT_EQ(events.filter("init"), QStringList({"init 5 2 3"}));
  // "state [0-9]" cannot match the "-1" lines, so this checks that no device reports step 1 or 7,
  // as a state or as a log.
  EXPECT_TRUE(events.filter(QRegularExpression("host (state [0-9]|log) [17] ")).isEmpty());
}

TEST_F(HostDownload, ErrorsAreRetriedWhenTheListenerAsksAndSkipTheDeviceWhenNot) {
  struct Case {
    const char* what;
    QByteArray fault;
    bool retry;
    QString error;
    bool downloaded;   // the second device in the result
    int restartWaits;  // "waiting for its application" lines of the second device
  };
  // The fault hits kB at its third block. restartWaits counts kB's (index 2) "waiting for its
  // application" lines; only the retried CRC case shows one.
  const Case cases[] = {
      {"CRC error, retried", R"("faults": {"hostCrcError": {"atBlock": 3, "times": 1}})", true,
       "host error 1 5 05C1A2000202", true, 1},
      {"communication lost, retried", R"("faults": {"hostCommLost": {"atBlock": 3, "times": 1}})", true,
       "host error 2 5 05C1A2000202", true, 0},
      {"communication lost, given up", R"("faults": {"hostCommLost": {"atBlock": 3, "times": 0}})", false,
       "host error 2 5 05C1A2000202", false, 0},
  };
  // Each case runs on a fresh engine; the Restart at the end also clears the subscriptions that
  // Start attached to the old download.
  for (const Case& c : cases) {
    Start(2, c.fault);
    retryAnswer = c.retry;
    ASSERT_TRUE(RunHostStep()) << c.what;
    EXPECT_EQ(events.filter("host error"), QStringList({c.error})) << c.what;
    const auto done = download->DevicesToDownload();
    EXPECT_EQ(done->Contains(kB), c.downloaded) << c.what;
    EXPECT_TRUE(done->Contains(kA) && done->Contains(kC)) << c.what;
    EXPECT_EQ(events.filter("restart 1 2 ").size(), c.restartWaits) << c.what;
    Restart();
    // events and ends are cleared by hand, because Restart resets only the fixture's own counters.
    events.clear();
    ends = 0;
  }
}

TEST_F(HostDownload, CancelDuringATransferFinishesThatDeviceAndEndsThere) {
  Start(2);
  // The cancel (state 24) comes when the first device enters the transfer.
  onHostState = [this](short i, DownloadStep step) {
    if (i == 1 && step == DownloadStep::HostDownload) stateMgr->StateChange(State(24));
  };
  ASSERT_TRUE(RunHostStep());
  // The first device still completes, its report is marked complete, and kB never starts.
  EXPECT_EQ(events.filter(QRegularExpression("^(downloaded|host state -1 5)")),
            QStringList({"downloaded 05C1A2000201 1", "host state -1 5 -"}));
  EXPECT_TRUE(events.filter(kB).isEmpty());
}

TEST_F(HostDownload, CancelBeforeTheTransferStopsTheComponentAndItMayBeReleasedInItsEvent) {
  Start(2);
  // Here the cancel comes earlier, while the first device is at its removal.
  onHostState = [this](short i, DownloadStep step) {
    if (i == 1 && step == DownloadStep::RemoveDevice) stateMgr->StateChange(State(24));
    if (i == -1) {
      // The listener ends the run from inside the stopped component's event.
      stateMgr->setFDFlashDownload(nullptr);
      download.reset();
    }
  };
  stateMgr->StateChange(State(22));
  // RunHostStep cannot be used, because its condition calls download->FHDownload() and the
  // listener resets download. The clock runs for a fixed 60000 ms instead.
  clock->RunFor(60000);
  EXPECT_EQ(events.filter(QRegularExpression("^host (log|state -1)")),
            QStringList(
                {"host log 1 05C1A2000201", "host log 2 05C1A2000201", "host state -1 2 -", "host state -1 5 -"}))
      << "the stopped status is the removal's, and the host step ends with it";
  // Though stopped at its removal, the first device is back on the link.
  EXPECT_TRUE(network->findDevice(kA)->onLink) << "the device is put back";
  EXPECT_TRUE(events.filter(kB).isEmpty());
}

TEST_F(HostDownload, ANeuronAndHostImageWhoseComponentStopsEndsTheHostStepOnce) {
  Start(3);
  // A listener that fails inside the component's event stops the component;
  // the error, which nobody caught, is reported and ends the program.
  platform::testing::ScriptedBoxes boxes;
  // Exactly one critical message box with this text is scripted for the error report.
  boxes.expect("", "Error 5: Invalid procedure call or argument").icon(platform::mb::Critical);
  bool failed = false;
  // This second subscriber adds a progress handler to each CFHDownload, next to the one that
  // Start's subscriber added.
  subs.push_back(download->FlashHostDownloadListenters.subscribe(
      [this, &failed](const std::shared_ptr<CFHDownload>& host, const std::shared_ptr<flashsvc::FlashHostDownload>&) {
        subs.push_back(host->UpdateProgressBar.subscribe([&failed](short, int) {
          // failed lets only the first progress update raise.
          if (failed) return;
          failed = true;
          // The error is raised inside the component's progress event, with no handler around it.
          platform::Raise(platform::err::InvalidProcedureCall);
        }));
      }));
  // These states come before the host step here, as in the other kind-3 test.
  for (int state : {14, 18, 21, 29}) stateMgr->StateChange(State(state));
  stateMgr->StateChange(State(22));
  clock->RunFor(120000);
  ASSERT_TRUE(failed);
  // Exactly one end state comes, though the component stopped during an event.
  EXPECT_EQ(events.filter("host state -1"), QStringList({"host state -1 5 -"}));
  EXPECT_TRUE(events.filter(kB).filter("host").isEmpty()) << "the step ended with the first device";
  // The unhandled error leaves the exit status at 1.
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
}

TEST_F(HostDownload, NeuronAndHostImageTransfersOnlyDevicesBackOnTheLinkAndTransferred) {
  // Only kB refuses to be added back.
  Start(3, R"("faults": {"refusesAdd": true})");
  for (int state : {14, 18, 21, 29}) stateMgr->StateChange(State(state));
  ASSERT_TRUE(RunHostStep());
  // kB is left out of the count and out of every report, so two of the three devices are
  // transferred.
  EXPECT_EQ(events.filter(QRegularExpression("^(init 5|downloaded)")),
            QStringList({"init 5 3 2", "downloaded 05C1A2000201 0", "downloaded 05C1A2000201,05C1A2000203 1"}));
  // For this kind only the transfer is reported, and the restart.
  EXPECT_TRUE(events.filter(QRegularExpression("^host state [0-9]+ [12467] ")).isEmpty());
  EXPECT_EQ(Keys(download->DevicesDownloaded()), QStringList({kA, kC}));
  // The downloaded records carry the host program ID.
  EXPECT_EQ(download->DevicesDownloaded()->Item(kA)->ProgramID(), kHostProgram);
}

TEST_F(HostDownload, NoDeviceToTransferEndsTheStepAsNotRequired) {
  // Kind 3 without a Neuron transfer: no device qualifies; kind 2 with an
  // empty or a missing list.
  for (int variant = 0; variant < 3; ++variant) {
    // Variant 0 uses kind 3 without the Neuron states 14 to 29, so no device qualifies; variants 1
    // and 2 use kind 2.
    Start(variant == 0 ? 3 : 2);
    // An empty collection replaces the three devices.
    if (variant == 1) download->DevicesToDownload(std::make_shared<DeviceCollection>());
    // A null collection is handled like the empty one.
    if (variant == 2) download->DevicesToDownload(nullptr);
    stateMgr->StateChange(State(22));
    // Only "not required" appears: no init line and no listeners event come before it.
    EXPECT_EQ(events.filter(QRegularExpression("^(init|listeners|not required)")), QStringList({"not required"}))
        << "variant " << variant;
    // No CFHDownload is made at all.
    EXPECT_EQ(download->FHDownload(), nullptr);
    // Each variant ends with a Restart, so the next Start builds a new state manager and download.
    Restart();
    events.clear();
  }
}

}  // namespace
}  // namespace fdwtest
