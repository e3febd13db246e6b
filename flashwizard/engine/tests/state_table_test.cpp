// The program state table: what each requested state stores, runs, announces
// and raises. The service operations and the download object are recorded.
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/IFDFlashDownload.h"
#include "flashwizard/engine/string_table.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <optional>

using helpers::LonTalkSettings;

namespace {

// A program state by its number.
constexpr FDProgramState State(int number) { return FDProgramState{number}; }

// Declared ahead because RecordingDownload keeps a reference to the manager, and
// RecordingDownload's record can only be defined after the manager's class.
class RecordingStateMgr;

// Logs each download operation into the manager's call list, so download steps and service steps
// land in one ordered list, each tagged with the program state at the time of the call.
class RecordingDownload : public CreatableIFDFlashDownload {
 public:
  explicit RecordingDownload(RecordingStateMgr& mgr) : mgr_(mgr) {}
  void TerminateDownload(FDProgramState ePreviousState) override;
  void SaveConfig() override;
  void RemoveDevice() override { record("RemoveDevice"); }
  void NeuronDownload() override { record("NeuronDownload"); }
  void AddDevice() override { record("AddDevice"); }
  void HostDownload() override { record("HostDownload"); }
  void RestoreConfig() override { record("RestoreConfig"); }

  // Runs inside SaveConfig after the call is logged. It lets a test request another state while
  // SaveConfig is still running.
  std::function<void()> duringSaveConfig;

 private:
  void record(const QString& what);
  RecordingStateMgr& mgr_;
};

// Every action is recorded as "name@state" (the program state while it runs).
class RecordingStateMgr : public CFDStateMgr {
 public:
  QStringList calls;
  // Reads the state when the action runs. So "InitLink@3" means the action ran after 3 was stored
  // and before the manager moved on to 4.
  void record(const QString& what) { calls << what + "@" + fdw::NumberText(ProgramState()); }

  void InitFSServices() override { record("InitFSServices"); }
  void TermFSServices() override { record("TermFSServices"); }
  void InitLink() override { record("InitLink"); }
  void TermLink(bool bFull) override { record(QString("TermLink(%1)").arg(bFull ? "true" : "false")); }
  void SearchForServers(bool bKeep) override { record(QString("SearchForServers(%1)").arg(bKeep ? "true" : "false")); }
  // Logs both arguments as received and leaves them unchanged. The rows expect true when 9 is
  // requested from 8 and false from 7, with mode 1 in both cases.
  void DiscoverLink(bool& bServerFound, int& iMode) override {
    record(QString("DiscoverLink(%1,%2)").arg(bServerFound ? "true" : "false").arg(iMode));
  }
  void ShowDiscoveryResult() override { record("ShowDiscoveryResult"); }
};

void RecordingDownload::record(const QString& what) { mgr_.record(what); }
// Logs the state passed in, not the current one. For example, a request for 24 from 21 logs
// "TerminateDownload(21)@24".
void RecordingDownload::TerminateDownload(FDProgramState ePreviousState) {
  record(QString("TerminateDownload(%1)").arg(fdw::NumberText(ePreviousState)));
}
void RecordingDownload::SaveConfig() {
  record("SaveConfig");
  if (duringSaveConfig) duringSaveConfig();
}

// The two arguments of one TerminateApplication event, as the subscriber received them.
struct Terminate {
  bool bError;
  QString sMsg;
};

class StateTable : public ::testing::Test {
 protected:
  // Sets the domain ID before each test, so the discovery rows do not depend on a setting left
  // behind by an earlier test.
  void SetUp() override {
    LonTalkSettings().setDomainID("");
    download = std::make_shared<RecordingDownload>(mgr);
    mgr.setFDFlashDownload(download);
    // The subscriptions live in subs for the fixture's lifetime. Their handlers append to
    // linkStatus and terminations, which each row clears first.
    subs.push_back(mgr.LinkStatus.subscribe([this](QString& s) { linkStatus << s; }));
    subs.push_back(mgr.TerminateApplication.subscribe([this](bool& bError, QString& sMsg) {
      terminations.push_back({bError, sMsg});
    }));
  }

  RecordingStateMgr mgr;
  std::shared_ptr<RecordingDownload> download;
  QStringList linkStatus;
  std::vector<Terminate> terminations;
  std::vector<platform::Subscription> subs;
};

// A start state, the requested state, the state expected afterwards, and the calls, link lines and
// termination expected. The expected state can differ from the request: 3 moves on to 4, and 6
// falls back to 2.
struct Row {
  int from;
  int request;
  int expected;
  QStringList calls;
  QStringList linkStatus;
  std::optional<Terminate> terminate = std::nullopt;
};

}  // namespace

// Each row forces its start state, so rows do not depend on each other. For example, 3 requested
// from 2 runs InitLink in 3, posts two lines and ends in 4. A request for 10 from 9 posts the
// timeout line and ends in -1. A request for 32 passes on the given message, with bError true only
// from -1.
TEST_F(StateTable, EveryState) {
  const QString bye = "bye";
  const std::vector<Row> rows = {
      {2, -1, -1, {}, {}},
      {2, 0, 0, {"TermFSServices@0"}, {}},
      {0, 1, 1, {"InitFSServices@1"}, {}},
      {1, 2, 2, {}, {}},
      {2, 3, 4, {"InitLink@3"}, {"Starting link services...", "Link services started."}},
      {2, 4, 4, {}, {}},
      {11, 5, 6, {"TermLink(false)@5"}, {}},
      {2, 6, 2, {}, {}},
      {4, 7, 7, {"SearchForServers(false)@7"}, {"Searching for servers..."}},
      {7, 8, 8, {}, {"Server found."}},
      {8, 9, 9, {"DiscoverLink(true,1)@9"}, {"Discovering on domain ZL..."}},
      {7, 9, 9, {"DiscoverLink(false,1)@9"}, {"Discovering on domain ZL..."}},
      {9, 10, -1, {}, {"Discovering link timeout"}},
      {9, 11, 11, {"ShowDiscoveryResult@11"}, {"Link discovery complete."}},
      {11, 12, 11, {}, {}},
      {11, 13, 11, {}, {}},
      {2, 14, 15, {"SaveConfig@14"}, {}},
      {2, 15, 2, {}, {}},
      {2, 16, 17, {"RestoreConfig@16"}, {}},
      {2, 17, 2, {}, {}},
      {15, 18, 18, {"RemoveDevice@18"}, {}},
      {18, 19, 20, {}, {}},
      {18, 20, 18, {}, {}},
      {18, 21, 27, {"NeuronDownload@21"}, {}},
      {2, 22, 22, {"HostDownload@22"}, {}},
      {2, 23, 2, {}, {}},
      {21, 24, 24, {"TerminateDownload(21)@24"}, {}},
      {24, 25, 25, {}, {}},
      {24, 26, 26, {}, {}},
      {21, 27, 21, {}, {}},
      {27, 28, 28, {}, {}},
      {28, 29, 29, {"AddDevice@29"}, {}},
      {29, 30, 31, {}, {}},
      {29, 31, 29, {}, {}},
      {11, 32, 33, {}, {}, Terminate{false, bye}},
      {-1, 32, 33, {}, {}, Terminate{true, bye}},
      {11, 33, 11, {}, {}},
      {11, 34, 11, {}, {}},
      {11, 99, 11, {}, {}},
      {11, -2, 11, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QString("state %1 requested in state %2").arg(row.request).arg(row.from).toStdString());
    // Clearing all three logs keeps one row's output from counting in the next row.
    mgr.calls.clear();
    linkStatus.clear();
    terminations.clear();
    // In these rows SetProgramState records no action; only StateChange runs one.
    mgr.SetProgramState(State(row.from));
    mgr.StateChange(State(row.request), bye);
    EXPECT_EQ(mgr.ProgramState(), State(row.expected));
    EXPECT_EQ(mgr.calls, row.calls);
    EXPECT_EQ(linkStatus, row.linkStatus);
    // Stops the row before terminations[0] is read when the count is wrong.
    ASSERT_EQ(terminations.size(), row.terminate ? 1u : 0u);
    if (row.terminate) {
      EXPECT_EQ(terminations[0].bError, row.terminate->bError);
      EXPECT_EQ(terminations[0].sMsg, row.terminate->sMsg);
    }
  }
}

// With domain 1A2B set, requesting 9 from 7 names that domain in the single announcement.
TEST_F(StateTable, DiscoveryAnnouncesTheDomain) {
  LonTalkSettings().setDomainID("1A2B");
  mgr.SetProgramState(State(7));
  mgr.StateChange(State(9));
  EXPECT_EQ(linkStatus, QStringList{"Discovering on domain 1A2B..."});
}

// SaveConfig requests 24 while the manager stands in 14. The state must stay 24 instead of moving
// on to 15, and TerminateDownload receives 14 as the previous state.
TEST_F(StateTable, CancelDuringSaveKeepsTheTerminatingState) {
  download->duringSaveConfig = [this] { mgr.StateChange(State(24)); };
  mgr.SetProgramState(State(2));
  mgr.StateChange(State(14));
  EXPECT_EQ(mgr.ProgramState(), State(24));
  EXPECT_EQ(mgr.calls, (QStringList{"SaveConfig@14", "TerminateDownload(14)@24"}));
}

// InitLink raises during the request. The number and description must arrive unchanged, and the
// state stays 3, never moving on to 4.
TEST_F(StateTable, ActionErrorsReachTheCallerUnchanged) {
  class Failing : public RecordingStateMgr {
    void InitLink() override { platform::Raise(1234, "CFDStateMgr.InitLink - failed"); }
  } failing;
  failing.SetProgramState(State(2));
  try {
    failing.StateChange(State(3));
    FAIL() << "no error";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), 1234);
    EXPECT_EQ(e.description(), "CFDStateMgr.InitLink - failed");
  }
  EXPECT_EQ(failing.ProgramState(), State(3));  // as the action left it
}

// Without a download object each of these requests raises, yet the requested state has already
// been stored.
TEST_F(StateTable, DownloadStateWithoutDownloadObjectFails) {
  mgr.setFDFlashDownload(nullptr);
  for (int state : {14, 16, 18, 21, 22, 24, 29}) {
    mgr.SetProgramState(State(2));
    EXPECT_THROW(mgr.StateChange(State(state)), platform::Error) << state;
    EXPECT_EQ(mgr.ProgramState(), State(state));
  }
}

// States -1 to 33 all have text except 12, 13, 23 and 25; 34 has none.
TEST_F(StateTable, StateTexts) {
  for (int state = -1; state <= 33; ++state) {
    const bool none = state == 12 || state == 13 || state == 23 || state == 25;
    EXPECT_EQ(CFDStateMgr::StateText(State(state)).isEmpty(), none) << state;
  }
  EXPECT_TRUE(CFDStateMgr::StateText(State(34)).isEmpty());
  EXPECT_EQ(CFDStateMgr::StateText(State(22)), "Downloading...");
  EXPECT_EQ(CFDStateMgr::StateText(State(33)), "Application shut down");
}

// A new manager starts in state 0, with exit reason -1 and no download object.
TEST_F(StateTable, NewManagerStartsUninitialised) {
  CFDStateMgr fresh;
  EXPECT_EQ(fresh.ProgramState(), State(0));
  EXPECT_EQ(fresh.AppExitReason(), -1);
  EXPECT_EQ(fresh.FDFlashDownload(), nullptr);
}
