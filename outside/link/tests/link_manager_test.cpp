/*
 * Tests the link manager against a simulated network that the fixture installs, with time driven
 * by a virtual clock. Each test describes its devices and faults as JSON and opens the
 * process-wide link through LinkServicesApp. It then calls the link's methods and advances the
 * clock with RunFor or RunUntil, so that events queued for the message loop get delivered. A
 * Recorder subscribes to the listener's events and stores each one as a text line, together with
 * the clock time and the link state at that moment. Tests then compare the order, timing and state
 * of the announcements, and several check that confirmations arrive only after the call that
 * caused them has returned.
 */
#include "outside/link/link_manager.h"
#include "outside/link/tests/link_fixture.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"
#include "platform/testing/scripted_boxes.h"

#include <QStringList>

using namespace linksvc;
using helpers::LonTalkSettings;

using linktest::Device;
using linktest::HostDevice;
using linktest::UseNetwork;

namespace {

// Records the listener's events as "<event> <Neuron ID> [device ID]" lines with their time.
struct Recorder {
  // Kept in step with times and linkStates: entry i of each of the three lists belongs to the same
  // event.
  QStringList lines;
  QList<std::int64_t> times;
  QList<long> linkStates;
  // Holds every subscription that attach makes.
  std::vector<platform::Subscription> subs;

  // Every handler funnels into note. The note lambda captures the link as a weak pointer, so the
  // recorder does not keep the link alive. When the link is already gone at delivery time, lock
  // fails and -1 is recorded as its state.
  void attach(const std::shared_ptr<LinkManager>& link) {
    auto l = link->Listener();
    std::weak_ptr<LinkManager> weak = link;
    auto note = [this, weak](const QString& line) {
      lines << line;
      times << platform::CurrentClock().elapsedMs();
      long s = -1;
      if (auto lm = weak.lock()) lm->LinkState(s);
      linkStates << s;
    };
    // Most lines carry only the Neuron ID. The "modified" line also carries the device ID, so that
    // tests can match it against the network's new deviceId.
    subs.push_back(l->DeviceAddedToLink.subscribe(
        [note](const QString& nid, const QString&, const QString&, const QString&) { note("added " + nid); }));
    subs.push_back(l->OnDeviceModified.subscribe([note](const QString& nid, const QString&, const QString& did,
                                                        const QString&) { note("modified " + nid + " " + did); }));
    subs.push_back(l->DeviceRemovedFromLink.subscribe(
        [note](const QString& nid, const QString&, const QString&, const QString&) { note("removed " + nid); }));
    subs.push_back(l->LinkDiscovered.subscribe([note](bool) { note("discovered"); }));
    subs.push_back(l->LinkStatus.subscribe(
        [note](long level, const QString& s) { note(QString("status %1 %2").arg(level).arg(s)); }));
    subs.push_back(l->AppExitRequired.subscribe(
        [note](long, const QString&, long reason) { note(QString("exit %1").arg(reason)); }));
  }
};

class LinkManagerTest : public linktest::LinkTest {};

}  // namespace

// There are five devices. 101 and 104 answer. 102 is silent. 103 is of kind 2. 105 starts off the
// link with mode 3. Only 101 and 104 are expected before "discovered", and 105 follows after it.
TEST_F(LinkManagerTest, DiscoveryAnnouncesAnsweringApplicationDevicesOnTheMessageLoopPacedByTheChannel) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102", {{"answers", false}}),
                         Device("05C1A2000103", "Router", {{"kind", 2}}), Device("05C1A2000104", "VAV-104"),
                         Device("05C1A2000105", "VAV-105", {{"onLink", false}, {"mode", 3}})});
  auto link = OpenLink();
  Recorder rec;
  rec.attach(link);
  bool started = false;
  link->StartDiscovery(false, 1, started);
  EXPECT_TRUE(started);
  // Asserted right after the call, before the clock moves, so any announcement made inside
  // StartDiscovery would show up here.
  EXPECT_TRUE(rec.lines.isEmpty()) << "nothing is announced inside the call";
  // Ten virtual seconds are enough for the paced announcements and for the silent device's
  // time-out to run out.
  clock_->RunFor(10000);

  ASSERT_GE(rec.lines.size(), 5) << rec.lines.join("\n").toStdString();
  EXPECT_EQ(rec.lines.mid(0, 3), QStringList({"added 05C1A2000101", "added 05C1A2000104", "discovered"}));
  // The silent device costs the Query Status time-out between the two announcements.
  EXPECT_GT(rec.times[1] - rec.times[0], 1000);
  // Even the first announcement waits for the clock to advance.
  EXPECT_GT(rec.times[0], 0);
  // The device found off the link is taken back (link state 7) with a new device ID.
  const QString newId = net->findDevice("05C1A2000105")->deviceId;
  EXPECT_EQ(rec.lines.mid(3), QStringList({"added 05C1A2000105", "modified 05C1A2000105 " + newId}));
  // Index 3 is the "added 05C1A2000105" line, so this is the link state as recorded at the moment
  // that device was announced.
  EXPECT_EQ(rec.linkStates[3], 7);
  EXPECT_TRUE(net->findDevice("05C1A2000105")->onLink);
  EXPECT_EQ(net->findDevice("05C1A2000105")->mode, 3) << "an applicationless device stays applicationless";
  long state = 0;
  link->LinkState(state);
  EXPECT_EQ(state, 6);

  // The link's device list: the own interface, then what was found (the router too).
  auto devices = link->LinkSession()->Network()->Devices();
  QStringList ids;
  for (const auto& d : *devices) ids << d->NeuronID();
  // The local interface's Neuron ID (LON1 in DefaultInterfaces) comes first. The devices found
  // follow in description order, including the kind-2 device but not the silent 102.
  EXPECT_EQ(ids, QStringList({"04A0B1C20001", "05C1A2000101", "05C1A2000103", "05C1A2000104", "05C1A2000105"}));
  EXPECT_EQ(link->LinkSession()->Network()->LocalNeuronID(), "04A0B1C20001");
  long kind = 0;
  // Item(2) is the third entry of the list above, 05C1A2000103, whose description gives kind 2.
  devices->Item(2)->DeviceKind(kind);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(link->GetDevices(0)->Count(), 4);
}

// The cases check that lookup ignores letter case, and that no device is found for the silent
// device, the local interface's own ID, an unknown ID, a short ID or an empty ID.
TEST_F(LinkManagerTest, DeviceByNeuronIDFindsADeviceOfTheLinksListInAnyCase) {
  UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102", {{"answers", false}}),
              Device("05C1A2000103", "Router", {{"kind", 2}})});
  auto link = OpenLink();
  EXPECT_EQ(link->DeviceByNeuronID("05C1A2000101"), nullptr) << "not found before a discovery";
  bool started = false;
  link->StartDiscovery(false, 2, started);
  clock_->RunFor(10000);

  struct Case {
    QString neuronId;
    QString found;  // the Neuron ID of the device found, "" none
  };
  for (const Case& c : {Case{"05C1A2000101", "05C1A2000101"}, Case{"05c1a2000101", "05C1A2000101"},
                        Case{"05C1A2000103", "05C1A2000103"}, Case{"05C1A2000102", ""}, Case{"04A0B1C20001", ""},
                        Case{"05C1A2000999", ""}, Case{"05C1A20001", ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.neuronId.toStdString());
    const auto device = link->DeviceByNeuronID(c.neuronId);
    EXPECT_EQ(device ? device->NeuronID() : QString(), c.found);
  }

  // Off the link it is not found; back on, it is again.
  bool accepted = false;
  // Empty program and device IDs are accepted here. The test at
  // RemovingAndAddingCheckTheProgramIdAndDeviceIdGiven shows that IDs which are given do get
  // checked.
  link->RemoveLinkDevice("05C1A2000101", "", "", accepted);
  ASSERT_TRUE(accepted);
  // The removal takes effect only once the message loop runs, so the lookup below is made after
  // the clock advances.
  clock_->RunFor(1000);
  EXPECT_EQ(link->DeviceByNeuronID("05C1A2000101"), nullptr);
  link->AddLinkDevice("05C1A2000101", "", accepted);
  ASSERT_TRUE(accepted);
  clock_->RunFor(1000);
  EXPECT_TRUE(link->DeviceByNeuronID("05C1A2000101"));
}

// The link object is shared: LinkServicesApp hands back the same LinkManager on every call. So
// handlers may reach it through Global() and stop or release it while an event is being delivered.
TEST_F(LinkManagerTest, TheBalancingToolSeesTheSameLinkAndMayStopOrReleaseItFromInsideAnEvent) {
  UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102"), Device("05C1A2000103", "VAV-103")});
  auto link = LinkServicesApp::Global().LinkManager();
  EXPECT_EQ(link, LinkServicesApp::Global().LinkManager());
  link->Open(0);
  bool ready = false;
  link->IsReady(ready);
  EXPECT_TRUE(ready);

  QStringList seen;
  auto sub =
      link->DeviceAddedToLink.subscribe([&](const QString& nid, const QString&, const QString& did, const QString&) {
        seen << nid;
        EXPECT_TRUE(LinkServicesApp::Global().LinkManager()->DeviceByID(did));
        // Stops from inside the second announcement. The third device must then never be
        // announced, and LinkDiscovered must never fire.
        if (seen.size() == 2) LinkServicesApp::Global().LinkManager()->StopDiscovery();
      });
  int discovered = 0;
  auto sub2 = link->LinkDiscovered.subscribe([&](bool) { ++discovered; });
  bool started = false;
  link->StartDiscovery(false, 2, started);
  clock_->RunFor(5000);
  EXPECT_EQ(seen, QStringList({"05C1A2000101", "05C1A2000102"})) << "no event after StopDiscovery";
  EXPECT_EQ(discovered, 0);

  // A new discovery; the handler closes and releases the link at the first device.
  seen.clear();
  // The first handler stays subscribed, so seen still grows for every announcement in this round.
  auto sub3 = link->DeviceAddedToLink.subscribe([&](const QString&, const QString&, const QString&, const QString&) {
    LinkServicesApp::Global().LinkManager()->Close();
    LinkServicesApp::Global().ReleaseLink();
  });
  link->StartDiscovery(false, 2, started);
  // Drops the test's own pointer, so that only the release inside the handler ends the link.
  link.reset();
  clock_->RunFor(5000);
  // A size of one shows that no second device was announced after the handler released the link.
  EXPECT_EQ(seen.size(), 1);
  EXPECT_EQ(discovered, 0);
  EXPECT_EQ(LinkServicesApp::Global().CurrentLink(), nullptr);
}

TEST_F(LinkManagerTest, AnInterfaceThatCannotBeUsedLeavesTheLinkNotReadyAndAsksToExit) {
  UseNetwork({Device("05C1A2000101", "VAV-101")});
  struct Case {
    QString interfaceName;
    long reason;
  };
  // LON7 is not among DefaultInterfaces, and LON2 is described with opens false. Each case expects
  // the exit reason listed with it.
  for (const Case& c : {Case{"LON7", 4}, Case{"LON2", 2}}) {
    LonTalkSettings().setNetworkInterface(c.interfaceName);
    auto link = LinkServicesApp::Global().LinkManager();
    Recorder rec;
    rec.attach(link);
    long awbReason = 0;
    auto sub = link->AppExitRequired.subscribe([&](long r) { awbReason = r; });
    link->Open(0);
    bool ready = true;
    link->IsReady(ready);
    EXPECT_FALSE(ready) << c.interfaceName.toStdString();
    EXPECT_TRUE(rec.lines.isEmpty());
    // The exit request comes from the message loop and not from inside Open, which is why
    // rec.lines was still empty above.
    clock_->RunFor(100);
    EXPECT_EQ(rec.lines, QStringList({QString("exit %1").arg(c.reason)}));
    EXPECT_EQ(awbReason, c.reason);
    bool started = true;
    link->StartDiscovery(false, 1, started);
    EXPECT_FALSE(started);
    // Released in every round, so the next round's LinkManager() opens under the newly set
    // interface.
    LinkServicesApp::Global().ReleaseLink();
  }
}

// A listener that fails on an event the link delivers from the message loop:
// nobody could catch the error there, so it is reported and ends the program
// with 1, as an error in a window's handler does.
TEST_F(LinkManagerTest, AListenerThatFailsOnADeliveredEventIsReportedAndEndsTheProgram) {
  UseNetwork({Device("05C1A2000101", "VAV-101")});
  auto link = OpenLink();
  int announced = 0;
  auto failing = link->Listener()->DeviceAddedToLink.subscribe(
      [&](const QString&, const QString&, const QString&, const QString&) {
        ++announced;
        platform::Raise(1234, "The listener failed");
      });
  // The error is expected to surface as a critical message box with an empty title and the text
  // "Error <number>: <description>".
  platform::testing::ScriptedBoxes boxes;
  boxes.expect("", "Error 1234: The listener failed").icon(platform::mb::Critical);
  bool started = false;
  link->StartDiscovery(false, 1, started);
  ASSERT_TRUE(started);
  // Runs the clock until the failing handler has been called, for at most 60000 virtual ms.
  clock_->RunUntil([&] { return announced > 0; }, 60000);
  EXPECT_EQ(announced, 1);
  // The test reads the ended flag and the exit status from platform::boundary after the loop
  // returns.
  EXPECT_TRUE(platform::boundary::ProgramEnded());
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
  link->StopDiscovery();
}

// For each operation name, one entry under faults.failures makes that call raise number 4711 with
// "Link broken".
TEST_F(LinkManagerTest, ServiceFailuresOfTheDescriptionRaiseTheirNumberAndDescription) {
  for (const char* op :
       {"LinkManager.Open", "LinkManager.IsReady", "LinkManager.FindServers", "LinkManager.StartDiscovery"}) {
    UseNetwork({Device("05C1A2000101", "VAV-101")},
               QJsonObject{
                   {"failures", QJsonObject{{op, QJsonObject{{"number", 4711}, {"description", "Link broken"}}}}}});
    auto link = LinkServicesApp::Global().LinkManager();
    // The calls run in order, so the configured one throws and the calls after it are skipped.
    // ADD_FAILURE is reached only if none of them throws.
    try {
      link->Open(0);
      bool ready = false, started = false;
      link->IsReady(ready);
      link->FindServers(false);
      link->StartDiscovery(false, 1, started);
      ADD_FAILURE() << op << " did not fail";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 4711) << op;
      EXPECT_EQ(e.description(), "Link broken");
    }
    LinkServicesApp::Global().ReleaseLink();
  }
  // linkNotReady makes IsReady report false without raising anything.
  UseNetwork({Device("05C1A2000101", "VAV-101")}, QJsonObject{{"linkNotReady", true}});
  bool ready = true;
  auto link = OpenLink();
  link->IsReady(ready);
  EXPECT_FALSE(ready);
}

TEST_F(LinkManagerTest, ADiscoveryThatNeverEndsOrBreaksOff) {
  UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102")},
             QJsonObject{{"discoveryNeverEnds", true}});
  auto link = OpenLink();
  Recorder rec;
  rec.attach(link);
  bool started = false;
  link->StartDiscovery(false, 1, started);
  // After 300 virtual seconds both devices have been announced, but "discovered" never comes.
  clock_->RunFor(300 * 1000);
  EXPECT_EQ(rec.lines, QStringList({"added 05C1A2000101", "added 05C1A2000102"}));
  LinkServicesApp::Global().ReleaseLink();

  // A failure configured for "LinkManager.Discovery" lets one device through and then reports
  // status -1 with the failure's description.
  UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102")},
             QJsonObject{{"failures", QJsonObject{{"LinkManager.Discovery",
                                                   QJsonObject{{"number", 1}, {"description", "Interface lost"}}}}}});
  link = OpenLink();
  Recorder rec2;
  rec2.attach(link);
  link->StartDiscovery(false, 1, started);
  clock_->RunFor(10000);
  EXPECT_EQ(rec2.lines, QStringList({"added 05C1A2000101", "status -1 Interface lost"}));
}

// 102 refuses removal. 103 stops answering before the RemoveDevice step. 104 refuses to be added
// again. 101 behaves normally.
TEST_F(LinkManagerTest, RemovingAndAddingAreConfirmedLaterOnTheMessageLoop) {
  auto net = UseNetwork(
      {Device("05C1A2000101", "VAV-101"),
       Device("05C1A2000102", "VAV-102", {{"faults", QJsonObject{{"refusesRemove", true}}}}),
       Device("05C1A2000103", "VAV-103",
              {{"faults", QJsonObject{{"stopsAnswering", QJsonObject{{"step", "RemoveDevice"}, {"when", "before"}}}}}}),
       Device("05C1A2000104", "VAV-104", {{"faults", QJsonObject{{"refusesAdd", true}}}})});
  auto link = OpenLink();
  Recorder rec;
  rec.attach(link);
  bool started = false;
  link->StartDiscovery(false, 1, started);
  clock_->RunFor(5000);
  rec.lines.clear();

  const QString oldId = net->findDevice("05C1A2000101")->deviceId;
  bool accepted = false;
  // The program ID and device ID match the description, so the removal is accepted and confirmed
  // only later.
  link->RemoveLinkDevice("05C1A2000101", "9947E101699139A1", oldId, accepted);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(rec.lines.isEmpty()) << "the confirmation is not raised inside the call";
  link->RemoveLinkDevice("05C1A2000102", "", "", accepted);
  EXPECT_FALSE(accepted) << "a refused removal";
  link->RemoveLinkDevice("05C1A2000103", "", "", accepted);
  EXPECT_TRUE(accepted) << "a silent device is accepted and never confirmed";
  link->RemoveLinkDevice("05C1A2000999", "", "", accepted);
  EXPECT_FALSE(accepted);
  // Sixty virtual seconds pass, and still only 101's removal is confirmed, so the silent 103 is
  // indeed never confirmed.
  clock_->RunFor(60000);
  EXPECT_EQ(rec.lines, QStringList({"removed 05C1A2000101"}));
  EXPECT_EQ(link->DeviceByID(oldId), nullptr);
  EXPECT_EQ(net->findDevice("05C1A2000101")->mode, 2);

  rec.lines.clear();
  // Adding a device back gives it a new device ID and reports "modified" rather than "added".
  link->AddLinkDevice("05C1A2000101", "9947E101699139A1", accepted);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(rec.lines.isEmpty());
  clock_->RunFor(1000);
  const QString newId = net->findDevice("05C1A2000101")->deviceId;
  EXPECT_NE(newId, oldId);
  EXPECT_EQ(rec.lines, QStringList({"modified 05C1A2000101 " + newId}));
  EXPECT_TRUE(link->DeviceByID(newId));

  // A refused addition (after a removal) is not accepted.
  link->RemoveLinkDevice("05C1A2000104", "", "", accepted);
  clock_->RunFor(1000);
  // The refusal still leaves the given location stored on the simulated device, as the check after
  // it shows.
  link->AddLinkDeviceAt("05C1A2000104", "", "Floor 2", "Room 9", accepted);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(net->findDevice("05C1A2000104")->location[0], "Floor 2");
}

// PIPE is described with serverMode true. FindServers asks SupportServerConnection synchronously
// and spends at least 300 ms of virtual time. The handler's answer decides whether ServerMode
// reports 1 or 0.
TEST_F(LinkManagerTest, ServerSearch) {
  // Through the pipe interface a server is reachable: it asks inside the call.
  UseNetwork({Device("05C1A2000101", "VAV-101")});
  LonTalkSettings().setNetworkInterface("PIPE");
  auto link = OpenLink();
  int asked = 0;
  bool answer = true;
  auto sub = link->Listener()->SupportServerConnection.subscribe([&](bool& support) {
    ++asked;
    support = answer;
  });
  const auto before = now();
  link->FindServers(false);
  EXPECT_GE(now() - before, 300);
  long mode = -1;
  link->ServerMode(mode);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(mode, 1);
  answer = false;
  link->FindServers(false);
  link->ServerMode(mode);
  EXPECT_EQ(mode, 0);
  LinkServicesApp::Global().ReleaseLink();

  // A server that appears and one being installed report after the call.
  LonTalkSettings().setNetworkInterface("LON1");
  // With these service faults, FindServers returns at once and the found and install events follow
  // on the message loop.
  UseNetwork({Device("05C1A2000101", "VAV-101")},
             QJsonObject{{"serverAppears", true}, {"serverPermanent", true}, {"serverInstalling", true}});
  link = OpenLink();
  QStringList events;
  auto s1 = link->Listener()->ServerFoundConnect.subscribe([&](bool& connect, bool& permanent) {
    // arg of the bool flag prints 1 or 0, so "found 1" means permanent was true.
    events << QString("found %1").arg(permanent);
    connect = false;
  });
  auto s2 =
      link->Listener()->WaitForServerInstall.subscribe([&](bool wait) { events << QString("install %1").arg(wait); });
  link->FindServers(false);
  EXPECT_TRUE(events.isEmpty());
  clock_->RunFor(100);
  EXPECT_EQ(events, QStringList({"found 1", "install 1"}));
  link->ServerMode(mode);
  EXPECT_EQ(mode, 0) << "the connection was refused";
}

// NetworkInterfaces lists the three default interfaces in their given order. An index past the end
// raises platform::Error.
TEST_F(LinkManagerTest, DirectoryAndInterfaces) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102", {{"answers", false}})});
  auto link = OpenLink();
  auto interfaces = link->NetworkInterfaces();
  ASSERT_EQ(interfaces->Count(), 3);
  EXPECT_EQ(interfaces->Item(2)->Name(), "PIPE");
  EXPECT_THROW(interfaces->Item(3), platform::Error);

  const QString did = net->findDevice("05C1A2000101")->deviceId;
  auto entry = link->DeviceEntry(did);
  EXPECT_EQ(entry->NeuronID(), "05C1A2000101");
  EXPECT_EQ(entry->Name(), "VAV-101");
  entry->setName("05C1A2000101");
  // DeviceEntry returns the same entry object on each call, so a name set through one result is
  // seen through the next.
  EXPECT_EQ(link->DeviceEntry(did)->Name(), "05C1A2000101") << "the same entry object";
  // An unknown device ID raises an error in DeviceEntry, but gives null from DeviceByID.
  EXPECT_THROW(link->DeviceEntry("XXXXXXXX"), platform::Error);
  EXPECT_EQ(link->DeviceByID("XXXXXXXX"), nullptr);

  QString revision = "x";
  link->DeviceRevision(link->DeviceByID(did), revision);
  EXPECT_EQ(revision, "2.01");
  link->DeviceRevision(link->DeviceByID(net->findDevice("05C1A2000102")->deviceId), revision);
  // The silent device gives an empty revision and not its described "2.01".
  EXPECT_EQ(revision, "") << "a silent device";
}

TEST_F(LinkManagerTest, AnOpenLinkIsProcessWideStateThatLettingItGoEnds) {
  UseNetwork({Device("05C1A2000101", "VAV-101")});
  auto link = LinkServicesApp::Global().LinkManager();
  link->Open(0);
  // Leftovers lists the process-wide state still alive. It is sorted here because the test does
  // not rely on its order.
  QStringList left = platform::state::Leftovers();
  left.sort();
  EXPECT_EQ(left, QStringList({"link services", "lonsim network", "open driver handles"}));
  LinkServicesApp::Global().ReleaseLink();
  // Only the network remains, and the fixture's TearDown clears it with SetCurrent(nullptr).
  EXPECT_EQ(platform::state::Leftovers(), QStringList{"lonsim network"}) << "the link closed its driver";
}

TEST(LinkAtExit, ALinkStillOpenAtExitClosesItsDriverCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: statics made in the statement's order
  // The statement runs in a new process that leaves the link open and calls std::exit. The
  // expectation is that it exits with code 0.
  EXPECT_EXIT(
      {
        UseNetwork({Device("05C1A2000101", "VAV-101")});
        LonTalkSettings().setNetworkInterface("LON1");
        LinkServicesApp::Global().LinkManager()->Open(0);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(LinkManagerTest, RemovingAndAddingCheckTheProgramIdAndDeviceIdGiven) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101")});
  auto link = OpenLink();
  const QString nid = "05C1A2000101", pid = "9947E101699139A1", other = "99F3A75202030499";
  const QString did = net->findDevice(nid)->deviceId;
  bool accepted = true;
  // A different program ID or device ID is refused, and the device stays on the link.
  link->RemoveLinkDevice(nid, other, did, accepted);
  EXPECT_FALSE(accepted) << "another program";
  link->RemoveLinkDevice(nid, pid, "0000FFFF", accepted);
  EXPECT_FALSE(accepted) << "another device ID";
  EXPECT_TRUE(net->findDevice(nid)->onLink);
  // A program ID written with dashes is accepted.
  link->RemoveLinkDevice(nid, "99F3A7-5202-0304-10", did, accepted);
  EXPECT_TRUE(accepted);
  clock_->RunFor(1000);
  link->AddLinkDevice(nid, other, accepted);
  EXPECT_FALSE(accepted) << "added under another program";
  EXPECT_FALSE(net->findDevice(nid)->onLink);
  // Adding with the right program ID puts the device on the link before any clock advance, as the
  // check after it shows.
  link->AddLinkDevice(nid, pid, accepted);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(net->findDevice(nid)->onLink);
}

// 101 is in domain 1A, 102 has an empty domain, and 103 has none. The cases show that the device
// without a domain is seen in every domain, and that "1a" matches "1A".
TEST_F(LinkManagerTest, DiscoverySeesTheDevicesOfTheDomainInUse) {
  UseNetwork({Device("05C1A2000101", "VAV-101", {{"domain", "1A"}}),
              Device("05C1A2000102", "VAV-102", {{"domain", ""}}), Device("05C1A2000103", "VAV-103")});
  struct Case {
    const char* domain;
    QStringList seen;
  } cases[] = {
      {"", {"added 05C1A2000102", "added 05C1A2000103"}},
      {"1a", {"added 05C1A2000101", "added 05C1A2000103"}},
      {"2B", {"added 05C1A2000103"}},
  };
  for (const Case& c : cases) {
    LonTalkSettings().setDomainID(c.domain);
    auto link = OpenLink();
    Recorder rec;
    rec.attach(link);
    bool started = false;
    link->StartDiscovery(false, 1, started);
    clock_->RunFor(10000);
    EXPECT_EQ(rec.lines.filter("added"), c.seen) << c.domain;
    LinkServicesApp::Global().ReleaseLink();
  }
  // Resets the domain so that later tests start without one.
  LonTalkSettings().setDomainID("");
}

// Faults that start and end during a run, from the description alone: the
// server is lost from the Neuron transfer on, the link reports a status of
// -1 two seconds into the host transfer, and a device that stopped answering
// comes back.
TEST_F(LinkManagerTest, TimedFaultsOfTheDescription) {
  auto net =
      UseNetwork({Device("05C1A2000101", "VAV-101",
                         {{"faults", QJsonObject{{"stopsAnswering", QJsonObject{{"step", "HostDownload"},
                                                                                {"when", "before"},
                                                                                {"recoversAfterSeconds", 30}}}}}})},
                 QJsonObject{{"serverLost", QJsonObject{{"fromStep", "NeuronDownload"}}},
                             {"linkStatus", QJsonObject{{"fromStep", "HostDownload"},
                                                        {"afterSeconds", 2},
                                                        {"level", -1},
                                                        {"text", "Link lost"}}}});
  LonTalkSettings().setNetworkInterface("PIPE");
  auto link = OpenLink();
  // Answers yes, so FindServers over PIPE finds a server until serverLost takes effect.
  auto support = link->Listener()->SupportServerConnection.subscribe([](bool& yes) { yes = true; });
  QStringList statuses;
  auto status = link->Listener()->LinkStatus.subscribe(
      [&](long level, const QString& text) { statuses << QString("%1 %2").arg(level).arg(text); });
  long mode = -1;
  link->FindServers(false);
  link->ServerMode(mode);
  EXPECT_EQ(mode, 1) << "the server before the transfer";
  // Entering NeuronDownload starts the serverLost fault. Ending the step with an empty name does
  // not bring the server back, because the fault gives no recoversAfterSeconds.
  net->beginStep("NeuronDownload", {});
  net->beginStep("", {});
  link->FindServers(false);
  link->ServerMode(mode);
  EXPECT_EQ(mode, 0) << "no server after it";

  net->beginStep("HostDownload", {"05C1A2000101"});
  // The linkStatus fault fires 2 s after HostDownload begins: it has not fired at 1000 ms, and it
  // has by 2500 ms.
  clock_->RunFor(1000);
  EXPECT_TRUE(statuses.isEmpty());
  clock_->RunFor(1500);
  EXPECT_EQ(statuses, QStringList({"-1 Link lost"}));
  EXPECT_FALSE(net->queryStatus("05C1A2000101"));
  // recoversAfterSeconds 30 brings the device back once 30 more virtual seconds have passed.
  clock_->RunFor(30000);
  EXPECT_TRUE(net->queryStatus("05C1A2000101")) << "the device is back";
}
