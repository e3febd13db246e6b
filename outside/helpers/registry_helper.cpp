/*
 * Emulates registry key handles over RegistryStore. Each RegistryHelper holds at most one open
 * key, a hive plus a cleaned path, registered in a process-wide table under a fresh handle so
 * other helpers can name keys below it. CreateKey and OpenKey resolve the parent, join and clean
 * the path, seed the driver list when that key is targeted, and make the result current. The value
 * calls then act on the current key and give ERROR_INVALID_HANDLE when none is open, while
 * ReadString and WriteString each run one temporary helper.
 */
#include "outside/helpers/registry_helper.h"

#include "outside/helpers/lonworks_drivers.h"
#include "platform/registry.h"

#include <QDir>
#include <QMap>
#include <QStringList>

using platform::Hive;
using platform::RegistryStore;

namespace helpers {

namespace {

struct OpenKeyRef {
  Hive hive;
  QString path;
};

// Handles of the keys RegistryHelper objects hold open, usable as parents.
QMap<quint32, OpenKeyRef>& Handles() {
  // Maps each live handle to its key; an entry goes away when its owning helper closes the key,
  // opens another or is destroyed.
  static QMap<quint32, OpenKeyRef> handles;
  return handles;
}
// Handles start at 0x100 and only grow, so a closed handle is never given out again and stays
// invalid as a parent.
quint32 g_nextHandle = 0x100;

// Drops empty names between separators, so "\A\\B\" becomes "A\B" and a path of separators only
// becomes "".
QString CleanPath(const QString& path) {
  QStringList parts;
  for (const QString& p : path.split('\\'))
    if (!p.isEmpty()) parts << p;
  return parts.join('\\');
}

// An empty side leaves the other unchanged; parent paths come from earlier joins or roots and are
// already clean.
QString Join(const QString& parent, const QString& sub) {
  const QString s = CleanPath(sub);
  if (parent.isEmpty()) return s;
  if (s.isEmpty()) return parent;
  return parent + '\\' + s;
}

// The three root constants give their hive with an empty path; any other value must be a handle
// now in the table, or the call fails.
bool Resolve(quint32 parent, OpenKeyRef* out) {
  switch (parent) {
    case RegistryHelper::HKEY_CLASSES_ROOT: *out = {Hive::HKCR, QString()}; return true;
    case RegistryHelper::HKEY_CURRENT_USER: *out = {Hive::HKCU, QString()}; return true;
    case RegistryHelper::HKEY_LOCAL_MACHINE: *out = {Hive::HKLM, QString()}; return true;
    default: break;
  }
  const auto it = Handles().constFind(parent);
  if (it == Handles().constEnd()) return false;
  *out = *it;
  return true;
}

// The comparison ignores case and runs on cleaned paths, so a lower-case spelling with a trailing
// separator also counts as the driver list.
bool IsDriverList(const OpenKeyRef& key) {
  return key.hive == Hive::HKLM && key.path.compare(QLatin1String(kDriversKey), Qt::CaseInsensitive) == 0;
}

}  // namespace

struct RegistryHelper::Impl {
  bool open = false;
  OpenKeyRef key{Hive::HKLM, QString()};
  quint32 handle = 0;

  // Removing the handle makes it unusable as a parent; keys already opened below it keep their own
  // copied path and stay usable.
  void close() {
    if (handle) Handles().remove(handle);
    handle = 0;
    open = false;
  }
  // Every open gets a new handle, so KeyHandle changes whenever the helper opens another key or
  // the same one again.
  void use(const OpenKeyRef& k) {
    close();
    key = k;
    open = true;
    handle = g_nextHandle++;
    Handles().insert(handle, k);
  }
};

RegistryHelper::RegistryHelper() : d(new Impl) {}

// Unregisters the handle before the Impl is freed, so no stale entry is left in the table.
RegistryHelper::~RegistryHelper() {
  d->close();
  delete d;
}

void RegistryHelper::CreateKey(const QString& subKey, quint32 parent, long /*options*/, long /*accessMask*/,
                               long& disposition, long& error) {
  OpenKeyRef base;
  // On a bad parent the call returns before use(), so the helper's previous current key stays
  // open.
  if (!Resolve(parent, &base)) {
    error = ERROR_INVALID_HANDLE;
    return;
  }
  const OpenKeyRef key{base.hive, Join(base.path, subKey)};
  RegistryStore store;
  // Seeding runs before the existence check, so when seeding creates the driver list the call
  // reports REG_OPENED_EXISTING_KEY.
  if (IsDriverList(key)) SeedDriverList();
  // An empty path is the root itself, which always counts as existing and is never created.
  const bool existed = key.path.isEmpty() || store.KeyExists(key.hive, key.path);
  if (!existed) store.CreateKey(key.hive, key.path);
  disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  d->use(key);
  error = ERROR_SUCCESS;
}

void RegistryHelper::OpenKey(quint32 parent, const QString& subKey, long /*accessMask*/, long& error) {
  OpenKeyRef base;
  if (!Resolve(parent, &base)) {
    error = ERROR_INVALID_HANDLE;
    return;
  }
  const OpenKeyRef key{base.hive, Join(base.path, subKey)};
  if (IsDriverList(key)) SeedDriverList();
  // A root always opens; a missing key returns before use(), so the previous current key stays as
  // it was.
  if (!key.path.isEmpty() && !RegistryStore().KeyExists(key.hive, key.path)) {
    error = ERROR_FILE_NOT_FOUND;
    return;
  }
  d->use(key);
  error = ERROR_SUCCESS;
}

quint32 RegistryHelper::KeyHandle() const { return d->open ? d->handle : 0; }

void RegistryHelper::QueryValue(const QString& name, long& type, QVariant& value, long& error) {
  if (!d->open) {
    error = ERROR_INVALID_HANDLE;
    return;
  }
  // An empty result means no such value; any stored value that is not a string is read as a
  // quint32.
  const auto v = RegistryStore().Value(d->key.hive, d->key.path, name);
  if (!v) {
    error = ERROR_FILE_NOT_FOUND;
    return;
  }
  if (const QString* s = std::get_if<QString>(&*v)) {
    type = REG_SZ;
    value = *s;
  } else {
    type = REG_DWORD;
    value = QVariant::fromValue(std::get<quint32>(*v));
  }
  error = ERROR_SUCCESS;
}

void RegistryHelper::SetValue(const QString& name, long type, const QVariant& value, long& error) {
  if (!d->open) {
    error = ERROR_INVALID_HANDLE;
    return;
  }
  RegistryStore store;
  // REG_EXPAND_SZ is stored as a plain string, so QueryValue reads it back as REG_SZ.
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    store.SetString(d->key.hive, d->key.path, name, value.toString());
  } else if (type == REG_DWORD) {
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // Both signed and unsigned 32-bit ranges are accepted: -1 is stored as 0xFFFFFFFF, while
    // 4294967296 or non-numeric text gives error 87.
    if (!ok || n < -2147483648LL || n > 4294967295LL) {
      error = ERROR_INVALID_PARAMETER;
      return;
    }
    store.SetDword(d->key.hive, d->key.path, name, static_cast<quint32>(n));
  } else {
    error = ERROR_INVALID_PARAMETER;
    return;
  }
  error = ERROR_SUCCESS;
}

void RegistryHelper::DeleteValue(const QString& name, long& error) {
  if (!d->open) {
    error = ERROR_INVALID_HANDLE;
    return;
  }
  error = RegistryStore().DeleteValue(d->key.hive, d->key.path, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

void RegistryHelper::CloseKey(long& error) {
  // The key is closed either way; a second CloseKey reports ERROR_INVALID_HANDLE.
  error = d->open ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  d->close();
}

void RegistryHelper::EnumSubKey(long index, QString& name, long& done) {
  name.clear();
  done = 1;
  if (!d->open || index < 0) return;
  // The subkey list is read again on every call, so indexes shift if subkeys are added or removed
  // during an enumeration.
  const QStringList subKeys = RegistryStore().SubKeys(d->key.hive, d->key.path);
  if (index >= subKeys.size()) return;
  name = subKeys[static_cast<int>(index)];
  done = 0;
}

QString RegistryHelper::DataFolder(long /*reserved*/) const {
  QString folder = RegistryStore()
                       .StringValue(Hive::HKLM, QStringLiteral("SOFTWARE\\Holmak\\Palix"), QStringLiteral("DataFolder"))
                       .trimmed();
  if (folder.isEmpty()) {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored; with a home of /home/u the folder becomes
    // /home/u/.local/share/palix.
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
    folder = data + QStringLiteral("/palix");
  }
  while (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\'))) folder.chop(1);
  return folder;
}

QString RegistryHelper::SharedDataFolder(const QString& subPath) const {
  QStringList parts;
  // Empty, "." and ".." names are dropped: "..\logs\.\today" gives <DataFolder>/logs/today, and an
  // empty subPath gives DataFolder itself.
  for (const QString& p : QString(subPath).replace('\\', '/').split('/'))
    if (!p.isEmpty() && p != QLatin1String(".") && p != QLatin1String("..")) parts << p;
  return parts.isEmpty() ? DataFolder() : DataFolder() + '/' + parts.join('/');
}

QString RegistryHelper::ReadString(quint32 root, const QString& key, const QString& name, const QString& fallback) {
  RegistryHelper h;
  long error = 0;
  h.OpenKey(root, key, KEY_ALL, error);
  if (error != ERROR_SUCCESS) return fallback;
  long type = 0;
  QVariant value;
  h.QueryValue(name, type, value, error);
  if (error != ERROR_SUCCESS) return fallback;
  // A DWORD value comes back as its decimal text through QVariant::toString.
  return value.toString();
}

void RegistryHelper::WriteString(quint32 root, const QString& key, const QString& name, const QString& value) {
  RegistryHelper h;
  long disposition = 0, error = 0;
  h.CreateKey(key, root, 0, KEY_ALL, disposition, error);
  // CreateKey makes a missing key and its parents; any failure is dropped, since nothing is
  // returned.
  if (error == ERROR_SUCCESS) h.SetValue(name, REG_SZ, value, error);
}

}  // namespace helpers
