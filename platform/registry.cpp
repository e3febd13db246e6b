// The registry store's file, one JSON document:
//
//   {
//     "format": "palix-registry",
//     "version": 1,
//     "hives": {
//       "HKLM": <key>, "HKCU": <key>, "HKCR": <key>     (each one optional)
//     }
//   }
//
//   <key>   = { "name": "<name as created>",
//               "values": [ <value>, ... ],              (creation order)
//               "keys":   [ <key>, ... ] }               (creation order)
//   <value> = { "name": "<name>", "type": "sz",    "data": "<text>" }
//           | { "name": "<name>", "type": "dword", "data": <0 .. 4294967295> }
//
// A hive's root key carries the hive's name. The empty value name is the
// key's default value. Names are compared without regard to case (the first
// match wins) and stored as they were first given.
//
// Reading loads the whole file each time; a missing or empty file is an empty
// store. A change takes the lock on "<file>.lock" (platform/file_lock.h), reads the file again,
// applies the change and saves it atomically, then lets the lock go. A file
// that is not such a document is renamed to "<file>.damaged-<yyyyMMdd-hhmmss>"
// (with "-2", "-3", ... when that name is taken) before anything new is
// written, so its content stays on disk for a person to look at.
#include "platform/registry.h"

#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/json.h"
#include "platform/process_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>
#include <array>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

constexpr int kLockTimeoutMs = 20000;
constexpr const char* kFormat = "palix-registry";
constexpr std::array<const char*, 3> kHiveNames = {"HKLM", "HKCU", "HKCR"};

struct NamedValue {
  QString name;
  RegValue data;
};

struct Key {
  QString name;
  std::vector<NamedValue> values;
  std::vector<Key> keys;
};

struct Tree {
  std::array<Key, 3> hives;
  Tree() {
    for (size_t i = 0; i < kHiveNames.size(); ++i) hives[i].name = QString::fromLatin1(kHiveNames[i]);
  }
  Key& root(Hive h) { return hives[static_cast<size_t>(h)]; }
  const Key& root(Hive h) const { return hives[static_cast<size_t>(h)]; }
};

QMutex g_noticeMutex;
QString g_notice;
const state::Registration kNoticeState(
    "registry recovery notice", state::Kind::Reset,
    [] {
      QMutexLocker lock(&g_noticeMutex);
      return !g_notice.isEmpty();
    },
    [] {
      QMutexLocker lock(&g_noticeMutex);
      g_notice.clear();
    });

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

QStringList SplitPath(const QString& path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// ---- JSON <-> tree --------------------------------------------------------

bool ParseKey(const QJsonValue& json, Key* out) {
  if (!json.isObject()) return false;
  const QJsonObject o = json.toObject();
  if (!o.value("name").isString()) return false;
  out->name = o.value("name").toString();
  const QJsonValue values = o.value("values");
  const QJsonValue keys = o.value("keys");
  if (!(values.isUndefined() || values.isArray()) || !(keys.isUndefined() || keys.isArray())) return false;
  for (const QJsonValue& v : values.toArray()) {
    if (!v.isObject()) return false;
    const QJsonObject vo = v.toObject();
    if (!vo.value("name").isString()) return false;
    NamedValue value{vo.value("name").toString(), QString()};
    const QString type = vo.value("type").toString();
    const QJsonValue data = vo.value("data");
    if (type == "sz" && data.isString()) {
      value.data = data.toString();
    } else if (type == "dword" && data.isDouble()) {
      const double d = data.toDouble();
      if (d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<qint64>(d))) return false;
      value.data = static_cast<quint32>(static_cast<qint64>(d));
    } else {
      return false;
    }
    out->values.push_back(std::move(value));
  }
  for (const QJsonValue& k : keys.toArray()) {
    Key child;
    if (!ParseKey(k, &child)) return false;
    out->keys.push_back(std::move(child));
  }
  return true;
}

bool ParseTree(const QJsonDocument& doc, Tree* out) {
  if (!doc.isObject()) return false;
  const QJsonObject o = doc.object();
  if (o.value("format").toString() != QLatin1String(kFormat)) return false;
  const QJsonValue hives = o.value("hives");
  if (!(hives.isUndefined() || hives.isObject())) return false;
  const QJsonObject ho = hives.toObject();
  for (auto it = ho.begin(); it != ho.end(); ++it) {
    size_t index = kHiveNames.size();
    for (size_t i = 0; i < kHiveNames.size(); ++i)
      if (it.key() == QLatin1String(kHiveNames[i])) index = i;
    if (index == kHiveNames.size()) return false;
    Key root;
    if (!ParseKey(it.value(), &root)) return false;
    root.name = QString::fromLatin1(kHiveNames[index]);
    out->hives[index] = std::move(root);
  }
  return true;
}

QJsonObject KeyToJson(const Key& key) {
  QJsonArray values;
  for (const NamedValue& v : key.values) {
    QJsonObject vo{{"name", v.name}};
    if (const QString* s = std::get_if<QString>(&v.data)) {
      vo.insert("type", "sz");
      vo.insert("data", *s);
    } else {
      vo.insert("type", "dword");
      vo.insert("data", static_cast<qint64>(std::get<quint32>(v.data)));
    }
    values.append(vo);
  }
  QJsonArray keys;
  for (const Key& k : key.keys) keys.append(KeyToJson(k));
  return QJsonObject{{"name", key.name}, {"values", values}, {"keys", keys}};
}

QJsonDocument TreeToJson(const Tree& tree) {
  QJsonObject hives;
  for (size_t i = 0; i < kHiveNames.size(); ++i) hives.insert(QLatin1String(kHiveNames[i]), KeyToJson(tree.hives[i]));
  return QJsonDocument(QJsonObject{{"format", kFormat}, {"version", 1}, {"hives", hives}});
}

// ---- the file -------------------------------------------------------------

enum class LoadResult { Ok, Damaged };

// The content of a registry file; an empty one is an empty store.
LoadResult ParseData(const QByteArray& data, Tree* tree) {
  if (data.trimmed().isEmpty()) return LoadResult::Ok;
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &pe);
  if (pe.error != QJsonParseError::NoError) return LoadResult::Damaged;
  Tree parsed;
  if (!ParseTree(doc, &parsed)) return LoadResult::Damaged;
  *tree = std::move(parsed);
  return LoadResult::Ok;
}

LoadResult LoadFile(const QString& path, Tree* tree) {
  QFile f(path);
  if (!f.exists()) return LoadResult::Ok;
  if (!f.open(QIODevice::ReadOnly)) {
    // Unreadable is not damaged: the content may be fine, so nothing is moved.
    qWarning("Registry file %s cannot be read: %s", qPrintable(path), qPrintable(f.errorString()));
    return LoadResult::Ok;
  }
  return ParseData(f.readAll(), tree);
}

// Renames a damaged file out of the way (never over another file) and keeps
// the notice. Called with the lock held.
void SetAside(const QString& path) {
  const QString stem = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
  QString aside = stem;
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = stem + "-" + QString::number(n);
  QFile f(path);
  if (!f.rename(aside))
    Raise(err::PathFileAccess, QStringLiteral("Path/File access error: %1: cannot set the damaged file aside as %2: %3")
                                   .arg(path, aside, f.errorString()));
  const QString notice =
      QStringLiteral("The registry file %1 was damaged and has been set aside as %2; the registry starts empty.")
          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
  qWarning("%s", qPrintable(notice));
  QMutexLocker lock(&g_noticeMutex);
  g_notice = notice;
}

// The store's folder, made when missing, so that the lock file can be made.
const QString& WithFolder(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return path;
}

// The store's lock, or error 75. It is a FileLock, which the kernel drops with
// its holder: a writer that dies, however and whenever it dies, leaves
// nothing behind that blocks the next one.
class StoreLock {
 public:
  explicit StoreLock(const QString& path) : lock_(WithFolder(path), kLockTimeoutMs) {
    if (!lock_.locked())
      Raise(err::PathFileAccess,
            QStringLiteral("Path/File access error: %1: the lock file %1.lock cannot be taken").arg(path));
  }

 private:
  FileLock lock_;
};

Tree Read(const QString& path) {
  Tree tree;
  if (LoadFile(path, &tree) == LoadResult::Ok) return tree;
  // Set the damaged file aside under the lock, after making sure no writer
  // replaced it meanwhile.
  try {
    StoreLock lock(path);
    Tree again;
    if (LoadFile(path, &again) == LoadResult::Ok) return again;
    SetAside(path);
  } catch (const Error& e) {
    qWarning("%s", e.what());
  }
  return Tree();
}

template <typename Change>
auto Modify(const QString& path, Change change) {
  StoreLock lock(path);
  Tree tree;
  if (LoadFile(path, &tree) == LoadResult::Damaged) SetAside(path);
  auto result = change(tree);
  WriteJsonFile(path, TreeToJson(tree));
  return result;
}

// ---- navigation -----------------------------------------------------------

template <typename K>
K* FindChild(K& parent, const QString& name) {
  for (auto& k : parent.keys)
    if (SameName(k.name, name)) return &k;
  return nullptr;
}

template <typename T, typename K = std::conditional_t<std::is_const_v<T>, const Key, Key>>
K* FindKey(T& tree, Hive hive, const QString& path) {
  K* key = &tree.root(hive);
  for (const QString& part : SplitPath(path)) {
    key = FindChild(*key, part);
    if (!key) return nullptr;
  }
  return key;
}

Key* MakeKey(Tree& tree, Hive hive, const QString& path, bool* created = nullptr) {
  Key* key = &tree.root(hive);
  if (created) *created = false;
  for (const QString& part : SplitPath(path)) {
    Key* child = FindChild(*key, part);
    if (!child) {
      key->keys.push_back(Key{part, {}, {}});
      child = &key->keys.back();
      if (created) *created = true;
    }
    key = child;
  }
  return key;
}

const NamedValue* FindValue(const Key& key, const QString& name) {
  for (const NamedValue& v : key.values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

void Set(Key& key, const QString& name, RegValue data) {
  for (NamedValue& v : key.values) {
    if (SameName(v.name, name)) {
      v.data = std::move(data);
      return;
    }
  }
  key.values.push_back(NamedValue{name, std::move(data)});
}

}  // namespace

RegistryStore::RegistryStore() : path_(defaultFilePath()) {}

RegistryStore::RegistryStore(QString filePath) : path_(std::move(filePath)) {}

QString RegistryStore::defaultFilePath() {
  const QString env = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/palix/registry.json";
}

bool RegistryStore::KeyExists(Hive hive, const QString& key) const {
  const Tree tree = Read(path_);
  return FindKey(tree, hive, key) != nullptr;
}

bool RegistryStore::CreateKey(Hive hive, const QString& key) {
  // Nothing is written when the key is already there.
  if (KeyExists(hive, key)) return false;
  return Modify(path_, [&](Tree& tree) {
    bool created = false;
    MakeKey(tree, hive, key, &created);
    return created;
  });
}

bool RegistryStore::DeleteKey(Hive hive, const QString& key) {
  const QStringList parts = SplitPath(key);
  if (parts.isEmpty() || !KeyExists(hive, key)) return false;  // a hive itself is never deleted
  return Modify(path_, [&](Tree& tree) {
    Key* parent = &tree.root(hive);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
      parent = FindChild(*parent, parts[i]);
      if (!parent) return false;
    }
    for (auto it = parent->keys.begin(); it != parent->keys.end(); ++it) {
      if (SameName(it->name, parts.last())) {
        parent->keys.erase(it);
        return true;
      }
    }
    return false;
  });
}

QStringList RegistryStore::SubKeys(Hive hive, const QString& key) const {
  const Tree tree = Read(path_);
  QStringList names;
  if (const Key* k = FindKey(tree, hive, key))
    for (const Key& child : k->keys) names << child.name;
  return names;
}

QStringList RegistryStore::ValueNames(Hive hive, const QString& key) const {
  const Tree tree = Read(path_);
  QStringList names;
  if (const Key* k = FindKey(tree, hive, key))
    for (const NamedValue& v : k->values) names << v.name;
  return names;
}

std::optional<RegValue> RegistryStore::Value(Hive hive, const QString& key, const QString& name) const {
  const Tree tree = Read(path_);
  const Key* k = FindKey(tree, hive, key);
  if (!k) return std::nullopt;
  const NamedValue* v = FindValue(*k, name);
  if (!v) return std::nullopt;
  return v->data;
}

QString RegistryStore::StringValue(Hive hive, const QString& key, const QString& name, const QString& fallback) const {
  const std::optional<RegValue> v = Value(hive, key, name);
  if (!v) return fallback;
  if (const QString* s = std::get_if<QString>(&*v)) return *s;
  return QString::number(std::get<quint32>(*v));
}

std::optional<quint32> RegistryStore::DwordValue(Hive hive, const QString& key, const QString& name) const {
  const std::optional<RegValue> v = Value(hive, key, name);
  if (!v) return std::nullopt;
  if (const quint32* n = std::get_if<quint32>(&*v)) return *n;
  return std::nullopt;  // a text value is not a number
}

void RegistryStore::SetString(Hive hive, const QString& key, const QString& name, const QString& value) {
  Modify(path_, [&](Tree& tree) {
    Set(*MakeKey(tree, hive, key), name, value);
    return true;
  });
}

void RegistryStore::SetDword(Hive hive, const QString& key, const QString& name, quint32 value) {
  Modify(path_, [&](Tree& tree) {
    Set(*MakeKey(tree, hive, key), name, value);
    return true;
  });
}

bool RegistryStore::DeleteValue(Hive hive, const QString& key, const QString& name) {
  {
    const Tree tree = Read(path_);
    const Key* k = FindKey(tree, hive, key);
    if (!k || !FindValue(*k, name)) return false;
  }
  return Modify(path_, [&](Tree& tree) {
    Key* k = FindKey(tree, hive, key);
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (SameName(it->name, name)) {
        k->values.erase(it);
        return true;
      }
    }
    return false;
  });
}

bool ParseRegistryFile(const QByteArray& data, QByteArray* saved) {
  Tree tree;
  if (ParseData(data, &tree) != LoadResult::Ok) return false;
  if (saved) *saved = TreeToJson(tree).toJson(QJsonDocument::Indented);
  return true;
}

QString RegistryStore::LastRecoveryNotice() {
  QMutexLocker lock(&g_noticeMutex);
  return g_notice;
}

}  // namespace platform
