#pragma once
// The registry store in place of the Windows registry.
//
// Hives HKLM, HKCU and HKCR; keys are paths with "\" between names
// ("Software\\LonWorks\\DeviceDrivers"); values are text or 32-bit numbers and
// the empty name is a key's default value. Names match without regard to case
// and keep the case they were created with; subkeys and values enumerate in
// the order they were created.
//
// Everything lives in one JSON file: $PALIX_REGISTRY_FILE when set, else
// <user config folder>/palix/registry.json. Every read looks at the file anew
// (so a change by another program is seen at once), parsing it only when it
// changed; every change is a read-modify-write under a lock file, saved
// atomically, so two processes writing at once never lose each other's
// changes, and a writer waits as long as other writers take their turns.
//
// What the store cannot use is reported as a platform::Error from the call
// that met it, for the caller to show:
// - a file that exists but cannot be read raises error 75 naming it, from
//   reads and changes alike; it is left as it is and nothing is written over
//   it;
// - a file that cannot be read as a registry (bad JSON, wrong shape) is set
//   aside as "<file>.damaged-<date-time>" so that nothing in it is lost, and
//   the call raises error 321 with a notice naming both files; the store
//   then starts empty (the change that met the damage is not made); the
//   notice says where the file is damaged (line and column for a file that
//   is not JSON). LastRecoveryNotice() returns that notice too;
// - a file of a later version is read as far as its shape is this one's,
//   and every change raises 75 rather than save over it;
// - a change that cannot be saved, or whose lock cannot be taken, raises 75
//   (with the system's reason where another process does not hold it);
//   once the lock could not be taken, the next change waits only a moment
//   instead of the whole time again, until the lock is taken.
//
// A burst of reads (a program's start-up) may look at the file only once: see
// RegistryReadScope.
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace platform {

enum class Hive { HKLM, HKCU, HKCR };

using RegValue = std::variant<QString, quint32>;

class RegistryStore {
 public:
  // The store at the default location (or $PALIX_REGISTRY_FILE).
  RegistryStore();
  // A store kept in filePath.
  explicit RegistryStore(QString filePath);

  const QString& filePath() const { return path_; }
  static QString defaultFilePath();

  bool KeyExists(Hive hive, const QString& key) const;
  // Creates the key and its missing parents; returns True when it was created.
  bool CreateKey(Hive hive, const QString& key);
  // Deletes the key with everything below it; False when it did not exist.
  bool DeleteKey(Hive hive, const QString& key);
  QStringList SubKeys(Hive hive, const QString& key) const;
  QStringList ValueNames(Hive hive, const QString& key) const;

  std::optional<RegValue> Value(Hive hive, const QString& key, const QString& name) const;
  // Text of a value: a number is given in decimal; fallback when missing.
  QString StringValue(Hive hive, const QString& key, const QString& name, const QString& fallback = QString()) const;
  std::optional<quint32> DwordValue(Hive hive, const QString& key, const QString& name) const;

  // Setting a value creates its key.
  void SetString(Hive hive, const QString& key, const QString& name, const QString& value);
  void SetDword(Hive hive, const QString& key, const QString& name, quint32 value);
  bool DeleteValue(Hive hive, const QString& key, const QString& name);

  // Whether a change could be saved now: the file is of this store's
  // version, and its lock is taken and let go, waiting at most waitMs in
  // which no one else took it. Error 75 when not; *heldElsewhere then says
  // whether another process holds the lock (and not, say, that the lock
  // file cannot be made).
  void CheckWritable(int waitMs, bool* heldElsewhere = nullptr) const;

  // The notice raised when a damaged file was set aside; empty otherwise.
  static QString LastRecoveryNotice();

 private:
  QString path_;
};

// While one exists, the reads of this thread look at each store file once:
// the first read of a file looks at it as every read does, and the reads
// after it use that version, with this process's own changes, without
// looking again. A change another process makes meanwhile is seen by the
// first read after the scope ended. Changes always look at the file anew
// (under the lock), so nothing another process wrote is ever lost; a file
// that cannot be read or is damaged is reported by every read as without a
// scope. Hold one only over a stretch that shows no window and waits for
// nothing (a window's load), so that no read is kept from a change it would
// have seen.
class RegistryReadScope {
 public:
  RegistryReadScope();
  ~RegistryReadScope();
  RegistryReadScope(const RegistryReadScope&) = delete;
  RegistryReadScope& operator=(const RegistryReadScope&) = delete;
};

// The reader of the store's file, on its own (for its fuzzer): True when data
// is a registry document (an empty file is an empty one); *saved is then the
// document as the store would save it.
bool ParseRegistryFile(const QByteArray& data, QByteArray* saved = nullptr);

}  // namespace platform
