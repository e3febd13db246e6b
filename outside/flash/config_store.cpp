/*
 * Saves a device's configuration snapshot as JSON in the configuration folder and reads it back,
 * with one file per upper-cased Neuron ID. Configuration property values are stored as an array of
 * upper-case hex strings, and writable network variables as an object keyed by their decimal
 * index. ReadSnapshot returns nullopt only when the file is absent. Every shape it does not expect
 * goes to platform::Raise with BadFileFormat and the file path.
 */
#include "outside/flash/config_store.h"

#include "outside/flash/flash_paths.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/json.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace flashsvc {

// Upper-casing lets "0a1b" and "0A1B" name the same file.
QString SnapshotPath(const QString& neuronId) { return ConfigurationFolder() + "/" + neuronId.toUpper() + ".json"; }

void WriteSnapshot(const lonsim::ConfigSnapshot& snapshot) {
  QJsonObject o;
  o["format"] = 1;
  o["neuronId"] = snapshot.neuronId.toUpper();
  o["savedAt"] = platform::Now().toString(Qt::ISODate);
  QJsonArray cps;
  // Bytes 0x0A 0xFF are stored as "0AFF".
  for (const QByteArray& v : snapshot.configValues) cps.append(QString::fromLatin1(v.toHex().toUpper()));
  o["configProperties"] = cps;
  QJsonObject nvs;
  for (auto it = snapshot.writableVariables.begin(); it != snapshot.writableVariables.end(); ++it)
    nvs[QString::number(it.key())] = QString::fromLatin1(it.value().toHex().toUpper());
  o["networkVariables"] = nvs;
  platform::WriteJsonFile(SnapshotPath(snapshot.neuronId), QJsonDocument(o));
}

std::optional<lonsim::ConfigSnapshot> ReadSnapshot(const QString& neuronId) {
  const QString path = SnapshotPath(neuronId);
  // Only an absent file means no snapshot; other read failures are left to ReadJsonFile.
  if (!QFileInfo::exists(path)) return std::nullopt;
  const QJsonDocument doc = platform::ReadJsonFile(path);
  auto bad = [&](const QString& what) {
    platform::Raise(platform::err::BadFileFormat, QStringLiteral("%1: %2").arg(path, what));
  };
  if (!doc.isObject()) bad("not a saved configuration");
  const QJsonObject o = doc.object();
  lonsim::ConfigSnapshot s;
  s.neuronId = o.value("neuronId").toString().toUpper();
  // A file holding another device's ID is rejected even though its name matched.
  if (s.neuronId != neuronId.toUpper()) bad("it is the configuration of another device");
  auto hex = [&](const QJsonValue& v, const QString& place) {
    const QString text = v.toString();
    // Every character a digit: QByteArray::fromHex skips any other.
    const bool digits = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
    // The isString check is needed because a number such as 12 gives empty text, which would
    // otherwise pass as zero bytes. An odd length such as "ABC" is rejected too.
    if (!v.isString() || text.size() % 2 != 0 || !digits)
      bad(place + QStringLiteral(": a value is not hexadecimal text"));
    return QByteArray::fromHex(text.toLatin1());
  };
  // Both lists stand in every saved configuration (empty for a device
  // without such points): one missing or of another kind is a damaged file,
  // never an empty configuration to restore.
  const QJsonValue cps = o.value("configProperties");
  if (!cps.isArray())
    bad(QStringLiteral("configProperties: expected an array, found %1").arg(platform::JsonKindName(cps)));
  const QJsonValue nvs = o.value("networkVariables");
  if (!nvs.isObject())
    bad(QStringLiteral("networkVariables: expected an object, found %1").arg(platform::JsonKindName(nvs)));
  const QJsonArray cpList = cps.toArray();
  for (int i = 0; i < cpList.size(); ++i)
    s.configValues.append(hex(cpList[i], QStringLiteral("configProperties[%1]").arg(i)));
  const QJsonObject nvMap = nvs.toObject();
  for (auto it = nvMap.begin(); it != nvMap.end(); ++it) {
    // The key is cut to 40 characters so that a long bad key keeps the message short.
    const QString place = QStringLiteral("networkVariables.%1").arg(it.key().left(40));
    bool ok = false;
    const int index = it.key().toInt(&ok);
    // toInt rejects keys such as "x" or "1.5", and "-1" parses but fails the sign check.
    if (!ok || index < 0) bad(place + QStringLiteral(": a network variable index is not a number"));
    s.writableVariables.insert(index, hex(it.value(), place));
  }
  return s;
}

}  // namespace flashsvc
