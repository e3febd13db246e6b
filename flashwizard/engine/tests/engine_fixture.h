#pragma once
// The engine on a simulated network: a virtual clock, PalixFDW's strings, a
// state manager reached through the start-up accessors, a fake wizard window
// whose discovery timer runs the completeness test, and a network made from
// a description.
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/engine/tests/fakes.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/testing/test_env.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace fdwtest {

// A program state by its number.
constexpr FDProgramState State(int number) { return FDProgramState{number}; }

// A network description with LON1 (own Neuron ID 04A0B1C20001), LON2 (does
// not open), LON3 (through a network server) and the given device entries
// (JSON objects, comma separated).
inline QByteArray Description(const QByteArray& devices, const QByteArray& faults = "{}") {
  return R"({"channel": {"type": "FT-10"},
  "interfaces": [ {"name": "LON1", "localNeuronId": "04A0B1C20001"},
                  {"name": "LON2", "localNeuronId": "04A0B1C20002", "opens": false},
                  {"name": "LON3", "localNeuronId": "04A0B1C20003", "serverMode": true} ],
  "devices": [ )" +
         devices + R"( ],
  "faults": )" +
         faults + "}";
}

// The demo site's network description.
inline QString DemoNetworkPath() { return QStringLiteral(PALIX_DEMO_NETWORK); }

inline QByteArray Vav(const char* neuronId, const char* deviceId, const char* name, const QByteArray& extra = "") {
  return QByteArray(R"({"neuronId": ")") + neuronId + R"(", "programId": "99F3A75202030410", "deviceId": ")" +
         deviceId + R"(", "name": ")" + name + R"(", "model": "PVC-100")" + (extra.isEmpty() ? "" : ", " + extra) + "}";
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fdw::UseFDWStringTable();
    helpers::LonTalkSettings settings;
    settings.setNetworkInterface("LON1");
    settings.setDomainID("");
    UseImageFolder();
    ForgetSavedConfigurations();
    StartEngine();
  }
  void TearDown() override;

  // A state manager and a wizard, as a start of the program makes them.
  void StartEngine() {
    stateMgr = std::make_shared<CFDStateMgr>();
    wizard = std::make_shared<FakeWizard>();
    wizardStateMgr = std::make_shared<FakeWizardStateMgr>();
    MMain::InstallObjects(stateMgr, wizardStateMgr, std::make_shared<CFDLogMgr>(), wizard);
    subs.push_back(wizard->timer.Tick.subscribe([this] {
      ++ticks;
      if (stateMgr->CheckDiscoveryComplete()) ++completions;
    }));
    subs.push_back(stateMgr->LinkStatus.subscribe([this](QString& s) {
      lines << s;
      lineTimes << clock->elapsedMs();
    }));
    subs.push_back(stateMgr->TerminateApplication.subscribe([this](bool& bError, QString& sMsg) {
      terminations << QString("%1: %2").arg(bError ? "error" : "no error", sMsg);
    }));
  }
  // Ends the services and the state manager, and forgets the current network,
  // as the end of the program does.
  void StopEngine();
  // The next run of the program: what this one wrote to a network file is
  // what the next one reads.
  void Restart() {
    StopEngine();
    ticks = completions = 0;
    lines.clear();
    lineTimes.clear();
    terminations.clear();
    StartEngine();
  }

  // An image folder with one set, for the program ID of Vav() devices: the
  // catalogue knows that program and no other.
  static void UseImageFolder();
  // No configuration saved by an earlier test's downloads.
  static void ForgetSavedConfigurations();

  // Installs the network the services will use.
  std::shared_ptr<lonsim::Network> UseNetwork(const QByteArray& description) {
    network = lonsim::Network::FromBytes(description, QStringLiteral("test network"));
    lonsim::Network::SetCurrent(network);
    return network;
  }

  // States 0, 1, 2 (the wizard opening), then 3 and 7 (link and servers).
  void OpenLink() {
    stateMgr->StateChange(State(0));
    stateMgr->StateChange(State(1));
    stateMgr->StateChange(State(2));
    stateMgr->StateChange(State(3));
    stateMgr->StateChange(State(7));
  }

  // Discovers and runs the clock until discovery is complete or the program ends.
  bool Discover(std::int64_t limitMs = 600000) {
    stateMgr->StateChange(State(9));
    return clock->RunUntil([this] { return completions > 0 || !terminations.isEmpty(); }, limitMs);
  }

  platform::ScopedVirtualClock clock;
  std::shared_ptr<lonsim::Network> network;
  std::shared_ptr<CFDStateMgr> stateMgr;
  std::shared_ptr<FakeWizard> wizard;
  std::shared_ptr<FakeWizardStateMgr> wizardStateMgr;
  std::vector<platform::Subscription> subs;
  QStringList lines;
  QList<std::int64_t> lineTimes;  // clock time of each line
  QStringList terminations;
  int ticks = 0;
  int completions = 0;
};

}  // namespace fdwtest
