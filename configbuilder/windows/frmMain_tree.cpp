// The folder tree: one row per folder below the root, each level read from
// disk when its parent is first expanded. A folder whose sub-folders have not
// been read yet carries one placeholder row (no text, no path). The tree's
// updatesEnabled stands for the grid's Redraw: every expansion and collapse
// the program makes itself happens while it is off, and the expansion
// handler does nothing then.
#include "configbuilder/windows/file_list_model.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/frmMain.h"
#include "configbuilder/windows/name_edit.h"
#include "configbuilder/windows/pictures.h"
#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modBrowse.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>

namespace {

// Each row keeps its folder's full path under PathRole. An empty path marks the placeholder, so
// IsPlaceholder and RowData both rely on it.
constexpr int PathRole = Qt::UserRole;
// PictureRole keeps the picture number set by SetPicture, which fgTree_BeforeCollapse compares
// against PicClosed.
constexpr int PictureRole = Qt::UserRole + 1;
// Drive type of a root folder: the whole file system is one fixed drive.
constexpr int FixedDrive = 2;

// Returns names only, without "." and "..", sorted by name ignoring case. A missing or unreadable
// folder gives an empty list, which HasSubFolder and ExpandFolderNode take as having no
// sub-folders.
QStringList SubFolders(const QString& path) {
  return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

bool HasSubFolder(const QString& path) { return !SubFolders(path).isEmpty(); }

bool IsPlaceholder(const QTreeWidgetItem* item) { return item && item->data(0, PathRole).toString().isEmpty(); }

// Every row below item, at any depth.
void ForEachBelow(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& fn) {
  // Depth first: fn sees each row before the rows below it.
  for (int i = 0; i < item->childCount(); ++i) {
    fn(item->child(i));
    ForEachBelow(item->child(i), fn);
  }
}

}  // namespace

// Returns an empty string for a null item and for the placeholder, which carries no path.
QString frmMain::RowData(const QTreeWidgetItem* item) { return item ? item->data(0, PathRole).toString() : QString(); }

// Row numbers count every item in a depth-first walk, not only the rows on screen, so collapsed
// rows and placeholders are counted too. A negative or too large row gives null. TreeRow is the
// inverse.
QTreeWidgetItem* frmMain::TreeItem(int row) const {
  if (row < 0) return nullptr;
  int n = 0;
  for (QTreeWidgetItemIterator it(fgTree); *it; ++it, ++n)
    if (n == row) return *it;
  return nullptr;
}

// Returns -1 for null and for an item not found in the tree.
int frmMain::TreeRow(const QTreeWidgetItem* item) const {
  if (!item) return -1;
  int n = 0;
  for (QTreeWidgetItemIterator it(fgTree); *it; ++it, ++n)
    if (*it == item) return n;
  return -1;
}

// Any picture number other than PicOpened and PicClosed gets the drive picture.
void frmMain::SetPicture(QTreeWidgetItem* item, int picture) {
  item->setData(0, PictureRole, picture);
  // The program's own pictures: the style's would have the icon theme
  // searched as the first row is made.
  item->setIcon(0, cbpictures::Picture(picture == PicOpened   ? "FolderOpened.png"
                                       : picture == PicClosed ? "FolderClosed.png"
                                                              : "Drive.png"));
}

// New rows are editable so they can be renamed in place. A null parent inserts a top-level row at
// index.
QTreeWidgetItem* frmMain::AddFolderRow(QTreeWidgetItem* parent, int index, const QString& name, const QString& path,
                                       int picture) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, name);
  item->setData(0, PathRole, path);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  SetPicture(item, picture);
  if (parent) parent->insertChild(index, item);
  else fgTree->insertTopLevelItem(index, item);
  return item;
}

// The placeholder cannot be selected or edited and has no path. It exists only so the row can be
// expanded before its folder is read.
void frmMain::AddPlaceholder(QTreeWidgetItem* parent) {
  auto* placeholder = new QTreeWidgetItem();
  placeholder->setFlags(Qt::NoItemFlags);
  parent->addChild(placeholder);
}

// The folder of a valid command-line file comes first. Next comes the stored start-up folder, and
// the program's folder is used when the stored one is blank.
QString frmMain::StartupFolderPath() const {
  if (modMain::g_oCmdLine && modMain::g_oCmdLine->IsValidPCF()) return modMain::g_oCmdLine->FolderName();
  QString folder;
  if (modMain::g_oRegistry) folder = modMain::g_oRegistry->StartupFolder().trimmed();
  if (folder.isEmpty()) folder = platform::ProgramFolder();
  return folder;
}

// Returns empty when no row is current, even though m_sCurrentFolder keeps its last value.
QString frmMain::CurrentFolderPath() const { return fgTree->currentItem() ? m_sCurrentFolder : QString(); }

// A blank or all-space folder leaves the tree and both folder fields unchanged, so an empty choice
// from browsing does nothing.
void frmMain::SetTreeRoot(const QString& sFolder) {
  const QString folder = sFolder.trimmed();
  if (folder.isEmpty()) return;
  m_sRootFolder = folder;
  m_sCurrentFolder = folder;
  LoadTreeRoot();
  ShowAddressText();
}

void frmMain::LoadTreeRoot() {
  fgTree->setUpdatesEnabled(false);
  fgTree->clear();
  // clear() has deleted every row m_lOpenRow could point at.
  m_lOpenRow = nullptr;
  const QFileInfo root(m_sRootFolder);
  if (!root.isDir() || !QDir(root.absoluteFilePath()).isReadable()) {
    // Nothing to show: an empty tree, and the list with it.
    fgTree->setUpdatesEnabled(true);
    LoadFileList();
    return;
  }
  // A drive root has no file name, so its row shows the path instead, e.g. "/" rather than an
  // empty caption.
  const QString path = QDir::cleanPath(root.absoluteFilePath());
  const bool isDriveRoot = QDir(path).isRoot();
  QTreeWidgetItem* item =
      AddFolderRow(nullptr, 0, isDriveRoot ? path : root.fileName(), path, isDriveRoot ? FixedDrive + 1 : PicClosed);
  // Only the root row is made here. Its sub-folders are read when it is first expanded.
  if (HasSubFolder(path)) AddPlaceholder(item);
  fgTree->collapseAll();
  fgTree->setCurrentItem(item);
  fgTree->setUpdatesEnabled(true);
  // Cleared again after the changes made while updates were off, just before the list is loaded
  // for the new current row.
  m_lOpenRow = nullptr;
  fgTree_RowColChange();
}

void frmMain::fgTree_BeforeCollapse(QTreeWidgetItem* Row, int State, bool& Cancel) {
  // Expansions the program makes itself run with updates off and must not re-enter this handler.
  if (!fgTree->updatesEnabled()) return;
  if (!Row) {
    Cancel = true;
    return;
  }
  // With State 2 the row is only made current. Its picture and children are left as they are.
  if (State == 2) {
    fgTree->setCurrentItem(Row);
    return;
  }
  if (Row->childCount() == 0) return;
  // With State 0 a row at or above PicClosed turns to the open picture. A row with no children has
  // already returned and keeps its picture.
  if (State == 0 && Row->data(0, PictureRole).toInt() >= PicClosed) SetPicture(Row, PicOpened);
  // A leading placeholder means the folder has not been read yet. It is removed first so it is not
  // left among the real rows.
  if (Row->childCount() > 0 && IsPlaceholder(Row->child(0))) {
    delete Row->takeChild(0);
    ExpandFolderNode(Row);
  } else {
    fgTree->setCurrentItem(Row);
  }
}

// Adds one closed row per sub-folder under Row, each with a placeholder if it has sub-folders of
// its own. Updates are off, so Row->setExpanded does not call back into fgTree_BeforeCollapse. A
// folder that now has no sub-folders returns before anything changes.
void frmMain::ExpandFolderNode(QTreeWidgetItem* Row) {
  const QString folder = RowData(Row);
  QStringList names = SubFolders(folder);
  if (names.isEmpty()) return;
  fgTree->setUpdatesEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // lstFolders stages the full paths for the loop below, and its earlier contents are dropped.
  lstFolders->clear();
  const QDir dir(folder);
  for (const QString& name : names) lstFolders->addItem(dir.filePath(name));
  int r = 0;
  for (int i = 0; i < lstFolders->count(); ++i) {
    const QString path = lstFolders->item(i)->text();
    // Inserting at r = 0, 1, 2 … keeps the sorted order of the names.
    QTreeWidgetItem* item = AddFolderRow(Row, r++, QFileInfo(path).fileName(), path, PicClosed);
    if (HasSubFolder(path)) AddPlaceholder(item);
    item->setExpanded(false);
  }
  QApplication::restoreOverrideCursor();
  Row->setExpanded(true);
  fgTree->setUpdatesEnabled(true);
  fgTree->setCurrentItem(Row);
}

void frmMain::fgTree_RowColChange() { LoadFileList(); }

// SetTreeRoot ignores an empty result, so the tree stays as it is.
void frmMain::cmdBrowse_Click() {
  const QString chosen =
      modBrowse::BrowseForFolder(this, modMain::LoadResText(1102), m_sRootFolder, false, false, false, false);
  SetTreeRoot(chosen);
}

void frmMain::m_oMenu_GotoStartup() {
  if (modMain::g_oRegistry) SetTreeRoot(modMain::g_oRegistry->StartupFolder());
}

// Reloads from the top row's path. With an empty tree that path is empty and nothing happens.
void frmMain::m_oMenu_RefreshTree() { SetTreeRoot(RowData(fgTree->topLevelItem(0))); }

void frmMain::m_oMenu_Rename(bool bFile) {
  if (bFile) {
    StartListEdit();
    return;
  }
  if (QTreeWidgetItem* item = fgTree->currentItem()) StartTreeEdit(item);
}

void frmMain::StartTreeEdit(QTreeWidgetItem* item) {
  fgTree->scrollToItem(item);
  fgTree->editItem(item, 0);
}

// Keeps the text from before editing so a failed rename can put it back.
void frmMain::fgTree_BeforeEdit(QTreeWidgetItem* Row, bool& /*Cancel*/) {
  m_sEditText = Row ? Row->text(0) : QString();
}

void frmMain::fgTree_KeyPressEdit(QTreeWidgetItem* /*Row*/, int& KeyAscii) { nameedit::RefuseForbidden(KeyAscii); }

// On success the current folder takes the new path, and so does the root when the top row was
// renamed. The paths of the file list and of every row below are then rewritten. An exception
// leaves the row's text as typed.
void frmMain::fgTree_AfterEdit(QTreeWidgetItem* Row) {
  if (!Row || !m_oFileOps) return;
  try {
    const QString oldPath = RowData(Row);
    const QString newName = Row->text(0).trimmed();
    QString newPath;
    if (!m_oFileOps->RenameFolder(oldPath, newName, newPath)) {
      Row->setText(0, m_sEditText);
      return;
    }
    m_sCurrentFolder = newPath;
    if (Row == fgTree->topLevelItem(0)) m_sRootFolder = newPath;
    Row->setText(0, newName);
    ShowAddressText();
    ApplyFolderRename(newPath, Row);
  } catch (const std::exception&) {
  }
}

void frmMain::ApplyFolderRename(const QString& sNewPath, QTreeWidgetItem* Row) {
  // Every listed file is taken to be in the renamed folder and moves with it.
  for (int r = 0; r < listModel_->rowCount(); ++r) {
    FileRow& row = listModel_->Row(r);
    row.path = sNewPath + '/' + row.name;
  }
  fgList_SelChange();
  // The old path is read here, before Row is given the new one.
  QString oldPrefix = RowData(Row);
  // The trailing '/' stops a sibling such as "/a/bc" from matching the old path "/a/b".
  if (!oldPrefix.endsWith('/')) oldPrefix += '/';
  Row->setData(0, PathRole, sNewPath);
  ForEachBelow(Row, [&](QTreeWidgetItem* item) {
    const QString path = RowData(item);
    // mid keeps the '/'. Old "/a/b", new "/a/c" and row "/a/b/x" give a prefix size of 5 and
    // mid(4) = "/x", so the result is "/a/c/x".
    if (path.startsWith(oldPrefix)) item->setData(0, PathRole, sNewPath + path.mid(oldPrefix.size() - 1));
  });
}

bool frmMain::fgTree_KeyDown(int KeyCode, Qt::KeyboardModifiers /*Shift*/) {
  QTreeWidgetItem* item = fgTree->currentItem();
  if (!item) return false;
  switch (KeyCode) {
    case Qt::Key_Left:
    case Qt::Key_Minus:
      // Returns true even when the row is already collapsed, so the key goes no further.
      if (item->isExpanded()) item->setExpanded(false);
      return true;
    case Qt::Key_Right:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      if (!item->isExpanded()) item->setExpanded(true);
      return true;
    case Qt::Key_Delete:
    case Qt::Key_F2: {
      // While a name is being edited, the key is left to the editor.
      if (treeEdit_->Editing()) return false;
      // Delete runs files-menu entry 3 and F2 runs entry 4. A disabled entry only beeps.
      const short index = KeyCode == Qt::Key_Delete ? 3 : 4;
      if (Item(MenuArray::mnuFiles, index)->isEnabled()) mnuFiles_Click(index);
      else QApplication::beep();
      return true;
    }
    default: return false;
  }
}

void frmMain::fgTree_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) {
  // Only the menu key pressed without Alt opens the popup.
  if (KeyCode != Qt::Key_Menu || Shift.testFlag(Qt::AltModifier)) return;
  QTreeWidgetItem* item = fgTree->currentItem();
  const int row = TreeRow(item);
  // X starts 640 twips right of the tree's left edge and adds 210 per level, where a top-level row
  // is level 1. A child of the top row gets 640 + 420, and X never passes the tree's right edge.
  double X = std::round(twips::FromPixelsX(fgTree->x()) + 640);
  if (row >= 0) {
    int level = 1;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
    X += static_cast<short>(210 * level);
  }
  const double right = twips::FromPixelsX(fgTree->x() + fgTree->width());
  if (X > right) X = right;
  // Y is the tree's top plus the middle of the current row once it is scrolled into view. With no
  // current row, row is -1 and X and Y stay at the tree's edge values.
  double Y = twips::FromPixelsY(fgTree->y());
  if (item) {
    fgTree->scrollToItem(item);
    const QRect r = fgTree->visualItemRect(item);
    Y += twips::FromPixelsY(fgTree->viewport()->y() + r.top() + r.height() / 2);
  }
  m_oMenu->ShowTreePopup(*this, row, X, Y);
}

void frmMain::fgTree_MouseUp(Qt::MouseButton Button) {
  fgTree->setFocus();
  m_oMenu->setTreeHasFocus(true);
  // A right click passes row -2 and coordinates of -1 instead of a place worked out here.
  if (Button == Qt::RightButton) m_oMenu->ShowTreePopup(*this, -2, -1, -1);
}

void frmMain::fgTree_GotFocus() { m_oMenu->setTreeHasFocus(true); }

int frmMain::TreeMouseRow() {
  // lastTreeMouse_ is in client's coordinates. Returns -1 when no row is under it.
  const QPoint at = fgTree->viewport()->mapFrom(client, lastTreeMouse_);
  return TreeRow(fgTree->itemAt(at));
}

void frmMain::setTreeRow(int row) {
  if (QTreeWidgetItem* item = TreeItem(row)) fgTree->setCurrentItem(item);
}

void frmMain::m_oFileOps_FolderCreated(const QString& sFolderPath, const QString& sFolderName) {
  QTreeWidgetItem* r = fgTree->currentItem();
  if (!r) return;
  // Expanding the current row may run the handler and read the folder, including the new one, so
  // the children are searched before a row is added.
  if (!r->isExpanded()) r->setExpanded(true);
  // Expanding may have read the new folder from disk already.
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < r->childCount(); ++i)
    if (RowData(r->child(i)) == sFolderPath) item = r->child(i);
  if (!item) {
    // A row added here goes first, out of name order and with no placeholder. It is then opened
    // for editing so the name can be typed.
    item = AddFolderRow(r, 0, sFolderName, sFolderPath, PicClosed);
    r->setExpanded(true);
  }
  fgTree->setFocus();
  fgTree->setCurrentItem(item);
  StartTreeEdit(item);
}

void frmMain::m_oFileOps_FolderDeleted(const QString& sFolder) {
  if (sFolder.isEmpty() || fgTree->topLevelItemCount() == 0) return;
  // The current row is tried first, and every row is searched only if it does not match.
  QTreeWidgetItem* row = fgTree->currentItem();
  if (RowData(row) != sFolder) {
    row = nullptr;
    for (QTreeWidgetItemIterator it(fgTree); *it; ++it) {
      if (RowData(*it) == sFolder) {
        row = *it;
        break;
      }
    }
  }
  if (!row) return;
  // The nearest row above that shows.
  QTreeWidgetItem* target = fgTree->itemAbove(row);
  const bool wasCurrent = fgTree->currentItem() == row;
  fgTree->setUpdatesEnabled(false);
  // Deleting row also deletes its whole subtree, so m_lOpenRow is cleared if it is that row or
  // lies below it.
  for (QTreeWidgetItem* p = m_lOpenRow; p; p = p->parent())
    if (p == row) m_lOpenRow = nullptr;
  delete row;
  if (target) fgTree->setCurrentItem(target);
  fgTree->setUpdatesEnabled(true);
  // The list reloads when the deleted row was current, or when the current row afterwards is not
  // target.
  if (wasCurrent || fgTree->currentItem() != target) fgTree_RowColChange();
}
