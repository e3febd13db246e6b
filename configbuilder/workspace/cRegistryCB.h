#pragma once
// The configuration builder's settings store and the owner of the ".pcf" file
// association. Each setting is one value under HKLM
// "Software\Holmak\Palix Configuration Builder\<major>.<minor>" (a new version
// starts with an empty key): a read that fails gives the setting's default, a
// write that fails is lost without a word. Every registry access goes through
// RegistryHelper.
//
// The association is written to the registry store (HKCR ".pcf" and its
// class) and, so that the desktop opens ".pcf" files with this program, for
// the current user in the freedesktop way (pcf_desktop_association.h).
#include "configbuilder/workspace/data_store.h"

#include <QString>
#include <memory>

namespace helpers {
class RegistryHelper;
}  // namespace helpers

class cRegistryCB : public TextPropertyStore {
 public:
  // Errors of the private key and value operations.
  static constexpr long ErrKeyNotOpened = 1011;
  static constexpr long ErrValueNotRead = 1012;

  cRegistryCB();
  ~cRegistryCB() override;
  cRegistryCB(const cRegistryCB&) = delete;
  cRegistryCB& operator=(const cRegistryCB&) = delete;

  // 0 full path, 1 path relative to the tree root, 2 folder name only.
  long AddressBarFormat();
  void setAddressBarFormat(long abfFormat);
  bool AddressBarMode();
  void setAddressBarMode(bool bShow);
  QString FileListGrid();
  void setFileListGrid(const QString& sData);
  bool HideAssociationWarning();
  void setHideAssociationWarning(bool bHide);
  QString MainWindowPos();
  void setMainWindowPos(const QString& sPosition);
  QString NewPCFGrid();
  void setNewPCFGrid(const QString& sData);
  QString NewPCFWindowPos();
  void setNewPCFWindowPos(const QString& sPosition);
  QString OptionsWindowPos();
  void setOptionsWindowPos(const QString& sPosition);
  QString PasteWindowPos();
  void setPasteWindowPos(const QString& sPosition);
  bool ShowNewConfig();
  void setShowNewConfig(bool bShow);
  // The folder-tree width in twips; -1 keeps the design width.
  long SplitterPos();
  void setSplitterPos(long lPos);
  // The folder-tree root: the stored folder while it exists, else the suite's
  // "Configs" folder, else empty.
  QString StartupFolder();
  void setStartupFolder(const QString& sFolder);
  bool StatusBarMode();
  void setStatusBarMode(bool bShow);

  // Writes the association for the program file sAppPath; never fails.
  void AssociatePCF(const QString& sAppPath);
  // 1 ".pcf" opens sAppPath; 0 no usable registration; -1 another program or
  // another command owns ".pcf".
  short VerifyPCFAssociation(const QString& sAppPath);

  // The list settings by property name ("MainWindowPos", "NewPCFWindowPos",
  // "OptionsWindowPos", "PasteWindowPos", "FileListGrid", "NewPCFGrid").
  QString GetTextProperty(const QString& sName) override;
  void SetTextProperty(const QString& sName, const QString& sValue) override;

  // The settings key below HKLM and the version key's name.
  const QString& AppKeyPath() const { return appKeyPath_; }
  const QString& VersionKeyName() const { return versionKeyName_; }

  // The command the association runs: the quoted program path and " %1".
  static QString OpenCommand(const QString& sAppPath);

 private:
  helpers::RegistryHelper& OpenAppKey();
  helpers::RegistryHelper& OpenVersionKey();
  QString ReadListValue(const QString& sName);
  void WriteListValue(const QString& sName, QString sData);
  QString ReadDwordValue(helpers::RegistryHelper* key, const QString& sName);
  QString ReadStringValue(helpers::RegistryHelper* key, const QString& sName);

  // The stored number, or nothing when any step failed.
  bool ReadDword(const QString& sName, long& value);
  void WriteDword(const QString& sName, long value);
  bool ReadBoolean(const QString& sName, bool fallback);

  QString appKeyPath_;
  QString versionKeyName_;
  std::unique_ptr<helpers::RegistryHelper> appKey_;
  std::unique_ptr<helpers::RegistryHelper> versionKey_;
};
