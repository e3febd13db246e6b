/*
 * Reads the JSON catalogue of program IDs and plug-ins into a PlugInCatalog, checking each field
 * and raising BadFileFormat on the first breach, with the file's path and the element's place in
 * the message. Load fills two hash tables: plug-ins keyed by case-folded id and programs keyed by
 * upper-case program ID. CurrentCatalog keeps one loaded catalogue in a file-level cache tied to
 * the path, modification time and size, and reads the file again when any of them differs.
 * UseCatalogFile changes the path, and a reset registration clears the override and the cache
 * together.
 */
#include "outside/plugins/plugin_catalog.h"

#include "platform/app.h"
#include "platform/error.h"
#include "platform/json.h"
#include "platform/process_state.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace plugins {

namespace {

// Every failed check ends here, so each message starts with the path, e.g. "/x/catalog.json:
// programs[2].programId is not 16 hexadecimal digits".
[[noreturn]] void bad(const QString& path, const QString& what) {
  platform::Raise(platform::err::BadFileFormat, QStringLiteral("%1: %2").arg(path, what));
}

// An absent key gives an empty string unless required, but a present key of any other JSON type
// raises, so "name": null is refused rather than read as empty; where names the element, e.g.
// "plugIns[0]".
QString text(const QJsonObject& o, const char* key, const QString& path, const QString& where, bool required) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) {
    if (required) bad(path, QStringLiteral("%1.%2 is missing").arg(where, QLatin1String(key)));
    return QString();
  }
  if (!v.isString()) bad(path, QStringLiteral("%1.%2 is not a text").arg(where, QLatin1String(key)));
  return v.toString();
}

// Empty means the default file under the program folder.
QString g_override;

// The last catalogue loaded and the file facts it was read under; a null catalog means nothing is
// cached.
struct Cached {
  QString path;
  QDateTime modified;
  qint64 size = -1;
  std::shared_ptr<const PlugInCatalog> catalog;
};
Cached g_cached;

// Counts as holding state while either an override or a catalogue is set; the reset drops both, so
// the next CurrentCatalog reads the default file again.
const platform::state::Registration kCatalogState(
    "plug-in catalogue", platform::state::Kind::Reset,
    [] { return !g_override.isEmpty() || g_cached.catalog != nullptr; },
    [] {
      g_override.clear();
      g_cached = Cached();
    });

}  // namespace

std::shared_ptr<const PlugInCatalog> PlugInCatalog::Load(const QString& path) {
  const QJsonDocument doc = platform::ReadJsonFile(path);
  if (!doc.isObject()) bad(path, QStringLiteral("the catalogue is not an object"));
  const QJsonObject root = doc.object();
  // toInt(-1) makes a missing or non-integer format fail the same way as a wrong number.
  if (root.value(QLatin1String("format")).toInt(-1) != 1) bad(path, QStringLiteral("format is not 1"));

  auto catalog = std::shared_ptr<PlugInCatalog>(new PlugInCatalog());
  const QJsonValue plugIns = root.value(QLatin1String("plugIns"));
  // plugIns may be absent (toArray then gives an empty list), while programs below must be a list.
  if (!plugIns.isUndefined() && !plugIns.isArray()) bad(path, QStringLiteral("plugIns is not a list"));
  const QJsonArray plugInList = plugIns.toArray();
  for (int i = 0; i < plugInList.size(); ++i) {
    const QString where = QStringLiteral("plugIns[%1]").arg(i);
    if (!plugInList[i].isObject()) bad(path, where + QStringLiteral(" is not an object"));
    const QJsonObject o = plugInList[i].toObject();
    PlugInEntry entry{text(o, "id", path, where, true), text(o, "name", path, where, false),
                      text(o, "helpFile", path, where, false)};
    if (entry.id.isEmpty()) bad(path, where + QStringLiteral(".id is empty"));
    // A later id equal to an earlier one after case folding replaces it.
    catalog->plugIns_.insert(entry.id.toCaseFolded(), entry);
  }

  static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
  const QJsonValue programs = root.value(QLatin1String("programs"));
  if (!programs.isArray()) bad(path, QStringLiteral("programs is not a list"));
  const QJsonArray programList = programs.toArray();
  for (int i = 0; i < programList.size(); ++i) {
    const QString where = QStringLiteral("programs[%1]").arg(i);
    if (!programList[i].isObject()) bad(path, where + QStringLiteral(" is not an object"));
    const QJsonObject o = programList[i].toObject();
    ProgramEntry entry;
    // Upper-casing before the match puts "99f3…" and "99F3…" on one key, so the check below
    // refuses two entries that differ only in case.
    entry.programId = text(o, "programId", path, where, true).toUpper();
    if (!hex16.match(entry.programId).hasMatch())
      bad(path, where + QStringLiteral(".programId is not 16 hexadecimal digits"));
    entry.deviceType = text(o, "deviceType", path, where, false);
    entry.firmwareRev = text(o, "firmwareRev", path, where, false);
    entry.displayName = text(o, "displayName", path, where, false);
    entry.plugIn = text(o, "plugIn", path, where, false);
    const QJsonValue items = o.value(QLatin1String("items"));
    if (!items.isUndefined() && !items.isObject()) bad(path, where + QStringLiteral(".items is not an object"));
    const QJsonObject itemObject = items.toObject();
    for (auto it = itemObject.begin(); it != itemObject.end(); ++it) {
      if (!it.value().isString()) bad(path, QStringLiteral("%1.items.%2 is not a text").arg(where, it.key()));
      // Names are case-folded so Item finds them in any case; a later name equal after folding
      // replaces the earlier one.
      entry.items.insert(it.key().toCaseFolded(), it.value().toString());
    }
    if (catalog->programs_.contains(entry.programId)) bad(path, where + QStringLiteral(".programId is listed twice"));
    catalog->programs_.insert(entry.programId, entry);
  }
  return catalog;
}

std::optional<ProgramEntry> PlugInCatalog::program(const QString& programId) const {
  // The query is trimmed and upper-cased to meet the keys as Load stored them.
  auto it = programs_.find(programId.trimmed().toUpper());
  if (it == programs_.end()) return std::nullopt;
  return *it;
}

std::optional<PlugInEntry> PlugInCatalog::plugIn(const QString& id) const {
  // A program with no "plugIn" has an empty name here, which finds nothing.
  if (id.isEmpty()) return std::nullopt;
  auto it = plugIns_.find(id.toCaseFolded());
  if (it == plugIns_.end()) return std::nullopt;
  return *it;
}

QString CatalogFile() {
  if (!g_override.isEmpty()) return g_override;
  return platform::ProgramFolder() + QStringLiteral("/demo/plugins/catalog.json");
}

void UseCatalogFile(const QString& path) { g_override = path; }

std::shared_ptr<const PlugInCatalog> CurrentCatalog() {
  const QString path = CatalogFile();
  const QFileInfo info(path);
  // Size is compared as well as time, so a rewrite that keeps the timestamp but changes the length
  // is still read again.
  if (g_cached.catalog && g_cached.path == path && info.exists() && info.lastModified() == g_cached.modified &&
      info.size() == g_cached.size)
    return g_cached.catalog;
  // Emptied first so that if Load raises, nothing stays cached and the next call tries the file
  // again.
  g_cached = Cached();
  auto catalog = PlugInCatalog::Load(path);
  // info was taken before Load, so a change made while reading leaves an older time here and the
  // next call reads again.
  g_cached = Cached{path, info.lastModified(), info.size(), catalog};
  return catalog;
}

}  // namespace plugins
