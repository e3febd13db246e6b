// The manager's tree load on the simulated network: the link opened (or the
// network-interface dialog while it does not open), discovery behind the
// wait window with every device recorded in the job and the tree, Cancel,
// devices that do not answer, and the lookups of live devices.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/tests/airbalance_fakes.h"
#include "outside/jobs/job_store.h"
#include "outside/link/link_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace awbtest;
using helpers::LonTalkSettings;

constexpr const char* kAway = "0B00000000FF";  // a job device that is not on the link

class AppMgrLinkTest : public AppMgrFixture {
 protected:
  void SetUp() override {
    AppMgrFixture::SetUp();
    UseLinkViews();
  }
  void TearDown() override {
    AppMgrFixture::TearDown();
    linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  // A saved job holding these devices.
  void writeJobWith(const QString& name, const QJsonArray& devices) const {
    QDir().mkpath(jobs());
    QFile f(QDir(jobs()).filePath(name + ".awb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QJsonObject doc{{"format", "PalixAWB job"},
                          {"version", 1},
                          {"header", QJsonObject{{"JobName", name}}},
                          {"devices", devices}};
    f.write(QJsonDocument(doc).toJson());
  }
  static QJsonObject Stored(const QString& nid, const char* name, const char* group, bool vav) {
    return QJsonObject{{"NeuronID", nid}, {"DeviceName", name}, {"GroupName", group}, {"IsVAV", vav}};
  }
  const FakeTree::Added* addedOf(const QString& nid) const {
    for (const auto& a : trees_.back()->added)
      if (a.neuronId == nid) return &a;
    return nullptr;
  }
  int timesAdded(const QString& nid) const {
    int n = 0;
    for (const auto& a : trees_.back()->added) n += a.neuronId == nid;
    return n;
  }
  QString deviceIdOf(const char* nid) const { return network_->findDevice(nid)->deviceId; }

  std::shared_ptr<lonsim::Network> network_ = UseNetwork();
};

TEST_F(AppMgrLinkTest, DiscoveryRecordsEveryDeviceInTheJobAndTheTreeAndAddsTheJobsOthersAsNotCommunicating) {
  writeJobWith("Site", {Stored(kBox, "Old name", "Floor 1", true), Stored(kAway, "Gone box", "Floor 2", true)});
  ASSERT_TRUE(run({Open("Site")}));
  main_->calls.clear();
  // As each device is announced, the job on disk holds every one before it.
  int announced = 0;
  auto behind = linksvc::LinkServicesApp::Global().LinkManager()->DeviceAddedToLink.subscribe(
      [&](const QString&, const QString&, const QString&, const QString&) {
        int online = 0;
        const auto onDisk = jobs::JobStore::Global().OpenJob("Site", jobs());
        for (const auto& d : *onDisk->Devices()) online += d->IsOnline();
        EXPECT_EQ(online, announced++);
      });
  loadTree();
  EXPECT_EQ(announced, 4);

  ASSERT_EQ(waits_.size(), 1u);
  EXPECT_EQ(waits_[0]->calls, (QStringList{"Show", "setBusy(1)", "CancelWait", "Unload"}));
  EXPECT_EQ(main_->calls, (QStringList{"setBusy(1)", "setEnabled(0)", "setBusy(0)", "setBusy(0)", "setEnabled(1)"}));
  ASSERT_EQ(trees_.size(), 1u);
  EXPECT_EQ(trees_[0]->inits, QStringList{"Site"});

  // Every live device once, as found, with the group the job keeps; the
  // job's device that is not on the link after them, not communicating.
  const auto job = main_->mgr->CurrentJob();
  for (const char* nid : {kBox, kForeignBox, kNvBox, kPlain}) {
    SCOPED_TRACE(nid);
    const FakeTree::Added* a = addedOf(nid);
    ASSERT_TRUE(a);
    EXPECT_EQ(timesAdded(nid), 1);
    EXPECT_TRUE(a->active);
    EXPECT_FALSE(a->groupOnly);
    EXPECT_EQ(a->deviceId, deviceIdOf(nid));
    const auto stored = job->Devices()->Item(nid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->DeviceName(), a->name);
    EXPECT_EQ(stored->IsVAV(), a->vav);
    EXPECT_TRUE(stored->IsOnline());
  }
  EXPECT_TRUE(addedOf(kBox)->vav);
  EXPECT_FALSE(addedOf(kPlain)->vav);
  EXPECT_EQ(addedOf(kBox)->group, "Floor 1");
  const FakeTree::Added* away = addedOf(kAway);
  ASSERT_TRUE(away);
  EXPECT_EQ(trees_[0]->added.back().neuronId, kAway);
  EXPECT_FALSE(away->active);
  EXPECT_EQ(away->deviceId, "");
  EXPECT_EQ(away->name, "Gone box");
  EXPECT_EQ(away->group, "Floor 2");

  // The job on disk holds every device found, with the kept group.
  const auto saved = jobs::JobStore::Global().OpenJob("Site", jobs());
  EXPECT_EQ(saved->Devices()->Count(), 5);
  EXPECT_EQ(saved->Devices()->Item(kBox)->GroupName(), "Floor 1");
  EXPECT_TRUE(saved->Devices()->Item(kPlain)->IsOnline());

  // The tree's clicks reach the manager: a live box by its device ID, another
  // device by its Neuron ID; both are found on the link.
  trees_[0]->NodeClicked.raise(AWBNodeType::VAVDevice, deviceIdOf(kBox), true);
  trees_[0]->NodeClicked.raise(AWBNodeType::OtherDevice, QString(kPlain), false);
  EXPECT_EQ(main_->shown, (std::vector<AWBMainTab>{AWBMainTab::Equipment, AWBMainTab::Equipment}));
  EXPECT_EQ(main_->onlineVAV, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
}

TEST_F(AppMgrLinkTest, TheEndOfDiscoveryAddsTheJobsDevicesTheLinkDidNotFindWithoutProbingAny) {
  // The job holds a box the link finds, one it does not, one that answers its
  // probe but cannot be bound (quiet from the first read of its points until
  // the end of the discovery), and one under its Neuron ID in lower case,
  // which is not the link's.
  const QString lowerPlain = QString(kPlain).toLower();
  writeJobWith("Site", {Stored(kBox, "Box", "Floor 1", true), Stored(kAway, "Gone box", "Floor 2", true),
                        Stored(kNvBox, "NV box", "", true), Stored(lowerPlain, "Plain", "", false)});
  ASSERT_TRUE(run({Open("Site")}));
  std::int64_t firstRead = -1;  // after the start of the probe
  {
    const auto nv = std::make_shared<linksvc::LinkDevice>(network_, kNvBox);
    const auto start = platform::CurrentClock().elapsedMs();
    const qsizetype from = network_->trace().size();
    ASSERT_TRUE(MMain::QueryDeviceStatus(nv));
    cAWBDevice().setOnlineDevice(nv);
    for (qsizetype i = from; i < network_->trace().size() && firstRead < 0; ++i)
      if (network_->trace()[i].kind == "ReadNV") firstRead = network_->trace()[i].atMs - start;
    ASSERT_GT(firstRead, 0);
  }
  const auto link = linksvc::LinkServicesApp::Global().LinkManager();
  auto unbindable =
      link->DeviceAddedToLink.subscribe([&](const QString& nid, const QString&, const QString&, const QString&) {
        if (nid == kNvBox) network_->editDevice(kNvBox)->quietFor(platform::CurrentClock().elapsedMs() + firstRead, -1);
      });
  qsizetype endsAt = -1;
  auto ended = link->LinkDiscovered.subscribe([&](bool) {
    network_->setAnswering(kNvBox, true);
    endsAt = network_->trace().size();
  });
  loadTree();
  ASSERT_GE(endsAt, 0);

  // Each node as "Neuron ID, device ID, live".
  QStringList nodes;
  for (const auto& a : trees_[0]->added) nodes << QString("%1, %2, %3").arg(a.neuronId, a.deviceId).arg(a.active);
  EXPECT_EQ(nodes, (QStringList{QString(kBox) + ", " + deviceIdOf(kBox) + ", 1",
                                QString(kForeignBox) + ", " + deviceIdOf(kForeignBox) + ", 1",
                                QString(kNvBox) + ", " + deviceIdOf(kNvBox) + ", 0",
                                QString(kPlain) + ", " + deviceIdOf(kPlain) + ", 1", QString(kAway) + ", , 0",
                                lowerPlain + ", , 0"}));
  // The devices the link found are passed over unprobed, the others have
  // nothing to probe.
  for (qsizetype i = endsAt; i < network_->trace().size(); ++i)
    EXPECT_NE(network_->trace()[i].kind, "QueryStatus") << network_->trace()[i].neuronId.toStdString();
}

// The interface named in the settings is not there: the dialog comes back on
// Retry until the technician chose one that opens, or Close ends the program.
class AppMgrNoLinkTest : public AppMgrLinkTest {
 protected:
  void loadWithoutInterface(bool retryAtLast) {
    writeJob("Site");
    ASSERT_TRUE(run({Open("Site")}));
    LonTalkSettings().setNetworkInterface("LON9");
    niAnswers_ = {{[] {}, true}, {[] { LonTalkSettings().setNetworkInterface("LON1"); }, retryAtLast}};
    main_->AWBLoadDeviceTree.raise(true);
    EXPECT_EQ(niShows_, 2);
  }
};

TEST_F(AppMgrNoLinkTest, RetryOpensTheLinkOnceAnInterfaceIsThere) {
  loadWithoutInterface(true);
  EXPECT_TRUE(clock_->RunUntil([&] { return waits_.back()->calls.contains("Unload"); }, 600000));
  EXPECT_EQ(trees_.back()->inits, QStringList{"Site"});
  EXPECT_TRUE(addedOf(kBox));
  EXPECT_EQ(main_->unloads, 0);
}

TEST_F(AppMgrNoLinkTest, CloseUnloadsTheMainWindowBeforeAnyTreeExists) {
  loadWithoutInterface(false);
  EXPECT_EQ(main_->unloads, 1);  // the program ends
  EXPECT_TRUE(trees_.back()->inits.isEmpty());
  EXPECT_TRUE(waits_.back()->calls.contains("Unload"));
}

TEST_F(AppMgrLinkTest, CancelEndsTheWaitAndShowsTheWelcomeAgainAndNoFurtherDeviceIsAdded) {
  writeJob("Site");
  ASSERT_TRUE(run({Open("Site")}));
  // The technician cancels as the second device is announced (the link pumps
  // the window's events between devices).
  int announced = 0;
  auto cancel = linksvc::LinkServicesApp::Global().LinkManager()->DeviceAddedToLink.subscribe(
      [&](const QString&, const QString&, const QString&, const QString&) {
        if (++announced != 2) return;
        main_->calls.clear();
        waits_[0]->Cancel();
      });
  main_->AWBLoadDeviceTree.raise(true);
  clock_->RunFor(60000);
  cancel.reset();

  EXPECT_EQ(waits_[0]->calls.last(), "Unload");
  EXPECT_FALSE(waits_[0]->calls.contains("CancelWait"));
  EXPECT_EQ(main_->calls, (QStringList{"setBusy(0)", "RestartAWBMainApp"}));  // and still disabled
  EXPECT_EQ(trees_[0]->added.size(), 1u);
  EXPECT_EQ(main_->mgr->CurrentJob()->Devices()->Count(), 1);
  EXPECT_EQ(jobs::JobStore::Global().OpenJob("Site", jobs())->Devices()->Count(), 1);

  // The next load (after the welcome dialog) runs discovery anew.
  loadTree(false);
  EXPECT_EQ(trees_.size(), 2u);
  EXPECT_EQ(trees_[1]->added.size(), 4u);
  EXPECT_EQ(main_->calls.last(), "setEnabled(1)");
}

TEST_F(AppMgrLinkTest, AnAnnouncedDeviceThatDoesNotAnswerIsStoredAndShownAsNotCommunicating) {
  writeJobWith("Site", {Stored(kBox, "Stored box", "Floor 1", true)});
  ASSERT_TRUE(run({Open("Site")}));
  // Both stop answering the moment the link announces them.
  auto silence = linksvc::LinkServicesApp::Global().LinkManager()->DeviceAddedToLink.subscribe(
      [&](const QString& nid, const QString&, const QString&, const QString&) {
        if (nid == kBox || nid == kPlain) network_->setAnswering(nid, false);
      });
  loadTree();
  const auto job = main_->mgr->CurrentJob();

  const FakeTree::Added* box = addedOf(kBox);
  ASSERT_TRUE(box);
  EXPECT_FALSE(box->active);
  EXPECT_TRUE(box->vav);  // what the job knew of it
  EXPECT_EQ(box->name, "Stored box");
  EXPECT_EQ(box->group, "Floor 1");
  EXPECT_FALSE(job->Devices()->Item(kBox)->IsOnline());
  EXPECT_TRUE(job->Devices()->Item(kBox)->IsVAV());

  const FakeTree::Added* plain = addedOf(kPlain);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->active);
  EXPECT_EQ(plain->name, "Plain");  // the link's name for it
  EXPECT_EQ(job->Devices()->Item(kPlain)->DeviceName(), "Plain");
  EXPECT_FALSE(job->Devices()->Item(kPlain)->IsOnline());
  EXPECT_TRUE(addedOf(kNvBox)->active);
}

TEST_F(AppMgrLinkTest, LiveDevicesAreFoundByDeviceIdOrNeuronIdOnly) {
  writeJob("Site");
  ASSERT_TRUE(run({Open("Site")}));
  loadTree();
  // The Overrides tab's manager asks for each device it lists: it gets the
  // device bound to the live one, or nothing.
  std::shared_ptr<FakeOverrides> overrides;
  UseFakeOverrides(overrides);
  long tab = static_cast<long>(AWBMainTab::Overrides);
  main_->AWBLoadMainTab.raise(tab);
  const auto live = [&](const QString& id) {
    auto device = std::make_shared<cAWBDevice>();
    overrides->GetAWBActiveDevice.raise(id, device);
    return device && device->IsOnline();
  };
  struct Case {
    QString id;
    bool found;
  };
  for (const Case& c :
       {Case{deviceIdOf(kBox), true}, Case{kPlain, true}, Case{QString(kPlain).toLower(), false}, Case{kAway, false},
        Case{"0000FFFF", false}, Case{"Floor 1", false}, Case{QString(kPlain).left(10), false}, Case{"", false}})
    EXPECT_EQ(live(c.id), c.found) << c.id.toStdString();

  // A device that stopped answering is not live.
  network_->setAnswering(kPlain, false);
  EXPECT_FALSE(live(kPlain));
}

TEST_F(AppMgrLinkTest, AProbeGivesABoundDeviceOrNoneWhereverTheBoxStopsAnsweringAndResetsTheLostFlag) {
  // The box shown on the Equipment tab, with its air-balancing window.
  std::shared_ptr<FakeAirBalance> window;
  AWBViews views = CurrentAWBViews();
  views.createAirBalance = [&window] { return window = std::make_shared<FakeAirBalance>(); };
  SetAWBViews(std::move(views));
  writeJob("Site");
  ASSERT_TRUE(run({Open("Site")}));
  loadTree();
  FakeTree& tree = *trees_[0];
  tree.type = AWBNodeType::VAVDevice;
  tree.NodeClicked.raise(AWBNodeType::VAVDevice, deviceIdOf(kBox), true);
  ASSERT_TRUE(window);
  // Each probe as Revert to Saved asks for the box; the window asks whether
  // the box stopped communicating.
  std::shared_ptr<cAWBDevice> device;
  bool bCancel = false;
  const auto probe = [&] {
    device = std::make_shared<cAWBDevice>();
    auto eJobUnits = jobs::AirflowUnits::Cfm;
    main_->UploadSetpoints.raise(device, eJobUnits, bCancel);
    return !bCancel;
  };
  const auto lost = [&] {
    bool bIsComm = false;
    window->CheckDeviceComm.raise(bIsComm);
    return !bIsComm;
  };

  // The time a whole probe with its binding takes.
  const auto start = platform::CurrentClock().elapsedMs();
  ASSERT_TRUE(probe());
  const auto span = platform::CurrentClock().elapsedMs() - start;
  ASSERT_GT(span, 0);

  // The box going quiet at each moment of it, the probe included: either a
  // whole device, or none with the lost flag set (a binding that failed
  // halfway among them) and the message naming the box; the next answering
  // probe clears the flag.
  int failures = 0;
  auto previous = platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& box) {
    EXPECT_EQ(box.text, MMain::LoadResText(3079).replace('|', "0B-00-00-00-00-01"));
    ++failures;
    return platform::mr::OK;
  });
  for (std::int64_t at = 0; at <= span; ++at) {
    SCOPED_TRACE(at);
    network_->editDevice(kBox)->quietFor(platform::CurrentClock().elapsedMs() + at, -1);
    const int failed = failures;
    const bool found = probe();
    EXPECT_EQ(failures, failed + !found);
    if (found) {
      ASSERT_TRUE(device);
      EXPECT_TRUE(device->IsOnline());
      EXPECT_FALSE(lost());
    } else {
      EXPECT_FALSE(device);
      EXPECT_TRUE(lost());
    }
    EXPECT_EQ(tree.toggles.back(), std::make_pair(found, QString(kBox)));
    network_->setAnswering(kBox, true);
    ASSERT_TRUE(probe());
    EXPECT_FALSE(lost());
  }
  platform::SetMessageBoxResponder(previous);
  EXPECT_GT(failures, 0);

  // An identifier that matches nothing: no device, no Neuron ID, not lost
  // (the message names the device the tab showed).
  tree.NodeClicked.raise(AWBNodeType::Group, "Floor 1", false);
  boxes_.expect("Device Stopped Communicating Error", MMain::LoadResText(3079).replace('|', "0B-00-00-00-00-01"));
  EXPECT_FALSE(probe());
  EXPECT_FALSE(device);
  EXPECT_EQ(tree.toggles.back(), std::make_pair(false, QString()));
  EXPECT_FALSE(lost());
}

}  // namespace
