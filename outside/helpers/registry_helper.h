#pragma once
// The maker's registry helper: every registry read and write of the programs
// goes through it, over the platform's registry store (platform/registry.h).
//
// One object holds at most one open key (its current key). Keys are named
// below a parent: a root key (HKEY_CLASSES_ROOT 0x80000000, HKEY_CURRENT_USER
// 0x80000001, HKEY_LOCAL_MACHINE 0x80000002) or the KeyHandle of a key another
// RegistryHelper holds open. Paths use "\" between names; a trailing "\" is
// ignored. Error codes follow the registry's: 0 success, 2 not found, 6 invalid
// handle, 13 invalid data (wrong type), 87 invalid parameter.
//
// Opening or creating HKLM "Software\LonWorks\DeviceDrivers" seeds the LonWorks
// driver list from the simulated network's interfaces when the key is missing
// (lonworks_drivers.h).
#include <QString>
#include <QVariant>

namespace helpers {

class RegistryHelper {
 public:
  static constexpr quint32 HKEY_CLASSES_ROOT = 0x80000000u;
  static constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
  static constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;
  static constexpr long KEY_ALL = 0x3000F;  // query, set, create sub-key, enumerate, delete, read control

  // Registry value types.
  static constexpr long REG_SZ = 1;
  static constexpr long REG_EXPAND_SZ = 2;
  static constexpr long REG_DWORD = 4;

  // Dispositions of CreateKey.
  static constexpr long REG_CREATED_NEW_KEY = 1;
  static constexpr long REG_OPENED_EXISTING_KEY = 2;

  // Error codes.
  static constexpr long ERROR_SUCCESS = 0;
  static constexpr long ERROR_FILE_NOT_FOUND = 2;
  static constexpr long ERROR_INVALID_HANDLE = 6;
  static constexpr long ERROR_INVALID_DATA = 13;
  static constexpr long ERROR_INVALID_PARAMETER = 87;

  RegistryHelper();
  ~RegistryHelper();
  RegistryHelper(const RegistryHelper&) = delete;
  RegistryHelper& operator=(const RegistryHelper&) = delete;

  // Opens subKey below parent, creating it (and missing parents) when it is
  // missing, and makes it current. options and accessMask are accepted as given.
  void CreateKey(const QString& subKey, quint32 parent, long options, long accessMask, long& disposition, long& error);
  // Opens an existing subKey below parent and makes it current (error 2 when missing).
  void OpenKey(quint32 parent, const QString& subKey, long accessMask, long& error);
  // The handle of the current key, usable as a parent while this object keeps
  // it open (0 when no key is open).
  quint32 KeyHandle() const;

  // Reads a value of the current key: type REG_SZ (value a QString) or
  // REG_DWORD (value a quint32). An empty name is the key's default value.
  void QueryValue(const QString& name, long& type, QVariant& value, long& error);
  // Writes a value of the current key: REG_SZ / REG_EXPAND_SZ (value as text)
  // or REG_DWORD (value as a number); any other type gives error 87.
  void SetValue(const QString& name, long type, const QVariant& value, long& error);
  void DeleteValue(const QString& name, long& error);
  void CloseKey(long& error);

  // The name of subkey index (from 0) of the current key. Sets done to 0 when
  // it gives a name and to 1 (name empty) when there is no such subkey.
  void EnumSubKey(long index, QString& name, long& done);

  // The suite's base data folder, without a trailing "/": HKLM
  // "SOFTWARE\Holmak\Palix" "DataFolder" when set, else
  // $XDG_DATA_HOME/palix (~/.local/share/palix). The argument is unused (0).
  QString DataFolder(long reserved = 0) const;
  // The folder of subPath ("\" or "/" between names) in the suite's shared
  // data area: <DataFolder>/<subPath>. Nothing is created.
  QString SharedDataFolder(const QString& subPath) const;

  // Convenience reads and writes in one call (no key stays open).
  static QString ReadString(quint32 root, const QString& key, const QString& name, const QString& fallback = QString());
  static void WriteString(quint32 root, const QString& key, const QString& name, const QString& value);

 private:
  struct Impl;
  Impl* d;
};

}  // namespace helpers
