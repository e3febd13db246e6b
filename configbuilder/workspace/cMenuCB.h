#pragma once
// The configuration builder's commands. The main window forwards every menu
// item, pop-up item and feature button to it by the item's element number,
// tells it which pane has the focus, which file is selected and what the
// current folder allows; the commands enable and caption the File and Edit
// items from that state, keep the pending cut or copy, run the file
// operations, open the options dialog and the about box, and report every
// change of the window's contents back as events.
//
// Element numbers (the main menu's; each pop-up item carries the number of
// the menu item it stands for):
//   mnuNew      0 new configuration file, 1 new folder
//   mnuFiles    1 Open, 3 Delete, 4 Rename, 6 Exit (the window's own)
//   mnuEdits    0 Cut, 1 Copy, 2 Paste, 3 Paste Special
//   mnuViews    0 Status Bar, 1 Address Bar, 3 Go To Start-up Folder,
//               4 Go To Folder, 5 Refresh
//   mnuTools    0 Options
//   mnuHelps    0 Contents and Index, 1 Plug-in Help, 3 About
#include "configbuilder/workspace/cPIManagerCB.h"
#include "platform/event.h"

#include <QList>
#include <QString>
#include <array>
#include <utility>

class cFileOps;
class cStatusBarCB;

// A menu item of the main window as the commands see it.
class MenuItemControl {
 public:
  virtual ~MenuItemControl() = default;
  virtual bool Enabled() const = 0;
  virtual void setEnabled(bool bEnabled) = 0;
  virtual QString Caption() const = 0;
  virtual void setCaption(const QString& sCaption) = 0;
  virtual bool Checked() const = 0;
  virtual void setChecked(bool bChecked) = 0;
  virtual bool Visible() const = 0;
  virtual void setVisible(bool bVisible) = 0;
};

// The item arrays of the main window's menus and pop-up menus.
enum class MenuArray {
  mnuFiles,
  mnuNew,
  mnuEdits,
  mnuViews,
  mnuEditPopup,
  mnuFilePopup,
  mnuNewEditPopup,
  mnuEditPopup2,
  mnuFolderPopup,
  mnuPIPopupSep,
  mnuPopupFeature,
  mnuPIFeature,
};

// The three pop-up menus.
enum class PopupMenuId {
  mnuListPopup,
  mnuNewFilePopup,
  mnuTreePopup,
};

// The main window as the commands see it. Rows are the grids' rows: in the
// file list row 0 is the header and files start at 1; in the folder tree row
// 0 is the root. A mouse row is -1 where no row is under the mouse.
class MenuCBWindow {
 public:
  virtual ~MenuCBWindow() = default;
  // The element of an item array; nullptr when it does not exist.
  virtual MenuItemControl* MenuItem(MenuArray array, int index) = 0;
  virtual int ListMouseRow() = 0;
  virtual void setListRow(int row) = 0;
  virtual int TreeMouseRow() = 0;
  virtual void setTreeRow(int row) = 0;
  // Shows a pop-up menu at (X, Y) in the window's coordinates (twips), or at
  // the mouse when bAtMouse; the chosen item is forwarded before it returns.
  virtual void PopupMenu(PopupMenuId menu, double X, double Y, bool bAtMouse) = 0;
  // The options dialog and the about box, shown modally over the window.
  virtual void ShowOptions() = 0;
  virtual void ShowAbout() = 0;
  // Where plug-in features show their workspace.
  virtual PIWorkspaceWindow* Workspace() = 0;
  // The feature items (mnuPIFeature under File > Open, mnuPopupFeature in the
  // list pop-up) are loaded and unloaded at run time; element 0 of each is
  // the design placeholder. LoadMenuItem adds element index after the others
  // (or returns it when loaded); MenuItemIndexes lists the loaded elements
  // in increasing order, 0 included.
  virtual MenuItemControl* LoadMenuItem(MenuArray array, int index) = 0;
  virtual void UnloadMenuItem(MenuArray array, int index) = 0;
  virtual QList<int> MenuItemIndexes(MenuArray array) = 0;
  // Feature button k (1, 2, ...) with its caption and the feature index as
  // its tag, shown, in tab order after the buttons before it.
  virtual void LoadFeatureButton(int k, const QString& sCaption, int iTag) = 0;
  // Unloads every feature button but the hidden template, and hides the
  // plug-in help button.
  virtual void ClearFeatureButtons() = 0;
};

class cMenuCB {
 public:
  cMenuCB();
  ~cMenuCB();
  cMenuCB(const cMenuCB&) = delete;
  cMenuCB& operator=(const cMenuCB&) = delete;

  platform::Event<> BrowseFolder;
  platform::Event<> DoNewPCF;
  platform::Event<> GotoStartup;
  platform::Event<> PIFeaturesChanged;
  platform::Event<> RefreshTree;
  platform::Event<bool /*bFile*/> Rename;
  platform::Event<> UpdatedOptions;
  platform::Event<> UpdateFileDetails;
  platform::Event<> UpdateFileList;
  platform::Event<> UpdateFileListIcons;
  platform::Event<> UpdateLayout;

  void setCanRenameFolder(bool bCanRename);
  // The source while a cut is pending; empty otherwise (also after a Copy).
  QString CutFilename() const { return m_bCutPending ? m_sCutCopySource : QString(); }
  void setFolderHasPCFsOnly(bool bPCFsOnly);
  bool ListHasFocus() const { return m_bListHasFocus; }
  void setListHasFocus(bool bHasFocus);
  bool ShowAddress() const { return m_bShowAddress; }
  bool ShowStatus() const { return m_bShowStatus; }
  const QString& SelectedFilename() const { return m_sSelectedFilename; }
  void setSelectedFilename(const QString& sFilename);
  bool TreeHasFocus() const { return m_bTreeHasFocus; }
  void setTreeHasFocus(bool bHasFocus);

  void DoEditsMenu(short iIndex);
  void DoFilesMenu(short iIndex);
  void DoHelpsMenu(short iIndex, MenuCBWindow& frmOwner);
  void DoNewMenu(short iIndex);
  void DoPIFeature(short iIndex, MenuCBWindow& frm);
  void DoToolsMenu(short iIndex, MenuCBWindow& frm);
  void DoViewsMenu(short iIndex);
  // frm must outlive this object or Init must not have been called.
  void Init(MenuCBWindow& frm, cStatusBarCB* oStatus, cFileOps* oFileOps, cPIManagerCB* oPIManager);
  // lsRow: -2 the row under the mouse, -1 no row, else a row; X below 1
  // opens the menu at the mouse.
  void ShowListPopup(MenuCBWindow& frm, int lsRow, double X, double Y);
  void ShowTreePopup(MenuCBWindow& frm, int lsRow, double X, double Y);

  // Menu help: an item of the window's menus is highlighted (its text as
  // the menu shows it, a shortcut after a tab), or the menu closed.
  void m_oMinMax_MenuBrowse(const QString& sMenuCaption);
  void m_oMinMax_MenuClose();

  // The help text of menu-help entry e (0 to 99), and its caption.
  const std::pair<QString, QString>& MenuHelpEntry(int e) const { return m_asMenuHelp[static_cast<size_t>(e)]; }

  // The program's help file, in the program folder.
  static QString HelpFile();

 private:
  void LoadMenuHelp();
  void UpdateEditItems();
  void UpdateFileItems();
  void ClearCutCopy();
  void m_oPIManager_PCFSelectionChanged(const QString& sFilename);
  void BuildPIFeatures(const QString& sFilename, const plugins::PlugInFeatureList* oFeatures);
  void ClearPIFeatures();
  void ShowPluginHelp();
  void ToggleView(bool& flag, MenuItemControl* item);
  bool Pending() const { return m_bCutPending || m_bCopyPending; }

  bool m_bShowStatus = false;
  bool m_bShowAddress = false;
  MenuItemControl* m_mnuStatusBar = nullptr;
  MenuItemControl* m_mnuAddressBar = nullptr;
  std::array<MenuItemControl*, 4> m_mnuEdits{};
  MenuItemControl* m_mnuDelete = nullptr;
  MenuItemControl* m_mnuRename = nullptr;
  MenuItemControl* m_mnuOpen = nullptr;
  MenuCBWindow* m_frm = nullptr;
  QString m_sDeleteFolder, m_sDeleteFile, m_sRenameFolder, m_sRenameFile;
  cFileOps* m_oFileOps = nullptr;
  cStatusBarCB* m_oStatus = nullptr;
  cPIManagerCB* m_oPIManager = nullptr;
  std::array<std::pair<QString, QString>, 100> m_asMenuHelp;
  bool m_bTreeHasFocus = false;
  bool m_bListHasFocus = false;
  bool m_bFolderDeletable = false;
  bool m_bFolderRenamable = false;
  bool m_bCutPending = false;
  bool m_bCopyPending = false;
  QString m_sCutCopySource;
  QString m_sSelectedFilename;
  platform::Subscription selectionChanged_;
};
