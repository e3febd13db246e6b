#pragma once
// The builder's command line: the main menu's switch "/FULL", or the path of
// an existing configuration file (as the desktop passes it when a ".pcf" file
// is opened with the builder).
#include <QString>

class cCmdLine {
 public:
  const QString& Filename() const { return m_sFilename; }
  const QString& FolderName() const { return m_sFolderName; }
  bool IsFromPalix() const { return m_bIsFromPalix; }
  bool IsValidPCF() const { return !m_sFilename.isEmpty(); }

  // Fills the fields from the trimmed command line: the whole text "/FULL"
  // (any case) is the switch; a text ending in ".pcf" (any case) that names
  // an existing file, not a folder, is the file, kept exactly as written
  // (quotation marks included; a relative name counts from the current
  // folder). Anything else changes nothing.
  void Parse(const QString& sCmdLine);

 private:
  QString m_sFilename;
  QString m_sFolderName;
  bool m_bIsFromPalix = false;
};
