/*
 * Builds and runs the new-file dialog. The constructor creates the controls and wires their
 * signals. The first show runs Form_Load, which lays out the form, reads the column definitions,
 * fills the grid with templates and restores the saved column layout. Picking a row records the
 * template in m_lSelRow, counted from 1, and proposes a file name until the user types one. OK
 * builds the full path from the owner's folder, asks before replacing an existing name and copies
 * the template there. Form_Unload, reached from the destructor, saves the place, the columns and
 * the check box.
 */
#include "configbuilder/windows/cfrmNewPCFDlg.h"

#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/dialog_places.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/modHTMLHelp.h"
#include "configbuilder/windows/place_adapters.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/controls/list_view_accessible.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QValidator>
#include <algorithm>

namespace {

using twips::FromPixelsX;
using twips::FromPixelsY;
using twips::kButtonHeight;
using twips::kButtonWidth;
using twips::Place;

// Stored only on column 0's item of each row, as an index into m_aTemplates; SortList rewrites
// cell texts in place and moves this key along, so every row still knows which template it shows.
constexpr int kKeyRole = Qt::UserRole;          // a row's index into the templates
// ShowSortArrows sets this to "SortUp" or "SortDn" on the sorted column's header and clears it on
// every other header.
constexpr int kPictureRole = Qt::UserRole + 1;  // a header cell's sort mark
// Layout distances in twips, used by Form_Resize.
constexpr double kListLeft = 120;
constexpr double kListTop = 375;
constexpr double kLabelTop = 60;
// The message's token is replaced with the expected template path, and the refusal reason is
// appended on a new line.
constexpr int kTemplateRefused = 5213;  // "%s" the template, then the reason

// Refuses a text holding a character a file name cannot hold (a paste).
class FileNameValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Any refused character anywhere makes the whole text Invalid, so a paste holding one is
  // rejected outright; typed characters are already stopped by eventFilter.
  State validate(QString& input, int&) const override {
    return std::any_of(input.cbegin(), input.cend(), modMain::IsRefusedNameChar) ? Invalid : Acceptable;
  }
};

// A 16 x 16 mark pointing up or down.
QPixmap SortMark(bool up) {
  // Filled transparent first so only the grey triangle shows on the header cell.
  QPixmap mark(16, 16);
  mark.fill(Qt::transparent);
  QPainter p(&mark);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(96, 96, 96));
  // y grows downward, so the "up" triangle has its apex at y 5 above a base at y 11.
  const QPolygonF triangle = up ? QPolygonF({{4, 11}, {12, 11}, {8, 5}}) : QPolygonF({{4, 5}, {12, 5}, {8, 11}});
  p.drawPolygon(triangle);
  return mark;
}

// "C" centres on both axes, "R" aligns right, and any other code, including an empty one, aligns
// left; the last two are centred vertically.
Qt::Alignment ColumnAlignment(const QString& sAlignment) {
  if (sAlignment == QLatin1String("C")) return Qt::AlignCenter;
  if (sAlignment == QLatin1String("R")) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

cfrmNewPCFDlg::cfrmNewPCFDlg(QWidget* owner) : QDialog(owner) {
  const common::windows::DialogOpening opening(this, "cfrmNewPCFDlg");

  // The captions go through modMain::LocalizeForm in InitDialog, which then lays the form out
  // again.
  Label1 = new QLabel(QStringLiteral("1601:&Select a device configuration template:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  fgNewList = new QTableWidget(0, 0, this);
  fgNewList->setObjectName(QStringLiteral("fgNewList"));
  fgNewList->setSelectionBehavior(QAbstractItemView::SelectRows);
  fgNewList->setSelectionMode(QAbstractItemView::SingleSelection);
  fgNewList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fgNewList->setTextElideMode(Qt::ElideRight);
  fgNewList->setWordWrap(false);
  fgNewList->setShowGrid(true);
  fgNewList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  fgNewList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  fgNewList->verticalHeader()->hide();
  fgNewList->horizontalHeader()->setSectionsClickable(true);
  fgNewList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  fgNewList->horizontalHeader()->setStretchLastSection(true);
  fgNewList->horizontalHeader()->setHighlightSections(false);
  Label1->setBuddy(fgNewList);
  modMain::TabLeavesList(fgNewList);
  controls::AnnounceCurrentOnFocus(fgNewList);
  // The filter lets Ctrl+Tab leave the list; see eventFilter.
  fgNewList->installEventFilter(this);

  lblFilename = new QLabel(QStringLiteral("1604:&File name:"), this);
  lblFilename->setObjectName(QStringLiteral("lblFilename"));
  txtFilename = new QLineEdit(this);
  txtFilename->setObjectName(QStringLiteral("txtFilename"));
  // The validator is parented to the line edit, so it is deleted along with it.
  txtFilename->setValidator(new FileNameValidator(txtFilename));
  // The filter stops refused characters as they are typed and notes that the user has typed a
  // name.
  txtFilename->installEventFilter(this);
  lblFilename->setBuddy(txtFilename);
  chkLaunchConfig = new QCheckBox(QStringLiteral("1605:&Launch plug-in Configuration editor"), this);
  chkLaunchConfig->setObjectName(QStringLiteral("chkLaunchConfig"));
  cmdOK = new QPushButton(QStringLiteral("1606:OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("1607:Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdHelp = new QPushButton(QStringLiteral("1608:&Help"), this);
  cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
  // The hidden label only carries the window title, which InitDialog copies after localisation.
  lblCaption = new QLabel(QStringLiteral("1600:New Palix Configuration File"), this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->hide();
  // These keys are the picture names that ShowSortArrows looks up.
  imlSort.insert(QStringLiteral("SortUp"), SortMark(true));
  imlSort.insert(QStringLiteral("SortDn"), SortMark(false));

  setTabOrder(fgNewList, txtFilename);
  setTabOrder(txtFilename, chkLaunchConfig);
  setTabOrder(chkLaunchConfig, cmdOK);
  setTabOrder(cmdOK, cmdCancel);
  setTabOrder(cmdCancel, cmdHelp);

  // A template is chosen by selecting its row (a click, the arrow keys, a
  // typed search); the list taking the focus makes a row current without
  // choosing it.
  common::boundary::Connect(fgNewList, &QTableWidget::itemSelectionChanged, this, [this] {
    // Only the first selected row counts, since the list allows a single selection.
    const QModelIndexList rows = fgNewList->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
      // The re-selection in the else branch fires this signal again with the same row; the
      // comparison keeps that from proposing the name again or looping.
      if (rows.first().row() + 1 != m_lSelRow) fgNewList_SelChange(rows.first().row());
    } else if (m_lSelRow > 0 && m_lSelRow <= fgNewList->rowCount()) {
      // One template stays selected: a click that would clear the
      // selection leaves the chosen one.
      fgNewList->selectRow(static_cast<int>(m_lSelRow - 1));
    }
  });
  // A header click chooses the sort column and order and then re-sorts.
  common::boundary::Connect(fgNewList->horizontalHeader(), &QHeaderView::sectionClicked, this,
                            [this](int col) { fgNewList_BeforeSort(col); });
  common::boundary::Connect(txtFilename, &QLineEdit::textChanged, this, [this] { txtFilename_Change(); });
  common::boundary::Connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  common::boundary::Connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  common::boundary::Connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  common::help::OnF1(this, [this] { cmdHelp_Click(); });
}

// Form_Unload does nothing unless the dialog was shown, so a dialog that was never shown saves
// nothing.
cfrmNewPCFDlg::~cfrmNewPCFDlg() { Form_Unload(); }

QString cfrmNewPCFDlg::Filename() const { return m_sFilename; }

bool cfrmNewPCFDlg::ShowConfig() const { return chkLaunchConfig->isChecked(); }

QString cfrmNewPCFDlg::SelectedProgramID() const {
  // m_lSelRow counts from 1; for example, m_lSelRow 3 reads grid row 2. Zero or a stale value past
  // the last row gives an empty ID.
  if (m_lSelRow <= 0 || m_lSelRow > fgNewList->rowCount()) return QString();
  const QTableWidgetItem* cell = fgNewList->item(static_cast<int>(m_lSelRow - 1), m_lPIDCol);
  return cell ? cell->text() : QString();
}

void cfrmNewPCFDlg::showEvent(QShowEvent* event) {
  // Loads on the first show only; Form_Unload clears loaded_.
  if (!loaded_) Form_Load();
  QDialog::showEvent(event);
}

void cfrmNewPCFDlg::Form_Load() {
  loaded_ = true;
  InitDialog();
  // No row is selected yet, so OK starts disabled.
  EnableOK();
}

void cfrmNewPCFDlg::InitDialog() {
  Form_Resize();
  dialogs::LoadPlace(m_oWinPos, this, QStringLiteral("NewPCFWindowPos"));

  modMain::LocalizeForm(this);
  setWindowTitle(lblCaption->text());
  // Laid out a second time because the localised captions change the sizes of the labels and the
  // check box.
  Form_Resize();  // the localised captions have their own lengths
  dialogs::NameButtons({chkLaunchConfig, cmdOK, cmdCancel, cmdHelp});
  dialogs::NameByLabel(fgNewList, Label1);
  dialogs::NameByLabel(txtFilename, lblFilename);

  // The check box is left unchecked when there is no registry object.
  chkLaunchConfig->setChecked(modMain::g_oRegistry && modMain::g_oRegistry->ShowNewConfig());

  const QString folder = modMain::GetSharedConfigsFolder();
  QString columnFile;
  if (!folder.isEmpty()) {
    const QString path = QDir(folder).filePath(QLatin1String(newpcf::kColumnFileName));
    // An empty columnFile, meaning no folder or no file, is passed on as it is; an unusable result
    // falls back to the built-in defaults.
    if (QFileInfo(path).isFile()) columnFile = path;
  }
  const newpcf::ColumnFile file = newpcf::LoadColumnDefs(columnFile);
  m_aColumns = file.usable ? file.columns : newpcf::DefaultColumnDefs();
  if (!file.usable)
    for (newpcf::ColumnDef& def : m_aColumns) def.ColumnHeader = modMain::LocalizeCaption(def.ColumnHeader);
  // The program ID column is read by SelectedProgramID and passed to CompareRows.
  m_lPIDCol = newpcf::PIDColumn(m_aColumns);

  fgNewList->setColumnCount(static_cast<int>(m_aColumns.size()));
  QStringList widths;
  for (int i = 0; i < m_aColumns.size(); ++i) {
    auto* header = new QTableWidgetItem(m_aColumns[i].ColumnHeader);
    header->setTextAlignment(ColumnAlignment(m_aColumns[i].Alignment));
    fgNewList->setHorizontalHeaderItem(i, header);
    // The design widths, joined with commas, are the fallback layout handed to m_oGridCols.Load.
    widths << QString::number(m_aColumns[i].Width);
  }
  m_oGridCols.setDataStore(modMain::g_oRegistry);
  m_oGridCols.setDataPropertyName(QStringLiteral("NewPCFGrid"));
  // If loading the saved layout throws, the grid keeps the columns just set up.
  try {
    ItemViewColumns columns(fgNewList);
    m_oGridCols.Load(columns, 600, widths.join(','));
  } catch (...) {
    // The defaults stay.
  }

  LoadTemplateList();

  if (!QApplication::windowIcon().isNull()) setWindowIcon(QApplication::windowIcon());
  modHTMLHelp::SetHelpContextID(this, HelpContext);
}

void cfrmNewPCFDlg::LoadTemplateList() {
  try {
    const QString folder = modMain::GetSharedConfigsFolder();
    // A missing or unreadable folder leaves the list empty, with no message shown.
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QFileInfo(folder).isReadable()) return;
    cPIManagerCB* oPIManager = nullptr;
    // The owner fills the reference while the signal is being emitted, so the connection must be
    // direct; with no answer the list stays empty.
    emit GetPIManager(oPIManager);
    if (!oPIManager) return;
    m_aTemplates = newpcf::ListTemplates(folder, m_aColumns, *oPIManager);
    fgNewList->setRowCount(static_cast<int>(m_aTemplates.size()));
    for (int r = 0; r < m_aTemplates.size(); ++r) {
      for (int c = 0; c < m_aColumns.size(); ++c) {
        // value(c) gives an empty text for a template that has fewer cells than there are columns.
        auto* cell = new QTableWidgetItem(m_aTemplates[r].cells.value(c));
        cell->setTextAlignment(ColumnAlignment(m_aColumns[c].Alignment));
        if (c == 0) cell->setData(kKeyRole, r);
        fgNewList->setItem(r, c, cell);
      }
    }
    // The new rows are sorted at once by the restored sort column and order.
    SortList();
  } catch (...) {
    // What was listed stays.
  }
}

void cfrmNewPCFDlg::SortList() {
  const int rows = fgNewList->rowCount();
  QList<int> keys;
  for (int r = 0; r < rows; ++r) keys << fgNewList->item(r, 0)->data(kKeyRole).toInt();
  // The selected template's key is captured before the reorder; -1 means none.
  const int selectedKey = m_lSelRow > 0 && m_lSelRow <= rows ? keys[static_cast<int>(m_lSelRow - 1)] : -1;
  const int sortColumn = m_oGridCols.SortColumn();
  const int sortOrder = m_oGridCols.SortOrder();
  // The sort is stable, so rows that compare equal keep their current order.
  std::stable_sort(keys.begin(), keys.end(), [&](int a, int b) {
    return newpcf::CompareRows(m_aTemplates[a].cells, m_aTemplates[b].cells, sortColumn, m_lPIDCol, sortOrder) < 0;
  });
  {
    // With signals blocked, the rewrite and selectRow below do not fire itemSelectionChanged, so
    // the proposed file name is not replaced.
    const QSignalBlocker blocker(fgNewList);
    for (int r = 0; r < rows; ++r) {
      const newpcf::TemplateRow& t = m_aTemplates[keys[r]];
      for (int c = 0; c < fgNewList->columnCount(); ++c) fgNewList->item(r, c)->setText(t.cells.value(c));
      fgNewList->item(r, 0)->setData(kKeyRole, keys[r]);
    }
    // The selected template stays selected where the sort put it.
    if (selectedKey >= 0) {
      // For example, keys [2,4,0] with m_lSelRow 2 select key 4; after sorting to [0,2,4], at is 2
      // and m_lSelRow becomes 3.
      const int at = static_cast<int>(keys.indexOf(selectedKey));
      m_lSelRow = at + 1;
      // The current column is kept when there is one, and otherwise column 0 is used.
      fgNewList->setCurrentCell(at, fgNewList->currentColumn() < 0 ? 0 : fgNewList->currentColumn());
      fgNewList->selectRow(at);
    }
  }
  // Repaints the rows that were rewritten in place while signals were blocked.
  fgNewList->viewport()->update();
  ShowSortArrows();
}

void cfrmNewPCFDlg::ShowSortArrows() {
  const int sortColumn = m_oGridCols.SortColumn();
  for (int c = 0; c < fgNewList->columnCount(); ++c) {
    QTableWidgetItem* header = fgNewList->horizontalHeaderItem(c);
    if (!header) continue;
    if (c == sortColumn) {
      const QString picture = m_oGridCols.SortOrder() == cGridCols::Ascending ? QStringLiteral("SortUp")
                                                                              : QStringLiteral("SortDn");
      header->setIcon(QIcon(imlSort.value(picture)));
      header->setData(kPictureRole, picture);
    } else {
      header->setIcon(QIcon());
      header->setData(kPictureRole, QVariant());
    }
  }
}

void cfrmNewPCFDlg::fgNewList_BeforeSort(int col) {
  // Clicking the sorted column again flips its order; for example, two clicks on column 2 give
  // ascending and then descending. A new column always starts ascending.
  if (col == m_oGridCols.SortColumn())
    m_oGridCols.setSortOrder(m_oGridCols.SortOrder() == cGridCols::Ascending ? cGridCols::Descending
                                                                             : cGridCols::Ascending);
  else m_oGridCols.setSortOrder(cGridCols::Ascending);
  m_oGridCols.setSortColumn(static_cast<short>(col));
  SortList();
}

void cfrmNewPCFDlg::fgNewList_SelChange(int row) {
  if (row < 0) return;
  m_lSelRow = row + 1;
  // Once any character key has been pressed in the name box, picking another template no longer
  // replaces the name; nothing here resets the flag.
  if (!m_bNameTyped) {
    const QTableWidgetItem* first = fgNewList->item(row, 0);
    txtFilename->setText(newpcf::ProposedFilename(first ? first->text() : QString()));
  }
  EnableOK();
}

bool cfrmNewPCFDlg::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes a Ctrl+Tab that the helper has handled.
  if (watched == fgNewList && event->type() == QEvent::KeyPress &&
      modMain::CtrlTabLeavesList(fgNewList, static_cast<QKeyEvent*>(event)))
    return true;
  if (watched == txtFilename && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys that move the focus or close the dialog do not count as typing.
    const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
                       key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
    if (!key->text().isEmpty() && !moves) {
      m_bNameTyped = true;
      // Backspace, Delete and the like are editing keys, not characters of the name.
      const auto refused = [](QChar c) { return c.isPrint() && modMain::IsRefusedNameChar(c); };
      if (std::any_of(key->text().cbegin(), key->text().cend(), refused)) {
        // A refused character is dropped with a beep and never reaches the line edit.
        QApplication::beep();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void cfrmNewPCFDlg::txtFilename_Change() { EnableOK(); }

// OK needs a name that is not blank and a selected template.
void cfrmNewPCFDlg::EnableOK() { cmdOK->setEnabled(!txtFilename->text().trimmed().isEmpty() && m_lSelRow != 0); }

void cfrmNewPCFDlg::cmdOK_Click() {
  QString sFolder;
  // The owner fills the folder during the emit; a trailing '/' is added so the name can simply be
  // appended.
  emit GetCurrentFolder(sFolder);
  if (!sFolder.isEmpty() && !sFolder.endsWith('/')) sFolder += '/';
  m_sFilename = sFolder + txtFilename->text();
  const QString withExtension = newpcf::WithPCFExtension(m_sFilename);
  if (withExtension != m_sFilename) {
    m_sFilename = withExtension;
    // After the extension is added, the box shows only the part after the last '/'.
    txtFilename->setText(m_sFilename.section('/', -1));
  }
  // Without a folder the name would be taken relative to wherever the
  // program runs: nothing is created.
  if (sFolder.isEmpty()) {
    // A missing folder is reported as path-not-found, and Filename stays empty.
    ShowCreateError(m_sFilename,
                    platform::Error(platform::err::PathNotFound, platform::StandardText(platform::err::PathNotFound)));
    m_sFilename.clear();
    return;
  }

  const QFileInfo existing(m_sFilename);
  if (newpcf::NameInUse(m_sFilename)) {
    // A file whose owner cannot write to it gets message 5212 instead of 5211; DefaultButton2
    // makes No the answer to Enter.
    const bool readOnly = !(existing.permissions() & QFileDevice::WriteOwner);
    const QString text = modMain::ReplaceTextToken(modMain::LoadResText(readOnly ? 5212 : 5211), m_sFilename);
    const int answer = platform::MsgBox(text,
                                        platform::mb::YesNo + platform::mb::Question + platform::mb::DefaultButton2,
                                        modMain::LoadResText(5210), QString(), 0, this);
    // Any answer but Yes returns to the name box with the dialog still open.
    if (answer != platform::mr::Yes) {
      txtFilename->setFocus();
      m_sFilename.clear();
      return;
    }
  }

  // The dialog closes only after the copy succeeds; on failure Filename is cleared and the dialog
  // stays open.
  if (CreateFromTemplate()) {
    accept();
  } else {
    m_sFilename.clear();
  }
}

bool cfrmNewPCFDlg::CreateFromTemplate() {
  // The hyphens are stripped to form the template's file name; for example, "AB-12" gives the
  // expected path folder/AB12.pcft.
  const QString sProgID = SelectedProgramID().remove('-');
  if (m_sFilename.isEmpty()) return false;
  const QString folder = modMain::GetSharedConfigsFolder();
  QString whyNot;
  // TemplateFile writes a reason into whyNot when it refuses a file, rather than simply not
  // finding one.
  const std::optional<QString> sTemplate = folder.isEmpty() ? std::nullopt
                                                            : newpcf::TemplateFile(folder, sProgID, &whyNot);
  if (!sTemplate) {
    const QString expected = QDir(folder).filePath(sProgID + QStringLiteral(".pcft"));
    if (!whyNot.isEmpty()) {
      // There is a file, or a name, but it is refused: why, not that it is missing.
      platform::MsgBox(modMain::ReplaceTextToken(modMain::LoadResText(kTemplateRefused), expected) + '\n' + whyNot,
                       platform::mb::OKOnly + platform::mb::Exclamation, modMain::LoadResText(1600), QString(), 0,
                       this);
      return false;
    }
    // With no reason given, the template counts as missing and is reported as file-not-found at
    // the expected path.
    ShowCreateError(expected,
                    platform::Error(platform::err::FileNotFound, platform::StandardText(platform::err::FileNotFound)));
    return false;
  }
  try {
    // A failed copy throws, and the platform's current error supplies the number and text for the
    // message.
    newpcf::CopyTemplate(*sTemplate, m_sFilename);
  } catch (...) {
    ShowCreateError(m_sFilename, platform::CurrentError());
    return false;
  }
  return true;
}

void cfrmNewPCFDlg::ShowCreateError(const QString& sPath, const platform::Error& error) {
  platform::MsgBox(modMain::LoadMsg(5002, sPath, error.number(), error.description()),
                   platform::mb::OKOnly + platform::mb::Critical, modMain::LoadResText(1600), QString(), 0, this);
}

void cfrmNewPCFDlg::cmdCancel_Click() { reject(); }

void cfrmNewPCFDlg::reject() {
  // Clearing the name makes Filename read empty after Cancel, Escape or the close box.
  m_sFilename.clear();
  QDialog::reject();
}

void cfrmNewPCFDlg::cmdHelp_Click() { modHTMLHelp::ShowFormHelp(this); }

void cfrmNewPCFDlg::Form_Resize() {
  // A nested call returns at once while a layout is in progress.
  if (arranging_) return;
  arranging_ = true;
  Label1->adjustSize();
  lblFilename->adjustSize();
  chkLaunchConfig->adjustSize();
  const double buttonHeight = kButtonHeight;
  const double textHeight = FromPixelsY(txtFilename->sizeHint().height());
  const double headerHeight = FromPixelsY(fgNewList->horizontalHeader()->sizeHint().height());
  const double minWidth = 5 * kButtonWidth + 600;
  // The minimum size keeps room for five button widths across, and for the list header, both
  // labels, the button row and the name box down.
  const double minHeight = 3 * headerHeight + 2 * FromPixelsY(Label1->height()) + buttonHeight + textHeight + 600;
  const double sw = std::max<double>(DesignWidth, minWidth);
  const double sh = std::max<double>(DesignHeight, minHeight);

  twips::MoveTo(Label1, kListLeft, kLabelTop);
  // The list and the name box span the width minus both margins; at the design width of 7380 that
  // is 7140.
  const double listWidth = sw - 2 * kListLeft;
  // The buttons are placed from the right edge inward: Help, then Cancel, then OK, 120 twips
  // apart.
  const double helpLeft = sw - kButtonWidth - 120;
  const double cancelLeft = std::max(0.0, helpLeft - kButtonWidth - 120);
  const double okLeft = cancelLeft - kButtonWidth - 120;
  // The form is laid out upward from the bottom: the button row, the check box centred on it, the
  // name box, its label, and then the list, which takes the height down to 120 above that label.
  const double buttonTop = sh - buttonHeight - 120;
  Place(cmdHelp, helpLeft, buttonTop, kButtonWidth, buttonHeight);
  Place(cmdCancel, cancelLeft, buttonTop, kButtonWidth, buttonHeight);
  Place(cmdOK, okLeft, buttonTop, kButtonWidth, buttonHeight);
  const double checkHeight = FromPixelsY(chkLaunchConfig->height());
  twips::MoveTo(chkLaunchConfig, kListLeft, buttonTop + (buttonHeight - checkHeight) / 2);
  const double textTop = buttonTop - textHeight - 120;
  Place(txtFilename, kListLeft, textTop, listWidth, textHeight);
  const double labelTop = textTop - FromPixelsY(lblFilename->height()) - 60;
  twips::MoveTo(lblFilename, kListLeft, labelTop);
  Place(fgNewList, kListLeft, kListTop, listWidth, labelTop - kListTop - 120);
  // The size is fixed, so the user cannot resize the dialog.
  setFixedSize(twips::ToPixelsX(sw), twips::ToPixelsY(sh));
  arranging_ = false;
}

void cfrmNewPCFDlg::Form_Unload() {
  // This guard keeps a dialog that was never shown from saving its place and layout.
  if (!loaded_) return;
  loaded_ = false;
  dialogs::SavePlace(m_oWinPos, this);
  // Each save may throw; a failure is ignored so the rest of the unload still runs.
  try {
    ItemViewColumns columns(fgNewList);
    m_oGridCols.Save(&columns);
  } catch (...) {
  }
  try {
    if (modMain::g_oRegistry) modMain::g_oRegistry->setShowNewConfig(chkLaunchConfig->isChecked());
  } catch (...) {
  }
  // Cleared so that a later show loads the columns and templates afresh.
  m_aColumns.clear();
  m_aTemplates.clear();
}
