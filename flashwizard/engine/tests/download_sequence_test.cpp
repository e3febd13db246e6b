// Whole download runs on a simulated network, as the download page starts
// them: the steps in the order of each image kind, the lines, captions and
// progress they show, a device failing at each step, the technician's
// cancel during each step, and the summary at the end.
#include "flashwizard/engine/tests/download_sequence_fixture.h"
#include "platform/msgbox.h"

#include <map>

using flashsvc::FSServicesGlobal;

namespace fdwtest {
namespace {

// Each image kind runs once on a fresh network. Captions() folds repeated captions, so the list
// holds the order of the steps rather than how many lines each step wrote. The run must end with
// the success summary, no "Error" line, every box at the kind's revision, a full progress bar and
// the mouse pointer reset to 0.
TEST_F(DownloadSequence, EachImageKindRunsItsStepsInOrderAndEndsWithTheSuccessSummary) {
  struct Case {
    int kind;
    QStringList captions;
    QString revision;
  };
  const QString init = "Initializing...", save = "Saving configuration data", remove = "Removing Device(s)",
                nxe = "Transferring code: NXE file", add = "Adding device(s)", img = "Transferring code: IMG file",
                restore = "Restoring configuration data", done = "Download complete";
  // Kind 2 has no NXE transfer, and its five host steps appear three times over, once per round,
  // for the three boxes. Kind 3 runs the NXE and the IMG transfer once within a single pass.
  const QStringList hostDevice = {save, remove, img, add, restore};
  // Revision() reads the host's revisionA only for kind 2 and the firmware revision otherwise. So
  // kind 2 expects HO.img's 1.21, and kind 3 expects 3.20 from H.nxe.
  const Case cases[] = {
      {1, {init, save, remove, nxe, add, restore, done}, "2.10"},
      {2, QStringList{init} + hostDevice + hostDevice + hostDevice + QStringList{done}, "1.21"},
      {3, {init, save, remove, nxe, add, img, restore, done}, "3.20"},
  };
  for (const Case& c : cases) {
    Start(c.kind);
    int beyond = 0;
    // Counts each progress report that lies outside 0..max. For example, value 5 against max 4
    // adds one, and so does value -1.
    wizard->onProgress = [&beyond](float max, float value) { beyond += value > max || value < 0 ? 1 : 0; };
    Run();
    EXPECT_EQ(Captions(), c.captions) << "kind " << c.kind;
    // The last five lines must equal the success summary.
    EXPECT_EQ(Tail(5), kSuccess) << "kind " << c.kind;
    EXPECT_EQ(wizard->s5Lines.first(), init);
    EXPECT_TRUE(wizard->s5Lines.filter("Error").isEmpty()) << wizard->s5Lines.join("\n").toStdString();
    for (const char* nid : {kA, kB, kC}) EXPECT_EQ(Revision(nid), c.revision) << "kind " << c.kind << " " << nid;
    // Kinds 2 and 3 finish by the host step's events, once.
    EXPECT_EQ(wizardStateMgr->morphs, c.kind == 1 ? QList<int>() : QList<int>({1})) << "kind " << c.kind;
    EXPECT_EQ(beyond, 0);
    EXPECT_FLOAT_EQ(wizard->s5Value, wizard->s5Max) << "the bar ends full";
    EXPECT_EQ(wizard->mousePointer, 0);
    // Each case ends by resetting the fixture before the next Start, so one kind's run leaves
    // nothing behind for the next.
    Restart();
    UseImageFolder();
  }
}

// Each case puts one fault on the second box and then checks the whole run's outcome. The test
// checks which message box was shown, the "Error" lines, one log entry per error line, and the
// summary tail. It also checks that VAV-302 is not downloaded and that the third box is untouched.
TEST_F(DownloadSequence, ADeviceFailingAtAStepIsNamedWithItsErrorLineAndBox) {
  struct Case {
    int kind;
    QByteArray fault;
    QStringList errorLines;
    QString boxStart;  // empty: no box
    QStringList summary;
  };
  // DeviceSummary takes the downloaded names first and the failed ones second. Here VAV-301 and
  // VAV-303 succeed and VAV-302 fails.
  const QStringList b = {"VAV-302"}, ac = {"VAV-301", "VAV-303"};
  const Case cases[] = {
      {1,
       R"("faults": {"saveConfigFails": true})",
       {"Error: Could not save device configuration from VAV-302..."},
       "The device configuration could not be saved due to a Zemlo error.",
       // A lost configuration ends the whole download.
       {"", "The following device(s) had errors during the download:", "   VAV-301", "   VAV-302", "   VAV-303", "",
        "Important: Devices with errors may require another flash download and/or",
        "service with Palix LonTalk. See Help for details."}},
      {1, R"("faults": {"refusesRemove": true})", {"Error: Could not remove VAV-302..."}, "", DeviceSummary(ac, b)},
      // The box says the devices not begun will not be attempted, and they are
      // not; the box that stopped answering cannot be put back, and says so.
      {1,
       R"("faults": {"stopsAnswering": {"step": "NeuronDownload", "when": "during", "atBlock": 20}})",
       {"Error: Image file transfer to VAV-302 failed.", "Error: Could not add VAV-302..."},
       "The wizard lost communications with a target device during the flash download process. This device",
       DeviceSummary({"VAV-301"}, {"VAV-302", "VAV-303"})},
      {1, R"("faults": {"refusesAdd": true})", {"Error: Could not add VAV-302..."}, "", DeviceSummary(ac, b)},
      {1,
       R"("faults": {"restoreConfigFails": true})",
       {"Error: Could not restore device configuration to VAV-302..."},
       "",
       DeviceSummary(ac, b)},
      {2,
       R"("faults": {"saveConfigFails": true})",
       {"Error: Could not save device configuration from VAV-302..."},
       "The device configuration could not be saved due to a Zemlo error.",
       DeviceSummary({"VAV-301"}, {"VAV-302", "VAV-303"})},
      // The host download drops the failed device from its list; the summary still names it.
      {2,
       R"("faults": {"hostCommLost": {"atBlock": 3, "times": 0}})",
       {"Error: Image file transfer to VAV-302 failed."},
       "The wizard lost communications with a target device during the flash download process. The flash",
       DeviceSummary(ac, b)},
      {2, R"("faults": {"refusesAdd": true})", {"Error: Could not add VAV-302..."}, "", DeviceSummary(ac, b)},
      {3,
       R"("faults": {"hostCommLost": {"atBlock": 3, "times": 0}})",
       {"Error: Image file transfer to VAV-302 failed."},
       "The wizard lost communications with a target device during the flash download process. The flash",
       DeviceSummary(ac, b)},
      {3,
       R"("faults": {"restoreConfigFails": true})",
       {"Error: Could not restore device configuration to VAV-302..."},
       "",
       DeviceSummary(ac, b)},
  };
  for (const Case& c : cases) {
    // Labels every failure with the kind and the fault JSON, so the failing case can be told
    // apart.
    const std::string what = std::to_string(c.kind) + " " + c.fault.toStdString();
    QStringList shown;
    // The previous responder is kept so that it can be put back once Run returns. Otherwise later
    // tests would still get these answers.
    const platform::MessageBoxResponder previous =
        platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
          shown << r.text;
          EXPECT_EQ(r.title, kTitle) << what;
          EXPECT_EQ(r.icon(), platform::mb::Critical) << what;
          // A Retry/Cancel box is answered Cancel, so no retry hides the fault. Every other box is
          // answered OK.
          return r.buttons() == platform::mb::RetryCancel ? platform::mr::Cancel : platform::mr::OK;
        });
    Start(c.kind, c.fault);
    Run();
    platform::SetMessageBoxResponder(previous);
    // An empty boxStart means the fault must raise no message box at all. Otherwise exactly one
    // box is expected, and only its opening text is compared.
    if (c.boxStart.isEmpty()) {
      EXPECT_TRUE(shown.isEmpty()) << what;
    } else {
      ASSERT_EQ(shown.size(), 1) << what;
      EXPECT_TRUE(shown[0].startsWith(c.boxStart)) << what << ": " << shown[0].toStdString();
    }
    EXPECT_EQ(wizard->s5Lines.filter("Error"), c.errorLines) << what;
    // The stopsAnswering case shows two error lines, the transfer and the add, so the log must
    // hold two entries there.
    EXPECT_EQ(MMain::FDLogMgr()->ErrorLogCount(), c.errorLines.size()) << what << ": each error once in the log";
    EXPECT_EQ(Tail(c.summary.size()), c.summary) << what << "\n" << wizard->s5Lines.join("\n").toStdString();
    EXPECT_FALSE(Downloaded(kB)) << what;
    // The third box is never left off the link or emptied by the second's fault.
    const lonsim::Device* third = network->findDevice(kC);
    EXPECT_TRUE(third->onLink && third->mode == 4) << what;
    // For kC, InitialConfiguration gives "01A3 0035": the property value, then the writable
    // variable, in the hex that Configuration() reads back.
    EXPECT_EQ(Configuration(kC), InitialConfiguration(kC)) << what;
    Restart();
    UseImageFolder();
  }
}

// The cancel is fired from the line hook the first time the case's line is written. The test
// records how many lines and captions existed at that moment. The cancel notice must start right
// there, Cancel must end up disabled, and the captions after that point must match. Only the
// listed boxes may count as downloaded.
TEST_F(DownloadSequence, ACancelDuringEachStepWindsDownInOrderAndNamesWhatWasDownloaded) {
  struct Case {
    int kind;
    QString at;         // the line at which the technician cancels
    QStringList steps;  // the captions after it
    QStringList summary;
    QStringList downloaded;
  };
  const QStringList none = {"No target devices have been downloaded."};
  const QStringList a = {"VAV-301"}, bc = {"VAV-302", "VAV-303"};
  const Case cases[] = {
      {1, "Initializing...", {"Download complete"}, none, {}},
      {1, "Saving device configuration from VAV-301...", {"Download complete"}, none, {}},
      // The transfer finishes the device it is on; the steps after it are still run.
      {1,
       "Transferring NXE file to VAV-301...",
       {"Adding device(s)", "Restoring configuration data", "Download complete"},
       DeviceSummary(a, bc),
       {kA}},
      {2, "Initializing...", {"Download complete"}, none, {}},
      {2, "Saving device configuration from VAV-302...", {"Download complete"}, DeviceSummary(a, bc), {kA}},
      {2,
       "Transferring IMG file to VAV-301...",
       {"Adding device(s)", "Restoring configuration data", "Download complete"},
       DeviceSummary(a, bc),
       {kA}},
      {3,
       "Transferring IMG file to VAV-301...",
       {"Restoring configuration data", "Download complete"},
       DeviceSummary(a, bc),
       {kA}},
  };
  const QStringList cancelLines = {
      "Download canceled, performing orderly shutdown...",
      "",
      "The wizard will complete downloads to devices that have begun code transfer. The wizard",
      "may then attempt to restore all configuration data to these devices. Failure to do this",
      "could result in damaged devices and/or loss of configuration data. It may take a few",
      "minutes to complete the cancel in an orderly manner.",
      ""};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.kind) + " at " + c.at.toStdString();
    Start(c.kind);
    int cancelledAt = -1;
    int captionsAt = 0;
    wizard->onS5Line = [&](const QString& line) {
      // The guard makes the cancel fire once, even if the same line appears again later.
      if (cancelledAt >= 0 || line != c.at) return;
      // The cancel notice is expected to begin at exactly this index.
      cancelledAt = wizard->s5Lines.size();
      captionsAt = wizard->s5Captions.size();
      sequence->CancelDwnldSeq();
    };
    Run();
    ASSERT_GE(cancelledAt, 0) << what;
    EXPECT_EQ(wizard->s5Lines.mid(cancelledAt, cancelLines.size()), cancelLines) << what;
    EXPECT_FALSE(wizard->s5CancelEnabled) << what;
    QStringList after;
    // Repeated captions are folded here as Captions() does, but only from the point of the cancel
    // on.
    for (const QString& caption : wizard->s5Captions.mid(captionsAt))
      if (after.isEmpty() || after.last() != caption) after << caption;
    EXPECT_EQ(after, c.steps) << what;
    EXPECT_EQ(Tail(c.summary.size()), c.summary) << what << "\n" << wizard->s5Lines.join("\n").toStdString();
    // Cancelling during the NXE transfer to VAV-301, for example, leaves only kA downloaded. The
    // transfer that had begun is finished, and the others never start.
    for (const char* nid : {kA, kB, kC}) EXPECT_EQ(Downloaded(nid), c.downloaded.contains(nid)) << what << " " << nid;
    // A second "Download complete" caption would mean the cancel produced a second summary.
    EXPECT_EQ(wizard->s5Captions.count("Download complete"), 1) << what << ": one summary";
    Restart();
    UseImageFolder();
  }
}

// A kind-2 run gets one CRC error at block 3. The box must offer Yes/No and records the bar's
// maximum at that moment. Answering Yes must retry with a larger maximum and end in success.
// Answering No must leave the single transfer error for VAV-302 and that box not downloaded.
TEST_F(DownloadSequence, ACrcErrorAnsweredYesRetriesOnALongerBarAndNoLogsTheFailure) {
  for (int answer : {platform::mr::Yes, platform::mr::No}) {
    QStringList shown;
    float maxBefore = 0;
    const platform::MessageBoxResponder previous =
        platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
          shown << r.text;
          EXPECT_EQ(r.buttons(), platform::mb::YesNo);
          maxBefore = wizard->s5Max;
          return answer;
        });
    Start(2, R"("faults": {"hostCrcError": {"atBlock": 3, "times": 1}})");
    float maxAfterBox = 0;
    wizard->onProgress = [&](float max, float) {
      // The zero check keeps only the first maximum reported after the box was shown.
      if (!shown.isEmpty() && maxAfterBox == 0) maxAfterBox = max;
    };
    Run();
    platform::SetMessageBoxResponder(previous);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("The image file was corrupted during the flash download (CRC error). \n"));
    if (answer == platform::mr::Yes) {
      EXPECT_GT(maxAfterBox, maxBefore) << "one more device's share";
      EXPECT_EQ(Tail(5), kSuccess);
    } else {
      EXPECT_EQ(wizard->s5Lines.filter("Error"), QStringList({"Error: Image file transfer to VAV-302 failed."}));
      EXPECT_FALSE(Downloaded(kB));
    }
    Restart();
    UseImageFolder();
  }
}

TEST_F(DownloadSequence, NamesComeFromTheConfirmationRowsAndOnlyADownloadRunWritesLines) {
  Start(1);
  // The names in the device list are overridden by the rows keyed by neuron ID plus "X".
  selected->Item(kB)->setName("FDWdev_302");
  selected->Item(kC)->setName("");
  wizard->s4Rows[QString(kB) + "X"] = {"Unknown", "05-C1-A2-00-03-02"};
  wizard->s4Rows[QString(kC) + "X"] = {"Box C", "05-C1-A2-00-03-03"};
  Run();
  // A row named "Unknown" falls back to its second column, the dotted neuron ID. A non-empty row
  // name such as "Box C" is used as it stands.
  EXPECT_TRUE(wizard->s5Lines.contains("Removing 05-C1-A2-00-03-02...")) << wizard->s5Lines.join("\n").toStdString();
  EXPECT_TRUE(wizard->s5Lines.contains("Removing Box C..."));

  // The same run for another wizard state shows nothing.
  Restart();
  UseImageFolder();
  // The second run skips Run(): it sets no program state and passes 0 instead of 5. VAV-301 still
  // reaches 2.10, so the download itself happens, but no status line is written.
  Start(1);
  MMain::FDLogMgr()->Init();
  sequence = std::make_shared<CFDDownloadStateMgr>();
  sequence->InitDwnldSeq(stateMgr, imageSet, imgInfo, hostInfo, selected, 0);
  sequence->RunDwnldSeq();
  EXPECT_TRUE(wizard->s5Lines.isEmpty());
  EXPECT_EQ(Revision(kA), "2.10");
}

// Initialising with an IMG file whose program ID the test has overwritten makes InitDwnldSeq
// replace that ID with the first selected target's ID. Here that is kHostProgram, since all three
// boxes share it.
TEST_F(DownloadSequence, AnIMGFileForAnyProgramTakesTheFirstTargetsProgramID) {
  Start(3);
  imgInfo->setProgramID("0000000000000000");
  sequence = std::make_shared<CFDDownloadStateMgr>();
  sequence->InitDwnldSeq(stateMgr, imageSet, imgInfo, hostInfo, selected, 5);
  EXPECT_EQ(imgInfo->ProgramID(), kHostProgram);
}

// After InitDwnldSeq, a server that is not permanent is refused: connect is set to false and the
// wizard is told through serverFound. A permanent server keeps connect true and leaves the flag
// unset.
TEST_F(DownloadSequence, AServerMetDuringTheRunIsRefusedUnlessPermanent) {
  Start(1);
  sequence = std::make_shared<CFDDownloadStateMgr>();
  sequence->InitDwnldSeq(stateMgr, imageSet, imgInfo, hostInfo, selected, 5);
  bool connect = true, permanent = false;
  stateMgr->ServerFoundConnect.raise(connect, permanent);
  EXPECT_FALSE(connect);
  EXPECT_TRUE(wizardStateMgr->serverFound);
  // The flag is cleared first, so the second raise's effect on it can be seen.
  wizardStateMgr->serverFound = false;
  permanent = true;
  stateMgr->ServerFoundConnect.raise(connect, permanent);
  EXPECT_TRUE(connect);
  EXPECT_FALSE(wizardStateMgr->serverFound);
}

}  // namespace
}  // namespace fdwtest
