// What a download run leaves behind, checked against the simulated boxes one
// by one: no device is reported downloaded that was not, every box the run
// took off the link or emptied is back and configured as before (or named
// as left broken), and a saved configuration is never lost: a cancel at
// every point of each image kind, runs that can download nothing, a box
// that refuses to leave the link, a transfer service that fails, a load
// broken off and the next run, and the end of the program during a host
// transfer.
#include "flashwizard/engine/saved_configuration.h"
#include "flashwizard/engine/tests/download_sequence_fixture.h"
#include "outside/flash/config_store.h"
#include "platform/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>

using flashsvc::FSServicesGlobal;

namespace fdwtest {
namespace {

class DownloadRecovery : public DownloadSequence {
 protected:
  // Notes every box's revision before the run.
  void NoteRevisions() {
    for (const char* nid : {kA, kB, kC}) before[nid] = Revision(nid);
  }
  // The names under a summary heading, up to the next empty line.
  QStringList NamesUnder(const QString& heading) const {
    QStringList names;
    const QStringList& lines = wizard->s5Lines;
    const int at = lines.lastIndexOf(heading);
    if (at < 0) return names;
    for (int i = at + 1; i < lines.size() && lines[i].startsWith("   "); ++i) names << lines[i].mid(3);
    return names;
  }
  // The boxes the summary names as downloaded.
  QStringList SummaryDownloaded() const {
    const QStringList& lines = wizard->s5Lines;
    if (lines.lastIndexOf("Download completed successfully.") >= 0) return {"VAV-301", "VAV-302", "VAV-303"};
    return NamesUnder("Download completed successfully for device(s):");
  }
  // Every box is on the link, configured online, with the configuration it
  // started with. One the summary names as downloaded has the new image;
  // any other has its old one, or is named as having errors.
  void ExpectEveryBoxWhole(const std::string& what, const QString& newRevision) {
    const QStringList ok = SummaryDownloaded();
    const QStringList failed = NamesUnder("The following device(s) had errors during the download:");
    for (const char* nid : {kA, kB, kC}) {
      const lonsim::Device* d = network->findDevice(nid);
      const std::string box = what + " " + d->name.toStdString();
      EXPECT_TRUE(d->onLink) << box << ": back on the link";
      EXPECT_EQ(d->mode, 4) << box;
      EXPECT_EQ(d->subMode, 0) << box;
      EXPECT_EQ(Configuration(nid), InitialConfiguration(nid)) << box << ": configured as before";
      EXPECT_FALSE(fdw::RestorePending(nid)) << box << ": no saved configuration waits for it";
      const bool downloaded = ok.contains(d->name);
      EXPECT_EQ(Downloaded(nid), downloaded) << box << ": the log and the summary agree";
      if (downloaded) {
        EXPECT_EQ(Revision(nid), newRevision) << box;
      } else {
        EXPECT_TRUE(Revision(nid) == before[nid] || failed.contains(d->name))
            << box << ": changed, but not named with errors";
      }
    }
  }
  // The next start of the program on the same boxes, each box's faults
  // gone: discovery, then the image set `file` (of kind k) to box nid alone,
  // whose status the target list shows as status; the technician cancels
  // at the line cancelAt.
  void NextRun(int k, const char* file, const char* nid, const QString& status = "Available",
               const QString& cancelAt = QString()) {
    const auto boxes = network;
    Restart();
    lonsim::Network::SetCurrent(boxes);
    network = boxes;
    for (const char* each : {kA, kB, kC}) {
      network->editDevice(each)->faults = lonsim::DeviceFaults{};
      network->editDevice(each)->answers = true;
    }
    OpenLink();
    ASSERT_TRUE(Discover());
    kind = k;
    auto fs = FSServicesGlobal::FSServices();
    const auto entry = fs->DeviceDirectory()->AllEntries()->Item(nid);
    selected = std::make_shared<CFDDownloadStateMgr::SelectedDevices>();
    selected->Add(entry, nid);
    hostInfo = std::make_shared<CFDDownloadStateMgr::HostDeviceInfos>();
    if (k != 1) hostInfo->Add(std::make_shared<flashsvc::HostDeviceInfo>(12, "1.10", "", false, 3), entry->DeviceID());
    imageSet = fs->ImageFileCatalog()->ImageFilesInfoByName(file);
    imgInfo = k == 1 ? nullptr : fs->ImageFileCatalog()->ImgFileInfoByName(imageSet->ImgFileName());
    wizardStateMgr->deviceStatuses[entry->DeviceID()] = status;
    wizard->s5Lines.clear();
    bool cancelled = false;
    if (!cancelAt.isEmpty())
      wizard->onS5Line = [&](const QString& line) {
        if (cancelled || line != cancelAt) return;
        cancelled = true;
        sequence->CancelDwnldSeq();
      };
    Run();
    wizard->onS5Line = nullptr;
    EXPECT_EQ(cancelled, !cancelAt.isEmpty()) << "the line to cancel at was written";
  }
  // The next run, of kind k with the image set file, downloads VAV-302 and
  // gives it the configuration it started with; nothing waits for it then.
  void ExpectTheNextRunRestoresTheFirstConfiguration(int k, const char* file) {
    NextRun(k, file, kB);
    EXPECT_EQ(Tail(5), kSuccess) << Summary();
    EXPECT_EQ(Configuration(kB), InitialConfiguration(kB));
    EXPECT_FALSE(fdw::RestorePending(kB));
  }
  std::string Summary() const { return wizard->s5Lines.join("\n").toStdString(); }
  static QString NewRevision(int kind) { return kind == 1 ? "2.10" : kind == 2 ? "1.21" : "3.20"; }

  std::map<QString, QString> before;
};

TEST_F(DownloadRecovery, ACancelAtAnyPointLeavesEveryBoxDownloadedOrAsItWasAndTheSummarySaysWhich) {
  struct Case {
    int kind;
    QString at;  // the line at which the technician cancels
  };
  const Case cases[] = {
      {1, "Saving device configuration from VAV-302..."},  {1, "Removing VAV-302..."},
      {1, "Transferring NXE file to VAV-302..."},          {1, "Adding VAV-302..."},
      {1, "Restoring device configuration to VAV-302..."}, {2, "Saving device configuration from VAV-302..."},
      {2, "Transferring IMG file to VAV-302..."},          {2, "Adding VAV-302..."},
      {2, "Restoring device configuration to VAV-302..."}, {3, "Removing VAV-302..."},
      {3, "Transferring NXE file to VAV-302..."},          {3, "Adding VAV-302..."},
      {3, "Transferring IMG file to VAV-302..."},          {3, "Restoring device configuration to VAV-302..."},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.kind) + " at " + c.at.toStdString();
    Start(c.kind);
    NoteRevisions();
    bool cancelled = false;
    wizard->onS5Line = [&](const QString& line) {
      if (cancelled || line != c.at) return;
      cancelled = true;
      sequence->CancelDwnldSeq();
    };
    Run();
    ASSERT_TRUE(cancelled) << what;
    ExpectEveryBoxWhole(what, NewRevision(c.kind));
    EXPECT_EQ(wizard->s5Captions.count("Download complete"), 1) << what << ": one summary";
    if (c.at.startsWith("Removing") && c.kind == 1) {
      EXPECT_EQ(Tail(1), QStringList({"No target devices have been downloaded."})) << what << "\n" << Summary();
      EXPECT_TRUE(wizard->s5Lines.filter("Transferring").isEmpty()) << what << ": nothing is loaded";
    }
    Restart();
    UseImageFolder();
  }
}

TEST_F(DownloadRecovery, EveryBoxKeepsItsOwnConfigurationValuesAcrossADownloadOfEachKind) {
  for (int kind : {1, 2, 3}) {
    Start(kind);
    NoteRevisions();
    // Each new application, Neuron or host, starts on the image's defaults:
    // only the restore brings each box's own values back.
    QStringList beforeRestore;
    wizard->onS5Line = [&](const QString& line) {
      for (const char* nid : {kA, kB, kC})
        if (line == "Restoring device configuration to " + network->findDevice(nid)->name + "...")
          beforeRestore << Configuration(nid);
    };
    Run();
    wizard->onS5Line = nullptr;
    EXPECT_EQ(beforeRestore, QStringList(3, "0190 0000")) << kind << "\n" << Summary();
    EXPECT_EQ(Tail(5), kSuccess) << kind << "\n" << Summary();
    ExpectEveryBoxWhole(std::to_string(kind), NewRevision(kind));
    for (const char* nid : {kA, kB, kC}) EXPECT_EQ(Revision(nid), NewRevision(kind)) << kind << " " << nid;
    Restart();
    UseImageFolder();
  }
}

TEST_F(DownloadRecovery, AnImageFileReplacedAfterTheConfirmationIsSentToNoBoxAndTheLineSaysWhy) {
  Start(1);
  NoteRevisions();
  // Another image of the same size and name, put in place after the set was read.
  const QString nxePath = flashsvc::ImageFileCatalog().ImageFolder() + "/PVC100.nxe";
  flashsvc::ImageFile nxe = flashsvc::ReadImageFile(nxePath);
  nxe.image = flashsvc::MakeImageBytes(nxe.image.size(), 7);
  flashsvc::WriteImageFile(nxePath, nxe);
  Run();
  EXPECT_TRUE(SummaryDownloaded().isEmpty()) << Summary();
  EXPECT_EQ(wizard->s5Lines.filter("Error 1308:").size(), 3) << Summary();
  EXPECT_EQ(wizard->s5Lines.filter("Error 1308:").value(0).contains("PVC100.nxe"), true) << Summary();
  ExpectEveryBoxWhole("replaced", "2.10");
  for (const char* nid : {kA, kB, kC}) EXPECT_EQ(Revision(nid), before[nid]) << nid;
  Restart();
  UseImageFolder();
}

TEST_F(DownloadRecovery, ARunThatCanDownloadNothingSaysSoAndWhyAndOneSilentHostTargetDropsOnlyItself) {
  // The image set lost a file after it was confirmed.
  Start(1);
  NoteRevisions();
  ASSERT_TRUE(QFile::remove(flashsvc::ImageFileCatalog().ImageFolder() + "/PVC100.xif"));
  Run();
  EXPECT_TRUE(wizard->s5Lines.contains(
      "Error: The image files are no longer as they were when the download was confirmed, and cannot be used:"))
      << Summary();
  EXPECT_FALSE(wizard->s5Lines.contains("Download completed successfully.")) << Summary();
  const QStringList nothing = {"",
                               "No target devices have been downloaded.",
                               "",
                               "The following device(s) had errors during the download:",
                               "   VAV-301",
                               "   VAV-302",
                               "   VAV-303",
                               "",
                               "Important: Devices with errors may require another flash download and/or",
                               "service with Palix LonTalk. See Help for details."};
  EXPECT_EQ(Tail(nothing.size()), nothing) << Summary();
  EXPECT_FALSE(MMain::FDLogMgr()->DownloadSuccess(QString()));
  for (const char* nid : {kA, kB, kC}) {
    EXPECT_EQ(Revision(nid), before[nid]) << nid;
    EXPECT_EQ(Configuration(nid), InitialConfiguration(nid)) << nid;
  }
  Restart();
  UseImageFolder();

  // A host-only image: one target does not answer the host query.
  Start(2);
  NoteRevisions();
  network->editDevice(kB)->answers = false;
  Run();
  EXPECT_TRUE(wizard->s5Lines.contains(
      "Error: VAV-302 did not answer as a host device while the download was prepared, and was not downloaded."))
      << Summary();
  EXPECT_EQ(Tail(DeviceSummary({"VAV-301", "VAV-303"}, {"VAV-302"}).size()),
            DeviceSummary({"VAV-301", "VAV-303"}, {"VAV-302"}))
      << Summary();
  EXPECT_EQ(Revision(kA), "1.21");
  EXPECT_EQ(Revision(kC), "1.21");
  EXPECT_EQ(Revision(kB), before[kB]);
  EXPECT_FALSE(Downloaded(kB));
}

TEST_F(DownloadRecovery, ASingleTargetThatRefusesToLeaveTheLinkIsNotLoadedWhileOnIt) {
  Start(1, R"("faults": {"refusesRemove": true})");
  NoteRevisions();
  Select({kB});
  Run();
  EXPECT_EQ(wizard->s5Lines.filter("Error"), QStringList({"Error: Could not remove VAV-302..."}));
  EXPECT_TRUE(wizard->s5Lines.filter("Transferring").isEmpty()) << Summary();
  EXPECT_EQ(Tail(DeviceSummary({}, {"VAV-302"}).size()), DeviceSummary({}, {"VAV-302"})) << Summary();
  EXPECT_EQ(Revision(kB), before[kB]);
  EXPECT_EQ(Configuration(kB), InitialConfiguration(kB));
  EXPECT_TRUE(network->findDevice(kB)->onLink);
}

TEST_F(DownloadRecovery, AFailedTransferServiceOrALostHostTransferPutsTheBoxesBackAndNamesEachOne) {
  // The Neuron transfer service fails as a whole.
  Start(1, "", R"({"failures": {"DownloadManager.DownloadImage": {"number": 1234, "description": "Loader gone"}}})");
  NoteRevisions();
  EXPECT_THROW(Run(), platform::Error);
  EXPECT_EQ(Tail(DeviceSummary({}, {"VAV-301", "VAV-302", "VAV-303"}).size()),
            DeviceSummary({}, {"VAV-301", "VAV-302", "VAV-303"}))
      << Summary();
  ExpectEveryBoxWhole("failed transfer service", NewRevision(1));
  EXPECT_EQ(wizardStateMgr->morphs, QList<int>({1}));
  Restart();
  UseImageFolder();

  // A host transfer that loses the box, answered Cancel: the box is skipped and put back.
  const platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([](const platform::MessageBoxRequest& r) {
        return r.buttons() == platform::mb::RetryCancel ? platform::mr::Cancel : platform::mr::OK;
      });
  Start(2, R"("faults": {"hostCommLost": {"atBlock": 3, "times": 0}})");
  NoteRevisions();
  Run();
  platform::SetMessageBoxResponder(previous);
  EXPECT_TRUE(network->findDevice(kB)->onLink) << Summary();
  EXPECT_EQ(network->findDevice(kB)->mode, 4);
  EXPECT_EQ(Configuration(kB), InitialConfiguration(kB));
  EXPECT_EQ(NamesUnder("The following device(s) had errors during the download:"), QStringList({"VAV-302"}));
}

TEST_F(DownloadRecovery, RetryInTheLostCommunicationBoxRetriesTheHostTransfer) {
  QStringList shown;
  const platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
        shown << r.text;
        return r.buttons() == platform::mb::RetryCancel ? platform::mr::Retry : platform::mr::OK;
      });
  Start(2, R"("faults": {"hostCommLost": {"atBlock": 3, "times": 1}})");
  Run();
  platform::SetMessageBoxResponder(previous);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(
      shown[0].startsWith("The wizard lost communications with a target device during the flash download "
                          "process. The flash"));
  EXPECT_EQ(Tail(5), kSuccess) << Summary();
  EXPECT_EQ(Revision(kB), "1.21");
  EXPECT_EQ(Configuration(kB), InitialConfiguration(kB));
}

// The configuration a broken-off load left is restored by the next run.
// One whose saved file is gone (deleted by hand, a disk replaced) leaves
// only its mark, and the next run announces no restore for it.
TEST_F(DownloadRecovery, TheNextRunRestoresTheConfigurationABrokenOffLoadLeftAndNoSaveOverwritesIt) {
  struct Case {
    QByteArray fault;  // of the first run
    QString status;    // of the box in the second run
    QString line;      // the second run says so
  };
  const Case cases[] = {
      // The box stops answering mid-load and comes back applicationless.
      {R"("faults": {"stopsAnswering": {"step": "NeuronDownload", "when": "during", "atBlock": 20, "recoversAfterSeconds": 5}})",
       "Applicationless",
       "The configuration saved from VAV-302 by an earlier download will be restored after this download."},
      // The box took the image but refused the restore: it runs on the image's defaults.
      {R"("faults": {"restoreConfigFails": true})", "Available",
       "The configuration saved from VAV-302 by an earlier download is kept, to be restored after this download."},
  };
  for (const Case& c : cases) {
    for (const bool fileGone : {false, true}) {
      const std::string what = c.fault.toStdString() + (fileGone ? ", its saved file gone" : "");
      const platform::MessageBoxResponder previous =
          platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return platform::mr::OK; });
      Start(1, c.fault);
      Run();
      if (c.status == "Available") EXPECT_EQ(Configuration(kB), "0190 0000") << what << ": on the image's defaults";
      else EXPECT_EQ(network->findDevice(kB)->mode, 3) << what << ": applicationless";
      EXPECT_FALSE(Downloaded(kB)) << what;
      ASSERT_TRUE(fdw::RestorePending(kB)) << what;
      if (fileGone) {
        ASSERT_TRUE(QFile::remove(flashsvc::SnapshotPath(kB))) << what;
        EXPECT_FALSE(fdw::RestorePending(kB)) << what;
      }

      // The next run of the program, on the same boxes, the fault gone.
      NextRun(1, "PVC100.nxe", kB, c.status);
      platform::SetMessageBoxResponder(previous);
      if (fileGone) {
        EXPECT_TRUE(wizard->s5Lines.filter("by an earlier download").isEmpty()) << what << "\n" << Summary();
      } else {
        EXPECT_TRUE(wizard->s5Lines.contains(c.line)) << what << "\n" << Summary();
        EXPECT_EQ(Configuration(kB), InitialConfiguration(kB))
            << what << ": the configuration it had before the first run";
      }
      EXPECT_EQ(Tail(5), kSuccess) << what << "\n" << Summary();
      EXPECT_EQ(Revision(kB), "2.10") << what;
      EXPECT_FALSE(fdw::RestorePending(kB)) << what;
      Restart();
      UseImageFolder();
      ForgetSavedConfigurations();
    }
  }
}

TEST_F(DownloadRecovery, ASavedConfigurationStillWaitsAfterARunCancelledBeforeItsBoxWasLoaded) {
  // The box took the image but refused the restore: it runs on the image's defaults.
  const platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return platform::mr::OK; });
  Start(1, R"("faults": {"restoreConfigFails": true})");
  Run();
  ASSERT_EQ(Configuration(kB), "0190 0000") << Summary();
  ASSERT_TRUE(fdw::RestorePending(kB));

  // The next run is cancelled while it saves the box, before any transfer.
  NextRun(1, "PVC100.nxe", kB, "Available", "Saving device configuration from VAV-302...");
  platform::SetMessageBoxResponder(previous);
  EXPECT_TRUE(wizard->s5Lines.filter("Transferring").isEmpty()) << Summary();
  EXPECT_TRUE(fdw::RestorePending(kB)) << "the configuration saved by the first run still waits";

  // The run after that gives the box the configuration it had at first.
  ExpectTheNextRunRestoresTheFirstConfiguration(1, "PVC100.nxe");
}

TEST_F(DownloadRecovery, AHostImageRunKeepsAConfigurationAnEarlierLoadLeftForTheNeuronImageToRestore) {
  // A load of both images: the box took them but refused the restore.
  Start(3, R"("faults": {"restoreConfigFails": true})");
  Run();
  ASSERT_EQ(Configuration(kB), "0190 0000") << Summary();

  // A host image alone: its component saves and restores the box's present
  // configuration; the one kept from the first run stays for later.
  NextRun(2, "HO.img", kB);
  EXPECT_TRUE(wizard->s5Lines.contains(
      "The configuration saved from VAV-302 by an earlier download is kept, for a download of its Neuron image to "
      "restore."))
      << Summary();
  EXPECT_EQ(Tail(5), kSuccess) << Summary();
  EXPECT_TRUE(fdw::RestorePending(kB));

  // Both images again: the box gets the configuration it had at first.
  ExpectTheNextRunRestoresTheFirstConfiguration(3, "H.nxe");
}

TEST_F(DownloadRecovery, AnExitDuringATransferStopsItAndStartsNothingAgain) {
  struct Case {
    int kind;
    QString at;         // the line at which the wizard ends
    QString blockKind;  // the transfer's messages
  };
  const Case cases[] = {
      {1, "Transferring NXE file to VAV-301...", "NeuronBlock"},
      {2, "Transferring IMG file to VAV-301...", "HostBlock"},
      {3, "Transferring IMG file to VAV-301...", "HostBlock"},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.kind) + " at " + c.at.toStdString();
    Start(c.kind);
    bool ended = false;
    std::int64_t endedAt = 0;
    wizard->onS5Line = [&](const QString& line) {
      if (ended || line != c.at) return;
      ended = true;
      endedAt = clock->elapsedMs();
      // The wizard's exit: the link, then the Neuron-download and flash services go down.
      stateMgr->StateChange(State(5));
      if (flashsvc::FNServicesGlobal::FNServices()) stateMgr->TermFNServices();
      stateMgr->StateChange(State(0));
      wizard->onS5Line = [](const QString& late) { ADD_FAILURE() << "a line after the end: " << late.toStdString(); };
    };
    MMain::FDLogMgr()->Init();
    sequence = std::make_shared<CFDDownloadStateMgr>();
    stateMgr->SetProgramState(State(1));
    sequence->InitDwnldSeq(stateMgr, imageSet, imgInfo, hostInfo, selected, 5);
    stateMgr->SetProgramState(State(2));
    try {
      sequence->RunDwnldSeq();
    } catch (const platform::Error&) {
      // What the run was doing failed under it; the wizard has ended already.
    }
    clock->RunUntil([] { return false; }, 600000);
    ASSERT_TRUE(ended) << what;
    EXPECT_EQ(FSServicesGlobal::FSServices(), nullptr) << what << ": the flash services stay down";
    QStringList transferredAfter;
    for (const auto& t : network->trace())
      if (t.atMs > endedAt && t.kind == c.blockKind && t.neuronId != kA) transferredAfter << t.neuronId;
    transferredAfter.removeDuplicates();
    EXPECT_TRUE(transferredAfter.isEmpty())
        << what << ": transferred after the end to " << transferredAfter.join(" ").toStdString();
    wizard->onS5Line = nullptr;
    Restart();
    UseImageFolder();
  }
}

// The demo site, run after run as a technician would, each run a new start
// of the program on the user's copy of the demo description.
class DemoSiteDownloads : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    // A fresh copy of the delivered site, whatever other tests did to theirs.
    QFile::remove(lonsim::Network::EnsureUserCopy(DemoNetworkPath()));
    copy = lonsim::Network::EnsureUserCopy(DemoNetworkPath());
    flashsvc::ImageFileCatalog().setImageFolder(QFileInfo(DemoNetworkPath()).absolutePath() + "/images");
    const auto site = lonsim::Network::OpenFile(copy);
    for (const lonsim::Device* d : site->devices()) {
      initial[d->name] = ConfigurationOf(*d);
      revision[d->name] = d->firmwareRevision;
    }
  }
  void TearDown() override {
    DownloadTest::TearDown();
    QFile::remove(copy);
  }
  static QString ConfigurationOf(const lonsim::Device& d) {
    QString out;
    for (const auto& cp : d.configProperties) out += QString::fromLatin1(cp.value.toHex()) + " ";
    for (const auto& nv : d.networkVariables)
      if (nv.writable) out += QString::fromLatin1(nv.value.toHex()) + " ";
    return out;
  }
  // One run of the program: discovery, then the PVC-100 image to the named
  // boxes; the technician cancels at the line cancelAt. prepare changes the
  // site before the run (a fault).
  void Download(const QStringList& names, const QString& cancelAt = QString(),
                const std::function<void(lonsim::Network&)>& prepare = {}) {
    network = lonsim::Network::OpenFile(copy);
    lonsim::Network::SetCurrent(network);
    if (prepare) prepare(*network);
    OpenLink();
    ASSERT_TRUE(Discover());
    auto fs = FSServicesGlobal::FSServices();
    const auto entries = fs->DeviceDirectory()->AllEntries();
    auto selected = std::make_shared<CFDDownloadStateMgr::SelectedDevices>();
    for (const QString& name : names)
      for (const lonsim::Device* d : network->devices())
        if (d->name == name) {
          selected->Add(entries->Item(d->neuronId), d->neuronId);
          if (d->mode == 3) wizardStateMgr->deviceStatuses[d->deviceId] = "Applicationless";
        }
    const auto imageSet = fs->ImageFileCatalog()->ImageFilesInfoByName("PVC100-210.nxe");
    bool cancelled = false;
    wizard->s5Lines.clear();
    wizard->onS5Line = [&](const QString& line) {
      if (cancelled || cancelAt.isEmpty() || line != cancelAt) return;
      cancelled = true;
      sequence->CancelDwnldSeq();
    };
    MMain::FDLogMgr()->Init();
    sequence = std::make_shared<CFDDownloadStateMgr>();
    stateMgr->SetProgramState(State(1));
    sequence->InitDwnldSeq(stateMgr, imageSet, nullptr, std::make_shared<CFDDownloadStateMgr::HostDeviceInfos>(),
                           selected, 5);
    stateMgr->SetProgramState(State(2));
    sequence->RunDwnldSeq();
    summary = wizard->s5Lines;
    wizard->onS5Line = nullptr;
    sequence.reset();
    Restart();
  }
  QStringList NamesUnder(const QString& heading) const {
    QStringList names;
    const int at = summary.lastIndexOf(heading);
    if (at < 0) return names;
    for (int i = at + 1; i < summary.size() && summary[i].startsWith("   "); ++i) names << summary[i].mid(3);
    return names;
  }
  // What the summary says of each box, against the user's copy: a box named
  // downloaded has the new image and its configuration; any other is as it
  // was, or named with errors.
  void ExpectTheCopyAgrees(const QStringList& names, const std::string& what) {
    const bool all = summary.contains("Download completed successfully.");
    const QStringList ok = NamesUnder("Download completed successfully for device(s):");
    const QStringList failed = NamesUnder("The following device(s) had errors during the download:");
    const auto site = lonsim::Network::OpenFile(copy);
    for (const QString& name : names) {
      const lonsim::Device* d = nullptr;
      for (const lonsim::Device* each : site->devices())
        if (each->name == name) d = each;
      ASSERT_TRUE(d) << what;
      const std::string box = what + " " + name.toStdString();
      if (all || ok.contains(name)) {
        EXPECT_EQ(d->firmwareRevision, "2.10") << box;
        EXPECT_TRUE(d->onLink && d->mode == 4 && d->subMode == 0) << box;
        EXPECT_EQ(ConfigurationOf(*d), initial[name]) << box;
      } else if (!failed.contains(name)) {
        EXPECT_EQ(d->firmwareRevision, revision[name]) << box;
        EXPECT_TRUE(d->onLink && d->mode == 4 && d->subMode == 0) << box;
        EXPECT_EQ(ConfigurationOf(*d), initial[name]) << box;
      }
    }
  }

  QString copy;
  std::map<QString, QString> initial;
  std::map<QString, QString> revision;
  QStringList summary;
  std::shared_ptr<CFDDownloadStateMgr> sequence;
};

TEST_F(DemoSiteDownloads, TwoTargetsThenACancelledRunOfThreeThenABrokenOffLoadAndTheNextRun) {
  const platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return platform::mr::OK; });
  Download({"VAV-101", "VAV-102"});
  EXPECT_EQ(summary.mid(summary.size() - 5), kSuccessSummary);
  ExpectTheCopyAgrees({"VAV-101", "VAV-102"}, "two targets");
  revision["VAV-101"] = revision["VAV-102"] = "2.10";

  Download({"VAV-101", "VAV-102", "VAV-103"}, "Removing VAV-102...");
  EXPECT_EQ(summary.last(), "No target devices have been downloaded.");
  ExpectTheCopyAgrees({"VAV-101", "VAV-102", "VAV-103"}, "cancelled during removal");

  Download({"VAV-103"}, QString(), [](lonsim::Network& site) {
    lonsim::DeviceFaults& f = site.editDevice("05C1A2000103")->faults;
    f.stopsAnsweringStep = "NeuronDownload";
    f.stopsAnsweringDuring = true;
    f.stopsAnsweringAtBlock = 20;
    f.recoversAfterMs = 5000;
  });
  EXPECT_EQ(NamesUnder("The following device(s) had errors during the download:"), QStringList({"VAV-103"}));
  ExpectTheCopyAgrees({"VAV-103"}, "broken off");

  Download({"VAV-103"}, QString(),
           [](lonsim::Network& site) { site.editDevice("05C1A2000103")->faults = lonsim::DeviceFaults{}; });
  platform::SetMessageBoxResponder(previous);
  EXPECT_EQ(summary.mid(summary.size() - 5), kSuccessSummary) << summary.join("\n").toStdString();
  ExpectTheCopyAgrees({"VAV-103"}, "the next run");
}

}  // namespace
}  // namespace fdwtest
