/*
 * Tests the flash-support services and the Neuron-download services on a simulated network. It
 * covers starting and ending the services, the configuration save and restore, the Neuron image
 * transfer, the device directory and the creation of download devices. The save, transfer and
 * restore run inside one call each. They report every device through DownloadDeviceState and
 * DownloadStatusLog, and the transfer also reports through NeuronError, NLControlStatus and
 * DownloadTerminated, so each test compares one ordered list of lines. Further tests check the
 * driver handover, cancels, image sets changed after confirmation, channel timing, listeners that
 * raise, message pumping during long calls and malformed saved configurations.
 */
#include "outside/flash/config_store.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/tests/flash_fixture.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/lonworks_drivers.h"
#include "platform/error.h"
#include "platform/testing/file_system_cases.h"

#include <QFile>
#include <QFileInfo>

using namespace flashsvc;
using namespace linksvc;

using linktest::Device;
using linktest::HostDevice;
using linktest::UseNetwork;

namespace {

// Adds listeners that turn the managers' events into text lines, and starts the Neuron-download
// services on demand so TearDown can end them.
class FlashServicesTest : public flashtest::FlashTest {
 protected:
  // Listens to a manager's events as "<event> <index> <name> <code>" lines.
  template <typename Manager>
  void Listen(Manager& m) {
    // A state line for the end of a run uses index -1 and shows the record it ended with. A
    // missing record would show as "-".
    subs_.push_back(m.DownloadDeviceState.subscribe(
        [this](int i, const std::shared_ptr<DownloadDeviceInfo>& r, DownloadState code) {
          lines_ << QString("state %1 %2 %3").arg(i).arg(r ? r->Name() : "-").arg(toInt(code));
        }));
    // The ok flag shows as 1 or 0, and the step as its number.
    subs_.push_back(
        m.DownloadStatusLog.subscribe([this](bool ok, const std::shared_ptr<DownloadDeviceInfo>& r, DownloadStep step) {
          lines_ << QString("log %1 %2 %3").arg(ok).arg(r->Name()).arg(toInt(step));
        }));
  }
  // Loader texts go into their own list, loader_, so the main lines stay short enough to compare
  // whole.
  void ListenNeuron(DownloadManager& m) {
    Listen(m);
    subs_.push_back(m.NeuronError.subscribe([this](const std::shared_ptr<DownloadDeviceInfo>& r, DownloadStep step) {
      lines_ << QString("error %1 %2").arg(r->Name()).arg(toInt(step));
    }));
    subs_.push_back(m.NFDCannotOpenDriver.subscribe([this] { lines_ << "driver"; }));
    subs_.push_back(m.DownloadTerminated.subscribe([this](int n, const std::shared_ptr<DownloadDeviceInfo>& r) {
      lines_ << QString("terminated %1 %2").arg(n).arg(r->Name());
    }));
    subs_.push_back(m.NLControlStatus.subscribe(
        [this](int i, const QString& text) { loader_ << QString("%1 %2").arg(i).arg(text); }));
  }
  // The collection is keyed by each record's Neuron ID, in the order given.
  std::shared_ptr<DeviceCollection> List(std::initializer_list<std::shared_ptr<DownloadDeviceInfo>> records) {
    auto c = std::make_shared<DeviceCollection>();
    for (const auto& r : records) c->Add(r->NeuronID(), r);
    return c;
  }
  // The Neuron-download services' download manager; the fixture ends the
  // services after the test.
  std::shared_ptr<DownloadManager> Manager() {
    FNServicesGlobal::Init(fs_);
    neuronStarted_ = true;
    return FNServicesGlobal::FNServices()->DownloadManager();
  }
  void TearDown() override {
    if (neuronStarted_) FNServicesGlobal::Term();
    FlashTest::TearDown();
  }

  QStringList lines_, loader_;
  std::vector<platform::Subscription> subs_;
  bool neuronStarted_ = false;
};

}  // namespace

TEST_F(FlashServicesTest, ServicesStartAndStopAndHandOutTheSameLiveLink) {
  UseNetwork({Device("05C1A2000101", "VAV-101")});
  // The link manager exists only while the link services run. Until they stop, each call returns
  // the same instance.
  EXPECT_EQ(fs_->LinkManager(), nullptr) << "before the link services start";
  fs_->StartLinkServices();
  auto link = fs_->LinkManager();
  ASSERT_TRUE(link);
  EXPECT_EQ(fs_->LinkManager(), link);
  EXPECT_EQ(FSServicesGlobal::FSServices()->LinkManager(), link);
  EXPECT_EQ(fs_->LinkManagerListener(), link->Listener());
  // 78125 is the bit rate the channel test below gives FT-10.
  EXPECT_EQ(fs_->LinkChannel()->BitRate(), 78125);
  EXPECT_TRUE(fs_->FolderProvider()->HelpFolder().endsWith("/help"));
  fs_->StopLinkServices();
  EXPECT_EQ(fs_->LinkManager(), nullptr);
  EXPECT_EQ(fs_->LinkManagerListener(), nullptr);

  // The Neuron-download services need the flash-support services and refuse a null one.
  EXPECT_THROW(FNServicesGlobal::Init(nullptr), platform::Error);
  FNServicesGlobal::Init(fs_);
  EXPECT_TRUE(FNServicesGlobal::FNServices()->DownloadManager());
  FNServicesGlobal::Term();
  EXPECT_EQ(FNServicesGlobal::FNServices(), nullptr);
  FSServicesGlobal::Term();
  EXPECT_EQ(FSServicesGlobal::FSServices(), nullptr);
  FSServicesGlobal::Init();
  // A new Init makes a new instance, but it keeps the image folder set before.
  EXPECT_NE(FSServicesGlobal::FSServices(), fs_);
  EXPECT_EQ(FSServicesGlobal::FSServices()->ImageFileCatalog()->ImageFolder(), images_) << "the folder is remembered";
}

TEST_F(FlashServicesTest, ServiceFailuresRaiseTheGivenNumberAndDescription) {
  for (const char* op :
       {"FSServices.Init", "FSServices.StartLinkServices", "FNServices.Init", "DownloadManager.SaveConfiguration",
        "DownloadManager.DownloadImage", "ConfigManager.RestoreConfiguration"}) {
    UseNetwork({Device("05C1A2000101", "VAV-101")},
               QJsonObject{
                   {"failures",
                    QJsonObject{{op, QJsonObject{{"number", 3001}, {"description", "Flash services unavailable"}}}}}});
    try {
      FSServicesGlobal::Init();
      fs_->StartLinkServices();
      FNServicesGlobal::Init(fs_);
      auto list = std::make_shared<DeviceCollection>();
      FNServicesGlobal::FNServices()->DownloadManager()->SaveConfiguration(list, 0);
      FNServicesGlobal::FNServices()->DownloadManager()->DownloadImage(list, true);
      FNServicesGlobal::FNServices()->ConfigManager()->RestoreConfiguration(list, 0);
      ADD_FAILURE() << op << " did not fail";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 3001) << op;
      EXPECT_EQ(e.description(), "Flash services unavailable") << op;
    }
  }
  // A plain network comes back, and whatever the passes started is stopped and ended.
  UseNetwork({Device("05C1A2000101", "VAV-101")});
  fs_->StopLinkServices();
  FNServicesGlobal::Term();
}

TEST_F(FlashServicesTest, SaveConfigurationReportsEachDeviceInsideTheCall) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"),
                         Device("05C1A2000102", "VAV-102", {{"faults", QJsonObject{{"saveConfigFails", true}}}}),
                         Device("05C1A2000103", "VAV-103")});
  StartLink();
  auto dm = Manager();
  ListenNeuron(*dm);
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe"),
            Record(*net->findDevice("05C1A2000103"), "V.nxe")});
  // The save takes channel time within the call.
  const auto before = now();
  dm->SaveConfiguration(list, list->Count());
  EXPECT_GT(now() - before, 0) << "the save takes channel time";
  // For each device there is a state line (code 2), then a log for step 1. VAV-102's failed save
  // raises NeuronError before its log with ok 0. The list ends with state -1.
  EXPECT_EQ(lines_, QStringList({"state 1 VAV-101 2", "log 1 VAV-101 1", "state 2 VAV-102 2", "error VAV-102 1",
                                 "log 0 VAV-102 1", "state 3 VAV-103 2", "log 1 VAV-103 1", "state -1 VAV-103 2"}));
  // The snapshot is stored per Neuron ID: configuration value 0 is 0190, and writable variable 1
  // is five zero bytes.
  auto saved = flashsvc::ReadSnapshot("05C1A2000101");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->configValues.value(0), QByteArray::fromHex("0190"));
  EXPECT_EQ(saved->writableVariables.value(1), QByteArray::fromHex("0000000000"));

  // A cancel from inside an event ends the save after that device; the end still comes.
  lines_.clear();
  // A Cancel from inside the first status log stops the run before VAV-102, yet the end state (-1)
  // still follows.
  auto sub = dm->DownloadStatusLog.subscribe(
      [&](bool, const std::shared_ptr<DownloadDeviceInfo>&, DownloadStep) { dm->Cancel(); });
  dm->SaveConfiguration(list, list->Count());
  EXPECT_EQ(lines_, QStringList({"state 1 VAV-101 2", "log 1 VAV-101 1", "state -1 VAV-101 2"}));
}

TEST_F(FlashServicesTest, NeuronTransferNeedsTheDriverThenReportsInsideTheCall) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102")});
  StartLink();
  auto dm = Manager();
  ListenNeuron(*dm);
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe")});

  // The link services still hold the interface's driver.
  dm->DownloadImage(list, true);
  EXPECT_EQ(lines_, QStringList({"driver", "log 0 VAV-101 3", "log 0 VAV-102 3", "state -1 VAV-102 6"}));
  EXPECT_EQ(dm->Devices()->Count(), 0);

  fs_->StopLinkServices();
  // Stopping the link services and closing these services frees the driver for the transfer.
  FNServicesGlobal::FNServices()->Close();
  lines_.clear();
  dm->DownloadImage(list, true);
  // The transfer reports state code 6 and step 3 for each device.
  EXPECT_EQ(lines_, QStringList({"state 1 VAV-101 6", "log 1 VAV-101 3", "state 2 VAV-102 6", "log 1 VAV-102 3",
                                 "state -1 VAV-102 6"}));
  ASSERT_EQ(dm->Devices()->Count(), 2);
  // Devices holds the caller's own records, not copies made from them.
  EXPECT_EQ(dm->Devices()->At(0), list->At(0)) << "the records the caller made";
  const lonsim::Device* d = net->findDevice("05C1A2000101");
  EXPECT_EQ(d->firmwareRevision, "2.10");
  EXPECT_EQ(d->image.name, "V.nxe");
  EXPECT_EQ(d->image.size, 16 * 1024);
  EXPECT_EQ(d->image.checksum, ReadImageFile(images_ + "/V.nxe").imageCrc()) << "the device holds the file's image";
  // After the transfer the device holds the file's image and revision, and stays at mode 2 until
  // it is added back.
  EXPECT_EQ(d->mode, 2) << "unconfigured until it is added back";

  // The loader's texts: the milestones, and write reports spread over the image.
  EXPECT_EQ(loader_.first(), "1 Opening driver");
  EXPECT_TRUE(loader_.contains("1 Information:Setting device in application less state"));
  EXPECT_TRUE(loader_.contains("2 Information:Download of [V.nxe] to 05C1A2000102 started"));
  EXPECT_TRUE(loader_.contains("2 Information:Reseting device"));
  const int writes = loader_.filter("1 Information:Writing device's memory at 0x").size();
  const qint64 nxeBytes = QFileInfo(images_ + "/V.nxe").size();
  // The write reports grow with the size of the NXE file. For example, a 5000-byte file gives
  // qRound(2.0) = 2, and 48 × 2 = 96 reports.
  EXPECT_EQ(writes, 48 * qRound(nxeBytes / 2500.0)) << nxeBytes;
}

TEST_F(FlashServicesTest, TheTransferTimeFollowsTheChannelsBitRate) {
  // Each call installs a fresh network on the named channel, with no link services running, so the
  // driver is free.
  auto transferMs = [&](const QString& channel) {
    auto net = UseNetwork({Device("05C1A2000101", "VAV-101")}, {}, channel);
    auto dm = Manager();
    auto list = List({Record(*net->findDevice("05C1A2000101"), "V.nxe")});
    const auto before = now();
    dm->DownloadImage(list, true);
    EXPECT_EQ(dm->Devices()->Count(), 1) << channel.toStdString();
    return now() - before;
  };
  const auto slow = transferMs("FT-10");
  const auto fast = transferMs("TP/XF-1250");
  // 16 KiB in 256 writes of 64 bytes: each the write and its answer on the
  // channel, then 10 ms for the device to program it; a few messages around.
  auto expected = [](int bitRate) {
    lonsim::Channel c;
    c.bitRate = bitRate;
    // Each write costs its 68 bytes on the channel plus a 2-byte answer, then 10 ms of
    // programming. The 256 × 10 = 2560 ms of programming is the same on both channels.
    return 256 * (c.transferUs(4 + 64) + c.transferUs(2)) / 1000 + 256 * 10;
  };
  EXPECT_NEAR(slow, expected(78125), 40) << "FT-10";
  EXPECT_NEAR(fast, expected(1250000), 40) << "TP/XF-1250";
  // The pieces are the network's Neuron blocks, each one block message.
  EXPECT_EQ(16 * 1024 / lonsim::Network::kNeuronBlockBytes, 256);
  const auto blocks = lonsim::Network::Current()->traceOf("NeuronBlock", "05C1A2000101");
  ASSERT_EQ(blocks.size(), 256);
  EXPECT_EQ(blocks.first().bytes, 4 + lonsim::Network::kNeuronBlockBytes);
  // Only the channel's share differs between the two runs, so the slower channel must take over
  // 1.9 s longer.
  EXPECT_GT(slow - fast, 1900) << "the channel's share shrinks with the bit rate";
}

TEST_F(FlashServicesTest, ADeviceThatStopsAnsweringDuringTheTransferFailsAlone) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101",
                                {{"faults", QJsonObject{{"stopsAnswering", QJsonObject{{"step", "NeuronDownload"},
                                                                                       {"when", "during"},
                                                                                       {"atBlock", 40}}}}}}),
                         Device("05C1A2000102", "VAV-102")});
  auto dm = Manager();
  ListenNeuron(*dm);
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe")});
  dm->DownloadImage(list, true);
  // VAV-101 fails at block 40 with NeuronError and ok 0, yet VAV-102 is still transferred.
  EXPECT_EQ(lines_, QStringList({"state 1 VAV-101 6", "error VAV-101 3", "log 0 VAV-101 3", "state 2 VAV-102 6",
                                 "log 1 VAV-102 3", "state -1 VAV-102 6"}));
  EXPECT_EQ(dm->Devices()->Count(), 1);
  // The broken-off device stays applicationless (mode 3) with no firmware revision.
  EXPECT_EQ(net->findDevice("05C1A2000101")->mode, 3) << "left applicationless";
  EXPECT_EQ(net->findDevice("05C1A2000101")->firmwareRevision, "") << "the broken-off load took the old one";
  // TransferError keeps each device's outcome by Neuron ID. Number 0 means it got through.
  EXPECT_EQ(dm->TransferError("05C1A2000101").number(), lonsim::err::NoAnswer);
  EXPECT_EQ(dm->TransferError("05C1A2000102").number(), 0);
  // The loader reports the failure as error 1301 with the device's Neuron ID.
  EXPECT_TRUE(loader_.contains("1 Error:Error 1301: Device 05C1A2000101 stopped answering during the transfer"));
}

TEST_F(FlashServicesTest, AFailedTransferEndsTheDownloadWhenTheCallerAsksAsItsStepStatusSays) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101",
                                {{"faults", QJsonObject{{"stopsAnswering", QJsonObject{{"step", "NeuronDownload"},
                                                                                       {"when", "during"},
                                                                                       {"atBlock", 40}}}}}}),
                         Device("05C1A2000102", "VAV-102"), Device("05C1A2000103", "VAV-103")});
  auto dm = Manager();
  ListenNeuron(*dm);
  // The caller ends the download on a failed step whose status says so.
  auto sub = dm->NeuronError.subscribe([&](const std::shared_ptr<DownloadDeviceInfo>& r, DownloadStep step) {
    // The caller cancels only when the failed step's status says it ends the download.
    if (r->DownloadDevice()->StepStatus(step) == StepStatusCode::EndsDownload) dm->Cancel();
  });
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe"),
            Record(*net->findDevice("05C1A2000103"), "V.nxe")});
  dm->DownloadImage(list, true);
  // DownloadTerminated reports 0 devices done and the device it ended on. The run then closes with
  // state -1 for that device.
  EXPECT_EQ(lines_, QStringList({"state 1 VAV-101 6", "error VAV-101 3", "log 0 VAV-101 3", "terminated 0 VAV-101",
                                 "state -1 VAV-101 6"}))
      << "the other devices are not attempted";
  EXPECT_EQ(dm->Devices()->Count(), 0);
  for (const char* other : {"05C1A2000102", "05C1A2000103"}) {
    // The untouched devices keep firmware 2.01 and mode 4.
    EXPECT_EQ(net->findDevice(other)->firmwareRevision, "2.01") << other;
    EXPECT_EQ(net->findDevice(other)->mode, 4) << other;
  }
}

TEST_F(FlashServicesTest, AnImageSetChangedAfterItWasConfirmedIsNotSent) {
  const QString pvc100 = "99F3A75202030410";
  struct Case {
    const char* what;
    std::function<void(const QString& folder)> change;  // done after the confirmation; nothing: none
    bool afterTheFirstDevice;                           // done once the first device is transferred
  };
  // "written again with the same bytes" counts as unchanged. The last case changes the NXE after
  // VAV-101 is reported, so VAV-101 is sent and VAV-102 is not.
  const Case cases[] = {
      {"nothing changed", nullptr, false},
      {"written again with the same bytes",
       [&](const QString& f) {
         flashtest::Write(f, "V.nxe", flashtest::Nxe(pvc100, "PVC-100", "PVC-100 VAV", "2.10", 16 * 1024));
       },
       false},
      {"the NXE replaced by another revision",
       [&](const QString& f) {
         flashtest::Write(f, "V.nxe", flashtest::Nxe(pvc100, "PVC-100", "PVC-100 VAV", "2.20", 16 * 1024, 9));
       },
       false},
      {"the XIF replaced",
       [&](const QString& f) {
         flashtest::Write(f, "V.xif", flashtest::Xif(pvc100, "PVC-100", "PVC-100 VAV", "2.20"));
       },
       false},
      {"the NXE removed", [](const QString& f) { QFile::remove(f + "/V.nxe"); }, false},
      {"the NXE replaced between two devices",
       [&](const QString& f) {
         flashtest::Write(f, "V.nxe", flashtest::Nxe(pvc100, "PVC-100", "PVC-100 VAV", "2.20", 16 * 1024, 9));
       },
       true},
  };
  const QByteArray original = [&] {
    QFile f(images_ + "/V.nxe");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  for (const Case& c : cases) {
    // Every pass first restores the confirmed XIF and the original NXE bytes, so the cases stay
    // independent.
    flashtest::Write(images_, "V.xif", flashtest::Xif(pvc100, "PVC-100", "PVC-100 VAV", "2.10"));
    {
      QFile f(images_ + "/V.nxe");
      f.open(QIODevice::WriteOnly);
      f.write(original);
    }
    auto net = UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102")});
    auto dm = Manager();
    lines_.clear();
    loader_.clear();
    // Subscriptions from the previous pass are dropped before this pass's manager is listened to.
    subs_.clear();
    ListenNeuron(*dm);
    // The set as the technician confirmed it.
    const auto confirmed = fs_->ImageFileCatalog()->ImageFilesInfoByName("V.nxe");
    auto list =
        List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe")});
    // Every record gets the set as read before any change. The transfer compares the files against
    // this set.
    for (const auto& r : *list) r->setImageFiles(confirmed);
    const bool changes = c.change != nullptr;
    if (changes && !c.afterTheFirstDevice) c.change(images_);
    platform::Subscription between;
    if (c.afterTheFirstDevice)
      between = dm->DownloadStatusLog.subscribe([&](bool, const std::shared_ptr<DownloadDeviceInfo>& r, DownloadStep) {
        if (r->Name() == "VAV-101") c.change(images_);
      });
    dm->DownloadImage(list, true);

    const bool sameBytes = QString(c.what).startsWith("written again");
    // For example, with "the NXE replaced between two devices": changes and afterTheFirstDevice
    // are true, so firstSent is true and secondSent is false.
    const bool firstSent = !changes || sameBytes || c.afterTheFirstDevice;
    const bool secondSent = !changes || sameBytes;
    // A device that is not sent still gets its state and log lines, but no NeuronError.
    EXPECT_EQ(lines_,
              QStringList({"state 1 VAV-101 6", QString("log %1 VAV-101 3").arg(firstSent ? 1 : 0), "state 2 VAV-102 6",
                           QString("log %1 VAV-102 3").arg(secondSent ? 1 : 0), "state -1 VAV-102 6"}))
        << c.what << ": no NeuronError, nothing happened to a device not sent";
    const std::pair<const char*, bool> devices[] = {{"05C1A2000101", firstSent}, {"05C1A2000102", secondSent}};
    for (const auto& [nid, sent] : devices) {
      const lonsim::Device* d = net->findDevice(nid);
      EXPECT_EQ(d->firmwareRevision, sent ? "2.10" : "2.01") << c.what << " " << nid;
      EXPECT_EQ(d->mode, sent ? 2 : 4) << c.what << " " << nid << ": a device not sent is left as it was";
      // A sent device has NeuronBlock messages in the network trace, and a device not sent has
      // none.
      EXPECT_TRUE(net->traceOf("NeuronBlock", nid).isEmpty() != sent) << c.what << " " << nid;
      const platform::Error e = dm->TransferError(nid);
      EXPECT_EQ(e.number(), sent ? 0 : lonsim::err::ImageChanged) << c.what << " " << nid;
      if (!sent) {
        EXPECT_TRUE(e.description().startsWith("The image file V.") &&
                    e.description().contains("was changed after the image set was confirmed"))
            << e.description().toStdString();
        // The loader counts error 1308 lines over the whole run. When neither device is sent there
        // are two, otherwise one.
        EXPECT_EQ(loader_.filter(QString("Error:Error 1308: The image file V.")).size(), sent ? 0 : (firstSent ? 1 : 2))
            << c.what;
      }
    }
    // The services end inside the loop, and neuronStarted_ is cleared so the next pass's Manager
    // starts them afresh.
    FNServicesGlobal::Term();
    neuronStarted_ = false;
  }
}

TEST_F(FlashServicesTest, ACancelFinishesTheDeviceInTransferAndDropsTheRest) {
  auto net = UseNetwork(
      {Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102"), Device("05C1A2000103", "VAV-103")});
  auto dm = Manager();
  ListenNeuron(*dm);
  bool cancelled = false;
  // The technician's Cancel arrives while the first device is being written.
  auto sub = dm->NLControlStatus.subscribe([&](int, const QString& text) {
    if (!cancelled && text.contains("Writing")) {
      cancelled = true;
      // The Cancel is scheduled 100 ms after the first write report, so it arrives while VAV-101
      // is still being written.
      platform::CurrentClock().schedule(100, [&] { dm->Cancel(); });
    }
  });
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe"),
            Record(*net->findDevice("05C1A2000103"), "V.nxe")});
  dm->DownloadImage(list, true);
  // The device being written is finished ("log 1"), DownloadTerminated reports one done, and
  // VAV-102 and VAV-103 are not attempted.
  EXPECT_EQ(lines_,
            QStringList({"state 1 VAV-101 6", "log 1 VAV-101 3", "terminated 1 VAV-101", "state -1 VAV-101 6"}));
  EXPECT_EQ(dm->Devices()->Count(), 1);
  EXPECT_EQ(net->findDevice("05C1A2000101")->firmwareRevision, "2.10");
  EXPECT_EQ(net->findDevice("05C1A2000102")->firmwareRevision, "2.01");
}

TEST_F(FlashServicesTest, RestoreWritesTheSavedConfigurationBack) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"),
                         Device("05C1A2000102", "VAV-102", {{"faults", QJsonObject{{"restoreConfigFails", true}}}}),
                         Device("05C1A2000103", "VAV-103")});
  StartLink();
  auto dm = Manager();
  auto cm = FNServicesGlobal::FNServices()->ConfigManager();
  Listen(*cm);
  // The value saved is 01F4. Setting it back to 0190 after the save lets the restore show that it
  // writes 01F4.
  net->editDevice("05C1A2000101")->configProperties[0].value = QByteArray::fromHex("01F4");
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe"),
            Record(*net->findDevice("05C1A2000103"), "V.nxe")});
  dm->SaveConfiguration(list, list->Count());
  net->editDevice("05C1A2000101")->configProperties[0].value = QByteArray::fromHex("0190");  // as an image resets it
  QFile::remove(flashsvc::SnapshotPath("05C1A2000103"));                                     // never saved
  cm->RestoreConfiguration(list, list->Count());
  // Restore reports state code 11 and step 7. VAV-102's restore fails, and VAV-103 fails because
  // it has no snapshot.
  EXPECT_EQ(lines_, QStringList({"state 1 VAV-101 11", "log 1 VAV-101 7", "state 2 VAV-102 11", "log 0 VAV-102 7",
                                 "state 3 VAV-103 11", "log 0 VAV-103 7", "state -1 VAV-103 11"}));
  EXPECT_EQ(net->findDevice("05C1A2000101")->configProperties[0].value, QByteArray::fromHex("01F4"));
}

TEST_F(FlashServicesTest, DirectoryAndDownloadDevices) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"), HostDevice("05C1A2000201", "VAV-201"),
                         Device("0B2200A10001", "Sensor", {{"programId", "8000010A12030401"}, {"model", "RS-20"}}),
                         Device("05C1A2000103", "Router", {{"kind", 2}})});
  auto dir = fs_->DeviceDirectory();
  // The router (kind 2) is left out, so the directory holds three of the four devices.
  EXPECT_EQ(dir->AllEntries()->Count(), 3) << "application devices only";
  EXPECT_EQ(dir->EntriesByModel("PVC-200H")->Count(), 1);
  auto others = dir->EntriesByProgramID("8000010A12030401");
  ASSERT_EQ(others->Count(), 1);
  EXPECT_EQ(others->Item("0B2200A10001")->Name(), "Sensor");
  EXPECT_EQ(dir->DeviceIDOf("05C1A2000101"), net->findDevice("05C1A2000101")->deviceId);
  EXPECT_EQ(dir->ProgramIDOf("05C1A2000101"), "99F3A75202030410");
  auto link = StartLink(false);
  bool accepted = false;
  link->RemoveLinkDevice("05C1A2000101", "", "", accepted);
  // After a removal from the link, DeviceIDOf returns an empty string, as it does for an unknown
  // Neuron ID.
  EXPECT_EQ(dir->DeviceIDOf("05C1A2000101"), "") << "a removed device has left the directory";
  EXPECT_EQ(dir->DeviceIDOf("FFFFFFFFFFFF"), "");

  auto neuron = fs_->CreateDownloadDevice("V.nxe", "99F3A75202030410", false, false, "");
  ASSERT_TRUE(neuron);
  // An NXE set gives image kind 1.
  EXPECT_EQ(neuron->ImageKind(), 1);
  EXPECT_TRUE(fs_->CreateDownloadDevice("H.nxe", "99F3A75205030420", false, false, "-1"));
  // An IMG needs a host processor: without the host flag no download device is made.
  EXPECT_EQ(fs_->CreateDownloadDevice("HO.img", "99F3A75205030420", false, false, "3"), nullptr) << "no host processor";
  EXPECT_TRUE(fs_->CreateDownloadDevice("HO.img", "99F3A75205030420", true, false, "3"));
  EXPECT_EQ(fs_->CreateDownloadDevice("Missing.nxe", "99F3A75202030410", false, false, ""), nullptr);
  flashtest::Write(images_, "Lone.nxe", flashtest::Nxe("99F3A75202030410", "PVC-100", "VAV", "2.10", 1000));
  // Lone.nxe has no XIF beside it, so no download device is made for it.
  EXPECT_EQ(fs_->CreateDownloadDevice("Lone.nxe", "99F3A75202030410", false, false, ""), nullptr)
      << "an incomplete set";
  auto r = Record(*net->findDevice("05C1A2000101"), "V.nxe");
  net->editDevice("05C1A2000101")->location[0] = "Floor 3";
  // The record's location is read from the network each time, so a change after the record was
  // made shows.
  EXPECT_EQ(r->Location(0), "Floor 3") << "the location the network knows";
}

// A listener that raises into a save, a transfer or a restore: the failure
// reaches the caller, and the manager, the driver and the step are released
// on the way out, so the next call works.
TEST_F(FlashServicesTest, AListenerThatRaisesLeavesNothingHeld) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102")});
  auto dm = Manager();
  auto cm = FNServicesGlobal::FNServices()->ConfigManager();
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe")});
  const QString nid = "05C1A2000101";
  struct Case {
    const char* what;
    std::function<void()> call;
    platform::Event<bool, const std::shared_ptr<DownloadDeviceInfo>&, DownloadStep>* log;
    int step;
  } cases[] = {
      {"save", [&] { dm->SaveConfiguration(list, 2); }, &dm->DownloadStatusLog, 1},
      {"transfer", [&] { dm->DownloadImage(list, true); }, &dm->DownloadStatusLog, 3},
      {"restore", [&] { cm->RestoreConfiguration(list, 2); }, &cm->DownloadStatusLog, 7},
  };
  for (const Case& c : cases) {
    {
      // The raising subscription lives only inside this block, so the retry below runs without it.
      auto raising = c.log->subscribe([](bool, const std::shared_ptr<DownloadDeviceInfo>&, DownloadStep) {
        platform::Raise(1234, "The listener failed");
      });
      long number = 0;
      try {
        c.call();
      } catch (const platform::Error& e) {
        number = e.number();
      }
      EXPECT_EQ(number, 1234) << c.what << ": the listener's failure reaches the caller";
    }
    // After the failure, the device's current step is cleared and the driver can be opened again,
    // which shows that both were released.
    EXPECT_EQ(net->findDevice(nid)->runtime.step, "") << c.what << ": the step is over";
    short handle = -1;
    EXPECT_EQ(helpers::ldv_open(helpers::LonTalkSettings().NetworkInterface(), handle), helpers::LDV_OK)
        << c.what << ": the driver was let go";
    helpers::ldv_close(handle);
    // The manager is not left running: the next call goes through.
    lines_.clear();
    Listen(*dm);
    Listen(*cm);
    // The second call goes through and logs VAV-102 as ok for the same step.
    EXPECT_NO_THROW(c.call()) << c.what;
    EXPECT_TRUE(lines_.contains(QString("log 1 VAV-102 %1").arg(c.step)))
        << c.what << ": " << lines_.join(", ").toStdString();
    subs_.clear();
    if (c.step == 3) {  // back on the link for the restore
      // After a transfer the devices must wait out their reset and go back on the link before the
      // restore can reach them.
      clock_->RunFor(2 * net->findDevice(nid)->resetMs);
      for (const char* n : {"05C1A2000101", "05C1A2000102"}) net->addToLink(n);
    }
  }
}

TEST_F(FlashServicesTest, ASaveATransferAndARestoreLetWindowMessagesThroughEveryQuarterSecond) {
  // VAV-101 carries 400 configuration properties (about two seconds of channel
  // time to save or restore); VAV-102 does not answer (a second's time-out a message).
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101"), Device("05C1A2000102", "VAV-102")});
  for (int i = 0; i < 400; ++i)
    net->editDevice("05C1A2000101")
        ->configProperties.append({QString("nciTable%1").arg(i), 0, 0, QByteArray(31, char(i % 200 + 1)), {}, true});
  // VAV-102 does not answer, so each of its messages waits for its time-out.
  net->setAnswering("05C1A2000102", false);
  StartLink();
  auto dm = Manager();
  auto cm = FNServicesGlobal::FNServices()->ConfigManager();
  auto list =
      List({Record(*net->findDevice("05C1A2000101"), "V.nxe"), Record(*net->findDevice("05C1A2000102"), "V.nxe")});
  // A window message that asks to be taken every 50 ms: the longest it waited during the call.
  auto longestWait = [&](const char* what, const std::function<void()>& call) {
    SCOPED_TRACE(what);
    std::int64_t longest = 0;
    int turns = 0;
    platform::CallbackId next = 0;
    // Each probe records how late it ran against its due time, then schedules the next one 50 ms
    // ahead.
    std::function<void(std::int64_t)> probe = [&](std::int64_t due) {
      longest = std::max(longest, now() - due);
      ++turns;
      next = platform::CurrentClock().schedule(50, [&, at = now() + 50] { probe(at); });
    };
    next = platform::CurrentClock().schedule(50, [&, at = now() + 50] { probe(at); });
    const auto before = now();
    call();
    // The pending probe is cancelled after the call so it does not run into the next measurement.
    platform::CurrentClock().cancel(next);
    EXPECT_GT(now() - before, 1500) << "the call takes its time";
    // The probes must have run more than once per 250 ms of the call.
    EXPECT_GT(turns, (now() - before) / 250);
    return longest;
  };
  // No probe may wait longer than the network's pump interval during the call.
  EXPECT_LE(longestWait("save", [&] { dm->SaveConfiguration(list, list->Count()); }), lonsim::Network::kPumpEveryMs);
  EXPECT_TRUE(flashsvc::ReadSnapshot("05C1A2000101"));
  // The last entry is zeroed so the restore has to write it back.
  net->editDevice("05C1A2000101")->configProperties.last().value.fill(0);
  EXPECT_LE(longestWait("restore", [&] { cm->RestoreConfiguration(list, list->Count()); }),
            lonsim::Network::kPumpEveryMs);
  EXPECT_EQ(net->findDevice("05C1A2000101")->configProperties.last().value, QByteArray(31, char(399 % 200 + 1)));
  // The transfer needs the driver, so the link services stop and these services close first.
  fs_->StopLinkServices();
  FNServicesGlobal::FNServices()->Close();
  EXPECT_LE(longestWait("transfer", [&] { dm->DownloadImage(list, true); }), lonsim::Network::kPumpEveryMs);
  // Only VAV-101 answers, so only its record is transferred.
  EXPECT_EQ(dm->Devices()->Count(), 1);
}

TEST_F(FlashServicesTest, ASavedConfigurationOfTheWrongShapeIsNotRestored) {
  auto net = UseNetwork({Device("05C1A2000101", "VAV-101")});
  StartLink();
  auto dm = Manager();
  auto cm = FNServicesGlobal::FNServices()->ConfigManager();
  auto list = List({Record(*net->findDevice("05C1A2000101"), "V.nxe")});
  dm->SaveConfiguration(list, list->Count());
  const QString path = flashsvc::SnapshotPath("05C1A2000101");
  // Each case completes this start: a valid header followed by a broken body.
  const QByteArray start = R"({"format": 1, "neuronId": "05C1A2000101", )";
  const std::pair<QByteArray, const char*> cases[] = {
      {R"("networkVariables": {}})", "configProperties: expected an array, found nothing"},
      {R"("configProperties": {"0": "0190"}, "networkVariables": {}})",
       "configProperties: expected an array, found an object"},
      {R"("configProperties": ["0190"]})", "networkVariables: expected an object, found nothing"},
      {R"("configProperties": ["0190"], "networkVariables": ["00"]})",
       "networkVariables: expected an object, found an array"},
      {R"("configProperties": ["0190", "01G0"], "networkVariables": {}})",
       "configProperties[1]: a value is not hexadecimal text"},
  };
  Listen(*cm);
  for (const auto& [rest, message] : cases) {
    SCOPED_TRACE(message);
    platform::testing::WriteAll(path, start + rest);
    try {
      flashsvc::ReadSnapshot("05C1A2000101");
      ADD_FAILURE() << "read";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 321);
      // The error is numbered 321, and its description names the file and the first field that is
      // wrong.
      EXPECT_EQ(e.description(), path + ": " + message);
    }
    lines_.clear();
    net->editDevice("05C1A2000101")->configProperties[0].value = QByteArray::fromHex("0190");
    cm->RestoreConfiguration(list, list->Count());
    // A snapshot that cannot be read fails that device's restore with ok 0, and the run still ends
    // with state -1.
    EXPECT_EQ(lines_, QStringList({"state 1 VAV-101 11", "log 0 VAV-101 7", "state -1 VAV-101 11"}));
  }
  // Empty lists are a device without such points, restored as saved.
  platform::testing::WriteAll(path, start + R"("configProperties": [], "networkVariables": {}})");
  // Empty arrays and objects are read without error and give empty values.
  EXPECT_TRUE(flashsvc::ReadSnapshot("05C1A2000101")->configValues.isEmpty());
}
