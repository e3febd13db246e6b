/*
 * Keeps the Groups tab's combo and two device lists in step with the job's groups. Init wires the
 * combo and both grids' selection events, takes the job's VAV and other devices, and lists the
 * group names with none chosen. Choosing a group, by the technician or through UpdateViewForGroup,
 * fills the assigned list with the group's members and the unassigned list with every device whose
 * group name is empty. Moves between the lists change only the grids and set the modified flag.
 * SaveGroup is what writes membership back into the group, keyed by each row's Neuron ID. m_iQuiet
 * keeps selection changes made here from being handled as the technician's.
 */
#include "balancing/views/cAWBGroups.h"

#include "balancing/views/window_place.h"

#include "balancing/core/MMain.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fDlgCreateNewGroup.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/announcement.h"
#include "common/windows/event_boundary.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/ole_color.h"
#include "platform/msgbox.h"

#include <QAccessible>
#include <QAccessibleInterface>

#include <QComboBox>
#include <QSignalBlocker>

namespace {
// "Group name is already in use" (title N, text N + 1).
constexpr long kNameInUse = 3024;

// Rows below the fixed header rows, so a grid of 5 rows with 1 fixed holds 4 devices.
long DataRows(const controls::FlexGrid* grid) { return grid->Rows() - grid->FixedRows(); }
}  // namespace

cAWBGroups::cAWBGroups(IAWBMain& owner, QComboBox* cboGroups, controls::FlexGrid* fgAllGrid,
                       controls::FlexGrid* fgGroupGrid)
    : m_owner(fAWBMain::WidgetOf(owner)), m_cboList(cboGroups), m_fgAll(fgAllGrid), m_fgGroup(fgGroupGrid) {}

cAWBGroups::~cAWBGroups() { Disconnect(); }

void cAWBGroups::Disconnect() {
  QObject::disconnect(m_cboClick);
  m_gridEvents.clear();
}

bool cAWBGroups::Init(const std::shared_ptr<jobs::Job>& oJob) {
  // The state is reset before the job is checked, so a call with no job still leaves no group
  // chosen and nothing modified.
  m_sCurrentGroup.clear();
  m_bModified = false;
  m_oJob = oJob;
  if (!m_oJob) return false;
  try {
    if (!m_cboList || !m_fgAll || !m_fgGroup) return false;
    // Dropping the old connections first means a second Init does not handle each event twice.
    Disconnect();
    m_cboClick = common::boundary::Connect(m_cboList.data(), &QComboBox::currentIndexChanged, m_cboList.data(),
                                           [this] { m_cboList_Click(); });
    for (controls::FlexGrid* grid : {m_fgAll.data(), m_fgGroup.data()})
      m_gridEvents.push_back(common::boundary::Subscribe(grid->SelChange, [this, grid] { Grid_SelChange(grid); }));
    // Taken once here, and every later fill of the unassigned list reads these rather than the
    // job.
    m_VAVDevices = m_oJob->Devices()->VAVDevices();
    m_OtherDevices = m_oJob->Devices()->OtherDevices();
    // The list starts with no group chosen (a combo box would choose the
    // first one added).
    const QSignalBlocker quiet(m_cboList.data());
    m_cboList->clear();
    for (const auto& group : *m_oJob->Groups()) m_cboList->addItem(group->Name());
    m_cboList->setCurrentIndex(-1);
  } catch (const std::exception&) {
    return false;
  }
  // Raised even with empty grids, so the owner's group buttons start out matching the lists.
  RaiseGroupActionState();
  return true;
}

void cAWBGroups::Term() {
  Disconnect();
  if (m_cboList) m_cboList->clear();
  for (controls::FlexGrid* grid : {m_fgAll.data(), m_fgGroup.data()})
    if (grid) grid->setRows(grid->FixedRows());
  m_cboList.clear();
  m_fgAll.clear();
  m_fgGroup.clear();
  m_oJob.reset();
  m_VAVDevices.clear();
  m_OtherDevices.clear();
  m_oCurrentGroup.reset();
}

void cAWBGroups::UpdateViewForGroup(const QString& sSelectGroup) {
  if (!m_oJob || !m_cboList) return;
  if (!sSelectGroup.isEmpty()) {
    // Choosing the entry runs the combo's click as the technician's would.
    for (int i = 0; i < m_cboList->count(); ++i) {
      if (m_cboList->itemText(i) != sSelectGroup) continue;
      m_cboList->setCurrentIndex(i);
      break;
    }
    if (!m_oJob) return;  // ended meanwhile
    m_oCurrentGroup = m_oJob->Groups()->Item(sSelectGroup);
    // A name with no group in the job is raised as empty, so the owner sees no group chosen.
    QString sShown = m_oCurrentGroup ? sSelectGroup : QString();
    SelectedGroupChanged.raise(sShown);
  } else {
    m_cboList->setCurrentIndex(-1);
    QString sNone;
    SelectedGroupChanged.raise(sNone);
  }
  // The handlers of the raised event may have let the combo go.
  if (!m_cboList) return;
  m_cboList->repaint();
  FillGroupGrids();
  m_bModified = false;
  RaiseGroupActionState();
}

void cAWBGroups::m_cboList_Click() {
  if (!m_cboList || m_cboList->currentIndex() < 0) return;
  m_sCurrentGroup = m_cboList->currentText();
  UpdateViewForGroup(m_sCurrentGroup);
  FillGroupGrids();
}

void cAWBGroups::AddRow(controls::FlexGrid* grid, const QString& sName, const QString& sNeuronID, bool bIsOnline) {
  grid->AddItem(sName + QLatin1Char('\t') + sNeuronID);
  // The colour of the name cell is the row's only record of whether the device was live, and
  // MoveGridRows reads it back to keep it.
  grid->setCellForeColor(grid->Rows() - 1, 0, bIsOnline ? controls::color::WindowText : controls::color::GrayText);
}

void cAWBGroups::FillGroupGrids() {
  if (!m_fgAll || !m_fgGroup) return;
  // Refilling changes selections, and the counter keeps Grid_SelChange from treating that as the
  // technician's.
  ++m_iQuiet;
  m_fgAll->setRows(0);
  m_fgGroup->setRows(0);
  // With no group chosen, both lists stay empty, the unassigned one included.
  if (m_oCurrentGroup) {
    for (const auto& device : m_oCurrentGroup->Devices())
      AddRow(m_fgGroup, device->DisplayName(), device->NeuronID(), device->IsOnline());
    for (const auto* devices : {&m_VAVDevices, &m_OtherDevices})
      for (const auto& device : *devices)
        if (device->GroupName().isEmpty())
          AddRow(m_fgAll, device->DisplayName(), device->NeuronID(), device->IsOnline());
  }
  MMain::ClearGridSelection(m_fgAll);
  MMain::ClearGridSelection(m_fgGroup);
  m_fgAll->repaint();
  m_fgGroup->repaint();
  --m_iQuiet;
  m_bModified = false;
}

void cAWBGroups::RaiseGroupActionState() {
  if (!m_fgAll || !m_fgGroup) return;
  // Add and Remove need a selected row in their list, while the All actions need only a row. Save
  // is offered only after a move.
  bool bAddAll = DataRows(m_fgAll) > 0;
  bool bAdd = bAddAll && m_fgAll->SelectedRows() > 0;
  bool bRemoveAll = DataRows(m_fgGroup) > 0;
  bool bRemove = bRemoveAll && m_fgGroup->SelectedRows() > 0;
  bool bSaveGroup = m_bModified;
  EnableGroupActions.raise(bSaveGroup, bAdd, bAddAll, bRemove, bRemoveAll);
}

// The technician's selection in one list ends the selection in the other.
void cAWBGroups::Grid_SelChange(controls::FlexGrid* changed) {
  if (m_iQuiet > 0 || !m_fgAll || !m_fgGroup) return;
  // The counter is raised while deselecting, so the deselection in the other grid does not come
  // back here and clear this one.
  controls::FlexGrid* other = changed == m_fgAll ? m_fgGroup.data() : m_fgAll.data();
  ++m_iQuiet;
  for (long r = other->FixedRows(); r < other->Rows(); ++r) other->setIsSelected(r, false);
  --m_iQuiet;
  RaiseGroupActionState();
}

void cAWBGroups::MoveGridRows(bool bAdd, bool bAll) {
  if (!m_fgAll || !m_fgGroup) return;
  controls::FlexGrid* source = bAdd ? m_fgAll.data() : m_fgGroup.data();
  controls::FlexGrid* destination = bAdd ? m_fgGroup.data() : m_fgAll.data();
  ++m_iQuiet;
  // Selecting every row lets the all-rows and selected-rows moves share one loop.
  if (bAll) source->SelectAllRows();
  const long n = source->SelectedRows();
  QStringList moved;
  // Every selected row is copied before any is removed, so the selected row indexes stay valid
  // while reading.
  for (long i = 0; i < n; ++i) {
    const long row = source->SelectedRow(i);
    const bool bIsOnline = source->CellForeColor(row, 0) == controls::color::WindowText;
    AddRow(destination, source->TextMatrix(row, 0), source->TextMatrix(row, 1), bIsOnline);
    moved << source->TextMatrix(row, 0);
  }
  // Each pass takes SelectedRow(0) afresh rather than the i-th, because each removal changes the
  // rows that are left.
  for (long i = 0; i < n; ++i) source->RemoveItem(source->SelectedRow(0));
  MMain::ClearGridSelection(m_fgAll);
  MMain::ClearGridSelection(m_fgGroup);
  --m_iQuiet;
  // The job itself is untouched until SaveGroup.
  m_bModified = true;
  RaiseGroupActionState();
  // Heard as the list they joined reads ("North Assigned Equipment VAV-1, VAV-2").
  if (moved.isEmpty()) return;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(destination);
  const QString list = face ? face->text(QAccessible::Name) : QString();
  common::speech::Announce(destination,
                           (list.isEmpty() ? QString() : list + QLatin1Char(' ')) + moved.join(QStringLiteral(", ")));
}

QString cAWBGroups::CreateNewGroup() {
  if (!m_oJob) return QString();
  QString sName;
  // The dialog is shown again after each name already in use, until a free name is entered or the
  // dialog is cancelled.
  for (;;) {
    fDlgCreateNewGroup dialog;
    awbviews::CentreOn(dialog, m_owner);
    (void)platform::ShowModal(&dialog);
    if (!m_owner || !m_oJob) return QString();  // the program ended meanwhile
    if (!dialog.OKClicked(sName)) return QString();
    bool bInUse = false;
    // Names match exactly, case included, so a name that differs only in case is accepted.
    for (const auto& group : *m_oJob->Groups()) bInUse = bInUse || group->Name() == sName;
    if (!bInUse) break;
    MMain::ShowResMessage(kNameInUse, QString(), platform::mb::OKOnly);
  }
  // An empty name accepted by the dialog adds no group and is returned as empty.
  if (!sName.isEmpty()) {
    m_oJob->Groups()->Add(sName);
    if (m_cboList) {
      // Added at the end and not chosen (a combo box would choose the first entry added).
      const QSignalBlocker quiet(m_cboList.data());
      const int index = m_cboList->currentIndex();
      m_cboList->addItem(sName);
      m_cboList->setCurrentIndex(index);
    }
  }
  return sName;
}

QString cAWBGroups::SaveGroup() {
  if (!m_oCurrentGroup || !m_oJob || !m_fgAll || !m_fgGroup) return QString();
  // Each assigned row is looked up by the Neuron ID in its hidden second column and added. A
  // lookup or add that throws skips only that device.
  for (long r = m_fgGroup->FixedRows(); r < m_fgGroup->Rows(); ++r) {
    try {
      if (const auto device = m_oJob->Devices()->Item(m_fgGroup->TextMatrix(r, 1))) m_oCurrentGroup->AddDevice(device);
    } catch (const std::exception&) {
    }
  }
  // The unassigned list holds the devices without a group plus any moved out of this one, so
  // removing each row's device takes out the ones moved out.
  for (long r = m_fgAll->FixedRows(); r < m_fgAll->Rows(); ++r) {
    try {
      m_oCurrentGroup->RemoveDevice(m_fgAll->TextMatrix(r, 1));
    } catch (const std::exception&) {
    }
  }
  m_bModified = false;
  RaiseGroupActionState();
  return m_oCurrentGroup->Name();
}
