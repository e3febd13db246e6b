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
// A missing or empty file is an empty store. Each process keeps its last
// parse of the file and parses again only when the file is another version
// (identity, size or times changed). Inside a RegistryReadScope a read takes
// the version that the scope's first read of the file found (or this
// process's own change since) without looking at the file. A change takes
// the lock on "<file>.lock" (platform/file_lock.h), takes the file as it is
// now, applies the change and saves it atomically, then lets the lock go
// (and becomes the version of a scope). A file that cannot be read is
// never written over. A file that is not such a document is renamed to
// "<file>.damaged-<yyyyMMdd-hhmmss>" (with "-2", "-3", ... when that name is
// taken), after a second look under the lock, before anything new is
// written, so its content stays on disk for a person to look at, and the
// notice says where it is damaged. A file of a later version than this one
// is read as far as its shape is this one's, and never written over.
#include "platform/registry.h"

#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/json.h"
#include "platform/process_state.h"
#include "platform/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

constexpr int kLockTimeoutMs = 20000;
constexpr const char* kFormat = "palix-registry";
// The version of the file this store writes; a later one it only reads.
constexpr int kVersion = 1;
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
  int version = kVersion;  // the file's version, later ones read as far as they go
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
  static const QLatin1String kName("name"), kValues("values"), kKeys("keys"), kType("type"), kData("data");
  if (!json.isObject()) return false;
  const QJsonObject o = json.toObject();
  const QJsonValue name = o.value(kName);
  if (!name.isString()) return false;
  out->name = name.toString();
  const QJsonValue values = o.value(kValues);
  const QJsonValue keys = o.value(kKeys);
  if (!(values.isUndefined() || values.isArray()) || !(keys.isUndefined() || keys.isArray())) return false;
  const QJsonArray valueArray = values.toArray();
  out->values.reserve(static_cast<size_t>(valueArray.size()));
  for (const QJsonValue& v : valueArray) {
    if (!v.isObject()) return false;
    const QJsonObject vo = v.toObject();
    const QJsonValue valueName = vo.value(kName);
    if (!valueName.isString()) return false;
    NamedValue value{valueName.toString(), QString()};
    const QJsonValue type = vo.value(kType);
    const QJsonValue data = vo.value(kData);
    if (type == QLatin1String("sz") && data.isString()) {
      value.data = data.toString();
    } else if (type == QLatin1String("dword") && data.isDouble()) {
      const double d = data.toDouble();
      if (d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<qint64>(d))) return false;
      value.data = static_cast<quint32>(static_cast<qint64>(d));
    } else {
      return false;
    }
    out->values.push_back(std::move(value));
  }
  const QJsonArray keyArray = keys.toArray();
  out->keys.reserve(static_cast<size_t>(keyArray.size()));
  for (const QJsonValue& k : keyArray) {
    out->keys.emplace_back();
    if (!ParseKey(k, &out->keys.back())) return false;
  }
  return true;
}

bool ParseHives(const QJsonObject& o, Tree* out);

// The document as a tree; a version later than this store's is read as far
// as its shape is this one's, and its tree keeps the version so that it is
// never saved over. *why says what is wrong with a document that is not one.
bool ParseTree(const QJsonDocument& doc, Tree* out, QString* why) {
  if (!doc.isObject() || doc.object().value("format").toString() != QLatin1String(kFormat)) {
    *why = QStringLiteral("in its shape: it is not a settings document");
    return false;
  }
  const QJsonObject o = doc.object();
  const QJsonValue version = o.value("version");
  int number = kVersion;
  if (!version.isUndefined()) {
    const double v = version.toDouble(-1);
    if (!version.isDouble() || v < 1 || v > 1e9 || v != static_cast<double>(static_cast<int>(v))) {
      *why = QStringLiteral("in its shape: its version is not a whole number");
      return false;
    }
    number = static_cast<int>(v);
  }
  if (number > kVersion) {
    Tree later;
    if (!ParseHives(o, &later)) later = Tree();
    later.version = number;
    *out = std::move(later);
    return true;
  }
  if (!ParseHives(o, out)) {
    *why = QStringLiteral("in its shape: a hive, key or value in it is not of the kind a settings document holds");
    return false;
  }
  return true;
}

bool ParseHives(const QJsonObject& o, Tree* out) {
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

// The document written straight from the tree (no JSON objects in between:
// a change of one value costs no more than writing the text), indented by
// four spaces per level.
// Room for `more` bytes at the end of out, grown by doubling.
char* Extend(QByteArray& out, qsizetype more) {
  const qsizetype start = out.size();
  if (out.capacity() < start + more) out.reserve(2 * (start + more));
  out.resize(start + more);
  return out.data() + start;
}

void AppendString(QByteArray& out, const QString& text) {
  out += '"';
  const qsizetype n = text.size();
  const QChar* chars = text.constData();
  if (std::all_of(chars, chars + n, [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u < 0x80 && u != '"' && u != '\\';
      })) {
    // Plain ASCII, as nearly every name is: copied as it is.
    std::transform(chars, chars + n, Extend(out, n), [](QChar c) { return static_cast<char>(c.unicode()); });
    out += '"';
    return;
  }
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      switch (u) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xf];
      }
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1]);
      out += static_cast<char>(0xf0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
      ++i;
    } else if (c.isSurrogate()) {
      out += "\\u";  // a lone half of a pair, kept as it was read
      out += QByteArray::number(u, 16);
    } else if (u < 0x800) {
      out += static_cast<char>(0xc0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (u & 0x3f));
    }
  }
  out += '"';
}

void Indent(QByteArray& out, int depth) {
  char* p = Extend(out, 1 + 4 * depth);
  *p = '\n';
  std::fill(p + 1, p + 1 + 4 * depth, ' ');
}

void AppendKey(QByteArray& out, const Key& key, int depth) {
  out += '{';
  Indent(out, depth + 1);
  out += "\"name\": ";
  AppendString(out, key.name);
  out += ',';
  Indent(out, depth + 1);
  out += "\"values\": [";
  for (size_t i = 0; i < key.values.size(); ++i) {
    const NamedValue& v = key.values[i];
    if (i) out += ',';
    Indent(out, depth + 2);
    out += "{\"name\": ";
    AppendString(out, v.name);
    if (const QString* text = std::get_if<QString>(&v.data)) {
      out += ", \"type\": \"sz\", \"data\": ";
      AppendString(out, *text);
    } else {
      out += ", \"type\": \"dword\", \"data\": ";
      out += QByteArray::number(std::get<quint32>(v.data));
    }
    out += '}';
  }
  if (!key.values.empty()) Indent(out, depth + 1);
  out += "],";
  Indent(out, depth + 1);
  out += "\"keys\": [";
  for (size_t i = 0; i < key.keys.size(); ++i) {
    if (i) out += ',';
    Indent(out, depth + 2);
    AppendKey(out, key.keys[i], depth + 2);
  }
  if (!key.keys.empty()) Indent(out, depth + 1);
  out += ']';
  Indent(out, depth);
  out += '}';
}

// sizeHint: the size of the last version, to grow the text only once.
QByteArray TreeText(const Tree& tree, qsizetype sizeHint = 0) {
  QByteArray out;
  out.reserve(sizeHint + sizeHint / 8 + 4096);
  out += "{\n    \"format\": \"";
  out += kFormat;
  out += "\",\n    \"version\": 1,\n    \"hives\": {";
  for (size_t i = 0; i < kHiveNames.size(); ++i) {
    out += i ? ",\n        \"" : "\n        \"";
    out += kHiveNames[i];
    out += "\": ";
    AppendKey(out, tree.hives[i], 2);
  }
  out += "\n    }\n}\n";
  return out;
}

// ---- the file -------------------------------------------------------------

// Which version of the file a parse was made of: the file's identity, size
// and times. A writer replaces the file whole (a new file renamed over it),
// so an open file is always one whole version.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Stamp StampOf(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

// A file whose times are this close to the moment it was parsed may be
// followed within the same tick of the file system's clock by another
// version with the same stamp (the same size, and an inode number freed
// and given out again): such a parse is trusted only after its bytes were
// compared. A file system that keeps times to the second (its times have
// no fraction) gets two seconds, any other a tenth of one, well above the
// kernel's clock tick.
bool IsRacy(const Stamp& stamp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto ns = [](const timespec& t) { return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  const qint64 window = stamp.ctime.tv_nsec == 0 && stamp.mtime.tv_nsec == 0 ? 2'000'000'000 : 100'000'000;
  return ns(now) - std::max(ns(stamp.mtime), ns(stamp.ctime)) < window;
}

// The last parse of each store file in this process.
struct Parsed {
  Stamp stamp;
  std::shared_ptr<const Tree> tree;
  bool racy = false;
  QByteArray bytes;  // kept while racy
};

QMutex g_parsedMutex;
std::map<QString, Parsed> g_parsed;
const state::Registration kParsedState(
    "registry parses", state::Kind::Reset,
    [] {
      QMutexLocker lock(&g_parsedMutex);
      return !g_parsed.empty();
    },
    [] {
      QMutexLocker lock(&g_parsedMutex);
      g_parsed.clear();
    });

// The versions the reads of this thread's RegistryReadScope use, by file,
// while one is open.
struct ReadScope {
  int depth = 0;
  std::map<QString, std::shared_ptr<const Tree>> versions;
};
thread_local ReadScope t_readScope;
const state::Registration kReadScopeState(
    "registry read scope", state::Kind::Reset, [] { return t_readScope.depth > 0; }, [] { t_readScope = ReadScope(); });

// The version a read inside the scope takes; nullptr outside one or before
// the scope's first read of the file.
std::shared_ptr<const Tree> ScopedVersion(const QString& path) {
  if (t_readScope.depth == 0) return nullptr;
  const auto it = t_readScope.versions.find(path);
  return it == t_readScope.versions.end() ? nullptr : it->second;
}

void KeepInScope(const QString& path, const std::shared_ptr<const Tree>& tree) {
  if (t_readScope.depth > 0 && tree) t_readScope.versions[path] = tree;
}

const std::shared_ptr<const Tree>& EmptyTree() {
  static const std::shared_ptr<const Tree> empty = std::make_shared<const Tree>();
  return empty;
}

void Remember(const QString& path, const Stamp& stamp, std::shared_ptr<const Tree> tree, const QByteArray& bytes) {
  KeepInScope(path, tree);
  Parsed p{stamp, std::move(tree), IsRacy(stamp), QByteArray()};
  if (p.racy) p.bytes = bytes;
  QMutexLocker lock(&g_parsedMutex);
  g_parsed[path] = std::move(p);
}

void Forget(const QString& path) {
  QMutexLocker lock(&g_parsedMutex);
  g_parsed.erase(path);
}

enum class LoadResult { Ok, Damaged };

// The content of a registry file; an empty one is an empty store. *why says
// where and how a damaged one is damaged.
LoadResult ParseData(const QByteArray& data, Tree* tree, QString* why) {
  if (data.trimmed().isEmpty()) return LoadResult::Ok;
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &pe);
  if (pe.error != QJsonParseError::NoError) {
    int line = 0;
    int column = 0;
    OffsetToLineColumn(data, pe.offset, &line, &column);
    *why = QStringLiteral("at line %1, column %2 (%3)").arg(line).arg(column).arg(pe.errorString());
    return LoadResult::Damaged;
  }
  Tree parsed;
  if (!ParseTree(doc, &parsed, why)) return LoadResult::Damaged;
  *tree = std::move(parsed);
  return LoadResult::Ok;
}

// A change is never saved over a file of a later version: it would drop
// what this version does not know.
void CheckVersion(const QString& path, const Tree& tree) {
  if (tree.version <= kVersion) return;
  Raise(err::PathFileAccess,
        QStringLiteral("Path/File access error: the registry file %1 is of a later version (%2) than this program "
                       "writes (%3). It is read as it is, and no setting is saved into it.")
            .arg(QDir::toNativeSeparators(path))
            .arg(tree.version)
            .arg(kVersion));
}

[[noreturn]] void RaiseUnreadable(const QString& path, const QString& why) {
  Raise(err::PathFileAccess, QStringLiteral("Path/File access error: the registry file %1 cannot be read (%2). It is "
                                            "left as it is, and no setting is saved until it can be read.")
                                 .arg(QDir::toNativeSeparators(path), why));
}

// The store as the file holds it (nullptr when the file is damaged, *damage
// then saying where), parsed only when the file changed since the last parse. A missing file is an
// empty store; a file that exists but cannot be read raises error 75, so
// that nothing is ever written over content that was not seen.
std::shared_ptr<const Tree> Load(const QString& path, QString* damage) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    // Only a file that is not there is an empty store; one that cannot be
    // looked at (a folder on its path that cannot be searched, a link to
    // nowhere) is not.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      Forget(path);
      KeepInScope(path, EmptyTree());
      return EmptyTree();
    }
    RaiseUnreadable(path, f.errorString());
  }
  struct stat st {};
  if (::fstat(f.handle(), &st) != 0) RaiseUnreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
  const Stamp stamp = StampOf(st);
  {
    QMutexLocker lock(&g_parsedMutex);
    const auto it = g_parsed.find(path);
    if (it != g_parsed.end() && it->second.stamp == stamp && !it->second.racy) {
      KeepInScope(path, it->second.tree);
      return it->second.tree;
    }
  }
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) RaiseUnreadable(path, f.errorString());
  {
    QMutexLocker lock(&g_parsedMutex);
    const auto it = g_parsed.find(path);
    if (it != g_parsed.end() && it->second.stamp == stamp && it->second.bytes == data) {
      if (!IsRacy(stamp)) {
        it->second.racy = false;
        it->second.bytes.clear();
      }
      KeepInScope(path, it->second.tree);
      return it->second.tree;
    }
  }
  auto tree = std::make_shared<Tree>();
  if (ParseData(data, tree.get(), damage) == LoadResult::Damaged) {
    Forget(path);
    return nullptr;
  }
  Remember(path, stamp, tree, data);
  return tree;
}

// Renames a damaged file out of the way (never over another file), keeps the
// notice and raises it as error 321, so that whoever asked tells the
// technician. Called with the lock held.
[[noreturn]] void SetAside(const QString& path, const QString& damage) {
  const QString stem = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
  QString aside = stem;
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = stem + "-" + QString::number(n);
  QFile f(path);
  if (!f.rename(aside))
    Raise(err::PathFileAccess, QStringLiteral("Path/File access error: %1: cannot set the damaged file aside as %2: %3")
                                   .arg(path, aside, f.errorString()));
  const QString notice =
      QStringLiteral(
          "The registry file %1 was damaged and has been set aside as %2; the registry starts empty. "
          "It is damaged %3.")
          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside), damage);
  qWarning("%s", qPrintable(notice));
  {
    QMutexLocker lock(&g_noticeMutex);
    g_notice = notice;
  }
  Raise(err::BadFileFormat, notice);
}

// Saves the store atomically (raising 75 naming the file when it cannot) and
// remembers it as the last parse. Called with the lock held.
void Save(const QString& path, std::shared_ptr<const Tree> tree, qsizetype sizeHint) {
  const QByteArray bytes = TreeText(*tree, sizeHint);
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteWholeFile(path, bytes, {.underLock = true});
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) Remember(path, StampOf(st), std::move(tree), bytes);
}

// The store's folder, made when missing, so that the lock file can be made.
const QString& WithFolder(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return path;
}

// Store files whose lock could not be taken in this process (another one
// holds it and lets nobody have it): the next change waits only a moment
// instead of the whole time again, until the lock is taken. (A moment, not a
// single try: a waiter that gave up takes the lock for an instant when it is
// let go, on its way out.)
constexpr int kHeldLockWaitMs = 250;
QMutex g_stuckMutex;
QSet<QString> g_stuck;
const state::Registration kStuckState(
    "registry locks found held", state::Kind::Reset,
    [] {
      QMutexLocker lock(&g_stuckMutex);
      return !g_stuck.isEmpty();
    },
    [] {
      QMutexLocker lock(&g_stuckMutex);
      g_stuck.clear();
    });

int LockWaitMs(const QString& path) {
  QMutexLocker lock(&g_stuckMutex);
  return g_stuck.contains(path) ? kHeldLockWaitMs : kLockTimeoutMs;
}

void NoteLock(const QString& path, bool taken) {
  QMutexLocker lock(&g_stuckMutex);
  if (taken) g_stuck.remove(path);
  else g_stuck.insert(path);
}

// Error 75 for a lock that could not be taken: another program's lock is
// told as such, any other failure (a folder the lock file cannot be made
// in) with the system's reason.
[[noreturn]] void RaiseLockFailure(const QString& path, const FileLock& lock) {
  if (lock.heldElsewhere())
    Raise(err::PathFileAccess,
          QStringLiteral("Path/File access error: %1: the lock file %1.lock cannot be taken").arg(path));
  Raise(err::PathFileAccess, QStringLiteral("Path/File access error: %1: the lock file %1.lock cannot be taken (%2)")
                                 .arg(path, lock.reason()));
}

// The store's lock, or error 75. It is a FileLock, which the kernel drops with
// its holder: a writer that dies, however and whenever it dies, leaves
// nothing behind that blocks the next one; and a writer waits for as long as
// other writers take their turns.
class StoreLock {
 public:
  explicit StoreLock(const QString& path) : StoreLock(path, LockWaitMs(path)) {}
  StoreLock(const QString& path, int waitMs) : lock_(WithFolder(path), waitMs) {
    NoteLock(path, !lock_.heldElsewhere());
    if (!lock_.locked()) RaiseLockFailure(path, lock_);
  }

 private:
  FileLock lock_;
};

std::shared_ptr<const Tree> Read(const QString& path) {
  if (auto tree = ScopedVersion(path)) return tree;
  QString damage;
  if (auto tree = Load(path, &damage)) return tree;
  // A damaged file is set aside under the lock, after reading it again: a
  // writer may have replaced it meanwhile, and that file is kept.
  StoreLock lock(path);
  if (auto tree = Load(path, &damage)) return tree;
  SetAside(path, damage);
}

// One change: under the lock, the file as it is now (parsed again only when
// another writer changed it), the change, and the file saved when the change
// changed something.
template <typename Change>
bool Modify(const QString& path, Change change) {
  StoreLock lock(path);
  QString damage;
  std::shared_ptr<const Tree> current = Load(path, &damage);
  if (!current) SetAside(path, damage);
  CheckVersion(path, *current);
  // The last parse is changed in place when no one else holds it (it is out
  // of the list of parses until it is saved), else a copy.
  std::optional<Parsed> taken;
  {
    QMutexLocker hold(&g_parsedMutex);
    const auto it = g_parsed.find(path);
    if (it != g_parsed.end()) {
      taken = std::move(it->second);
      g_parsed.erase(it);
    }
  }
  if (taken) taken->tree.reset();
  std::shared_ptr<Tree> tree = current.use_count() == 1 && current != EmptyTree()
                                   ? std::const_pointer_cast<Tree>(std::move(current))
                                   : std::make_shared<Tree>(*current);
  if (!change(*tree)) {
    if (taken) {
      taken->tree = std::move(tree);
      QMutexLocker hold(&g_parsedMutex);
      g_parsed.emplace(path, std::move(*taken));
    }
    return false;
  }
  Save(path, std::move(tree), taken ? static_cast<qsizetype>(taken->stamp.size) : 0);
  return true;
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

RegistryReadScope::RegistryReadScope() { ++t_readScope.depth; }

RegistryReadScope::~RegistryReadScope() {
  if (--t_readScope.depth == 0) t_readScope.versions.clear();
}

RegistryStore::RegistryStore() : path_(defaultFilePath()) {}

RegistryStore::RegistryStore(QString filePath) : path_(std::move(filePath)) {}

QString RegistryStore::defaultFilePath() {
  const QString env = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/palix/registry.json";
}

bool RegistryStore::KeyExists(Hive hive, const QString& key) const {
  const auto held = Read(path_);
  const Tree& tree = *held;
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
  const auto held = Read(path_);
  const Tree& tree = *held;
  QStringList names;
  if (const Key* k = FindKey(tree, hive, key))
    for (const Key& child : k->keys) names << child.name;
  return names;
}

QStringList RegistryStore::ValueNames(Hive hive, const QString& key) const {
  const auto held = Read(path_);
  const Tree& tree = *held;
  QStringList names;
  if (const Key* k = FindKey(tree, hive, key))
    for (const NamedValue& v : k->values) names << v.name;
  return names;
}

std::optional<RegValue> RegistryStore::Value(Hive hive, const QString& key, const QString& name) const {
  const auto held = Read(path_);
  const Tree& tree = *held;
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
    const auto held = Read(path_);
    const Tree& tree = *held;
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

void RegistryStore::CheckWritable(int waitMs, bool* heldElsewhere) const {
  if (heldElsewhere) *heldElsewhere = false;
  {
    const auto held = Read(path_);
    CheckVersion(path_, *held);
  }
  const FileLock lock(WithFolder(path_), waitMs);
  NoteLock(path_, !lock.heldElsewhere());
  if (lock.locked()) return;
  if (heldElsewhere) *heldElsewhere = lock.heldElsewhere();
  RaiseLockFailure(path_, lock);
}

bool ParseRegistryFile(const QByteArray& data, QByteArray* saved) {
  Tree tree;
  QString why;
  if (ParseData(data, &tree, &why) != LoadResult::Ok) return false;
  if (saved) *saved = TreeText(tree);
  return true;
}

QString RegistryStore::LastRecoveryNotice() {
  QMutexLocker lock(&g_noticeMutex);
  return g_notice;
}

}  // namespace platform
