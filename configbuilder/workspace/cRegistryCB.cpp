/*
 * Stores the builder's settings as values under a per-version key beneath the application's key in
 * the local-machine hive. It also registers and checks the ".pcf" file association, both in the
 * registry and through the desktop association helpers. The application key and the version key
 * are each opened on first use and kept for the object's life, and every setting reads and writes
 * through the version key. Getters never raise: a missing, unreadable or out-of-range value yields
 * the getter's default. Setters drop their failures. GetTextProperty and SetTextProperty map a
 * property name to the matching text setting.
 */
#include "configbuilder/workspace/cRegistryCB.h"

#include "configbuilder/workspace/fs_util.h"
#include "configbuilder/workspace/modMain.h"
#include "configbuilder/workspace/pcf_desktop_association.h"
#include "outside/helpers/registry_helper.h"
#include "platform/app.h"
#include "platform/error.h"
#include "platform/format.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

using helpers::RegistryHelper;

namespace {

constexpr quint32 HKCR = RegistryHelper::HKEY_CLASSES_ROOT;
constexpr quint32 HKCU = RegistryHelper::HKEY_CURRENT_USER;
constexpr quint32 HKLM = RegistryHelper::HKEY_LOCAL_MACHINE;
constexpr long Access = RegistryHelper::KEY_ALL;

// The per-user record of a program chosen for .pcf files. AssociatePCF deletes its Application
// value, and VerifyPCFAssociation reports another owner while that value exists.
constexpr const char* ExplorerChoiceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pcf";
constexpr const char* PcfClass = "PalixConfigFile";

// Texts of the string table.
constexpr int AssociationErrorTitle = 5060;
constexpr int MimeAppsUnreadable = 5061;
constexpr int DesktopFileUnwritable = 5450;

// Where an install path is kept, tried in this order.
constexpr const char* InstallKeys[] = {"SOFTWARE\\Holmak\\Palix", "SOFTWARE\\The Holmak Company\\Palix"};

// The folder as the file system gives it, or empty when no such folder exists.
QString ExistingFolder(const QString& path) {
  if (path.isEmpty()) return QString();
  const QFileInfo info(path);
  // A relative path resolves against the current folder, and "a/./b/" comes back as ".../a/b"; a
  // path naming a file gives empty.
  return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}

bool CreateKey(RegistryHelper& helper, const QString& subKey, quint32 parent) {
  long disposition = 0, error = 0;
  // Only the error code decides success; the disposition is not used.
  helper.CreateKey(subKey, parent, 0, Access, disposition, error);
  return error == RegistryHelper::ERROR_SUCCESS;
}

bool OpenKey(RegistryHelper& helper, quint32 parent, const QString& subKey) {
  long error = 0;
  helper.OpenKey(parent, subKey, Access, error);
  return error == RegistryHelper::ERROR_SUCCESS;
}

bool SetText(RegistryHelper& helper, const QString& name, const QString& value) {
  long error = 0;
  helper.SetValue(name, RegistryHelper::REG_SZ, value, error);
  return error == RegistryHelper::ERROR_SUCCESS;
}

// A text value of the helper's current key; nothing when it cannot be read.
bool QueryText(RegistryHelper& helper, const QString& name, QString& value) {
  long type = 0, error = 0;
  QVariant v;
  helper.QueryValue(name, type, v, error);
  // A value of another type counts as unreadable; value is then left as it was.
  if (error != RegistryHelper::ERROR_SUCCESS || type != RegistryHelper::REG_SZ) return false;
  value = v.toString();
  return true;
}

}  // namespace

// The version key is named from the major number unpadded and the minor padded to two digits:
// major 3, minor 5 gives "3.05".
cRegistryCB::cRegistryCB()
    : appKeyPath_(QStringLiteral("Software\\Holmak\\") + QLatin1String(modMain::kAppTitle)),
      versionKeyName_(platform::Format(modMain::CurrentVersion.major, QStringLiteral("0")) + '.' +
                      platform::Format(modMain::CurrentVersion.minor, QStringLiteral("00"))) {}

cRegistryCB::~cRegistryCB() = default;

RegistryHelper& cRegistryCB::OpenAppKey() {
  if (!appKey_) {
    auto key = std::make_unique<RegistryHelper>();
    // appKey_ stays empty on failure, so the next call tries again.
    if (!CreateKey(*key, appKeyPath_, HKLM)) platform::Raise(ErrKeyNotOpened, QString());
    appKey_ = std::move(key);
  }
  return *appKey_;
}

RegistryHelper& cRegistryCB::OpenVersionKey() {
  if (!versionKey_) {
    auto key = std::make_unique<RegistryHelper>();
    bool opened = false;
    try {
      // A failure to open the application key is folded into the same ErrKeyNotOpened.
      opened = CreateKey(*key, versionKeyName_, OpenAppKey().KeyHandle());
    } catch (...) {
      opened = false;
    }
    if (!opened) platform::Raise(ErrKeyNotOpened, QString());
    versionKey_ = std::move(key);
  }
  return *versionKey_;
}

// A null key gives empty text instead of raising. A stored 0xFFFFFFFF reads as "-1".
QString cRegistryCB::ReadDwordValue(RegistryHelper* key, const QString& sName) {
  if (!key) return QString();
  long type = 0, error = 0;
  QVariant v;
  key->QueryValue(sName, type, v, error);
  if (error != RegistryHelper::ERROR_SUCCESS || type != RegistryHelper::REG_DWORD)
    platform::Raise(ErrValueNotRead, QString());
  // A DWORD reads as the signed 32-bit number it holds.
  return QString::number(static_cast<qint32>(v.value<quint32>()));
}

QString cRegistryCB::ReadStringValue(RegistryHelper* key, const QString& sName) {
  if (!key) return QString();
  QString value;
  if (!QueryText(*key, sName, value)) platform::Raise(ErrValueNotRead, QString());
  return value;
}

bool cRegistryCB::ReadDword(const QString& sName, long& value) {
  try {
    bool ok = false;
    // Any raise (key not opened, value missing or not a DWORD) and any text that is not a number
    // return false, leaving value unchanged.
    const long n = ReadDwordValue(&OpenVersionKey(), sName).toLong(&ok);
    if (!ok) return false;
    value = n;
    return true;
  } catch (...) {
    return false;
  }
}

void cRegistryCB::WriteDword(const QString& sName, long value) {
  try {
    long error = 0;
    // The long is narrowed to 32 bits before writing, and the error the helper reports is ignored.
    OpenVersionKey().SetValue(sName, RegistryHelper::REG_DWORD, QVariant::fromValue(static_cast<qint32>(value)), error);
  } catch (...) {
    // A setting that cannot be written keeps its stored value.
  }
}

bool cRegistryCB::ReadBoolean(const QString& sName, bool fallback) {
  long n = 0;
  // Any nonzero number counts as true; fallback is used only when nothing could be read.
  return ReadDword(sName, n) ? n != 0 : fallback;
}

QString cRegistryCB::ReadListValue(const QString& sName) {
  QString text;
  try {
    text = ReadStringValue(&OpenVersionKey(), sName).trimmed();
  } catch (...) {
    return QString();
  }
  // Trimmed text without a comma counts as unset: "10,20" is returned, "10" gives empty.
  return text.contains(',') ? text : QString();
}

void cRegistryCB::WriteListValue(const QString& sName, QString sData) {
  // The same rule on writing: text without a comma is stored as an empty string, wiping the
  // previous value.
  if (!sData.contains(',')) sData.clear();
  try {
    SetText(OpenVersionKey(), sName, sData);
  } catch (...) {
    // Lost without a word.
  }
}

long cRegistryCB::AddressBarFormat() {
  long n = 0;
  // Anything outside 0 to 2 reads as 0, so a stored 3 gives 0; the setter writes 0 for the same
  // range.
  if (!ReadDword(QStringLiteral("AddressBar Format"), n) || n < 0 || n > 2) return 0;
  return n;
}
void cRegistryCB::setAddressBarFormat(long abfFormat) {
  WriteDword(QStringLiteral("AddressBar Format"), abfFormat < 0 || abfFormat > 2 ? 0 : abfFormat);
}

bool cRegistryCB::AddressBarMode() { return ReadBoolean(QStringLiteral("AddressBar Mode"), true); }
void cRegistryCB::setAddressBarMode(bool bShow) { WriteDword(QStringLiteral("AddressBar Mode"), bShow ? 1 : 0); }

QString cRegistryCB::FileListGrid() { return ReadListValue(QStringLiteral("FileList Grid")); }
void cRegistryCB::setFileListGrid(const QString& sData) { WriteListValue(QStringLiteral("FileList Grid"), sData); }

bool cRegistryCB::HideAssociationWarning() { return ReadBoolean(QStringLiteral("Hide Association Warning"), false); }
void cRegistryCB::setHideAssociationWarning(bool bHide) {
  WriteDword(QStringLiteral("Hide Association Warning"), bHide ? 1 : 0);
}

QString cRegistryCB::MainWindowPos() { return ReadListValue(QStringLiteral("Main Position")); }
void cRegistryCB::setMainWindowPos(const QString& sPosition) {
  WriteListValue(QStringLiteral("Main Position"), sPosition);
}

QString cRegistryCB::NewPCFGrid() { return ReadListValue(QStringLiteral("NewPCF Grid")); }
void cRegistryCB::setNewPCFGrid(const QString& sData) { WriteListValue(QStringLiteral("NewPCF Grid"), sData); }

QString cRegistryCB::NewPCFWindowPos() { return ReadListValue(QStringLiteral("NewPCF Position")); }
void cRegistryCB::setNewPCFWindowPos(const QString& sPosition) {
  WriteListValue(QStringLiteral("NewPCF Position"), sPosition);
}

QString cRegistryCB::OptionsWindowPos() { return ReadListValue(QStringLiteral("Options Position")); }
void cRegistryCB::setOptionsWindowPos(const QString& sPosition) {
  WriteListValue(QStringLiteral("Options Position"), sPosition);
}

QString cRegistryCB::PasteWindowPos() { return ReadListValue(QStringLiteral("PasteSpecial Position")); }
void cRegistryCB::setPasteWindowPos(const QString& sPosition) {
  WriteListValue(QStringLiteral("PasteSpecial Position"), sPosition);
}

bool cRegistryCB::ShowNewConfig() { return ReadBoolean(QStringLiteral("Show New Configuration"), true); }
void cRegistryCB::setShowNewConfig(bool bShow) { WriteDword(QStringLiteral("Show New Configuration"), bShow ? 1 : 0); }

long cRegistryCB::SplitterPos() {
  long n = 0;
  // -1 stands for no stored position, so a stored -1 cannot be told apart from none.
  return ReadDword(QStringLiteral("Splitter Position"), n) ? n : -1;
}
void cRegistryCB::setSplitterPos(long lPos) { WriteDword(QStringLiteral("Splitter Position"), lPos); }

bool cRegistryCB::StatusBarMode() { return ReadBoolean(QStringLiteral("StatusBar Mode"), true); }
void cRegistryCB::setStatusBarMode(bool bShow) { WriteDword(QStringLiteral("StatusBar Mode"), bShow ? 1 : 0); }

// Tried in order: the stored folder if it exists, then the Configs folder of an install path, then
// the Configs folder beside the program, else empty.
QString cRegistryCB::StartupFolder() {
  QString candidate;
  try {
    candidate = ExistingFolder(ReadStringValue(&OpenVersionKey(), QStringLiteral("Startup Folder")).trimmed());
  } catch (...) {
    candidate.clear();
  }
  if (!candidate.isEmpty()) return candidate;

  // An install path the store cannot give is no install path.
  QString installPath;
  try {
    RegistryHelper helper;
    for (const char* key : InstallKeys) {
      // A key that opens but lacks a text InstallPath clears the path so the next key is tried; a
      // key that does not open leaves the path as it was.
      if (OpenKey(helper, HKLM, QLatin1String(key)) && !QueryText(helper, QStringLiteral("InstallPath"), installPath))
        installPath.clear();
      if (!installPath.isEmpty()) break;
    }
    long error = 0;
    helper.CloseKey(error);
  } catch (const std::exception&) {
    installPath.clear();
  }
  if (!installPath.isEmpty()) {
    // "C:/App" becomes "C:/App/" so the folder looked for is "C:/App/Configs".
    if (!installPath.endsWith('/')) installPath += '/';
    const QString configs = ExistingFolder(installPath + QStringLiteral("Configs"));
    if (!configs.isEmpty()) return configs;
  }
  // The suite's own folder of configuration files, beside its programs.
  const QString standard = platform::ProgramFolder() + QStringLiteral("/Configs");
  return QFileInfo(standard).isDir() ? standard : QString();
}

void cRegistryCB::setStartupFolder(const QString& sFolder) {
  try {
    // A folder that does not exist is stored as empty text, so StartupFolder falls back to its
    // defaults.
    SetText(OpenVersionKey(), QStringLiteral("Startup Folder"), ExistingFolder(sFolder));
  } catch (...) {
    // Lost without a word.
  }
}

// "C:/x/app" gives the command "\"C:/x/app\" %1".
QString cRegistryCB::OpenCommand(const QString& sAppPath) { return '"' + sAppPath + QStringLiteral("\" %1"); }

void cRegistryCB::AssociatePCF(const QString& sAppPath) {
  // The lambda lets each failed step return early and still reach the desktop part below.
  [&] {
    try {
      RegistryHelper helper;
      long error = 0;
      if (OpenKey(helper, HKCU, QLatin1String(ExplorerChoiceKey)))
        helper.DeleteValue(QStringLiteral("Application"), error);
      helper.CloseKey(error);
      if (!CreateKey(helper, QStringLiteral(".pcf"), HKCR)) return;
      // The default value of ".pcf" names the class whose key is built next.
      if (!SetText(helper, QString(), QLatin1String(PcfClass))) return;
      if (!CreateKey(helper, QLatin1String(PcfClass), HKCR)) return;
      SetText(helper, QString(), QStringLiteral("Palix Configuration File"));
      {
        RegistryHelper icon;
        if (CreateKey(icon, QStringLiteral("DefaultIcon"), helper.KeyHandle()))
          SetText(icon, QString(), sAppPath + ",1");
      }
      // Each CreateKey names helper's current key as parent, so the chain descends class, shell,
      // open, command, and the command is written at the end.
      if (!CreateKey(helper, QStringLiteral("shell"), helper.KeyHandle())) return;
      SetText(helper, QString(), QStringLiteral("open"));
      if (!CreateKey(helper, QStringLiteral("open"), helper.KeyHandle())) return;
      if (!CreateKey(helper, QStringLiteral("command"), helper.KeyHandle())) return;
      SetText(helper, QString(), OpenCommand(sAppPath));
    } catch (...) {
      // Whatever was written stays written.
    }
  }();
  // A desktop file that could not be read or written is told; the desktop's
  // association is then left as it was.
  if (const std::optional<pcfdesktop::Failure> failed = pcfdesktop::Write(sAppPath)) {
    try {
      const int text = failed->step == pcfdesktop::Failure::Step::Read ? MimeAppsUnreadable : DesktopFileUnwritable;
      fsutil::Report(AssociationErrorTitle,
                     modMain::LoadMsg(text, failed->path, static_cast<double>(failed->number), failed->description));
    } catch (...) {
    }
  }
  // Sent whether or not the writes above succeeded.
  pcfdesktop::NotifyAssociationChanged();
}

short cRegistryCB::VerifyPCFAssociation(const QString& sAppPath) {
  // Returns 1 when the registry and the desktop both lead to this program, 0 when no association
  // exists, and -1 when another program owns it or the chain is broken. A raise before the class
  // name is read gives 0; after that it gives -1.
  short result = 0;
  try {
    RegistryHelper helper;
    QString text;
    if (OpenKey(helper, HKCU, QLatin1String(ExplorerChoiceKey))) {
      if (QueryText(helper, QStringLiteral("Application"), text)) return -1;
      long error = 0;
      helper.CloseKey(error);
    }
    // The desktop's own record of a program the user chose counts the same.
    if (pcfdesktop::AnotherProgramOwns()) return -1;
    if (!OpenKey(helper, HKCR, QStringLiteral(".pcf"))) return 0;
    QString className;
    if (!QueryText(helper, QString(), className)) return 0;
    // From here on, any broken link in the chain counts as another owner.
    result = -1;
    if (className.isEmpty() || !OpenKey(helper, HKCR, className)) return -1;
    RegistryHelper shell;
    if (!OpenKey(shell, helper.KeyHandle(), QStringLiteral("shell"))) return -1;
    QString verb;
    if (!QueryText(shell, QString(), verb) || verb.isEmpty()) return -1;
    RegistryHelper command;
    if (!OpenKey(command, shell.KeyHandle(), verb + QStringLiteral("\\command"))) return -1;
    QString commandText;
    if (!QueryText(command, QString(), commandText) || commandText.isEmpty()) return -1;
    // Compared after upper-casing, so "\"c:/X/app\" %1" matches "\"C:/x/app\" %1".
    if (commandText.toUpper() != OpenCommand(sAppPath).toUpper()) return -1;
    switch (pcfdesktop::Verify(sAppPath)) {
      case pcfdesktop::State::Ours: return 1;
      // The registry names this program, but the desktop has no record, so there is no full
      // association yet.
      case pcfdesktop::State::Missing: return 0;
      case pcfdesktop::State::Other: return -1;
    }
    // A state outside the three counts as another owner.
    return -1;
  } catch (...) {
    return result;
  }
}

QString cRegistryCB::GetTextProperty(const QString& sName) {
  if (sName == QLatin1String("MainWindowPos")) return MainWindowPos();
  if (sName == QLatin1String("NewPCFWindowPos")) return NewPCFWindowPos();
  if (sName == QLatin1String("OptionsWindowPos")) return OptionsWindowPos();
  if (sName == QLatin1String("PasteWindowPos")) return PasteWindowPos();
  if (sName == QLatin1String("FileListGrid")) return FileListGrid();
  if (sName == QLatin1String("NewPCFGrid")) return NewPCFGrid();
  // Names are compared exactly; any other name raises MethodNotSupported, and so does
  // SetTextProperty.
  platform::Raise(platform::err::MethodNotSupported);
}

void cRegistryCB::SetTextProperty(const QString& sName, const QString& sValue) {
  if (sName == QLatin1String("MainWindowPos")) return setMainWindowPos(sValue);
  if (sName == QLatin1String("NewPCFWindowPos")) return setNewPCFWindowPos(sValue);
  if (sName == QLatin1String("OptionsWindowPos")) return setOptionsWindowPos(sValue);
  if (sName == QLatin1String("PasteWindowPos")) return setPasteWindowPos(sValue);
  if (sName == QLatin1String("FileListGrid")) return setFileListGrid(sValue);
  if (sName == QLatin1String("NewPCFGrid")) return setNewPCFGrid(sValue);
  platform::Raise(platform::err::MethodNotSupported);
}
