// The confirmation and download pages on the demo site: what is confirmed,
// whole download runs for each kind of image set with their lines and
// summary, a failing device, the technician's cancel, and the target list
// after coming back from the download page.
#include "flashwizard/engine/CFDDownloadStateMgr.h"
#include "flashwizard/engine/IFDFlashDownload.h"
#include "flashwizard/engine/tests/summary_lines.h"
#include "flashwizard/wizard/frmStep3Status.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "outside/lonsim/network.h"
#include "platform/testing/test_env.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

using platform::testing::ScriptedBoxes;

namespace wizardtest {
namespace {

using fdwtest::DeviceSummary;
// Reference to the shared success summary; tests compare it against Tail(5), the last five status
// lines of a run in which every ticked device was downloaded.
const QStringList& kSuccess = fdwtest::kSuccessSummary;

// Helpers that drive the wizard to the confirmation page, run the download on the simulated clock,
// and read back the status list and the columns of the target list.
class DownloadPageTest : public WizardTest {
 public:
  // The maker's target list with the given rows ticked, then Next.
  void ToConfirm(const QString& entry, std::initializer_list<int> rows, bool silentBox = false) {
    // With silentBox false the script expects no box at all; callers pass true for the PVC100-210
    // list, which meets the demo's silent box when it is shown.
    ToTargets(entry, [silentBox](ScriptedBoxes& b) {
      if (silentBox) b.expect(Title, Silent);
    });
    // Rows are indexes into H(), ticked in the order given; the ASSERT stops the test when Next
    // did not reach the confirmation page, so later steps never act on the wrong page.
    for (int r : rows) Tick(H(), r);
    Click(WizardCmd::Next);
    ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  }
  // Download, and for a host image the events until the run has finished.
  void Download() {
    Click(WizardCmd::Download);
    // The predicate is rechecked as the clock advances. A run ends with Finish enabled, or with
    // ended counting an ending of the wizard. 3600000 ms, one hour of clock time, bounds a run
    // that never gets there.
    clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  }
  // Every row of the status list, first to last, as shown at the time of the call.
  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < window->lblS5StatusList->count(); ++i) lines << window->lblS5StatusList->item(i)->text();
    return lines;
  }
  QStringList Tail(int n) const { return Lines().mid(Lines().size() - n); }
  // A negative column gives each row's own text; otherwise the sub-item. The tests read the
  // revision column as 3 and the status column as 4.
  QStringList Column(int column) const {
    QStringList values;
    for (int r = 0; r < H()->count(); ++r) values << (column < 0 ? H()->text(r) : H()->subItem(r, column));
    return values;
  }
  // Saves a screenshot only when PALIX_SCREENSHOTS names a folder; unset or empty, nothing is
  // written, so ordinary runs leave no files.
  void Grab(const QString& name) {
    const QString folder = qEnvironmentVariable("PALIX_SCREENSHOTS");
    if (!folder.isEmpty()) window->grab().save(folder + "/" + name + ".png");
  }
};

// A network of twelve boxes of the image's model, all answering.
std::shared_ptr<lonsim::Network> TwelveBoxes() {
  // Numbers 1 to 12 are padded to two digits: for i = 3 this gives "05C1A2000303" and "VAV-303". A
  // comma goes before every device but the first, so the JSON array stays valid.
  QByteArray devices;
  for (int i = 1; i <= 12; ++i) {
    const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
    if (i > 1) devices += ",";
    devices += R"({"neuronId": "05C1A20003)" + n + R"(", "programId": "99F3A75202030410", "deviceId": "D00003)" + n +
               R"(", "name": "VAV-3)" + n + R"(", "model": "PVC-100", "firmwareRevision": "2.01"})";
  }
  // The device list goes between the fixed channel and interface part and the closing brackets.
  // All twelve boxes share one program ID and revision 2.01, so the PVC100-210 target list offers
  // all twelve.
  return lonsim::Network::FromBytes(
      R"({"channel": {"type": "FT-10"}, "interfaces": [{"name": "LON1", "localNeuronId": "04A0B1C20001"}], "devices": [)" +
          devices + "]}",
      "twelve boxes");
}

// Rows 0, 1 and 4 are ticked, and the confirmation list keeps that order: target row 4, VAV-105,
// becomes confirmation row 2.
TEST_F(DownloadPageTest, ANeuronImageRunIsConfirmedDownloadedAndListedAgainWithItsOutcome) {
  // VAV-105 is applicationless: it is offered and downloaded back to health.
  ToConfirm("PVC100-210", {0, 1, 4}, true);
  controls::ListView* confirm = window->lvwS4TargetDevicesList;
  ASSERT_EQ(confirm->count(), 3);
  EXPECT_EQ(confirm->key(2), "05C1A2000105X");
  EXPECT_EQ((QStringList{confirm->text(2), confirm->subItem(2, 1), confirm->subItem(2, 2), confirm->subItem(2, 3),
                         confirm->subItem(2, 4)}),
            (QStringList{"VAV-105", "05-C1-A2-00-01-05", "99F3A7-5202-0304-10", "", "Applicationless"}));
  // The confirmation page repeats the image page's device type and revision labels, so both must
  // read the same.
  EXPECT_EQ(window->lblS4DeviceType->text(), window->lblS2DevType->text());
  EXPECT_EQ(window->lblS4ImageFileRevision->text(), window->lblS2Revision->text());
  EXPECT_EQ(window->lblS4ImageFileName->text(), "PVC100-210");
  // Enter goes back; the download starts only from its own button.
  EXPECT_TRUE(window->button(WizardCmd::Back)->isDefault());
  EXPECT_FALSE(window->button(WizardCmd::Download)->isDefault());
  EXPECT_TRUE(window->button(WizardCmd::Download)->isVisible());
  EXPECT_FALSE(window->button(WizardCmd::Next)->isVisible());

  Download();
  // A whole run opens with "Initializing..." and closes with the five summary lines.
  EXPECT_EQ(Lines().first(), "Initializing...");
  EXPECT_EQ(Tail(5), kSuccess);
  EXPECT_EQ(window->lblS5DwnldSeqStatus->text(), "Download complete");
  // At the end of the run the bar stands at its maximum and Cancel is off, while Finish is the
  // default button and holds the focus, so Enter ends the wizard.
  EXPECT_EQ(window->pbarS5DwnldSeqStatus->value(), window->pbarS5DwnldSeqStatus->maximum());
  EXPECT_TRUE(Enabled(WizardCmd::Finish));
  EXPECT_TRUE(window->button(WizardCmd::Finish)->isDefault());
  EXPECT_TRUE(window->button(WizardCmd::Finish)->hasFocus());
  EXPECT_TRUE(Enabled(WizardCmd::Back));
  EXPECT_FALSE(window->cmdS5Cancel->isEnabled());
  for (const char* nid : {"05C1A2000101", "05C1A2000102", "05C1A2000105"}) {
    EXPECT_EQ(Device(nid)->firmwareRevision, "2.10") << nid;
    // Mode 4 is also what the broken-transfer test expects after a good run; VAV-105 reaches it
    // too, although it started applicationless.
    EXPECT_EQ(Device(nid)->mode, 4) << nid;
  }
  // Kept so that the second run below can be shown to have its own download sequence.
  const auto first = wizardStateMgr->DownloadSequence();

  {
    // The scope limits the silent-box expectation to this Back click.
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Back);
  }
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  // After Back, the three downloaded rows read "Download complete" and revision 2.10, and every
  // other row keeps its status and revision.
  EXPECT_EQ(Column(4), (QStringList{"Download complete", "Download complete", "Available", "Not communicating",
                                    "Download complete", "Unconfigured", "Configured/Offline"}));
  EXPECT_EQ(Column(3), (QStringList{"2.10", "2.10", "2.01", "", "2.10", "", ""}));
  // No row stays ticked, so Next needs a new tick before another run can start.
  for (int r = 0; r < H()->count(); ++r) EXPECT_FALSE(H()->checked(r)) << r;
  EXPECT_FALSE(Enabled(WizardCmd::Back)) << "after a download Back stays off";

  // Another run: a new download sequence.
  Tick(H(), 2);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  Download();
  EXPECT_NE(wizardStateMgr->DownloadSequence(), first);
  EXPECT_EQ(Tail(5), kSuccess);
  EXPECT_EQ(Device("05C1A2000103")->firmwareRevision, "2.10");
}

// Next, Download and Finish share one place on the navigation bar: only the
// one the page offers shows there, and a mouse click on that place reaches
// it, through a run, back to the targets and on to another run.
// Every change of the bar's value is an event a screen reader must take in:
// the transfer's many small steps would queue so many that the reader drops
// the lines and the summary that follow. The bar moves in steps of 5 %.
TEST_F(DownloadPageTest, TheProgressBarMovesInCoarseStepsSoAReaderIsNotFlooded) {
  // Rows 2 and 4 are ticked; the connection counts every valueChanged emission of the bar during
  // the run.
  ToConfirm("PVC100-210", {2, 4}, true);
  QProgressBar* bar = window->pbarS5DwnldSeqStatus;
  int changes = 0;
  QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] { ++changes; });
  Download();
  ASSERT_EQ(Tail(5), kSuccess);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 100);
  // Steps of 5 % from 0 to 100 make 20 changes; the test allows up to twice that many.
  EXPECT_LE(changes, 40) << "value changes in one run";
}

TEST_F(DownloadPageTest, OneOfNextDownloadAndFinishShowsAtATimeAndTheMouseReachesIt) {
  // Which of the three shared buttons are visible, always listed in the order Next, Download,
  // Finish.
  auto shown = [this] {
    QList<WizardCmd> visible;
    for (WizardCmd i : {WizardCmd::Next, WizardCmd::Download, WizardCmd::Finish})
      if (window->button(i)->isVisible()) visible << i;
    return visible;
  };
  // What a mouse pressed in the middle of the shared place lands on.
  auto underMouse = [this] {
    // The point is the centre of Next's parent widget; the test relies on all three buttons
    // sitting in that parent.
    QWidget* place = window->button(WizardCmd::Next)->parentWidget();
    return place->childAt(place->rect().center());
  };
  // The ASSERT inside the lambda leaves only the lambda, so when nothing is under the mouse the
  // test goes on and fails at its later state checks.
  auto mouseClick = [&] {
    QWidget* target = underMouse();
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton);
  };

  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  EXPECT_EQ(shown(), QList<WizardCmd>{WizardCmd::Next});
  Tick(H(), 0);
  mouseClick();
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  EXPECT_EQ(shown(), QList<WizardCmd>{WizardCmd::Download});
  EXPECT_EQ(underMouse(), window->button(WizardCmd::Download));

  mouseClick();
  // The same wait as Download(), which is not called here because the Download click came from the
  // mouse.
  clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  ASSERT_EQ(Tail(5), kSuccess);
  EXPECT_EQ(shown(), QList<WizardCmd>{WizardCmd::Finish});
  EXPECT_EQ(underMouse(), window->button(WizardCmd::Finish));

  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    QTest::mouseClick(window->button(WizardCmd::Back), Qt::LeftButton);
  }
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  EXPECT_EQ(shown(), QList<WizardCmd>{WizardCmd::Next}) << "the target page offers Next, not the run's Finish";
  EXPECT_EQ(underMouse(), window->button(WizardCmd::Next));
  EXPECT_FALSE(Enabled(WizardCmd::Next)) << "nothing is ticked after the run";
  // A screenshot is saved only when PALIX_SCREENSHOTS is set.
  Grab("back-from-download");
  // Ticking one row is enough to enable Next again.
  Tick(H(), 2);
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  mouseClick();
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  EXPECT_EQ(shown(), QList<WizardCmd>{WizardCmd::Download});
}

TEST_F(DownloadPageTest, HostImageRunsFinishByTheirEventsWithTheNewRevision) {
  struct Case {
    const char* entry;
    QString firmware;
    QString host;
  };
  // A box's configuration values, which each new application starts without.
  auto configuration = [](const char* nid) {
    QStringList values;
    // Each value is turned into hex text, so a failing comparison shows the bytes that differ.
    for (const auto& cp : Device(nid)->configProperties) values << QString::fromLatin1(cp.value.toHex());
    return values;
  };
  // Each case gives the set's entry and the Neuron firmware and host revisions that a downloaded
  // box must report.
  for (const Case& c : {Case{"PVC200H-Host-121", "3.10", "1.21"}, Case{"PVC200H-320", "3.20", "1.20"}}) {
    // Configuration is taken before the run and must come back unchanged after it.
    const QStringList before[] = {configuration("05C1A2000201"), configuration("05C1A2000204")};
    ToConfirm(c.entry, {0, 3});
    Download();
    EXPECT_EQ(configuration("05C1A2000201"), before[0]) << c.entry;
    EXPECT_EQ(configuration("05C1A2000204"), before[1]) << c.entry;
    EXPECT_EQ(Tail(5), kSuccess) << c.entry;
    EXPECT_TRUE(Enabled(WizardCmd::Finish)) << c.entry;
    EXPECT_FALSE(window->cmdS5Cancel->isEnabled()) << c.entry;
    for (const char* nid : {"05C1A2000201", "05C1A2000204"}) {
      EXPECT_EQ(Device(nid)->firmwareRevision, c.firmware) << c.entry << " " << nid;
      EXPECT_EQ(Device(nid)->host->revisionA, c.host) << c.entry << " " << nid;
    }
    // Unlike the PVC100-210 runs, this Back is clicked without a script of boxes.
    Click(WizardCmd::Back);
    EXPECT_EQ(Column(4), (QStringList{"Download complete", "Available", "Locked", "Download complete"})) << c.entry;
    EXPECT_EQ(Column(3), (QStringList{c.host, "1.10", "1.10", c.host})) << c.entry;
    // Each case starts on a fresh fixture, so the second set is not downloaded over the first
    // one's results.
    TearDown();
    SetUp();
  }
}

TEST_F(DownloadPageTest, AFailingDeviceIsNamedWithItsErrorAndListedAsDownloadErrorA) {
  // VAV-102's configuration restore is made to fail, so only VAV-101 ends up downloaded.
  Device("05C1A2000102")->faults.restoreConfigFails = true;
  ToConfirm("PVC100-210", {0, 1}, true);
  Download();
  // Exactly one status line contains "Error", and it names the failing device.
  EXPECT_EQ(Lines().filter("Error"), QStringList({"Error: Could not restore device configuration to VAV-102..."}));
  // DeviceSummary builds the closing lines from the downloaded names and the failed names; the
  // tail is compared over the same number of lines.
  const QStringList summary = DeviceSummary({"VAV-101"}, {"VAV-102"});
  EXPECT_EQ(Tail(summary.size()), summary);
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Back);
  }
  EXPECT_EQ(Column(4).mid(0, 2), (QStringList{"Download complete", "Download error A"}));
}

TEST_F(DownloadPageTest, CancelDuringTheTransferFinishesTheDeviceAndPutsTheOthersBackOnTheLink) {
  ToConfirm("PVC100-210", {0, 1, 2}, true);
  // Called for each new status line. Cancel is clicked once VAV-101's transfer line appears, and
  // only while Cancel is enabled.
  QObject::connect(window->lblS5StatusList->model(), &QAbstractItemModel::rowsInserted, window.get(), [this] {
    if (window->cmdS5Cancel->isEnabled() && Lines().last() == "Transferring NXE file to VAV-101...")
      window->cmdS5Cancel->click();
  });
  Download();
  EXPECT_TRUE(Lines().contains("Download canceled, performing orderly shutdown..."));
  const QStringList summary = DeviceSummary({"VAV-101"}, {"VAV-102", "VAV-103"});
  EXPECT_EQ(Tail(summary.size()), summary);
  EXPECT_TRUE(Enabled(WizardCmd::Finish));
  EXPECT_TRUE(Device("05C1A2000102")->onLink) << "put back by the run itself, before Back or Finish";
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Back);
  }
  // The devices not downloaded rejoin the link and keep their status.
  for (const char* nid : {"05C1A2000102", "05C1A2000103"}) {
    EXPECT_TRUE(Device(nid)->onLink) << nid;
    EXPECT_EQ(Device(nid)->firmwareRevision, "2.01") << nid;
  }
  // VAV-101 finished its transfer before the cancel took effect; the other two rows return as
  // "Available".
  EXPECT_EQ(Column(4).mid(0, 3), (QStringList{"Download complete", "Available", "Available"}));
}

TEST_F(DownloadPageTest, ACancelBeforeTheTransferDownloadsNothingAndUnticksEveryRow) {
  ToConfirm("PVC100-210", {0, 1}, true);
  QObject::connect(window->lblS5StatusList->model(), &QAbstractItemModel::rowsInserted, window.get(), [this] {
    // This cancel comes at VAV-101's save line, before any transfer has started.
    if (window->cmdS5Cancel->isEnabled() && Lines().last().startsWith("Saving device configuration from VAV-101"))
      window->cmdS5Cancel->click();
  });
  Download();
  // Nothing was downloaded, so the single closing line says so instead of giving the five-line
  // summary.
  EXPECT_EQ(Tail(1), QStringList({"No target devices have been downloaded."}));
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Terminated);
  EXPECT_TRUE(Enabled(WizardCmd::Finish));
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Back);
  }
  // Every row comes back unticked, including the rows that were ticked for the cancelled run.
  for (int r = 0; r < H()->count(); ++r) EXPECT_FALSE(H()->checked(r)) << r;
  EXPECT_EQ(Device("05C1A2000101")->firmwareRevision, "2.01");
}

// With twelve boxes, two ticked rows leave ten unticked and bring up one status window; three
// ticked leave nine and bring up none.
TEST_F(DownloadPageTest, TenUntickedRowsRejoinTheLinkBehindTheStatusWindow) {
  struct Case {
    int ticked;
    int windows;
  };
  for (const Case& c : {Case{2, 1}, Case{3, 0}}) {
    // The network is installed before the image page is reached, so the target list is built from
    // these twelve boxes.
    lonsim::Network::SetCurrent(TwelveBoxes());
    ASSERT_TRUE(ToImagePage());
    window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC100-210"));
    Click(WizardCmd::Next);
    for (int r = 0; r < c.ticked; ++r) Tick(H(), r);
    Click(WizardCmd::Next);
    Download();
    int shown = 0;
    if (c.windows > 0) {
      // Handles the next modal window. It must be the status window with its text; it is shown,
      // and events are processed until the window hides itself.
      unexpectedModals.onNext([&shown](QWidget* w) {
        auto* status = qobject_cast<frmStep3Status*>(w);
        EXPECT_TRUE(status);
        if (status) {
          EXPECT_EQ(status->lblStatus->text(), "Updating device status...");
        }
        // Its activation does the work and hides it.
        w->show();
        // Fifty rounds of events bound the wait, so a window that never hides fails the check
        // below instead of hanging the test.
        for (int i = 0; i < 50 && w->isVisible(); ++i) QApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        ++shown;
        return 0;
      });
    }
    Click(WizardCmd::Back);
    EXPECT_EQ(shown, c.windows) << c.ticked << " ticked";
    EXPECT_EQ(Column(4).mid(0, 2), (QStringList{"Download complete", "Download complete"})) << c.ticked;
    // Every row from the first unticked one onward reads "Available": with two ticked, that is ten
    // rows.
    EXPECT_EQ(Column(4).mid(c.ticked), QStringList(12 - c.ticked, "Available")) << c.ticked;
    TearDown();
    SetUp();
  }
}

TEST_F(DownloadPageTest, ARunThatFailsToStartShowsTheFinishedButtons) {
  wizardStateMgr->CancelDownload();  // no run: nothing to cancel
  // The next start of Neuron services fails with this code and message.
  lonsim::Network::Current()->serviceFaults().failures["FNServices.Init"] = {1234, "Neuron services unavailable"};
  ToConfirm("PVC100-210", {0}, true);
  {
    ScriptedBoxes boxes;
    // The box text joins the failing call's name to the service message, shown with the critical
    // icon.
    boxes.expect(Title, "CFDStateMgr.InitFNServices - Neuron services unavailable").icon(platform::mb::Critical);
    Click(WizardCmd::Download);
  }
  EXPECT_TRUE(Enabled(WizardCmd::Finish));
  EXPECT_FALSE(window->cmdS5Cancel->isEnabled());
  // No download sequence exists, because the run never started.
  EXPECT_FALSE(wizardStateMgr->DownloadSequence());
  // A second cancel after the failure puts the wizard's listening back on.
  wizardStateMgr->CancelDownload();
  EXPECT_TRUE(wizardStateMgr->listening()) << "the wizard hears the engine again";
  // The failure left the program in the error state, in which the wizard's
  // exit leaves the link to its service program: end it here.
  stateMgr->StateChange(FDProgramState::ShuttingDownLink);
}

TEST_F(DownloadPageTest, AnotherMakersImageKeepsTheChosenProgramWhenTheImageCarriesANewOne) {
  UseAnotherMakersImage();
  ToTargets("RS20-16", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  QComboBox* combo = window->cboS3NHProgramIDs;
  // The RS-20 program ID is chosen by its text; the ASSERT makes sure the combo offers it, and one
  // device is then listed.
  const int rs20 = combo->findText("800001-0A12-0304-01");
  ASSERT_GE(rs20, 0);
  combo->setCurrentIndex(rs20);
  ASSERT_EQ(NH()->count(), 1);
  Tick(NH(), 0);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  controls::ListView* confirm = window->lvwS4TargetDevicesList;
  // The confirmation row has no name to show, so its device column reads "Unknown".
  EXPECT_EQ((QStringList{confirm->text(0), confirm->subItem(0, 1), confirm->subItem(0, 2), confirm->subItem(0, 3)}),
            (QStringList{"Unknown", "0B-22-00-A1-00-01", "800001-0A12-0304-01", ""}));
  Download();
  EXPECT_EQ(Tail(5), kSuccess);
  EXPECT_TRUE(Lines().contains("Removing 0B2200A10001...")) << "the device is named by its Neuron ID";
  // After the download the device reports the program ID carried by the image, not the one chosen
  // in the combo.
  EXPECT_EQ(Device("0B2200A10001")->programId, "8000010A12030402");
  // Back: the image's program ID is not offered, so the chosen one stays selected.
  Click(WizardCmd::Back);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  // The combo still shows the program ID chosen before the run.
  EXPECT_EQ(combo->currentIndex(), rs20);
  // Another program ID chosen afterwards lists its own devices.
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    // Choosing the PVC-100 program ID brings the silent box and lists that model's seven devices.
    combo->setCurrentIndex(combo->findText("99F3A7-5202-0304-10"));
  }
  EXPECT_EQ(NH()->count(), 7);
  EXPECT_EQ(NH()->text(0), "05-C1-A2-00-01-01");
}

TEST_F(DownloadPageTest, ATransferBrokenOffMidLoadLeavesTheDeviceApplicationlessForTheNextRun) {
  // VAV-102 stops answering at block 5 of its Neuron download and answers again 30000 ms later.
  lonsim::DeviceFaults& fault = Device("05C1A2000102")->faults;
  fault.stopsAnsweringStep = "NeuronDownload";
  fault.stopsAnsweringDuring = true;
  fault.stopsAnsweringAtBlock = 5;
  fault.recoversAfterMs = 30000;
  ToConfirm("PVC100-210", {0, 1}, true);
  QStringList shown;
  // Replaces the message-box responder so that every box's text is recorded and answered OK; the
  // previous responder is put back after the run.
  const platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([&shown](const platform::MessageBoxRequest& r) {
        shown << r.text;
        EXPECT_EQ(r.icon(), platform::mb::Critical);
        return platform::mr::OK;
      });
  Download();
  platform::SetMessageBoxResponder(previous);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("The wizard lost communications with a target device")) << shown[0].toStdString();
  const QStringList summary = DeviceSummary({"VAV-101"}, {"VAV-102"});
  EXPECT_EQ(Tail(summary.size()), summary);
  // Mode 3 is the applicationless state that the next run of the program must find.
  EXPECT_EQ(Device("05C1A2000102")->mode, 3) << "applicationless";

  // The next run of the program, on the same site once the device answers again.
  const auto site = lonsim::Network::Current();
  // 60000 ms passes the device's 30000 ms recovery; the faults are then cleared as well.
  clock->RunFor(60000);
  Device("05C1A2000102")->faults = {};
  Click(WizardCmd::Finish);
  ASSERT_TRUE(wizardStateMgr->shutDown());
  TearDown();
  SetUp();
  // The saved site is installed again after SetUp, so the next run of the program finds VAV-102
  // still applicationless.
  lonsim::Network::SetCurrent(site);
  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  ASSERT_GE(H()->count(), 2);
  EXPECT_EQ(Column(4)[1], "Applicationless") << "offered as a target";
  Tick(H(), 1);
  Click(WizardCmd::Next);
  Download();
  EXPECT_EQ(Tail(5), kSuccess);
  // A good download brings the device back to mode 4 with the new revision.
  EXPECT_EQ(Device("05C1A2000102")->mode, 4);
  EXPECT_EQ(Device("05C1A2000102")->firmwareRevision, "2.10");
}

}  // namespace
}  // namespace wizardtest
