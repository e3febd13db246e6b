/*
 * Provides shared test data and a base fixture for the balancing core tests. Four Neuron IDs, with
 * JSON builders, describe a simulated network. UseNetwork parses that description and installs it
 * as the current network. JobIn and UnitsFor build a job in chosen units and a unit converter for
 * it. CoreTest gives each test the string table, a virtual clock, scripted message boxes and the
 * network, and clears the current network afterwards.
 */
#pragma once
// Test support for the balancing core: PalixAWB's string table, a virtual
// clock and a small simulated network of VAV boxes and other devices.
#include "balancing/core/awb_strings.h"
#include "balancing/core/cAWBUnits.h"
#include "outside/jobs/job_model.h"
#include "outside/link/link_device.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/testing/scripted_boxes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace awbtest {

inline const char* kBox = "0B0000000001";         // the maker's VAV box, standard points
inline const char* kForeignBox = "0B0000000002";  // the same points under another maker's program ID
inline const char* kNvBox = "0B0000000003";       // the maker's box offering its setpoints as configuration variables
inline const char* kPlain = "0B0000000004";       // a device without VAV points
inline const char* kMakerProgramId = "99F3A75202030410";

// One network variable entry. Writable defaults to true, so only the entries passed false are
// read-only.
inline QJsonObject Nv(const char* selfDoc, const char* value, bool writable = true) {
  return QJsonObject{{"selfDoc", selfDoc}, {"value", value}, {"writable", writable}};
}

// kBox and kForeignBox share the same vav block and differ only in program ID. kNvBox has no vav
// block; its points come as network variables. kPlain has one configuration property and one
// network variable.
inline QJsonArray Devices() {
  const QJsonObject vav{{"nominalFlow", 425},  {"minFlow", 100},  {"maxFlow", 400},        {"minHeatFlow", 150},
                        {"maxHeatFlow", 300},  {"fanConfig", 2},  {"kFactor", 1.065},      {"trueFlowGain", 1.1},
                        {"trueFlowOffset", 5}, {"responseMs", 0}, {"location", "Room 101"}};
  return QJsonArray{
      QJsonObject{{"neuronId", kBox}, {"programId", kMakerProgramId}, {"name", "VAV-101"}, {"vav", vav}},
      QJsonObject{{"neuronId", kForeignBox}, {"programId", "9123456202030410"}, {"name", "Other VAV"}, {"vav", vav}},
      QJsonObject{{"neuronId", kNvBox},
                  {"programId", kMakerProgramId},
                  {"name", "NV box"},
                  {"networkVariables",
                   QJsonArray{Nv("&1,0,0,51,1;Maximum airflow", "0190"), Nv("&1,0,0,37,1;Heating maximum", "012C"),
                              Nv("&1,0,0,54,1;Minimum airflow", "0064"), Nv("&1,0,0,55,1;Heating minimum", "0096"),
                              Nv("&1,0,0,57,1;Nominal airflow", "01A9"), Nv("&1,0,0,67,1;Flow gain", "07D0"),
                              Nv("&1,0,4,30,1;Flow offset", "0000"), Nv("@1|52;Box airflow", "00C8", false),
                              Nv("@1|50;Airflow setpoint", "00C8", false),
                              Nv("@1|27;Unit status", "030000000013880000000000", false),
                              Nv("@1|16;Air override", "0000000000")}}},
      QJsonObject{{"neuronId", kPlain},
                  {"programId", "8000010A12030401"},
                  {"name", "Plain"},
                  {"configProperties", QJsonArray{QJsonObject{{"scope", 0}, {"type", 28}, {"value", "0032"}}}},
                  {"networkVariables", QJsonArray{Nv("@0|1;B", "00")}}},
  };
}

// A fresh network of those devices (and more), installed as the current one.
inline std::shared_ptr<lonsim::Network> UseNetwork(QJsonArray devices = Devices()) {
  // One interface named LON1 and the given devices. Passing an empty array gives a network with no
  // devices.
  const QJsonObject doc{{"format", 1},
                        {"interfaces", QJsonArray{QJsonObject{{"name", "LON1"}, {"localNeuronId", "04A0B1C20001"}}}},
                        {"devices", devices}};
  auto network = lonsim::Network::FromBytes(QJsonDocument(doc).toJson(), "balancing test network");
  // The network stays current until SetCurrent(nullptr) is called. Tests that install their own
  // call it at their end, as TearDown does here.
  lonsim::Network::SetCurrent(network);
  return network;
}

// The English and SI flags are always set opposite to each other. siAirflow defaults to 0.
inline std::shared_ptr<jobs::Job> JobIn(bool inchPound, long siAirflow = 0) {
  auto job = std::make_shared<jobs::Job>("unused");
  job->Header()->setEnglishUnits(inchPound);
  job->Header()->setSIUnits(!inchPound);
  job->Header()->setSIAirflowUnits(siAirflow);
  return job;
}

// Init receives the job itself, so the converter reads that job's unit flags.
inline std::shared_ptr<cAWBUnits> UnitsFor(std::shared_ptr<jobs::Job> job) {
  auto units = std::make_shared<cAWBUnits>();
  units->Init(std::move(job));
  return units;
}

// The string table and a virtual clock for every test; a network on request.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { awb::UseAWBStringTable(); }
  // Clears the current network so that no test leaves one installed for the next.
  void TearDown() override { lonsim::Network::SetCurrent(nullptr); }

  // Bound to the fixture's own network_, whichever network is current.
  std::shared_ptr<linksvc::LinkDevice> live(const char* neuronId) {
    return std::make_shared<linksvc::LinkDevice>(network_, neuronId);
  }
  // The result of editDevice is dereferenced, so neuronId must name a device on network_.
  lonsim::Device& sim(const char* neuronId) { return *network_->editDevice(neuronId); }

  platform::ScopedVirtualClock clock_;
  platform::testing::ScriptedBoxes boxes_;
  // Initialised when the fixture is constructed, before SetUp runs, so the network is current from
  // the start of every test.
  std::shared_ptr<lonsim::Network> network_ = UseNetwork();
};

}  // namespace awbtest
