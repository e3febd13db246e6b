#pragma once
// Reading and writing network descriptions (the JSON format of SCHEMA.md).
#include "outside/lonsim/network.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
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
// The bytes are let go once read (a site's whole file, when the caller handed
// them over), before the devices are made.
Network::Loaded ParseDescription(QByteArray bytes, const QString& name);

// One device's entry, the index-th of the description name's devices, read as
// the loader reads it (raises as ParseDescription does).
Device ParseDeviceEntry(const QJsonObject& entry, const QString& name, int index);

// The path inside a device's entry of the index-th point of a list
// ("configProperties[3]"), as the loader names it.
QString PointPath(const char* list, int index);

// Takes into entry (a device's entry as the file holds it now) what this
// program changed in the device: every member whose value differs between
// base (the entry as this program last saw it agree with the file) and mine
// (its entry now), and every member named in set (paths inside the entry as
// the loader names them: "mode", "configProperties[3]", or a whole list),
// which an operation set, even to the value base had. Every other member
// stays as the file holds it, what another program wrote included.
//
// The grain is what a program sets as one: a top-level member goes whole (the
// image, the host, the location and the faults change together, and the mode
// with its sub-mode is set in one message), but the point lists go point by
// point, since each program writes its own points' values (a balancing tool
// a setpoint, a download the defaults of its new application). A point taken
// is this program's, the file's other members of it kept; its value then
// stands as hex, so a "text" form of it goes. Point lists that do not line
// up with this program's (none in the file: a box's standard points made
// from its VAV initial values) are written whole, both together.
void TakeDeviceChanges(QJsonObject& entry, const QJsonObject& base, const QJsonObject& mine, const QSet<QString>& set);

// The JSON of one device / interface / the service faults, as written back.
QJsonObject DeviceToJson(const Device& device);
QJsonObject InterfaceToJson(const NetworkInterface& networkInterface);
QJsonObject ServiceFaultsToJson(const ServiceFaults& faults);

// Hex text (two digits a byte, spaces and "-" allowed) to bytes; false when malformed.
bool HexToBytes(const QString& hex, QByteArray* bytes);
QString BytesToHex(const QByteArray& bytes);

}  // namespace lonsim
