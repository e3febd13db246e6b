// The download steps on a simulated network, driven through the program
// states as the download sequence requests them: which devices take part,
// the step's own event, the outside services' per-device events in order,
// refusals and devices that stop answering, a cancel inside the long steps,
// and the reconnect through a network server after the Neuron transfer.
#include "flashwizard/engine/CFDFlashDownload.h"
#include "flashwizard/engine/tests/download_fixture.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/flash/config_store.h"
#include "platform/error.h"
#include "platform/testing/file_system_cases.h"

#include <QFile>

using flashsvc::DeviceCollection;
using flashsvc::DownloadStep;
using flashsvc::FNServicesGlobal;
using flashsvc::FSServicesGlobal;

namespace fdwtest {
namespace {

const char* const kA = "05C1A2000101";
const char* const kB = "05C1A2000102";
const char* const kC = "05C1A2000103";

class DownloadSteps : public DownloadTest {
 protected:
  // Three boxes on LON1 (or on LON3, through a network server), the second
  // with extra fields; the link open, the Neuron-download services started,
  // a download object for the three with the PVC-100 image set.
  void Start(const QByteArray& secondExtra = "", const char* interfaceName = "LON1",
             const QByteArray& serviceFaults = "{}", std::initializer_list<const char*> targets = {kA, kB, kC}) {
    helpers::LonTalkSettings().setNetworkInterface(interfaceName);
    UseNetwork(Description(Vav(kA, "00000101", "VAV-101") + "," + Vav(kB, "00000102", "VAV-102", secondExtra) + "," +
                               Vav(kC, "00000103", "VAV-103"),
                           serviceFaults));
    OpenLink();
    stateMgr->InitFNServices();
    ListenToStateMgr();
    Listen();
    list = std::make_shared<DeviceCollection>();
    for (const char* nid : targets) list->Add(nid, Record(nid));
    download = std::make_shared<CFDFlashDownload>();
    stateMgr->setFDFlashDownload(download);
    const auto set = FSServicesGlobal::FSServices()->ImageFileCatalog()->ImageFilesInfoByName("PVC100.nxe");
    download->Init(list, set, nullptr);
    subs.push_back(download->InitS5DwnldSeqStatus.subscribe([this](DownloadStep step, int kind, short count) {
      note(QString("init %1 %2 %3").arg(flashsvc::toInt(step)).arg(kind).arg(count));
    }));
  }
  // The outside managers' events.
  void Listen() {
    const auto dm = FNServicesGlobal::FNServices()->DownloadManager();
    const auto cm = FNServicesGlobal::FNServices()->ConfigManager();
    using Rec = std::shared_ptr<flashsvc::DownloadDeviceInfo>;
    subs.push_back(dm->DownloadDeviceState.subscribe([this](int i, const Rec& r, flashsvc::DownloadState s) {
      note(QString("dm %1 %2 %3").arg(i).arg(i < 0 ? "-" : r->NeuronID()).arg(flashsvc::toInt(s)));
      if (onDeviceState) onDeviceState(i);
    }));
    subs.push_back(dm->DownloadStatusLog.subscribe([this](bool ok, const Rec& r, DownloadStep s) {
      note(QString("dm log %1 %2 %3").arg(ok ? "ok" : "failed", r->NeuronID()).arg(flashsvc::toInt(s)));
    }));
    subs.push_back(dm->DownloadTerminated.subscribe(
        [this](int count, const Rec&) { note(QString("dm terminated %1").arg(count)); }));
    subs.push_back(cm->DownloadDeviceState.subscribe([this](int i, const Rec& r, flashsvc::DownloadState s) {
      note(QString("cm %1 %2 %3").arg(i).arg(i < 0 ? "-" : r->NeuronID()).arg(flashsvc::toInt(s)));
    }));
    subs.push_back(cm->DownloadStatusLog.subscribe([this](bool ok, const Rec& r, DownloadStep s) {
      note(QString("cm log %1 %2 %3").arg(ok ? "ok" : "failed", r->NeuronID()).arg(flashsvc::toInt(s)));
    }));
  }
  // The Neuron-image run's program states: save, remove, transfer, add, restore.
  void RunNeuronSteps() {
    for (int state : {14, 18, 21, 29, 16}) stateMgr->StateChange(State(state));
  }
  QStringList EventsWith(const QString& part) const { return events.filter(part); }

  std::shared_ptr<DeviceCollection> list;
  std::shared_ptr<CFDFlashDownload> download;
  std::function<void(int)> onDeviceState;
};

TEST_F(DownloadSteps, NeuronImageRunTakesEveryDeviceThroughEachStepInOrder) {
  Start();
  RunNeuronSteps();
  EXPECT_EQ(EventsWith("init"), QStringList({"init 1 1 3", "init 2 1 3", "init 3 1 3", "init 4 1 3", "init 7 1 3"}));
  // Per step: each device announced, then its result, then the end of the step.
  EXPECT_EQ(EventsWith(kB), QStringList({"dm 2 05C1A2000102 2", "dm log ok 05C1A2000102 1", "state 2 05C1A2000102 2",
                                         "log ok 05C1A2000102 2", "dm 2 05C1A2000102 6", "dm log ok 05C1A2000102 3",
                                         "state 2 05C1A2000102 4", "log ok 05C1A2000102 4", "cm 2 05C1A2000102 11",
                                         "cm log ok 05C1A2000102 7"}));
  EXPECT_EQ(EventsWith(" - "), QStringList({"dm -1 - 2", "state -1 - 2", "dm -1 - 6", "state -1 - 4", "cm -1 - 11"}));
  EXPECT_EQ(stateMgr->ProgramState(), State(17));
  EXPECT_EQ(Keys(download->DevicesDownloaded()), QStringList({kA, kB, kC}));
  EXPECT_EQ(network->findDevice(kB)->image.name, "PVC100.nxe");
  // The devices rejoined with new device IDs, which both lists now carry.
  EXPECT_EQ(download->DevicesToDownload()->Item(kB)->DeviceID(), network->findDevice(kB)->deviceId);
  EXPECT_EQ(download->DevicesDownloaded()->Item(kB)->ProgramID(), "99F3A75202030410");
  EXPECT_TRUE(wizard->s5CancelEnabled) << "three devices: Cancel stays as it was";
}

TEST_F(DownloadSteps, WithoutARemovalTheTransferTakesEveryDeviceToDownload) {
  Start();
  stateMgr->StateChange(State(21));
  EXPECT_EQ(EventsWith("init"), QStringList({"init 3 1 3"}));
  EXPECT_EQ(Keys(download->DevicesDownloaded()), QStringList({kA, kB, kC}));
}

TEST_F(DownloadSteps, AStepWithoutDevicesRaisesNothingAndCallsNothing) {
  // An applicationless device has no configuration to save or restore.
  Start(R"("mode": 3)", "LON1", "{}", {kB});
  stateMgr->StateChange(State(14));
  download->ExecState(DownloadStep{0});
  download->ExecState(DownloadStep{8});
  stateMgr->StateChange(State(16));
  // Without a device list, removing and adding have nothing to do either.
  download->DevicesToDownload(nullptr);
  stateMgr->StateChange(State(18));
  stateMgr->StateChange(State(29));
  EXPECT_TRUE(events.isEmpty()) << events.join("\n").toStdString();
  EXPECT_EQ(network->trace().size(), 0);
}

TEST_F(DownloadSteps, WithOneDeviceCancelIsDisabledAfterSaveAndRemoveAndBeforeTheTransfer) {
  Start("", "LON1", "{}", {kB});
  struct Case {
    int state;
    bool disabledBefore;  // inside the step's own service call
    bool disabledAfter;
  };
  const Case cases[] = {{14, false, true}, {18, false, true}, {21, true, true}, {29, false, false}, {16, false, false}};
  for (const Case& c : cases) {
    wizard->s5CancelEnabled = true;
    bool seen = false, disabledInside = false;
    auto inside = [&](int i) {
      if (i > 0 && !seen) disabledInside = !wizard->s5CancelEnabled;
      seen = true;
    };
    onDeviceState = inside;
    auto sub = stateMgr->DownloadDeviceState.subscribe(
        [&](short& i, std::shared_ptr<flashsvc::DownloadDeviceInfo>&, int&) { inside(i); });
    stateMgr->StateChange(State(c.state));
    EXPECT_EQ(disabledInside, c.disabledBefore) << "state " << c.state;
    EXPECT_EQ(!wizard->s5CancelEnabled, c.disabledAfter) << "state " << c.state;
  }
}

// A device that fails a step gets its failed result in that step and is
// left out of the later steps' lists.
TEST_F(DownloadSteps, ADeviceThatFailsAStepDropsOutOfTheLaterSteps) {
  struct Case {
    const char* what;
    QByteArray fault;
    QString failed;    // the failed result of the second device
    bool transferred;  // in the Neuron transfer's result
    bool restored;     // in the restore
  };
  const Case cases[] = {
      {"refuses the save", R"("faults": {"saveConfigFails": true})", "dm log failed 05C1A2000102 1", true, true},
      {"stops answering before the save",
       R"("faults": {"stopsAnswering": {"step": "SaveConfig", "when": "before", "recoversAfterSeconds": 1}})",
       "dm log failed 05C1A2000102 1", true, true},
      {"refuses the removal", R"("faults": {"refusesRemove": true})", "log failed 05C1A2000102 2", false, true},
      {"stops answering in the transfer",
       R"("faults": {"stopsAnswering": {"step": "NeuronDownload", "when": "during", "atBlock": 3}})",
       "dm log failed 05C1A2000102 3", false, false},
      {"refuses the adding", R"("faults": {"refusesAdd": true})", "log failed 05C1A2000102 4", true, false},
      {"refuses the restore", R"("faults": {"restoreConfigFails": true})", "cm log failed 05C1A2000102 7", true, true},
  };
  for (const Case& c : cases) {
    Start(c.fault);
    RunNeuronSteps();
    EXPECT_TRUE(events.contains(c.failed)) << c.what << "\n" << events.join("\n").toStdString();
    EXPECT_EQ(download->DevicesDownloaded()->Contains(kB), c.transferred) << c.what;
    EXPECT_EQ(!EventsWith("cm log ok 05C1A2000102").isEmpty() || !EventsWith("cm log failed").isEmpty(), c.restored)
        << c.what;
    for (const char* other : {kA, kC}) {
      EXPECT_TRUE(download->DevicesDownloaded()->Contains(other)) << c.what;
      EXPECT_TRUE(events.contains(QString("cm log ok %1 7").arg(other))) << c.what;
    }
    Restart();
    events.clear();
  }
}

// A save the disk cuts short fails each device, and the configurations an
// earlier download saved stay as they were.
TEST_F(DownloadSteps, ASaveConfigurationTheDiskCutsShortFailsEachDeviceAndKeepsTheSavedOnes) {
  Start();
  RunNeuronSteps();
  const auto saved = [] {
    QStringList files;
    for (const char* nid : {kA, kB, kC}) {
      QFile file(flashsvc::SnapshotPath(nid));
      files << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    return files;
  };
  const QStringList before = saved();
  ASSERT_FALSE(before.contains(QString()));
  Restart();
  events.clear();

  Start();
  {
    platform::testing::ScopedFileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok()) << limit.why().toStdString();
    stateMgr->StateChange(State(14));
  }
  EXPECT_EQ(EventsWith("dm log"), QStringList({"dm log failed 05C1A2000101 1", "dm log failed 05C1A2000102 1",
                                               "dm log failed 05C1A2000103 1"}));
  EXPECT_EQ(saved(), before);
}

TEST_F(DownloadSteps, CancelInsideASaveOrTransferEndsItAfterTheCurrentDevice) {
  for (int state : {14, 21}) {
    Start();
    if (state == 21) stateMgr->StateChange(State(18));
    onDeviceState = [this](int i) {
      if (i == 1) stateMgr->StateChange(State(24));
    };
    stateMgr->StateChange(State(state));
    onDeviceState = nullptr;
    const QString code = state == 14 ? "2" : "6";
    EXPECT_TRUE(events.contains("dm 1 05C1A2000101 " + code)) << state;
    EXPECT_FALSE(events.contains("dm 2 05C1A2000102 " + code)) << state << ": the next device is not started";
    EXPECT_EQ(stateMgr->ProgramState(), State(state == 14 ? 24 : 27)) << state;
    if (state == 21) {
      EXPECT_TRUE(events.contains("dm terminated 1"));
      EXPECT_EQ(Keys(download->DevicesDownloaded()), QStringList({kA}));
    }
    Restart();
    events.clear();
  }
}

TEST_F(DownloadSteps, TerminateStopsOnlyWhatThePreviousStateRan) {
  Start();
  // A Neuron image: the save and transfer states stop the manager; the host
  // states have nothing to stop, and none of them fails.
  for (int previous : {1, 2, 14, 16, 21, 22, 23, 0, 29}) download->TerminateDownload(State(previous));
  stateMgr->SetProgramState(State(2));
  onDeviceState = [this](int i) {
    if (i == 1) download->TerminateDownload(State(29));  // not a step that runs the manager
  };
  stateMgr->StateChange(State(14));
  EXPECT_TRUE(events.contains("dm 3 05C1A2000103 2")) << "the save was not stopped";
}

TEST_F(DownloadSteps, NeuronTransferThroughAServerReconnectsAfterwards) {
  Start("", "LON3");
  stateMgr->StateChange(State(18));
  QStringList status;
  subs.push_back(stateMgr->DownloadStatus.subscribe([&](QString& s) { status << s; }));
  stateMgr->StateChange(State(21));
  EXPECT_EQ(status, QStringList({"Reconnecting to the server, please wait..."}));
  EXPECT_EQ(stateMgr->ProgramState(), State(27));
  EXPECT_FALSE(wizard->timer.Enabled()) << "the discovery test is not left running";
  stateMgr->StateChange(State(29));
  EXPECT_EQ(Keys(stateMgr->LinkDevicesAdded()), QStringList({kA, kB, kC}));
}

TEST_F(DownloadSteps, AReconnectThatCannotCompleteFailsWithItsOwnError) {
  struct Case {
    const char* what;
    QByteArray faults;
    int stateDuring;  // a state stored while the reconnect polls (0: none)
  };
  const Case cases[] = {
      {"the server is gone", R"({"serverLost": {"fromStep": "NeuronDownload"}})", 0},
      {"the discovery does not start",
       R"({"failures": {"LinkManager.StartDiscovery": {"number": 77, "description": "x"}}})", 0},
      {"the discovery never ends", R"({"discoveryNeverEnds": true})", 0},
      {"the link reports an error", R"({"discoveryNeverEnds": true})", -1},
      {"the technician cancels", R"({"discoveryNeverEnds": true})", 24},
  };
  for (const Case& c : cases) {
    Start("", "LON3", c.faults);
    stateMgr->StateChange(State(18));
    if (c.stateDuring != 0) {
      const int state = c.stateDuring;
      subs.push_back(stateMgr->DownloadStatus.subscribe([this, state](QString&) {
        clock->schedule(20000, [this, state] { stateMgr->SetProgramState(State(state)); });
      }));
    }
    const std::int64_t start = clock->elapsedMs();
    try {
      stateMgr->StateChange(State(21));
      ADD_FAILURE() << c.what << ": no error";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 1104) << c.what;
      EXPECT_TRUE(e.description().startsWith("The flash wizard was able to properly download the image file"))
          << c.what;
    }
    // A state in which the link cannot come back ends the poll at once; else
    // the reconnect's own limit does.
    EXPECT_LT(clock->elapsedMs() - start, c.stateDuring != 0 ? 25000 : 2 * CFDFlashDownload::kReconnectLimitMs)
        << c.what;
    EXPECT_EQ(Keys(download->DevicesDownloaded()), QStringList({kA, kB, kC})) << c.what << ": transferred first";
    Restart();
    events.clear();
  }
}

}  // namespace
}  // namespace fdwtest
