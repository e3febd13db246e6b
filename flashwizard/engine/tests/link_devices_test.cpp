// Removing the download's devices from the link and adding them back, on a
// simulated network: the per-device events, the link's confirmations within
// the limits, refusals, devices that stop answering, and a cancel.
#include "flashwizard/engine/tests/download_fixture.h"
#include "outside/link/link_manager.h"

using flashsvc::DeviceCollection;

namespace fdwtest {
namespace {

// The IDs passed first to Vav; they key the list records and appear in every event text.
const char* const kA = "05C1A2000101";
const char* const kB = "05C1A2000102";
const char* const kC = "05C1A2000103";

class LinkDevices : public DownloadTest {
 protected:
  // Three boxes on LON1 (or on LON3, through a network server); extra
  // fields for the second one.
  void Start(const QByteArray& secondExtra = "", const char* interfaceName = "LON1") {
    // The interface is set before the network and the link are opened; with LON3 the devices are
    // reached through a network server.
    helpers::LonTalkSettings().setNetworkInterface(interfaceName);
    UseNetwork(Description(Vav(kA, "00000101", "VAV-101") + "," + Vav(kB, "00000102", "VAV-102", secondExtra) + "," +
                           Vav(kC, "00000103", "VAV-103")));
    OpenLink();
    ListenToStateMgr();
    // One default record for each of the three devices, in the order the events follow.
    list = List({Record(kA), Record(kB), Record(kC)});
  }
  // Each helper first sets the state the step is tested in: 18 for the removal, 29 for the adding.
  bool Remove() {
    stateMgr->SetProgramState(State(18));
    return stateMgr->RemoveDevicesFromLink(list);
  }
  bool Add(const QString& programId = QString()) {
    stateMgr->SetProgramState(State(29));
    return stateMgr->AddDevicesToLink(list, programId);
  }
  // Reads the simulated network itself rather than what the state manager reports.
  bool OnLink(const char* nid) { return network->findDevice(nid)->onLink; }

  std::shared_ptr<DeviceCollection> list;
};

// A null pointer and an empty collection both count as nothing to do: success, and no event at
// all.
TEST_F(LinkDevices, EmptyListsRaiseNothingAndSucceed) {
  Start();
  for (const auto& empty : {std::shared_ptr<DeviceCollection>(), std::make_shared<DeviceCollection>()}) {
    EXPECT_TRUE(stateMgr->RemoveDevicesFromLink(empty));
    EXPECT_TRUE(stateMgr->AddDevicesToLink(empty, QString()));
  }
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(LinkDevices, RemovesThenAddsBackEveryDeviceConfirmedByTheLink) {
  Start();
  const QString oldId = network->findDevice(kB)->deviceId;
  EXPECT_TRUE(Remove());
  // The removal asks all three devices first (state events 1 to 3, code 2), then logs each
  // confirmation, then ends with the state -1 event.
  EXPECT_EQ(events,
            QStringList({"state 1 05C1A2000101 2", "state 2 05C1A2000102 2", "state 3 05C1A2000103 2",
                         "log ok 05C1A2000101 2", "log ok 05C1A2000102 2", "log ok 05C1A2000103 2", "state -1 - 2"}));
  // Every confirmation arrives within the first simulated second, so no limit is waited out.
  EXPECT_LT(eventTimes.last(), 1000) << "the removal ends with the confirmations";
  EXPECT_EQ(Keys(stateMgr->LinkDevicesRemoved()), QStringList({kA, kB, kC}));
  EXPECT_TRUE(lines.contains("Removing device VAV-102..."));
  EXPECT_FALSE(OnLink(kA) || OnLink(kB) || OnLink(kC));

  events.clear();
  EXPECT_TRUE(Add());
  // The adding logs each device's result right after asking it, with code 4, before it moves to
  // the next device.
  EXPECT_EQ(events,
            QStringList({"state 1 05C1A2000101 4", "log ok 05C1A2000101 4", "state 2 05C1A2000102 4",
                         "log ok 05C1A2000102 4", "state 3 05C1A2000103 4", "log ok 05C1A2000103 4", "state -1 - 4"}));
  EXPECT_EQ(Keys(stateMgr->LinkDevicesAdded()), QStringList({kA, kB, kC}));
  EXPECT_TRUE(OnLink(kA) && OnLink(kB) && OnLink(kC));
  // A device that rejoins under a new device ID has it in every list.
  const QString newId = network->findDevice(kB)->deviceId;
  // The state manager writes kB's new device ID back into the lists to remove, removed and to add,
  // not only into the added one.
  EXPECT_NE(newId, oldId);
  for (const auto& l : {stateMgr->LinkDevicesToRemove(), stateMgr->LinkDevicesRemoved(), stateMgr->LinkDevicesToAdd()})
    EXPECT_EQ(l->Item(kB)->DeviceID(), newId);
}

TEST_F(LinkDevices, RemovalOfADeviceThatFailsIsReportedAfterTheLimit) {
  struct Case {
    const char* what;
    QByteArray fault;
  };
  const Case cases[] = {
      {"refuses the removal", R"("faults": {"refusesRemove": true})"},
      {"stops answering before the step",
       R"("faults": {"stopsAnswering": {"step": "RemoveDevice", "when": "before"}})"},
  };
  // Whether kB refuses or goes silent, kA and kC are still removed, but the step returns false and
  // ends only after kLinkConfirmLimitMs.
  for (const Case& c : cases) {
    Start(c.fault);
    EXPECT_FALSE(Remove()) << c.what;
    // mid(3) skips the three state events for the asks, which match the success case.
    EXPECT_EQ(events.mid(3), QStringList({"log ok 05C1A2000101 2", "log failed 05C1A2000102 2", "log ok 05C1A2000103 2",
                                          "state -1 - 2"}))
        << c.what;
    EXPECT_GE(eventTimes.last(), CFDStateMgr::kLinkConfirmLimitMs) << c.what;
    EXPECT_EQ(Keys(stateMgr->LinkDevicesRemoved()), QStringList({kA, kC})) << c.what;
    Restart();
    events.clear();
  }
}

TEST_F(LinkDevices, RefusedRemovalEndsTheStepWhenTheDeviceCannotBeSkipped) {
  Start(R"("faults": {"refusesRemove": true})");
  // With these records the first refusal ends the step: kC is never asked, and all three are
  // logged as failed, kA included even though it was asked.
  list = List({Record(kA, 2), Record(kB, 2), Record(kC, 2)});  // host-only: a failed removal ends the step
  EXPECT_FALSE(Remove());
  EXPECT_EQ(events, QStringList({"state 1 05C1A2000101 2", "state 2 05C1A2000102 2", "log failed 05C1A2000101 2",
                                 "log failed 05C1A2000102 2", "log failed 05C1A2000103 2", "state -1 - 2"}));
  EXPECT_TRUE(OnLink(kC)) << "the step ended before the third device";
}

TEST_F(LinkDevices, AddingWaitsForEachDevicesOwnConfirmation) {
  struct Case {
    const char* what;
    QByteArray fault;
    bool waits;  // whether the failing device costs the limit
  };
  const Case cases[] = {
      {"refuses the adding", R"("faults": {"refusesAdd": true})", false},
      {"stops answering", R"("faults": {"stopsAnswering": {"step": "AddDevice", "when": "before"}})", true},
  };
  for (const Case& c : cases) {
    Start(c.fault);
    ASSERT_TRUE(Remove());
    events.clear();
    eventTimes.clear();
    EXPECT_FALSE(Add()) << c.what;
    EXPECT_EQ(events, QStringList({"state 1 05C1A2000101 4", "log ok 05C1A2000101 4", "state 2 05C1A2000102 4",
                                   "log failed 05C1A2000102 4", "state 3 05C1A2000103 4", "log ok 05C1A2000103 4",
                                   "state -1 - 4"}))
        << c.what;
    // The failed device costs the limit at most once (the limit counts the
    // polls' sleeps); the device after it is confirmed on its own at once.
    const std::int64_t failedAfter = eventTimes[3] - eventTimes[2];
    // eventTimes[2] is kB's ask and [3] its failure log: a refusal comes back at once, while a
    // silent device is given up only after the limit.
    EXPECT_EQ(failedAfter >= CFDStateMgr::kLinkConfirmLimitMs, c.waits) << c.what;
    // eventTimes[4] and [5] are kC's ask and confirmation; under 5 s shows that the wait on kB did
    // not delay kC.
    EXPECT_LT(eventTimes[5] - eventTimes[4], 5000) << c.what;
    EXPECT_EQ(Keys(stateMgr->LinkDevicesAdded()), QStringList({kA, kC})) << c.what;
    Restart();
    events.clear();
    eventTimes.clear();
  }
}

TEST_F(LinkDevices, AddingThroughAServerFilesTheDevicesUnderTheirLocations) {
  for (const char* ni : {"LON3", "LON1"}) {
    Start("", ni);
    ASSERT_TRUE(Remove());
    // The locations are set on the record between the removal and the adding, so only the adding
    // can file kA under them.
    list->Item(kA)->setLocation(0, "Floor 9");
    list->Item(kA)->setLocation(1, "Room 901");
    EXPECT_TRUE(Add());
    // Only through LON3's server does kA get filed under the record's locations; on LON1 they are
    // not applied.
    const bool server = QString(ni) == "LON3";
    EXPECT_EQ(network->findDevice(kA)->location[0] == "Floor 9", server) << ni;
    EXPECT_EQ(network->findDevice(kA)->location[1] == "Room 901", server) << ni;
    Restart();
    events.clear();
  }
}

TEST_F(LinkDevices, AddingWithTheImagesProgramIdOrEachDevicesOwn) {
  Start();
  ASSERT_TRUE(Remove());
  events.clear();
  // A program ID that does not match the devices makes the link refuse kA at least, so the adding
  // fails.
  EXPECT_FALSE(Add("99F3A75209990410")) << "the link refuses another program's ID";
  EXPECT_TRUE(events.contains("log failed 05C1A2000101 4"));
  // Without an ID each device's own program ID is used, and all three are added.
  EXPECT_TRUE(Add());
  EXPECT_EQ(Keys(stateMgr->LinkDevicesAdded()), QStringList({kA, kB, kC}));
}

TEST_F(LinkDevices, ACancelAsksNoFurtherRemovalButReportsTheAskedOnesAndNeverCutsTheAdding) {
  // During the removal's wait: every device was asked, each is reported.
  Start(R"("faults": {"stopsAnswering": {"step": "RemoveDevice", "when": "before"}})");
  // The cancel at 5000 ms falls inside the wait for kB, after all three were asked, so every asked
  // device is still logged and the run ends before 10000 ms.
  clock->schedule(5000, [this] { stateMgr->SetProgramState(State(24)); });
  EXPECT_FALSE(Remove());
  EXPECT_EQ(events, QStringList({"state 1 05C1A2000101 2", "state 2 05C1A2000102 2", "state 3 05C1A2000103 2",
                                 "log ok 05C1A2000101 2", "log failed 05C1A2000102 2", "log ok 05C1A2000103 2",
                                 "state -1 - 2"}));
  EXPECT_LT(clock->elapsedMs(), 10000);

  // Before the second device is asked: only the first left the link, and only it is reported.
  Restart();
  events.clear();
  Start();
  // The subscriber runs when kB's state event is raised with count 2; switching to state 24 there
  // stops the removal before kB leaves the link.
  subs.push_back(stateMgr->DownloadDeviceState.subscribe(
      [this](short& count, std::shared_ptr<flashsvc::DownloadDeviceInfo>&, int&) {
        if (count == 2) stateMgr->SetProgramState(State(24));
      }));
  EXPECT_FALSE(Remove());
  EXPECT_EQ(events,
            QStringList({"state 1 05C1A2000101 2", "state 2 05C1A2000102 2", "log ok 05C1A2000101 2", "state -1 - 2"}));
  EXPECT_EQ(Keys(stateMgr->LinkDevicesRemoved()), QStringList({kA}));
  EXPECT_FALSE(network->findDevice(kA)->onLink);
  EXPECT_TRUE(network->findDevice(kB)->onLink);

  // The adding goes on to the last device and its confirmations count.
  Restart();
  events.clear();
  Start(R"("faults": {"stopsAnswering": {"step": "AddDevice", "when": "before"}})");
  ASSERT_TRUE(Remove());
  events.clear();
  // A cancel during the adding does not stop it: kC is still asked and confirmed, and only the
  // silent kB fails.
  clock->schedule(5000, [this] { stateMgr->SetProgramState(State(24)); });
  EXPECT_FALSE(Add()) << "the silent device is not confirmed";
  EXPECT_EQ(events, QStringList({"state 1 05C1A2000101 4", "log ok 05C1A2000101 4", "state 2 05C1A2000102 4",
                                 "log failed 05C1A2000102 4", "state 3 05C1A2000103 4", "log ok 05C1A2000103 4",
                                 "state -1 - 4"}));
  EXPECT_TRUE(network->findDevice(kC)->onLink);
}

}  // namespace
}  // namespace fdwtest
