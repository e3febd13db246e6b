#pragma once
// Test support for the link and flash services: a simulated network made in
// code, installed as the current one, on a virtual clock.
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace linktest {

// A device of the maker's Neuron-only model; fields of extra replace or add.
inline QJsonObject Device(const QString& neuronId, const QString& name, QJsonObject extra = {}) {
  QJsonObject d{
      {"neuronId", neuronId},
      {"programId", "99F3A75202030410"},
      {"name", name},
      {"model", "PVC-100"},
      {"firmwareRevision", "2.01"},
      {"configProperties",
       QJsonArray{
           QJsonObject{{"name", "nciMaxFlow"}, {"scope", 0}, {"type", 51}, {"value", "0190"}, {"default", "0190"}},
           QJsonObject{{"name", "nciMinFlow"}, {"scope", 0}, {"type", 54}, {"value", "0064"}, {"default", "0064"}},
           QJsonObject{{"name", "nciFlowOffset"}, {"scope", 4}, {"type", 30}, {"value", "0000"}},
           QJsonObject{{"name", "nciSerial"}, {"scope", 6}, {"type", 9}, {"value", "00000001"}, {"writable", false}}}},
      {"networkVariables",
       QJsonArray{QJsonObject{{"name", "nvoBoxFlow"}, {"selfDoc", "@1|52;Box flow"}, {"value", "0100"}},
                  QJsonObject{{"name", "nviAirOverride"},
                              {"selfDoc", "@1|16;Air override"},
                              {"value", "0000000000"},
                              {"writable", true}}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
  return d;
}

// A device of the maker's host model (a host processor, hardware model 12, host code 3).
inline QJsonObject HostDevice(const QString& neuronId, const QString& name, QJsonObject extra = {}) {
  QJsonObject host{
      {"hardwareModel", 12}, {"revisionA", "1.10"}, {"revisionB", "1.02"}, {"locked", false}, {"hostCode", 3}};
  if (extra.contains("host")) {
    const QJsonObject h = extra.take("host").toObject();
    for (auto it = h.begin(); it != h.end(); ++it) host[it.key()] = it.value();
  }
  QJsonObject d = Device(neuronId, name, extra);
  d["programId"] = "99F3A75205030420";
  d["model"] = "PVC-200H";
  d["firmwareRevision"] = "3.10";
  d["host"] = host;
  return d;
}

inline QJsonArray DefaultInterfaces() {
  return QJsonArray{QJsonObject{{"name", "LON1"}, {"localNeuronId", "04A0B1C20001"}},
                    QJsonObject{{"name", "LON2"}, {"localNeuronId", "04A0B1C20002"}, {"opens", false}},
                    QJsonObject{{"name", "PIPE"}, {"localNeuronId", "04A0B1C20003"}, {"serverMode", true}}};
}

// Installs a network of these devices as the current one.
inline std::shared_ptr<lonsim::Network> UseNetwork(const QJsonArray& devices, const QJsonObject& faults = {},
                                                   const QString& channelType = "FT-10",
                                                   const QJsonArray& interfaces = DefaultInterfaces()) {
  QJsonObject doc{{"format", 1},
                  {"channel", QJsonObject{{"type", channelType}}},
                  {"interfaces", interfaces},
                  {"devices", devices},
                  {"faults", faults}};
  auto network = lonsim::Network::FromBytes(QJsonDocument(doc).toJson(), "test network");
  lonsim::Network::SetCurrent(network);
  return network;
}

// A virtual clock and the LonTalk settings on LON1. What the fixture brings up
// for a test (the network of UseNetwork, the link of OpenLink) it ends after
// the test through the components' own calls; what a test brings up itself
// it ends itself.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { helpers::LonTalkSettings().setNetworkInterface("LON1"); }
  void TearDown() override {
    if (linkOpened_) linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  // Opens the live link on LON1; the fixture lets it go after the test.
  std::shared_ptr<linksvc::LinkManager> OpenLink() {
    auto link = linksvc::LinkServicesApp::Global().LinkManager();
    linkOpened_ = true;
    link->Open(0);
    return link;
  }
  std::int64_t now() { return clock_->elapsedMs(); }

  platform::ScopedVirtualClock clock_;
  bool linkOpened_ = false;
};

}  // namespace linktest
