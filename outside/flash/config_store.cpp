#include "outside/flash/config_store.h"

#include "outside/flash/flash_paths.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/json.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace flashsvc {

QString SnapshotPath(const QString& neuronId) { return ConfigurationFolder() + "/" + neuronId.toUpper() + ".json"; }

void WriteSnapshot(const lonsim::ConfigSnapshot& snapshot) {
  QJsonObject o;
  o["format"] = 1;
  o["neuronId"] = snapshot.neuronId.toUpper();
  o["savedAt"] = platform::Now().toString(Qt::ISODate);
  QJsonArray cps;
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
  if (!QFileInfo::exists(path)) return std::nullopt;
  const QJsonDocument doc = platform::ReadJsonFile(path);
  auto bad = [&](const QString& what) {
    platform::Raise(platform::err::BadFileFormat, QStringLiteral("%1: %2").arg(path, what));
  };
  if (!doc.isObject()) bad("not a saved configuration");
  const QJsonObject o = doc.object();
  lonsim::ConfigSnapshot s;
  s.neuronId = o.value("neuronId").toString().toUpper();
  if (s.neuronId != neuronId.toUpper()) bad("it is the configuration of another device");
  auto hex = [&](const QJsonValue& v) {
    const QString text = v.toString();
    if (!v.isString() || text.size() % 2 != 0) bad("a value is not hexadecimal text");
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (bytes.size() * 2 != text.size()) bad("a value is not hexadecimal text");
    return bytes;
  };
  for (const QJsonValue& v : o.value("configProperties").toArray()) s.configValues.append(hex(v));
  const QJsonObject nvs = o.value("networkVariables").toObject();
  for (auto it = nvs.begin(); it != nvs.end(); ++it) {
    bool ok = false;
    const int index = it.key().toInt(&ok);
    if (!ok || index < 0) bad("a network variable index is not a number");
    s.writableVariables.insert(index, hex(it.value()));
  }
  return s;
}

}  // namespace flashsvc
