// The file list: the configuration files of the current folder with a valid
// header, sorted by any column, exactly one of them selected and announced to
// the plug-in manager. The commands count its rows as the grid did: row 0 is
// the header, files start at row 1; the view's own rows start at 0.
#include "configbuilder/windows/cfrmNewPCFDlg.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/file_list_model.h"
#include "configbuilder/windows/frmMain.h"
#include "configbuilder/windows/name_edit.h"
#include "configbuilder/windows/pictures.h"
#include "configbuilder/windows/place_adapters.h"
#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/cGridCols.h"
#include "configbuilder/workspace/cPCFInfo.h"
#include "configbuilder/workspace/fs_util.h"
#include "configbuilder/workspace/modMain.h"
#include "configbuilder/windows/form_helpers.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <cmath>

namespace {

constexpr int SortCustom = 9;
constexpr int PicturePCF = 9;

// The disabled-mode pixmap of the file picture at 16 by 16 serves as the picture of a file marked
// as cut; setPictures receives it beside the normal one, and ShowFileIcons tells the model which
// file is cut.
QIcon CutIcon(const QIcon& normal) {
  // The normal picture, faded.
  return QIcon(normal.pixmap(16, 16, QIcon::Disabled));
}

}  // namespace

// The name is the text after the last '/', so "C:/cfg/a.pcf" gives "a.pcf", and a path without '/'
// gives the whole path (lastIndexOf -1 plus 1 is 0). The size is kept in KB as a double, so 1536
// bytes gives 1.5.
FileRow frmMain::FileDetails(const QString& path, qint64 size, qint64 modifiedMSecs,
                             const platform::LocalTimes& localTimes) {
  FileRow row;
  row.path = path;
  row.name = path.mid(path.lastIndexOf('/') + 1);
  row.sizeKB = static_cast<double>(size) / 1024.0;
  row.modified = localTimes.At(modifiedMSecs);
  return row;
}

// Reads size and time through QFileInfo, which looks the file up; the scan uses this only when the
// header read kept no size and time for the file.
FileRow frmMain::FileDetails(const QFileInfo& info, const platform::LocalTimes& localTimes) {
  return FileDetails(info.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch(), localTimes);
}

// Runs after the model exists; the Picture column's header text is localized, and the Hidden
// column is hidden with its number kept in m_lHiddenCol.
void frmMain::InitListColumns() {
  const int picture = Col(FileListColumn::Picture);
  listModel_->setHeaderData(picture, Qt::Horizontal, modMain::LocalizeCaption(listModel_->HeaderText(picture)),
                            Qt::EditRole);
  // The list's own pictures, from the program's resources: the style's
  // standard ones would search the icon theme's folders for each.
  const QIcon file = cbpictures::Picture("pcfIcon.png");
  listModel_->setPictures(file, CutIcon(file), cbpictures::Picture("SortUp.png"), cbpictures::Picture("SortDn.png"));
  m_lHiddenCol = Col(FileListColumn::Hidden);
  fgList->setColumnHidden(static_cast<int>(m_lHiddenCol), true);
  ItemViewColumns columns(fgList);
  // Load comes first so that the fixed picture width and the least Modified width below override
  // whatever widths it gives; the default string holds one width in twips for each of seven
  // columns.
  m_oGridCols->Load(columns, 600, QStringLiteral("240,1755,1275,630,1740,750,1575"));
  columns.setColWidth(picture, 240);
  const int modified = Col(FileListColumn::Modified);
  if (columns.ColWidth(modified) < 1575) columns.setColWidth(modified, 1575);
}

// --- rows ------------------------------------------------------------------------

int frmMain::ListRows() const { return listModel_->rowCount() + 1; }

// A view row n is command row n + 1; with no current index the result is 0, the header row, which
// callers read as "no file".
int frmMain::ListCurrentRow() const {
  const QModelIndex current = fgList->currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

// The header row, negative rows and rows past the last file clear the current index. NoUpdate
// moves only the current index and leaves the selection alone. With 3 files ListRows is 4, so rows
// 1 to 3 are accepted.
void frmMain::setListCurrentRow(int row) {
  if (row <= 0 || row >= ListRows()) {
    fgList->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return;
  }
  fgList->selectionModel()->setCurrentIndex(listModel_->index(row - 1, Col(FileListColumn::Name)),
                                            QItemSelectionModel::NoUpdate);
}

bool frmMain::ListRowSelected(int row) const {
  return row > 0 && row < ListRows() && fgList->selectionModel()->isRowSelected(row - 1, QModelIndex());
}

// Rows out of range are ignored; the Rows flag spreads the one Picture cell to the whole row.
void frmMain::setListRowSelected(int row, bool bSelected) {
  if (row <= 0 || row >= ListRows()) return;
  fgList->selectionModel()->select(listModel_->index(row - 1, Col(FileListColumn::Picture)),
                                   (bSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                       QItemSelectionModel::Rows);
}

// Sorted ascending, so the callers that walk it from the end deselect from the bottom row up.
QList<int> frmMain::ListSelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : fgList->selectionModel()->selectedRows()) rows.append(i.row() + 1);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A linear scan returning the command row (view row + 1), or -1 when no path matches; callers test
// for a row of 0 or less.
int frmMain::FindListRow(const QString& path, Qt::CaseSensitivity cs) const {
  for (int r = 0; r < listModel_->rowCount(); ++r)
    if (listModel_->Row(r).path.compare(path, cs) == 0) return r + 1;
  return -1;
}

// A -1 from FindListRow does nothing. The row is scrolled into view, made current and added to the
// selection.
void frmMain::SelectListRow(int row) {
  if (row <= 0) return;
  fgList->scrollTo(listModel_->index(row - 1, Col(FileListColumn::Name)));
  setListCurrentRow(row);
  setListRowSelected(row, true);
}

// --- loading ---------------------------------------------------------------------

void frmMain::LoadFileList() {
  // Every step runs inside Step, so one that throws a std::exception does not stop the later ones.
  // First the row opened by the previous load gets its closed picture back.
  Step([this] {
    if (m_lOpenRow && m_lOpenRow->data(0, Qt::UserRole + 1).toInt() == PicOpened) SetPicture(m_lOpenRow, PicClosed);
  });
  Step([this] { listModel_->Clear(); });
  // Until the scan shows otherwise, the plug-in manager hears of no file and the menu allows
  // neither deleting nor renaming the folder.
  Step([this] {
    m_oPIManager->PCFSelectionChanged(QString(), frame_.get());
    m_oMenu->setFolderHasPCFsOnly(false);
    m_oMenu->setCanRenameFolder(false);
  });
  QTreeWidgetItem* current = fgTree->currentItem();
  m_sCurrentFolder = RowData(current);
  Step([this] { ShowAddressText(); });
  // A current row without a path ends the load here, with an empty list and the address already
  // shown.
  if (m_sCurrentFolder.isEmpty()) return;
  // Kept so the next load can close this row's picture.
  m_lOpenRow = current;
  Step([&] {
    if (current->data(0, Qt::UserRole + 1).toInt() == PicClosed) SetPicture(current, PicOpened);
  });
  const QDir dir(m_sCurrentFolder);
  // A folder that is missing or unreadable leaves the list empty, with status text 5402 naming it.
  if (!dir.exists() || !dir.isReadable()) {
    Status(modMain::ReplaceTextToken(modMain::LoadResText(5402), m_sCurrentFolder));
    return;
  }
  setListCurrentRow(0);
  bool deletable = false;
  // One read of the folder gives its sub-folders and its files.
  fsutil::FolderEntries folder;
  // deletable starts true only for a folder with no sub-folder that is not the tree's first
  // top-level row; any file that is not a PCF clears it below. If ReadFolder throws, folder stays
  // empty and deletable false. Renaming is refused for a drive or file-system root.
  Step([&] {
    folder = fsutil::ReadFolder(m_sCurrentFolder);
    deletable = !folder.subFolder && current != fgTree->topLevelItem(0);
    m_oMenu->setCanRenameFolder(!dir.isRoot());
  });
  // The wait cursor and the stopped redraw last until after the selection is cleared; every step
  // between runs in Step, so the restores below are reached.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fgList->setUpdatesEnabled(false);
  Step([&] {
    const int total = static_cast<int>(folder.files.size());
    std::vector<FileRow> rows;
    rows.reserve(folder.files.size());
    // The time zone is read once for the whole list.
    const platform::LocalTimes localTimes;
    int counter = 0;
    // Each file gets its own Step, so one file that fails is skipped and the scan goes on.
    for (const QString& path : std::as_const(folder.files)) {
      Step([&] {
        const qsizetype dot = path.lastIndexOf('.');
        // The dot must come after the last '/', so "a.pcf/notes" does not count; toUpper makes
        // "a.Pcf" count. Any other file, one without an extension included, makes the folder not
        // PCF-only.
        if (dot > path.lastIndexOf('/') && path.mid(dot + 1).toUpper() == QLatin1String("PCF")) {
          // The header read looks the file up once and keeps its size and
          // time; the name read last is not read again, and is looked at
          // anew here.
          const bool readNow = m_oPCFInfo->PCFFilename() != path;
          QString progID;
          short version = 0;
          try {
            progID = m_oPCFInfo->GetPCFProgID(path);
            version = m_oPCFInfo->GetPCFVersion();
          } catch (const std::exception&) {
            version = 0;  // a file that cannot be opened is not listed
          }
          // Only a header of version 1 or more is listed; a failed read sets 0 and drops the file.
          if (version >= 1) {
            const std::optional<cPCFInfo::FileStat>& stat = m_oPCFInfo->lastFileStat();
            // lastFileStat is used only when this call did the read, so its size and time belong
            // to this path.
            FileRow row = readNow && stat ? FileDetails(path, stat->size, stat->modifiedMSecs, localTimes)
                                          : FileDetails(QFileInfo(path), localTimes);
            row.deviceType = m_oPIManager->GetDeviceType(progID);
            row.rev = m_oPIManager->GetFirmwareRev(progID);
            row.programID = modMain::FormatProgramID(progID);
            rows.push_back(std::move(row));
          }
        } else {
          deletable = false;
        }
      });
      // Counts every file, PCF or not, so with 250 files the status shows the count at 100 and 200
      // against the total of 250, the counter put into the resource text's first number token and
      // the total into the next.
      ++counter;
      if (counter % 100 == 0) {
        Status(modMain::ReplaceNumberToken(modMain::ReplaceNumberToken(ResText(5403, statusScanned_), counter), total));
      }
    }
    // The rows go into the model in one call after the scan.
    listModel_->Append(std::move(rows));
  });
  Step([this] { ShowFileIcons(); });
  Step([this] {
    // m_bSorting makes fgList_RowColChange ignore the current-row moves the sort causes; it is
    // cleared again after the Step in case an exception skipped the clearing inside.
    m_bSorting = true;
    Status(modMain::LoadResText(5405));
    SortList();
    ShowSortArrows();
    m_bSorting = false;
    platform::DoEvents();
  });
  m_bSorting = false;
  Step([this] {
    // No file is left selected after a load, so nothing is announced until the user picks one.
    const QList<int> selected = ListSelectedRows();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) setListRowSelected(*it, false);
  });
  fgList->setUpdatesEnabled(true);
  // The count is that of the listed PCFs, not of the files scanned.
  Step([this] { Status(modMain::ReplaceNumberToken(ResText(5404, statusCount_), listModel_->rowCount())); });
  QApplication::restoreOverrideCursor();
  // Set only now, after every file has had the chance to clear deletable.
  Step([&] { m_oMenu->setFolderHasPCFsOnly(deletable); });
  Step([this] { ShowFeatureButtons(); });
}

void frmMain::ShowFileIcons() {
  // Keeps the caller's redraw state: inside LoadFileList redraw is off and stays off. Without a
  // menu no file is marked as cut.
  if (listModel_->rowCount() == 0) return;
  const bool redraw = fgList->updatesEnabled();
  fgList->setUpdatesEnabled(false);
  listModel_->SetCut(m_oMenu ? m_oMenu->CutFilename() : QString());
  fgList->setUpdatesEnabled(redraw);
}

// --- sorting ---------------------------------------------------------------------

void frmMain::SortByHeader(int Col) {
  // Header clicks run BeforeSort, the sort and AfterSort in this order; BeforeSort picks the
  // column and direction that SortList and fgList_Compare then read.
  int order = SortCustom;
  fgList_BeforeSort(Col, order);
  m_bSorting = true;
  SortList();
  m_bSorting = false;
  fgList_AfterSort(Col, order);
}

// Each row's sort text is folded once here rather than in every comparison; Size and Modified get
// an empty sort key because they compare by value. The name key is always built, for ties.
void frmMain::SortList() {
  // Each row's texts folded once for the comparisons that ignore case (the
  // size and the date compare by their values).
  const int col = m_oGridCols->SortColumn();
  const bool byText = col != Col(FileListColumn::Size) && col != Col(FileListColumn::Modified);
  for (int r = 0; r < listModel_->rowCount(); ++r) {
    FileRow& row = listModel_->Row(r);
    row.sortKey = byText ? FoldedKey(row.Text(col)) : std::u32string();
    row.nameKey = FoldedKey(row.name);
  }
  // The model's sort wants "less than", which is Cmp below 0.
  listModel_->Sort([this](const FileRow& a, const FileRow& b) {
    int cmp = 0;
    fgList_Compare(a, b, cmp);
    return cmp < 0;
  });
}

// A second click on the sort column reverses it; another column starts ascending. Sorted by Name
// ascending, a click on Name gives descending, and a click on Size gives Size ascending.
void frmMain::fgList_BeforeSort(int Col, int& Order) {
  Order = SortCustom;
  if (Col == m_oGridCols->SortColumn())
    m_oGridCols->setSortOrder(m_oGridCols->SortOrder() == cGridCols::Ascending ? cGridCols::Descending
                                                                               : cGridCols::Ascending);
  else m_oGridCols->setSortOrder(cGridCols::Ascending);
  m_oGridCols->setSortColumn(static_cast<short>(Col));
}

// With no rows every pair is equal. sign turns any comparison into -1, 0 or 1.
void frmMain::fgList_Compare(const FileRow& Row1, const FileRow& Row2, int& Cmp) const {
  Cmp = 0;
  if (listModel_->rowCount() == 0) return;
  auto sign = [](auto a, auto b) { return a < b ? -1 : b < a ? 1 : 0; };
  switch (FileListColumn{m_oGridCols->SortColumn()}) {
    case FileListColumn::Size: Cmp = sign(Row1.sizeKB, Row2.sizeKB); break;
    case FileListColumn::Modified: Cmp = sign(Row1.modified, Row2.modified); break;
    // The texts compared ignoring case, through the keys SortList made.
    default: Cmp = sign(Row1.sortKey.compare(Row2.sortKey), 0); break;
  }
  // Equal keys fall back to the folded names, and Descending negates the whole result, tie-break
  // included: two files of 2 KB named "b" and "A" order "A", "b" ascending and "b", "A"
  // descending.
  if (Cmp == 0) Cmp = sign(Row1.nameKey.compare(Row2.nameKey), 0);
  if (m_oGridCols->SortOrder() == cGridCols::Descending) Cmp = -Cmp;
}

void frmMain::fgList_AfterSort(int /*Col*/, int /*Order*/) { ShowSortArrows(); }

void frmMain::ShowSortArrows() {
  // The sort column shows its sort order as arrow; every other column gets 0.
  for (int c = 0; c < FileListModel::Columns; ++c)
    listModel_->setSortArrow(c, c == m_oGridCols->SortColumn() ? m_oGridCols->SortOrder() : 0);
}

// --- selection ---------------------------------------------------------------------

void frmMain::fgList_SelChange() {
  // Deselecting rows below changes the selection again; the flag makes such a nested call return
  // at once.
  if (selChangeBusy_) return;
  selChangeBusy_ = true;
  try {
    QList<int> selected = ListSelectedRows();
    // Only the current row is kept: with rows 2, 3 and 5 selected and row 3 current, 5 and then 2
    // are deselected. If the current row is not among them, all are deselected.
    if (selected.size() > 1) {
      const int current = ListCurrentRow();
      for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it != current) setListRowSelected(*it, false);
      selected = ListSelectedRows();
    }
    // The plug-in manager gets the path of exactly one selected file, or an empty path for none.
    if (m_oPIManager) {
      if (selected.size() == 1)
        m_oPIManager->PCFSelectionChanged(listModel_->Row(selected.first() - 1).path, frame_.get());
      else m_oPIManager->PCFSelectionChanged(QString(), frame_.get());
    }
  } catch (const std::exception&) {
  }
  selChangeBusy_ = false;
}

// Keeps the current row selected when the user moves it, except while a sort moves rows.
void frmMain::fgList_RowColChange() {
  if (m_bSorting) return;
  const int current = ListCurrentRow();
  const QList<int> selected = ListSelectedRows();
  if (current > 0 && (selected.isEmpty() || selected.first() != current)) setListRowSelected(current, true);
}

// Empty unless exactly one file is selected.
QString frmMain::CurrentFilePath() const {
  const QList<int> selected = ListSelectedRows();
  return selected.size() == 1 ? listModel_->Row(selected.first() - 1).path : QString();
}

// --- rename in place -----------------------------------------------------------------

void frmMain::StartListEdit() {
  const int row = ListCurrentRow();
  // Editing starts only on a file row that is both current and selected, and always in the Name
  // cell.
  if (row <= 0 || row >= ListRows() || !ListRowSelected(row)) return;
  const QModelIndex cell = listModel_->index(row - 1, Col(FileListColumn::Name));
  fgList->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
  fgList->edit(cell);
}

// Keeps the old name for restoring on a failed rename and deselects the row while its name is
// being edited.
void frmMain::fgList_BeforeEdit(int Row, int /*Col*/, bool& /*Cancel*/) {
  m_sEditText = listModel_->Row(Row - 1).name;
  listEditRow_ = Row;
  setListRowSelected(Row, false);
}

void frmMain::fgList_KeyPressEdit(int /*Row*/, int /*Col*/, int& KeyAscii) { nameedit::RefuseForbidden(KeyAscii); }

// Only edits of column 1 on a file row are handled. The model already holds the edited name; it is
// trimmed and handed to RenameFile, which gives the new path. On success the row takes path and
// name and the plug-in manager is told again through fgList_SelChange; otherwise the name saved by
// BeforeEdit comes back. Either way the row ends selected.
void frmMain::fgList_AfterEdit(int Row, int Col) {
  if (Col != 1 || Row <= 0 || Row >= ListRows()) return;
  try {
    FileRow& row = listModel_->Row(Row - 1);
    const QString oldPath = row.path;
    const QString newName = row.name.trimmed();
    QString newPath;
    if (m_oFileOps && m_oFileOps->RenameFile(oldPath, newName, newPath)) {
      row.path = newPath;
      row.name = newName;
      listModel_->RowChanged(Row - 1);
      fgList_SelChange();
    } else {
      row.name = m_sEditText;
      listModel_->RowChanged(Row - 1);
    }
  } catch (const std::exception&) {
  }
  listEditRow_ = -1;
  setListRowSelected(Row, true);
}

// --- keys and mouse ------------------------------------------------------------------

bool frmMain::fgList_KeyDown(int KeyCode, Qt::KeyboardModifiers Shift) {
  // F2 runs mnuFiles item 4 and Delete item 3, only without modifiers other than the keypad one
  // and not while a name is edited; the key counts as handled even when the item is disabled.
  if (KeyCode != Qt::Key_F2 && KeyCode != Qt::Key_Delete) return false;
  if (listEdit_->Editing() || (Shift & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const short index = KeyCode == Qt::Key_F2 ? 4 : 3;
  if (Item(MenuArray::mnuFiles, index)->isEnabled()) mnuFiles_Click(index);
  return true;
}

// The Menu key without Alt opens the list pop-up at a place worked out in twips: X is 120 past the
// sum of the tree's and list's x. With one selected file the pop-up goes to the middle of its row,
// row 5 with first visible row 3 being 2.5 rows below the header.
void frmMain::fgList_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) {
  if (KeyCode != Qt::Key_Menu || Shift.testFlag(Qt::AltModifier)) return;
  const double X = std::round(twips::FromPixelsX(fgTree->x()) + twips::FromPixelsX(fgList->x()) + 120);
  const double headerHeight = twips::FromPixelsY(fgList->horizontalHeader()->height());
  const double Y0 = std::round(twips::FromPixelsY(fgList->y()) + headerHeight);
  const double rowHeight = twips::FromPixelsY(fgList->verticalHeader()->defaultSectionSize());
  const QList<int> selected = ListSelectedRows();
  if (selected.size() == 1) {
    const int row = selected.first();
    fgList->scrollTo(listModel_->index(row - 1, Col(FileListColumn::Picture)));
    setListCurrentRow(row);
    const int top = fgList->rowAt(0) + 1;
    m_oMenu->ShowListPopup(*this, row, X, Y0 + std::round((row - top + 0.5) * rowHeight));
    return;
  }
  double Y = Y0 + static_cast<int>(headerHeight) / 2;
  if (listModel_->rowCount() > 0) {
    const int top = fgList->rowAt(0) + 1;
    // rowAt gives -1 below the last row, which makes bottom 0, so the last file's row is used
    // instead.
    int bottom = fgList->rowAt(fgList->viewport()->height() - 1) + 1;
    if (bottom <= 0) bottom = listModel_->rowCount();
    Y = Y0 + std::round((bottom - top + 0.5) * rowHeight);
  }
  m_oMenu->ShowListPopup(*this, -1, X, Y);
}

// A press sets 2 and each release takes 1 off, so a double-click acts only when exactly one
// release followed the last press.
void frmMain::fgList_MouseDown() { m_iClickCount = 2; }

void frmMain::fgList_MouseUp(Qt::MouseButton Button) {
  if (m_iClickCount > 0) --m_iClickCount;
  fgList->setFocus();
  m_oMenu->setListHasFocus(true);
  if (Button == Qt::RightButton) m_oMenu->ShowListPopup(*this, -2, -1, -1);
}

void frmMain::fgList_DblClick() {
  try {
    // A double-click opens the file with the first feature button, only while that button shows
    // and is enabled.
    if (m_iClickCount == 1 && cmdDevice.size() > 1 && !cmdDevice[1]->isHidden() && cmdDevice[1]->isEnabled())
      cmdDevice_Click(1);
  } catch (const std::exception&) {
  }
  m_iClickCount = 0;
}

void frmMain::fgList_MouseMove(Qt::MouseButtons Button, int mouseRow) {
  QString tip;
  // The headers' tip shows only over the header row of a non-empty list with no button pressed;
  // the tip is set only when it changes.
  if (mouseRow == 0 && listModel_->rowCount() > 0 && Button == Qt::NoButton) tip = ResText(1010, tipHeaders_);
  if (fgList->toolTip() != tip) fgList->setToolTip(tip);
}

void frmMain::fgList_GotFocus() { m_oMenu->setListHasFocus(true); }

// lastListMouse_ is in client coordinates: the header gives 0, outside the rows area or below the
// last row -1, a file its command row.
int frmMain::ListMouseRow() {
  QHeaderView* header = fgList->horizontalHeader();
  const QPoint inHeader = header->mapFrom(client, lastListMouse_);
  if (header->rect().contains(inHeader)) return 0;
  const QPoint inRows = fgList->viewport()->mapFrom(client, lastListMouse_);
  if (!fgList->viewport()->rect().contains(inRows)) return -1;
  const int row = fgList->rowAt(inRows.y());
  return row < 0 ? -1 : row + 1;
}

void frmMain::setListRow(int row) { setListCurrentRow(row); }

// --- file and command events -----------------------------------------------------------

void frmMain::m_oFileOps_FileDeleted(const QString& sFilename) {
  // The path must match with case; a selected row first clears the menu's selected file. When the
  // last file goes, the full load runs so the folder's flags, status and buttons follow.
  if (sFilename.isEmpty() || listModel_->rowCount() == 0) return;
  const int row = FindListRow(sFilename, Qt::CaseSensitive);
  if (row <= 0) return;
  if (ListRowSelected(row)) {
    m_oMenu->setSelectedFilename(QString());
    setListRowSelected(row, false);
  }
  listModel_->RemoveRow(row - 1);
  if (listModel_->rowCount() == 0) LoadFileList();
}

// The full reload brings the pasted file in; a file not found gives -1, which SelectListRow
// ignores.
void frmMain::m_oFileOps_FilePasted(const QString& sFilename) {
  LoadFileList();
  SelectListRow(FindListRow(sFilename, Qt::CaseSensitive));
}

void frmMain::m_oMenu_UpdateFileDetails() {
  try {
    const int row = ListCurrentRow();
    if (row <= 0) return;
    FileRow& r = listModel_->Row(row - 1);
    // Size and date are read anew from the file for the current row only.
    const FileRow fresh = FileDetails(QFileInfo(r.path), platform::LocalTimes());
    r.sizeKB = fresh.sizeKB;
    r.sizeText.clear();
    r.modified = fresh.modified;
    r.modifiedText.clear();
    listModel_->RowChanged(row - 1);
  } catch (const std::exception&) {
  }
}

void frmMain::m_oMenu_DoNewPCF() {
  // While the dialog is modal it asks for the current folder and the plug-in manager and gets them
  // at once through direct connections. m_frmNewPCF turns null when the dialog is deleted.
  auto* dlg = new cfrmNewPCFDlg(this);
  m_frmNewPCF = dlg;
  common::boundary::Connect(
      dlg, &cfrmNewPCFDlg::GetCurrentFolder, this, [this](QString& sCurrFolder) { sCurrFolder = CurrentFolderPath(); },
      Qt::DirectConnection);
  common::boundary::Connect(
      dlg, &cfrmNewPCFDlg::GetPIManager, this, [this](cPIManagerCB*& oPIManager) { oPIManager = m_oPIManager.get(); },
      Qt::DirectConnection);
  try {
    platform::ShowModal(dlg);
    const QString name = dlg->Filename();
    // An empty name means no file was made. Otherwise the list is reloaded, the new file selected
    // and events processed before the first feature button may open it.
    if (!name.isEmpty()) {
      LoadFileList();
      SelectListRow(FindListRow(name, Qt::CaseSensitive));
      platform::DoEvents();
      if (dlg->ShowConfig()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (cmdDevice.size() > 1 && !cmdDevice[1]->isHidden()) cmdDevice_Click(1);
        QApplication::restoreOverrideCursor();
      }
    }
  } catch (...) {
    // The dialog is deleted on both the throwing and the normal path.
    delete dlg;
    throw;
  }
  delete dlg;
}

void frmMain::OpenCommandLineFile() {
  // Acts only when the command line names a valid PCF that the loaded list holds; it makes that
  // row current and opens it with the first feature button, any std::exception of which is
  // swallowed.
  if (!modMain::g_oCmdLine || !modMain::g_oCmdLine->IsValidPCF() || listModel_->rowCount() == 0) return;
  const int row = FindListRow(modMain::g_oCmdLine->Filename(), Qt::CaseSensitive);
  if (row <= 0) return;
  setListCurrentRow(row);
  try {
    if (cmdDevice.size() > 1 && !cmdDevice[1]->isHidden()) cmdDevice_Click(1);
  } catch (const std::exception&) {
  }
}
