/*
 * Keeps the Edit and File menu items in step with focus, selection and a pending cut or copy; runs
 * menu commands through cFileOps or raises events for the owner; builds the plug-in feature items;
 * and puts menu help on the status bar. Init must run first to bind the window, status bar, file
 * operations and plug-in manager. Until it does, the menu item pointers are null and the update
 * methods skip them. The selected file name and the cut/copy source are the state shared by the
 * menus, the pop-ups and the paste commands.
 */
#include "configbuilder/workspace/cMenuCB.h"

#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/cStatusBarCB.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/app.h"
#include "platform/help.h"
#include "platform/strings.h"

#include <QDir>
#include <exception>

namespace {

// Runs one step whose failure is ignored.
template <typename Fn>
void Ignoring(Fn&& fn) {
  // Only std::exception is caught here; any other exception thrown by fn still reaches the caller.
  try {
    fn();
  } catch (const std::exception&) {
  }
}

constexpr const char* kHelpFileName = "PalixCB.chm";

}  // namespace

cMenuCB::cMenuCB() { LoadMenuHelp(); }

cMenuCB::~cMenuCB() {
  // The subscription is dropped first, so the plug-in manager's selection event no longer calls
  // into this object while it is being torn down.
  selectionChanged_.reset();
  for (auto& entry : m_asMenuHelp) entry = {};
  // The View choices persist while the settings store is still there.
  if (modMain::g_oRegistry) {
    // A failure to save the View choices is swallowed, so the destructor does not throw.
    Ignoring([&] {
      modMain::g_oRegistry->setStatusBarMode(m_bShowStatus);
      modMain::g_oRegistry->setAddressBarMode(m_bShowAddress);
    });
  }
}

void cMenuCB::LoadMenuHelp() {
  for (auto& entry : m_asMenuHelp) entry = {};
  // Ids 300 to 399 are captions and id + 100 is each caption's help; id 309, for example, fills
  // slot 9 with its help taken from 409.
  for (int n = 300; n < 400; ++n) {
    // The numbers the table lacks are passed over without raising.
    if (!platform::HasResString(n) || !platform::HasResString(n + 100)) continue;
    try {
      const QString caption = platform::LoadResString(n);
      if (caption.isEmpty()) continue;
      const QString help = platform::LoadResString(n + 100);
      m_asMenuHelp[static_cast<size_t>(n - 300)] = {caption, help};
    } catch (const std::exception&) {
    }
  }
  // The Delete and Rename captions come from slots 9 and 10 for a folder and 40 and 41 for a file;
  // a slot whose id has no string leaves an empty caption.
  m_sDeleteFolder = m_asMenuHelp[9].first;
  m_sDeleteFile = m_asMenuHelp[40].first;
  m_sRenameFolder = m_asMenuHelp[10].first;
  m_sRenameFile = m_asMenuHelp[41].first;
}

QString cMenuCB::HelpFile() { return platform::HelpFilePath(QString::fromLatin1(kHelpFileName)); }

void cMenuCB::Init(MenuCBWindow& frm, cStatusBarCB* oStatus, cFileOps* oFileOps, cPIManagerCB* oPIManager) {
  // Each step has its own Ignoring, so one that fails does not stop the later ones from running.
  Ignoring([&] {
    m_oPIManager = oPIManager;
    // The old subscription is released before a new one is made, so a repeated Init does not
    // deliver each selection change twice.
    selectionChanged_.reset();
    if (m_oPIManager)
      selectionChanged_ = m_oPIManager->PCFSelectionChangedEvent.subscribe(
          [this](const QString& sFilename) { m_oPIManager_PCFSelectionChanged(sFilename); });
    m_oFileOps = oFileOps;
    m_oStatus = oStatus;
    m_frm = &frm;
  });
  Ignoring([&] {
    if (!modMain::g_oRegistry) return;
    m_bShowStatus = modMain::g_oRegistry->StatusBarMode();
    m_bShowAddress = modMain::g_oRegistry->AddressBarMode();
  });
  Ignoring([&] {
    // View items 0 and 1 are the status bar and address bar toggles; their check marks start from
    // the stored modes.
    m_mnuStatusBar = frm.MenuItem(MenuArray::mnuViews, 0);
    m_mnuAddressBar = frm.MenuItem(MenuArray::mnuViews, 1);
    if (m_mnuStatusBar) m_mnuStatusBar->setChecked(m_bShowStatus);
    if (m_mnuAddressBar) m_mnuAddressBar->setChecked(m_bShowAddress);
  });
  Ignoring([&] {
    m_mnuDelete = frm.MenuItem(MenuArray::mnuFiles, 3);
    m_mnuRename = frm.MenuItem(MenuArray::mnuFiles, 4);
    // Edit items 0 to 3 are cut, copy, paste and numbered paste, in the order DoEditsMenu handles
    // them.
    for (int i = 0; i < 4; ++i) m_mnuEdits[static_cast<size_t>(i)] = frm.MenuItem(MenuArray::mnuEdits, i);
  });
  Ignoring([&] {
    m_mnuOpen = frm.MenuItem(MenuArray::mnuFiles, 1);
    // Open stays disabled until BuildPIFeatures finds features for the selected file.
    if (m_mnuOpen) m_mnuOpen->setEnabled(false);
  });
}

// --- state ---------------------------------------------------------------------

void cMenuCB::setCanRenameFolder(bool bCanRename) {
  m_bFolderRenamable = bCanRename;
  UpdateFileItems();
}

void cMenuCB::setFolderHasPCFsOnly(bool bPCFsOnly) {
  m_bFolderDeletable = bPCFsOnly;
  UpdateFileItems();
}

void cMenuCB::setListHasFocus(bool bHasFocus) {
  // Focus is exclusive: gaining list focus clears tree focus, but losing it leaves the tree flag
  // as it was.
  m_bListHasFocus = bHasFocus;
  if (bHasFocus) m_bTreeHasFocus = false;
  UpdateEditItems();
  UpdateFileItems();
}

void cMenuCB::setTreeHasFocus(bool bHasFocus) {
  m_bTreeHasFocus = bHasFocus;
  if (bHasFocus) m_bListHasFocus = false;
  UpdateEditItems();
  UpdateFileItems();
}

void cMenuCB::setSelectedFilename(const QString& sFilename) {
  // An unchanged name returns early and skips the menu refresh.
  if (sFilename == m_sSelectedFilename) return;
  m_sSelectedFilename = sFilename;
  UpdateFileItems();
  UpdateEditItems();
}

void cMenuCB::UpdateEditItems() {
  const bool selected = !m_sSelectedFilename.isEmpty();
  const bool cutCopy = m_bListHasFocus && selected;
  for (int i = 0; i < 4; ++i) {
    MenuItemControl* item = m_mnuEdits[static_cast<size_t>(i)];
    // Cut and copy (0, 1) need list focus and a selection; the two paste items (2, 3) follow
    // Pending().
    if (item) item->setEnabled(i < 2 ? cutCopy : Pending());
  }
}

void cMenuCB::UpdateFileItems() {
  // Before Init binds both items, nothing is changed.
  if (!m_mnuDelete || !m_mnuRename) return;
  if (m_bListHasFocus) {
    const bool selected = !m_sSelectedFilename.isEmpty();
    m_mnuDelete->setCaption(m_sDeleteFile);
    m_mnuRename->setCaption(m_sRenameFile);
    m_mnuDelete->setEnabled(selected);
    m_mnuRename->setEnabled(selected);
  } else if (m_bTreeHasFocus) {
    m_mnuDelete->setCaption(m_sDeleteFolder);
    m_mnuRename->setCaption(m_sRenameFolder);
    m_mnuDelete->setEnabled(m_bFolderDeletable);
    m_mnuRename->setEnabled(m_bFolderRenamable);
  } else {
    m_mnuDelete->setEnabled(false);
    m_mnuRename->setEnabled(false);
  }
}

void cMenuCB::ClearCutCopy() {
  if (Pending()) {
    m_sCutCopySource.clear();
    m_bCutPending = false;
    m_bCopyPending = false;
    UpdateEditItems();
  }
  // Raised even when nothing was pending, so the file list redraws its cut/copy icons every time.
  UpdateFileListIcons.raise();
}

// --- commands ------------------------------------------------------------------

void cMenuCB::DoEditsMenu(short iIndex) {
  switch (iIndex) {
    case 0:
    case 1:
      // The current selection becomes the source; with no selection, any pending cut or copy is
      // cancelled instead.
      m_sCutCopySource = m_sSelectedFilename;
      if (m_sCutCopySource.isEmpty()) {
        ClearCutCopy();
      } else {
        m_bCutPending = iIndex == 0;
        m_bCopyPending = iIndex == 1;
        UpdateFileListIcons.raise();
      }
      break;
    case 2:
    case 3:
      if (!Pending()) {
        ClearCutCopy();
      } else {
        // The mode and source are copied before pasting because ClearCutCopy empties them. A cut
        // is cleared afterwards, since its source has moved, while a copy stays pending for
        // another paste. On an exception a cut is cleared as well before the exception is
        // rethrown.
        const bool cut = m_bCutPending;
        const QString source = m_sCutCopySource;
        if (m_oFileOps) {
          try {
            if (iIndex == 2) m_oFileOps->PasteFile(source, cut);
            else m_oFileOps->PasteFileN(source, cut);
          } catch (...) {
            if (cut) ClearCutCopy();
            throw;
          }
        }
        if (cut) ClearCutCopy();
      }
      break;
    default: break;
  }
  UpdateEditItems();
}

void cMenuCB::DoFilesMenu(short iIndex) {
  switch (iIndex) {
    case 3:
      Ignoring([&] {
        if (m_oFileOps) {
          // The deletion target follows focus; with neither pane focused, nothing is deleted.
          if (m_bTreeHasFocus) m_oFileOps->DeleteFolder();
          else if (m_bListHasFocus) m_oFileOps->DeleteFile();
        }
      });
      Ignoring([&] { ClearCutCopy(); });
      break;
    case 4:
      // Rename carries true for a file in the list and false for a folder in the tree.
      Ignoring([&] { Rename.raise(m_bListHasFocus); });
      Ignoring([&] { ClearCutCopy(); });
      break;
    default: break;
  }
}

void cMenuCB::DoNewMenu(short iIndex) {
  if (iIndex == 0) {
    ClearCutCopy();
    DoNewPCF.raise();
  } else if (iIndex == 1) {
    if (m_oFileOps) m_oFileOps->CreateFolder();
  }
}

void cMenuCB::ToggleView(bool& flag, MenuItemControl* item) {
  if (!item) return;
  // Without a bound item, the flag is left unchanged and no layout update is raised.
  flag = !flag;
  item->setChecked(flag);
  UpdateLayout.raise();
}

void cMenuCB::DoViewsMenu(short iIndex) {
  switch (iIndex) {
    case 0: ToggleView(m_bShowStatus, m_mnuStatusBar); break;
    case 1: ToggleView(m_bShowAddress, m_mnuAddressBar); break;
    case 3: GotoStartup.raise(); break;
    case 4: BrowseFolder.raise(); break;
    case 5:
      // Refresh reloads the file list when it has focus, and the folder tree otherwise.
      if (m_bListHasFocus) UpdateFileList.raise();
      else RefreshTree.raise();
      break;
    default: break;
  }
}

void cMenuCB::DoToolsMenu(short iIndex, MenuCBWindow& frm) {
  if (iIndex != 0) return;
  frm.ShowOptions();
  UpdatedOptions.raise();
}

void cMenuCB::DoHelpsMenu(short iIndex, MenuCBWindow& frmOwner) {
  switch (iIndex) {
    // The program's help opens at its contents (0).
    case 0: Ignoring([] { platform::ShowHelp(HelpFile(), 0); }); break;
    case 1: Ignoring([this] { ShowPluginHelp(); }); break;
    case 3: frmOwner.ShowAbout(); break;
    default: break;
  }
}

void cMenuCB::DoPIFeature(short iIndex, MenuCBWindow& frm) {
  if (!m_oPIManager) return;
  // UpdateFileDetails follows so the owner can show what the feature changed.
  m_oPIManager->RunPIFeature(iIndex, frm.Workspace());
  UpdateFileDetails.raise();
}

// --- plug-in selection -----------------------------------------------------------

void cMenuCB::m_oPIManager_PCFSelectionChanged(const QString& sFilename) {
  std::shared_ptr<const plugins::PlugInFeatureList> features;
  if (m_oPIManager && m_oPIManager->PIServer()) features = m_oPIManager->PIServer()->Features();
  BuildPIFeatures(sFilename, features.get());
}

void cMenuCB::BuildPIFeatures(const QString& sFilename, const plugins::PlugInFeatureList* oFeatures) {
  // Recording the selection first also refreshes the Edit and File items.
  setSelectedFilename(sFilename);
  ClearPIFeatures();
  if (m_frm && oFeatures && oFeatures->Count() > 0) {
    int k = 1;
    // The feature list is 1-based. Each menu item uses the feature's own Index(), while the
    // buttons are numbered 1, 2, ... in list order.
    for (int n = 1; n <= oFeatures->Count(); ++n) {
      const plugins::PlugInFeature& feature = oFeatures->Item(n);
      const int i = feature.Index();
      if (MenuItemControl* item = m_frm->LoadMenuItem(MenuArray::mnuPIFeature, i)) {
        item->setCaption(feature.Caption());
        item->setVisible(true);
        item->setEnabled(true);
      }
      m_frm->LoadFeatureButton(k, feature.Caption(), i);
      ++k;
    }
    if (m_mnuOpen) m_mnuOpen->setEnabled(true);
    // The placeholder item 0 is hidden only once real feature items exist.
    if (MenuItemControl* placeholder = m_frm->MenuItem(MenuArray::mnuPIFeature, 0)) placeholder->setVisible(false);
  }
  PIFeaturesChanged.raise();
}

void cMenuCB::ClearPIFeatures() {
  if (!m_frm) return;
  if (MenuItemControl* placeholder = m_frm->MenuItem(MenuArray::mnuPIFeature, 0)) placeholder->setVisible(true);
  // Every feature item except placeholder 0 is unloaded, so a rebuild starts from an empty menu.
  for (int i : m_frm->MenuItemIndexes(MenuArray::mnuPIFeature))
    if (i != 0) m_frm->UnloadMenuItem(MenuArray::mnuPIFeature, i);
  if (m_mnuOpen) m_mnuOpen->setEnabled(false);
  m_frm->ClearFeatureButtons();
}

void cMenuCB::ShowPluginHelp() {
  if (!m_oPIManager || !m_oPIManager->PIServer()) return;
  const std::shared_ptr<plugins::DevicePlugIn> plugIn = m_oPIManager->PIServer()->CurrentDevicePlugIn();
  if (!plugIn) return;
  const QString path = plugIn->HelpFile();
  // An HTML help file opens at its contents; an older help file at its
  // contents tab (3). A plug-in that names no help file is told as one whose
  // help file is not installed, as every help the programs cannot show.
  if (path.right(4).toUpper() == QLatin1String(".CHM")) platform::ShowHelp(path, 0);
  else platform::ShowHelp(path, 3);
}

// --- menu help ---------------------------------------------------------------------

void cMenuCB::m_oMinMax_MenuBrowse(const QString& sMenuCaption) {
  if (!m_oStatus) return;
  QString help;
  if (m_oPIManager && m_oPIManager->PIServer()) {
    // A plug-in feature's description takes precedence over the menu help table.
    if (const auto features = m_oPIManager->PIServer()->Features()) {
      for (int n = 1; n <= features->Count(); ++n) {
        if (features->Item(n).Caption() == sMenuCaption) {
          help = features->Item(n).Description();
          break;
        }
      }
    }
  }
  if (help.isEmpty()) {
    // Only the text before a tab is compared, so "Delete\tDel" matches the caption "Delete".
    const QString caption = sMenuCaption.section(QLatin1Char('\t'), 0, 0);
    for (const auto& [entryCaption, entryHelp] : m_asMenuHelp) {
      if (!entryCaption.isEmpty() && entryCaption == caption) {
        help = entryHelp;
        break;
      }
    }
  }
  m_oStatus->setMenuHelp(help);
}

void cMenuCB::m_oMinMax_MenuClose() {
  if (m_oStatus) m_oStatus->setMenuHelp(QString());
}

// --- pop-up menus ----------------------------------------------------------------

void cMenuCB::ShowListPopup(MenuCBWindow& frm, int lsRow, double X, double Y) {
  const bool pending = Pending();
  // A row of -2 means the row under the mouse is used; -1 or 0 brings up the new-file pop-up and
  // any positive row the list pop-up.
  const int row = lsRow == -2 ? frm.ListMouseRow() : lsRow;
  PopupMenuId menu;
  if (row == -1 || row == 0) {
    for (int i = 0; i < 4; ++i) {
      if (MenuItemControl* item = frm.MenuItem(MenuArray::mnuNewEditPopup, i)) {
        item->setVisible(pending);
        item->setEnabled(pending);
      }
    }
    menu = PopupMenuId::mnuNewFilePopup;
  } else if (row > 0) {
    frm.setListRow(row);
    // The copies of the File menu's feature items.
    for (int j : frm.MenuItemIndexes(MenuArray::mnuPopupFeature))
      if (j != 0) frm.UnloadMenuItem(MenuArray::mnuPopupFeature, j);
    for (int j : frm.MenuItemIndexes(MenuArray::mnuPIFeature)) {
      if (j == 0) {
        if (MenuItemControl* placeholder = frm.MenuItem(MenuArray::mnuPopupFeature, 0)) placeholder->setVisible(false);
        continue;
      }
      MenuItemControl* from = frm.MenuItem(MenuArray::mnuPIFeature, j);
      MenuItemControl* copy = frm.LoadMenuItem(MenuArray::mnuPopupFeature, j);
      if (from && copy) {
        copy->setCaption(from->Caption());
        copy->setVisible(from->Visible());
      }
    }
    if (MenuItemControl* sep = frm.MenuItem(MenuArray::mnuPIPopupSep, 0))
      sep->setVisible(frm.MenuItemIndexes(MenuArray::mnuPopupFeature).size() > 1);
    for (int i : {2, 3}) {
      if (MenuItemControl* item = frm.MenuItem(MenuArray::mnuEditPopup, i)) item->setVisible(pending);
    }
    menu = PopupMenuId::mnuListPopup;
  } else {
    return;
  }
  frm.PopupMenu(menu, X, Y, X < 1);
}

void cMenuCB::ShowTreePopup(MenuCBWindow& frm, int lsRow, double X, double Y) {
  const int row = lsRow == -2 ? frm.TreeMouseRow() : lsRow;
  // A negative row shows no pop-up.
  if (row < 0) return;
  frm.setTreeRow(row);
  const bool pending = Pending();
  for (int i : {2, 3, 4}) {
    if (MenuItemControl* item = frm.MenuItem(MenuArray::mnuEditPopup2, i)) item->setVisible(pending);
  }
  if (MenuItemControl* item = frm.MenuItem(MenuArray::mnuFolderPopup, 3))
    item->setEnabled(m_mnuDelete && m_mnuDelete->Enabled());
  if (MenuItemControl* item = frm.MenuItem(MenuArray::mnuFolderPopup, 4))
    item->setEnabled(m_mnuRename && m_mnuRename->Enabled());
  frm.PopupMenu(PopupMenuId::mnuTreePopup, X, Y, X < 1);
}
