// The host-device query: which devices have a host processor, the fixed
// wait, its progress during a download run, and the cancel.
#include "flashwizard/engine/CFDDownloadStateMgr.h"
#include "flashwizard/engine/tests/engine_fixture.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/image_catalog.h"
#include "platform/error.h"

using flashsvc::ImageFileCatalog;

using namespace fdwtest;

namespace {

// Only VAV-201 carries this host block, so it is the one device the queries below should report as
// a host device.
const QByteArray kHost = R"("host": {"hardwareModel": 12, "revisionA": "1.10", "revisionB": "1.02", "hostCode": 3})";

// A query that records the progress it shows; with an image set it stands
// for a download run's instance.
class RecordingQuery : public CFDDownloadStateMgr {
 public:
  // Loading the PVC100.nxe entry into imageSet_ is what makes this instance a download run;
  // without it imageSet_ is left as the base class sets it.
  explicit RecordingQuery(bool downloadRun) {
    if (downloadRun) imageSet_ = ImageFileCatalog().ImageFilesInfoByName("PVC100.nxe");
  }
  // Each progress callback appends here in call order: "range N" for the range, each value as a
  // number, then "full".
  QStringList progress;
  // Optional hook run after each value is recorded, so a test can change state in the middle of
  // the wait.
  std::function<void(int)> onValue;

 protected:
  void queryProgressRange(int units) override { progress << QString("range %1").arg(units); }
  void queryProgressValue(int value) override {
    progress << QString::number(value);
    if (onValue) onValue(value);
  }
  void queryProgressFull() override { progress << "full"; }
};

class HostQueryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UseNetwork(Description(Vav("05C1A2000201", "D0000201", "VAV-201", kHost) + "," +
                           Vav("05C1A2000101", "D0000101", "VAV-101")));
    stateMgr->StateChange(State(1));
    stateMgr->StateChange(State(3));
  }
};

}  // namespace

// Before any query there is no table, and every lookup answers false.
TEST_F(HostQueryTest, FindsTheHostDevices) {
  CFDDownloadStateMgr query;
  EXPECT_FALSE(query.HostDeviceTable());
  EXPECT_FALSE(query.IsHostDevice("D0000201"));
  stateMgr->SetProgramState(State(9));
  const auto started = clock->elapsedMs();
  query.QueryHostDevices();
  // The wait runs on the simulated clock: at least 146 * 62 = 9052 ms must pass, even though this
  // plain instance shows no progress.
  EXPECT_GE(clock->elapsedMs() - started, 146 * 62);
  ASSERT_TRUE(query.HostDeviceTable());
  EXPECT_EQ(query.HostDeviceTable()->Count(), 1);
  // The table is keyed and valued by the first ID given to Vav, while IsHostDevice takes the
  // second ID; D0000201 reaches 05C1A2000201 through the network description.
  EXPECT_EQ(query.HostDeviceTable()->Item("05C1A2000201"), "05C1A2000201");
  EXPECT_TRUE(query.IsHostDevice("D0000201"));
  EXPECT_FALSE(query.IsHostDevice("D0000101"));  // known, but not in the table
  EXPECT_FALSE(query.IsHostDevice("FFFFFFFF"));  // no such device
}

TEST_F(HostQueryTest, ProgressOnlyInADownloadRun) {
  struct Case {
    bool downloadRun;
    int state;
    bool progress;
  };
  // Only a download-run instance in state 2 shows progress; the instance in state 9 and the plain
  // instances in states 9 and 28 stay silent, yet each still finds the host device.
  for (const Case& c : {Case{false, 9, false}, Case{false, 28, false}, Case{true, 9, false}, Case{true, 2, true}}) {
    SCOPED_TRACE(QString("download run %1, state %2").arg(c.downloadRun).arg(c.state).toStdString());
    RecordingQuery query(c.downloadRun);
    stateMgr->SetProgramState(State(c.state));
    query.QueryHostDevices();
    EXPECT_TRUE(query.IsHostDevice("D0000201"));
    if (!c.progress) {
      EXPECT_TRUE(query.progress.isEmpty());
      continue;
    }
    // A shown wait reports range 138, then one value per tick from 1 to 146, then full: 148
    // entries in all.
    QStringList expected{"range 138"};
    for (int tick = 1; tick <= 146; ++tick) expected << QString::number(tick);
    expected << "full";
    EXPECT_EQ(query.progress, expected);
  }
}

TEST_F(HostQueryTest, ACancelEndsTheWaitAtTheNextTick) {
  RecordingQuery query(true);
  stateMgr->SetProgramState(State(2));
  // Moving to state 24 on the tenth tick ends the wait before an eleventh value is shown.
  query.onValue = [this](int tick) {
    if (tick == 10) stateMgr->SetProgramState(State(24));
  };
  query.QueryHostDevices();
  EXPECT_EQ(query.progress.last(), "full");
  // The range, ten values and full: 12 entries, so full is still sent after the cut.
  EXPECT_EQ(query.progress.size(), 1 + 10 + 1);
  ASSERT_TRUE(query.HostDeviceTable());  // still read from the component
}

TEST_F(HostQueryTest, AFailureReachesTheCaller) {
  // The injected fault reaches the caller as a platform::Error with its number and text unchanged.
  network->serviceFaults().failures.insert("FlashHostDownload.Setup", {4321, "No host component"});
  CFDDownloadStateMgr query;
  stateMgr->SetProgramState(State(9));
  try {
    query.QueryHostDevices();
    FAIL() << "no error";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), 4321);
    EXPECT_EQ(e.description(), "No host component");
  }
  EXPECT_FALSE(query.IsHostDevice("D0000201"));
}
