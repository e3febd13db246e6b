// Discovery on a simulated network: announced, code-requesting, host and
// taken-back devices, the 3-second completeness test, the 240-second quiet
// limit and the end of the program after an error.
#include "flashwizard/engine/tests/engine_fixture.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "outside/flash/image_file.h"
#include "outside/link/link_manager.h"

#include <QFile>

using flashsvc::FSServicesGlobal;
using linksvc::LinkManagerListener;

using namespace fdwtest;

namespace {

const QByteArray kHost = R"("host": {"hardwareModel": 12, "revisionA": "1.10", "revisionB": "1.02", "hostCode": 3})";

// Nothing here stops the discovery timer when the engine asks to end: during
// a download run no listener ends the program, so the engine must stop it.
class DiscoveryTest : public EngineTest {
 protected:
  std::shared_ptr<LinkManagerListener> Listener() { return FSServicesGlobal::FSServices()->LinkManagerListener(); }
  QStringList LinesAfterDiscovering() {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].startsWith("Discovering on domain")) return lines.mid(i);
    return lines;
  }
};

}  // namespace

TEST_F(DiscoveryTest, OnlyTheOwnInterface) {
  UseNetwork(Description(""));
  OpenLink();
  ASSERT_TRUE(Discover());
  EXPECT_EQ(stateMgr->ProgramState(), State(11));
  EXPECT_EQ(LinesAfterDiscovering(),
            (QStringList{"Discovering on domain ZL...", "Link discovery complete.", "0 devices found."}));
  EXPECT_EQ(ticks, 1);  // complete at the first tick
  EXPECT_FALSE(wizard->timer.Enabled());
  for (int b : {0, 2, 3, 10}) EXPECT_TRUE(wizard->buttons[b].enabled) << b;
  EXPECT_TRUE(wizard->buttons[2].isDefault);
  EXPECT_EQ(wizard->buttons[2].focused, 1);
  EXPECT_FALSE(wizard->buttons[3].isDefault);
  EXPECT_FALSE(wizard->buttons[0].isDefault);
  EXPECT_EQ(wizard->mousePointer, 0);
}

TEST_F(DiscoveryTest, OneDevice) {
  UseNetwork(Description(Vav("05C1A2000101", "D0000101", "VAV-101")));
  OpenLink();
  ASSERT_TRUE(Discover());
  EXPECT_EQ(LinesAfterDiscovering(), (QStringList{"Discovering on domain ZL...", "Adding devices...",
                                                  "Link discovery complete.", "1 device found."}));
  EXPECT_TRUE(wizard->buttons[3].isDefault);
  EXPECT_EQ(wizard->buttons[3].focused, 1);
  EXPECT_FALSE(wizard->buttons[2].isDefault);
  EXPECT_EQ(wizard->timer.Interval(), 3000);
}

TEST_F(DiscoveryTest, TheDemoSite) {
  QFile demo(DemoNetworkPath());
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << demo.fileName().toStdString();
  UseNetwork(demo.readAll());
  OpenLink();
  ASSERT_TRUE(Discover());
  EXPECT_EQ(stateMgr->ProgramState(), State(11));
  // Eleven devices answer; two request code, four have a host processor (the
  // test's image folder knows the program of the first model only, so the
  // others are named by Neuron ID).
  EXPECT_EQ(LinesAfterDiscovering(),
            (QStringList{"Discovering on domain ZL...", "Adding device VAV-105...", "Adding device VAV-106...",
                         "Adding devices...", "Adding device 05-C1-A2-00-02-01...",
                         "Adding device 05-C1-A2-00-02-02...", "Adding device 05-C1-A2-00-02-03...",
                         "Adding device 05-C1-A2-00-02-04...", "Link discovery complete.", "11 devices found."}));
}

TEST_F(DiscoveryTest, TheDemoSiteAfterABrokenOffLoad) {
  // A Neuron load to VAV-103 was broken off: the device left the link for
  // the download and kept no application, and that was written to the
  // user's copy of the demo description.
  const QString copy = lonsim::Network::EnsureUserCopy(DemoNetworkPath());
  {
    auto site = lonsim::Network::OpenFile(copy);
    lonsim::Device* device = site->editDevice("05C1A2000103");
    ASSERT_TRUE(device);
    device->mode = 3;
    device->onLink = false;
    site->save("05C1A2000103");
  }
  // This run takes the device back; the next run finds it on the link.
  for (const char* run : {"this run", "the next run"}) {
    SCOPED_TRACE(run);
    network = lonsim::Network::OpenFile(copy);
    lonsim::Network::SetCurrent(network);
    const std::int64_t started = clock->elapsedMs();
    OpenLink();
    ASSERT_TRUE(Discover());
    EXPECT_EQ(stateMgr->ProgramState(), State(11));
    EXPECT_TRUE(terminations.isEmpty()) << terminations.join(" | ").toStdString();
    EXPECT_TRUE(LinesAfterDiscovering().contains("Adding device VAV-103..."))
        << LinesAfterDiscovering().join(" | ").toStdString();
    EXPECT_EQ(lines.last(), "11 devices found.");
    EXPECT_LT(clock->elapsedMs() - started, 240000);
    Restart();
  }
  auto after = lonsim::Network::OpenFile(copy);
  EXPECT_TRUE(after->findDevice("05C1A2000103")->onLink);
  EXPECT_EQ(after->findDevice("05C1A2000103")->mode, 3);
}

TEST_F(DiscoveryTest, CodeRequestingDevicesAreAnnouncedButNotListed) {
  // No image set of the catalogue is for this program ID: the devices are named by Neuron ID.
  const QByteArray other = R"("programId": "9FFFFF0500040412")";
  UseNetwork(Description(Vav("05C1A2000105", "D0000105", "Blank", R"("mode": 3, )" + other) + "," +
                         Vav("05C1A2000106", "D0000106", "Fresh", R"("mode": 2, )" + other) + "," +
                         Vav("05C1A2000101", "D0000101", "VAV-101")));
  OpenLink();
  ASSERT_TRUE(Discover());
  EXPECT_EQ(LinesAfterDiscovering(), (QStringList{"Discovering on domain ZL...", "Adding device 05-C1-A2-00-01-05...",
                                                  "Adding device 05-C1-A2-00-01-06...", "Adding devices...",
                                                  "Link discovery complete.", "3 devices found."}));
}

TEST_F(DiscoveryTest, EachDiscoveryAsksTheCatalogueAfresh) {
  // The catalogue learns the program between two discoveries: the second
  // names the device.
  UseNetwork(Description(Vav("05C1A2000105", "D0000105", "Blank", R"("mode": 3, "programId": "9FFFFF0500040412")")));
  OpenLink();
  ASSERT_TRUE(Discover());
  EXPECT_TRUE(lines.contains("Adding device 05-C1-A2-00-01-05...")) << lines.join(" | ").toStdString();
  flashsvc::ImageFile xif;
  xif.kind = flashsvc::ImageFileKind::Xif;
  xif.programId = "9FFFFF0500040412";
  xif.model = "OTHER-1";
  xif.deviceType = "Other controller";
  xif.revision = "1.00";
  flashsvc::WriteImageFile(flashsvc::ImageFileCatalog().ImageFolder() + "/OTHER1.xif", xif);
  lines.clear();
  completions = 0;
  ASSERT_TRUE(Discover());
  EXPECT_TRUE(lines.contains("Adding device Blank...")) << lines.join(" | ").toStdString();
}

TEST_F(DiscoveryTest, HostDevicesAreReportedAtTheEnd) {
  UseNetwork(Description(Vav("05C1A2000201", "D0000201", "VAV-201", kHost) + "," +
                         Vav("05C1A2000101", "D0000101", "VAV-101")));
  OpenLink();
  ASSERT_TRUE(Discover());
  ASSERT_EQ(lines.mid(lines.size() - 3),
            (QStringList{"Adding device VAV-201...", "Link discovery complete.", "2 devices found."}));
  // A pause after each such device.
  EXPECT_EQ(lineTimes[lines.size() - 2] - lineTimes[lines.size() - 3], 250);
}

TEST_F(DiscoveryTest, ADeviceTakenBackCompletesDiscovery) {
  // Left the link during a download that was broken off: a broken-off Neuron
  // load leaves it applicationless (3), so it is announced as requesting code
  // and must not be listed when the link takes it back.
  for (int mode : {3, 2, 4}) {
    SCOPED_TRACE(mode);
    UseNetwork(Description(
        Vav("05C1A2000101", "D0000101", "VAV-101") + "," +
        Vav("05C1A2000102", "D0000102", "VAV-102", "\"onLink\": false, \"mode\": " + QByteArray::number(mode))));
    OpenLink();
    ASSERT_TRUE(Discover());
    EXPECT_EQ(stateMgr->ProgramState(), State(11));
    EXPECT_TRUE(terminations.isEmpty());
    EXPECT_TRUE(LinesAfterDiscovering().contains("Adding device VAV-102..."))
        << LinesAfterDiscovering().join(" | ").toStdString();
    EXPECT_EQ(lines.last(), "2 devices found.");
    EXPECT_TRUE(network->findDevice("05C1A2000102")->onLink);
    Restart();
  }
}

TEST_F(DiscoveryTest, TheLinksListReadAgainKeepsWhatIsListed) {
  // A device already listed (by a modification event or an earlier read of
  // the list) is kept, not added a second time.
  UseNetwork(Description(Vav("05C1A2000101", "D0000101", "VAV-101")));
  OpenLink();
  stateMgr->StateChange(State(9));
  ASSERT_TRUE(clock->RunUntil([this] { return wizard->timer.Enabled(); }, 60000));  // the link's list was read
  Listener()->LinkDiscovered.raise(false);
  EXPECT_EQ(stateMgr->ProgramState(), State(9));
  ASSERT_TRUE(clock->RunUntil([this] { return completions > 0 || !terminations.isEmpty(); }, 600000));
  EXPECT_TRUE(terminations.isEmpty());
  EXPECT_EQ(lines.last(), "1 device found.");
}

TEST_F(DiscoveryTest, ACompletenessTestDuringTheHostQueryLeavesTheQueryRunning) {
  // The host query pumps messages for seconds; a tick that completes an empty
  // discovery meanwhile drops the engine's host-query object.
  UseNetwork(Description(Vav("05C1A2000201", "D0000201", "VAV-201", kHost)));
  OpenLink();
  clock->schedule(1000, [this] {
    if (stateMgr->CheckDiscoveryComplete()) ++completions;
  });
  stateMgr->StateChange(State(9));
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(terminations.isEmpty());
}

TEST_F(DiscoveryTest, ADuplicateAnnouncementCountsButAddsNothing) {
  UseNetwork(Description(Vav("05C1A2000101", "D0000101", "VAV-101")));
  OpenLink();
  stateMgr->StateChange(State(9));
  Listener()->DeviceAddedToLink.raise(QString("05C1A2000101"), QString("99F3A75202030410"), QString("D0000101"),
                                      QString("VAV-101"));
  ASSERT_TRUE(clock->RunUntil([this] { return completions > 0; }, 600000));
  EXPECT_EQ(lines.last(), "2 devices found.");
}

TEST_F(DiscoveryTest, AnnouncementsOutsideDiscoveryAreIgnored) {
  UseNetwork(
      Description(Vav("05C1A2000101", "D0000101", "VAV-101") + "," + Vav("05C1A2000102", "D0000102", "VAV-102")));
  OpenLink();
  ASSERT_TRUE(Discover());
  Listener()->DeviceAddedToLink.raise(QString("05C1A2000101"), QString("99F3A75202030410"), QString("D0000101"),
                                      QString("VAV-101"));
  stateMgr->StateChange(State(11));
  EXPECT_EQ(lines.last(), "2 devices found.");
}

TEST_F(DiscoveryTest, QuietForMoreThan240SecondsEndsTheProgram) {
  // A router is on the link's list but never read as an application device,
  // so discovery never completes once it has been announced.
  UseNetwork(Description(Vav("05C1A2000101", "D0000101", "VAV-101") + "," +
                         Vav("0B2200A10009", "E0000009", "Router", R"("kind": 2)")));
  OpenLink();
  stateMgr->StateChange(State(9));
  ASSERT_TRUE(clock->RunUntil([this] { return wizard->timer.Enabled(); }, 60000));  // the link's list was read
  Listener()->DeviceAddedToLink.raise(QString("0B2200A10009"), QString("99F3A75202030410"), QString("E0000009"),
                                      QString("Router"));
  const int ticksBefore = ticks;
  clock->RunFor(240000);
  EXPECT_TRUE(terminations.isEmpty());
  ASSERT_TRUE(clock->RunUntil([this] { return !terminations.isEmpty(); }, 4000));
  EXPECT_EQ(ticks - ticksBefore, 81);  // every 3 seconds
  EXPECT_EQ(terminations, QStringList{"error: The wizard is unable to complete the link discovery process."});
  EXPECT_EQ(lines.last(), "Discovering link timeout");
  EXPECT_EQ(stateMgr->ProgramState(), State(33));
  EXPECT_EQ(completions, 0);
  // Nobody ended the program (as during a download run): it is asked once.
  EXPECT_FALSE(wizard->timer.Enabled());
  clock->RunFor(160000);
  EXPECT_EQ(terminations.size(), 1);
}

TEST_F(DiscoveryTest, AnErrorEndsTheProgramAtTheNextTickAndNothingElse) {
  UseNetwork(Description(Vav("05C1A2000101", "D0000101", "VAV-101")));
  OpenLink();
  stateMgr->StateChange(State(9));
  Listener()->LinkStatus.raise(-1L, QString("The link was lost"));
  EXPECT_EQ(stateMgr->ProgramState(), State(-1));
  ASSERT_TRUE(clock->RunUntil([this] { return !terminations.isEmpty(); }, 600000));
  clock->RunFor(30000);
  EXPECT_FALSE(wizard->timer.Enabled());
  EXPECT_EQ(terminations, QStringList{"error: The wizard is unable to complete the link discovery process."});
  EXPECT_FALSE(lines.contains("Link discovery complete."));
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(stateMgr->ProgramState(), State(33));
}

TEST_F(DiscoveryTest, LinkStatusLevels) {
  UseNetwork(Description(""));
  OpenLink();
  auto listener = Listener();
  lines.clear();
  listener->LinkStatus.raise(1L, QString("one"));
  listener->LinkStatus.raise(2L, QString("two"));
  listener->LinkStatus.raise(3L, QString("three"));
  stateMgr->SetProgramState(State(21));
  listener->LinkStatus.raise(2L, QString("during a download"));
  EXPECT_EQ(lines, (QStringList{"one", "two"}));
  listener->LinkStatus.raise(0L, QString("broken"));
  EXPECT_EQ(stateMgr->ProgramState(), State(-1));
  EXPECT_EQ(lines.size(), 2);
}
