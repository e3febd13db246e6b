#pragma once
// Reading and writing network descriptions (the JSON format of SCHEMA.md).
#include "outside/lonsim/network.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace lonsim {

// What the loader makes of a description.
struct Network::Loaded {
  QString filePath;
  QString name;
  Channel channel;
  int noAnswerTimeoutMs = 1024;
  QList<NetworkInterface> interfaces;
  QList<Device> devices;
  ServiceFaults serviceFaults;
  int nextDeviceId = 0;  // 0: not given
  QJsonObject extra;     // top-level members this code does not model
};

// Parses a description; raises platform::Error 321 "<name>: line L, column C:
// <reason>" for bad JSON and "<name>: <json path>: <what is wrong>" for a value
// of the wrong kind or out of range. Safe on any bytes (the fuzz entry point).
Network::Loaded ParseDescription(const QByteArray& bytes, const QString& name);

// The JSON of one device / interface / the service faults, as written back.
QJsonObject DeviceToJson(const Device& device);
QJsonObject InterfaceToJson(const NetworkInterface& networkInterface);
QJsonObject ServiceFaultsToJson(const ServiceFaults& faults);

// Hex text (two digits a byte, spaces and "-" allowed) to bytes; false when malformed.
bool HexToBytes(const QString& hex, QByteArray* bytes);
QString BytesToHex(const QByteArray& bytes);

}  // namespace lonsim
