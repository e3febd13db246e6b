/*
 * Supplies tests with one description as bytes, a network loaded from those bytes in memory, and
 * helpers that write and read whole files. The device constants are the neuron IDs written into
 * the description, so tests that load it, directly or through a file, can find each device with
 * them.
 */
#pragma once
// A small network for the tests: one interface, a plain device, a VAV box
// with a host processor and a device that never answers.
#include "outside/lonsim/network.h"

#include <QByteArray>
#include <QFile>
#include <memory>

namespace lonsim::fixture {

// The order matches the devices array: kPlain is devices[0], kBox devices[1], kSilent devices[2].
inline const char* kPlain = "0A0000000001";
inline const char* kBox = "0A0000000002";
inline const char* kSilent = "0A0000000003";

// The channel argument is spliced in raw as the JSON value of "channel", so it must be a complete
// JSON object; a type the loader does not know needs its own bitRate.
inline QByteArray TinyDescription(const QByteArray& channel = R"({"type": "FT-10"})") {
  return QByteArray(R"({
  "channel": )") +
         channel + R"(,
  "interfaces": [ {"name": "LON1", "localNeuronId": "0A00000000FF"} ],
  "devices": [
    {"neuronId": "0A0000000001", "programId": "8000010A12030401", "deviceId": "00000001", "name": "Plain",
     "firmwareRevision": "1.4",
     "configProperties": [ {"name": "nciA", "scope": 0, "type": 28, "value": "0032", "default": "0000"} ],
     "networkVariables": [ {"name": "nviB", "selfDoc": "@0|1;B", "value": "00", "writable": true},
                           {"name": "nvoC", "selfDoc": "@0|2;C", "value": "1234"} ]},
    {"neuronId": "0A0000000002", "programId": "99F3A75205030420", "deviceId": "00000002", "name": "Box",
     "model": "PVC-200H", "firmwareRevision": "3.10",
     "host": {"hardwareModel": 12, "revisionA": "1.10", "revisionB": "1.02", "hostCode": 3},
     "vav": {"nominalFlow": 500, "minFlow": 100, "maxFlow": 400, "trueFlowGain": 1.1, "trueFlowOffset": 5,
             "demandPercent": 0, "responseMs": 0}},
    {"neuronId": "0A0000000003", "programId": "99F3A75202030410", "deviceId": "00000003", "name": "Silent",
     "answers": false}
  ]
})";
}

// Errors raised while loading name "tiny.json". The network has no file path, so it writes nothing
// back.
inline std::shared_ptr<Network> Tiny(const QByteArray& channel = R"({"type": "FT-10"})") {
  return Network::FromBytes(TinyDescription(channel), QStringLiteral("tiny.json"));
}

// Opening with WriteOnly truncates an existing file, so the file holds exactly these bytes
// afterwards.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

}  // namespace lonsim::fixture
