// Pages 3 and 4: the target devices (the maker's images on page 3, other
// makers' images on page 4) and the row rules of their lists.
#include "flashwizard/engine/string_table.h"
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/column_fit.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/target_rows_accessible.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "platform/controls/list_view.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using wizard::layout::label;
using wizard::layout::name;

// Builds target page 3 or page 4. Page 3 holds the five-column host list. Any other page number
// gets a Program ID combo and a Neuron ID/Status list. Both pages share the check boxes, the
// Select All and Clear All buttons, and the handlers for ticks, clicks and sorting.
void frmWizard::buildTargetPage(int page) {
  QFrame* p = newPage(page);
  auto* b = pageBody(p);
  b->addWidget(label("Step 3. Review and refine the target device list", p, true, 3));
  auto* list = new controls::ListView(p);
  list->setCheckboxes(true);
  wizard::AnnounceTicks(list);
  if (page == 3) {
    lblS3HTargetDevices = new QLabel("&Possible target devices:", p);
    name(lblS3HTargetDevices, "lblS3HTargetDevices");
    lblS3HTargetDevices->setBuddy(list);
    wizard::layout::FocusBuddyOnClick(lblS3HTargetDevices);
    b->addWidget(lblS3HTargetDevices);
    name(list, "lvwS3HTargetDevicesList", lblS3HTargetDevices->text());
    list->setColumns({"Device Name", "Neuron ID", "Program ID", "Rev", "Status", "DeviceID"});
    // The DeviceID column holds data but is never shown.
    list->setColumnHiddenAt(Col(S3HColumn::DeviceID), true);
    // The design's widths, narrowed to the page so that every column shows;
    // the IDs and the status grow to their texts.
    int column = 0;
    // Gives widths to the five visible columns. The sixth column, DeviceID, is hidden.
    for (int width : {100, 125, 145, 40, 115}) list->setColumnWidth(column++, width);
    // Keeps the Neuron ID, Program ID and Status columns (1, 2 and 4) whole.
    wizard::KeepColumnsWhole(list, {1, 2, 4});
    lvwS3HTargetDevicesList = list;
  } else {
    auto* row = new QHBoxLayout;
    auto* pid = new QLabel("&Program ID:", p);
    name(pid, "lblS3NHProgramID");
    cboS3NHProgramIDs = new QComboBox(p);
    name(cboS3NHProgramIDs, "cboS3NHProgramIDs", pid->text());
    cboS3NHProgramIDs->setMinimumWidth(220);
    pid->setBuddy(cboS3NHProgramIDs);
    wizard::layout::FocusBuddyOnClick(pid);
    // A program ID the technician picks lists its devices; the wizard fills
    // the combo with its signals blocked and lists the first itself.
    common::boundary::Connect(cboS3NHProgramIDs.get(), &QComboBox::currentIndexChanged, this, [this](int index) {
      auto mgr = wizard::WizardStateMgr();
      // An index of -1 (an empty combo) sends nothing. So does a missing manager.
      if (mgr && index >= 0)
        mgr->CboS3NHProgramIDsClickHndlr(cboS3NHProgramIDs->itemText(index), static_cast<short>(index));
    });
    row->addWidget(pid);
    row->addWidget(cboS3NHProgramIDs);
    row->addStretch(1);
    b->addLayout(row);
    auto* caption = new QLabel("&Target devices:", p);
    name(caption, "lblS3NHTargetDevices");
    caption->setBuddy(list);
    wizard::layout::FocusBuddyOnClick(caption);
    b->addWidget(caption);
    name(list, "lvwS3NHTargetDevicesList", caption->text());
    list->setColumns({"Neuron ID", "Status", "DeviceID"});
    list->setColumnHiddenAt(Col(S3NHColumn::DeviceID), true);
    // Integer division gives widths of 211 and 219.
    list->setColumnWidth(0, 3175 / 15);
    list->setColumnWidth(1, 3295 / 15);
    wizard::KeepColumnsWhole(list, {0, 1});
    lvwS3NHTargetDevicesList = list;
  }
  b->addWidget(list, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  const bool hostPage = page == 3;
  // Each page gets its own Select All and Clear All IDs, with Select All placed first.
  for (WizardCmd index : hostPage ? std::array{WizardCmd::S3HSelectAll, WizardCmd::S3HClearAll}
                                  : std::array{WizardCmd::S3NHSelectAll, WizardCmd::S3NHClearAll}) {
    const bool selectAll = index == WizardCmd::S3HSelectAll || index == WizardCmd::S3NHSelectAll;
    row->addWidget(newCmdButton(index, selectAll ? "&Select All" : "&Clear All", p));
  }
  b->addLayout(row);
  // The Status column has a different index on each page, so every handler captures the right one.
  const int statusSubItem = hostPage ? Col(S3HColumn::Status) : Col(S3NHColumn::Status);
  // Both refused and keysInList are read before ApplyRowRule clears the tick and before
  // UpdateStep3Buttons moves focus. If they were read later, the refused tick could no longer be
  // detected.
  common::boundary::Connect(list, &controls::ListView::itemCheck, this, [this, list, statusSubItem](int row) {
    // A tick refused on a grey row leaves the keyboard in the list, on the
    // row the selection moves to, rather than sending it to Select All.
    const bool refused = row >= 0 && row < list->count() && IsBlockedStatus(list->subItem(row, statusSubItem));
    const bool keysInList = list->hasFocus();
    ApplyRowRule(list, row, statusSubItem);
    UpdateStep3Buttons(list, row, statusSubItem);
    if (refused && keysInList && !list->hasFocus()) list->setFocus(Qt::OtherFocusReason);
  });
  // A row click runs the row rule on the selected row and then updates the buttons.
  common::boundary::Connect(list, &controls::ListView::rowClick, this, [this, list, statusSubItem](int) {
    UpdateStep3Buttons(list, list->selectedRow(), statusSubItem);
  });
  common::boundary::Connect(list, &controls::ListView::columnClick, this,
                            [this, list](int column) { SortListByColumn(list, column); });
}

// A status is blocked when its text equals the string table entry for one of these IDs. An ID that
// has no entry is skipped, so it never matches.
bool frmWizard::IsBlockedStatus(const QString& status) {
  for (int id : {6806, 6810, 6813, 6802, 6804, 6805})
    if (fdw::HasRes(id) && status == fdw::Res(id)) return true;
  return false;
}

// Does nothing when the list is null or empty or when row is negative. A blocked row loses its
// tick and the selection moves to the next row, wrapping to row 0 after the last. For example, in
// 4 rows a blocked row 3 selects row 0. A row that is not blocked becomes the selected row.
void frmWizard::ApplyRowRule(controls::ListView* list, int row, int statusSubItem) {
  if (!list || list->count() == 0 || row < 0) return;
  if (IsBlockedStatus(list->subItem(row, statusSubItem))) {
    list->setChecked(row, false);
    list->setSelectedRow(row + 1 < list->count() ? row + 1 : 0);
  } else {
    list->setSelectedRow(row);
  }
}

// Next is enabled, and made the default button, only when a manager exists and Step3EnableNext
// returns true. If Next is off, focus goes to Select All, or to Back when Select All is disabled.
void frmWizard::UpdateStep3Buttons(controls::ListView* list, int row, int statusSubItem) {
  ApplyRowRule(list, row, statusSubItem);
  auto mgr = wizard::WizardStateMgr();
  const bool enable = mgr && mgr->Step3EnableNext();
  buttons_[WizardCmd::Next]->setEnabled(enable);
  buttons_[WizardCmd::Next]->setDefault(enable);
  // With no manager, the host page is assumed.
  const bool hostPage = !mgr || mgr->Step3Frame() == 3;
  QPushButton* selectAll = buttons_[hostPage ? WizardCmd::S3HSelectAll : WizardCmd::S3NHSelectAll];
  QPushButton* clearAll = buttons_[hostPage ? WizardCmd::S3HClearAll : WizardCmd::S3NHClearAll];
  if (enable) {
    clearAll->setEnabled(true);
  } else if (selectAll->isEnabled()) {
    selectAll->setDefault(true);
    selectAll->setFocus();
    clearAll->setEnabled(false);
  } else if (buttons_[WizardCmd::Back]->isEnabled()) {
    buttons_[WizardCmd::Back]->setFocus();
  }
}

// Ticks or clears every row of the current step 3 list, but never ticks a blocked row. Without a
// manager it works on the host list.
void frmWizard::SetAllTargetsChecked(bool bCheck) {
  auto mgr = wizard::WizardStateMgr();
  controls::ListView* list = mgr ? mgr->Step3ListView() : lvwS3HTargetDevicesList;
  // The status column is chosen by checking whether this list is the page 4 list.
  const int statusSubItem = list == lvwS3NHTargetDevicesList ? Col(S3NHColumn::Status) : Col(S3HColumn::Status);
  bool anyChecked = false;
  for (int row = 0; row < list->count(); ++row) {
    const bool on = bCheck && !IsBlockedStatus(list->subItem(row, statusSubItem));
    list->setChecked(row, on);
    anyChecked = anyChecked || on;
  }
  const bool hostPage = !mgr || mgr->Step3Frame() == 3;
  QPushButton* selectAll = buttons_[hostPage ? WizardCmd::S3HSelectAll : WizardCmd::S3NHSelectAll];
  QPushButton* clearAll = buttons_[hostPage ? WizardCmd::S3HClearAll : WizardCmd::S3NHClearAll];
  if (!bCheck) {
    selectAll->setDefault(true);
    selectAll->setFocus();
  }
  // Clear All follows the requested state, even when every row is blocked. In that case Select All
  // leaves Clear All enabled while Next stays disabled.
  clearAll->setEnabled(bCheck);
  // Next is enabled, and takes focus, only if at least one row ended up ticked.
  buttons_[WizardCmd::Next]->setEnabled(anyChecked);
  if (anyChecked) buttons_[WizardCmd::Next]->setFocus();
}

// Clicking the column that is already sorted reverses its order. Any other column starts
// ascending.
void frmWizard::SortListByColumn(controls::ListView* list, int column) {
  if (list->sortColumn() == column) list->sortBy(column, !list->sortDescending());
  else list->sortBy(column, false);
}
