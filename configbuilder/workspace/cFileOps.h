#pragma once
// Every change the configuration builder makes in the file system: creating,
// renaming and deleting folders, deleting and renaming configuration files.
// Every question and every failure goes to the program's message box
// (message_box_cb.h); nothing reaches the caller. The owner answers
// GetCurrentFolder and GetCurrentFile and hears what changed.
//
// A folder or file is bound by its path and checked again each time it is
// used, so one removed outside the program is reported, not acted on.
// "Read-only" is the owner's write permission bit.
#include "platform/event.h"

#include <QString>
#include <optional>

class cFileOps {
 public:
  // String ids of the name templates.
  static constexpr int NewFolderName = 2000;
  static constexpr int NewFolderNumbered = 2001;

  platform::Event<const QString& /*sFilename*/> FileDeleted;
  platform::Event<const QString& /*sFilename*/> FilePasted;
  platform::Event<const QString& /*sFolderName*/> FolderDeleted;
  platform::Event<const QString& /*sFolderPath*/, const QString& /*sFolderName*/> FolderCreated;
  platform::Event<QString& /*sCurrFile*/> GetCurrentFile;
  platform::Event<QString& /*sCurrFolder*/> GetCurrentFolder;

  // A new sub-folder of the current folder: "New Folder", "New Folder (2)", ...
  void CreateFolder();
  // Deletes the owner's selected file after confirmation.
  void DeleteFile();
  // Deletes the current folder and its files after confirmation; a folder
  // that is a link goes as the link, and what it points to stays.
  void DeleteFolder();
  // Renames sOldName (a full path) to the name sNewName in the same folder;
  // True with sNewNamePath set to the new full path.
  bool RenameFile(const QString& sOldName, const QString& sNewName, QString& sNewNamePath);
  bool RenameFolder(const QString& sOldName, const QString& sNewName, QString& sNewNamePath);
  // Pastes sFilename into the current folder (moving it when bCutMode);
  // FilePasted names the file pasted. The numbered form makes numbered
  // copies through the Paste Special window (paste_window.h) and names the
  // last copy made. A file replaced stays whole until its new copy is; the
  // source itself, however its folder is reached (a link, a second mount),
  // is never a target.
  void PasteFile(const QString& sFilename, bool bCutMode);
  void PasteFileN(const QString& sFilename, bool bCutMode);

  // The name pattern of numbered copies: every "[#]" of the base name as the
  // number token "%0", ".pcf" appended, and " (%0)" before the last "."
  // where the base name has no marker.
  static QString NumberedTemplate(const QString& base);

  // name with ".pcf" appended when bIsFile and it does not end in ".pcf" (any case).
  static QString AddPCFExtension(const QString& name, bool bIsFile);

 private:
  struct RenameTexts {
    int folderClash;
    int fileClash;
    int readOnly;
    int failed;
  };

  bool RemoveFile(const QString& path, bool bInFolder);
  void DeleteFolderLink(const QString& link);
  bool AcquireFile(const QString& path, int title);
  bool AcquireCurrentFolder(int title);
  bool AcquireFolder(const QString& path, int title);
  bool Acquire(std::optional<QString>& bound, const QString& path, bool folder, int title);
  QString MakeUniqueName(QString folderPath, const QString& name, int plainId, int numberedId, int title);
  bool PathExists(const QString& path, int title);
  bool RenameItem(std::optional<QString>& item, bool folder, const QString& sNewName, QString& sNewNamePath,
                  const RenameTexts& texts);

  // Returns False only when a numbered paste is aborted; empties sTarget
  // when this target is skipped.
  bool CheckPasteTarget(QString& sTarget, bool bCutMode, int title, bool bMulti);

  std::optional<QString> m_oFolder;
  std::optional<QString> m_oFile;
};
