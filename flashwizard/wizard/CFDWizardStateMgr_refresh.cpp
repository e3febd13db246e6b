// The target list after a download: the devices that were not downloaded
// rejoin the link (behind a wait window when there are many), and every row
// shows its download outcome and its fresh status and revision.
#include "flashwizard/engine/CFDDownloadStateMgr.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/frmStep3Status.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/download_records.h"
#include "outside/flash/flash_services.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QComboBox>

namespace {

// The status window is shown from this many unticked rows on.
constexpr int kStatusWindowRows = 10;

}  // namespace

// Refreshes step 3 after a download. UpdateLinkAfterDownload pumps events, shows the hourglass and
// disables the step-3 buttons. It then either calls AddUncheckedTargetsToLink or shows
// frmStep3Status modally, the window being used from 10 unticked rows on (25 rows with 14 ticked
// gives 25 ≥ 24). RefreshTargetRows asks DownloadOutcomeStatus for each row's result and writes
// program ID, device ID and status back. That result comes from the sequence's device sets, the
// log manager and the device directory. ReselectProgramID re-runs the other makers' program ID
// selection.
bool CFDWizardStateMgr::Step3ShowStatus() const {
  controls::ListView* list = Step3ListView();
  return list && list->count() >= CheckedTargetCount() + kStatusWindowRows;
}

QString CFDWizardStateMgr::rowProgramID(int row) const {
  controls::ListView* list = Step3ListView();
  // The host page reads each row's program ID column, while the other page uses the combo's
  // current ID for every row. Dashes are stripped either way.
  if (Step3Frame() == 3) return FlashCommon::StripDashes(list->subItem(row, Col(S3HColumn::ProgramID)));
  auto frm = wizard::WizardWindow();
  return frm ? FlashCommon::StripDashes(frm->cboS3NHProgramIDs->currentText()) : QString();
}

// --- Adding the devices that were not downloaded -------------------------------------

void CFDWizardStateMgr::UpdateLinkAfterDownload() {
  auto frm = wizard::WizardWindow();
  if (!frm) return;
  try {
    // If pumping ends the flow, the page is left untouched. Every exception below is swallowed.
    if (pump() == Flow::Ended) return;
    frm->repaint();
    frm->setMousePointer(MousePointer::Hourglass);
    SetStep3Buttons(false, false);
    if (Step3ShowStatus()) {
      frmStep3Status status(frm.get());
      platform::ShowModal(&status);
    } else {
      AddUncheckedTargetsToLink();
    }
  } catch (const std::exception&) {
  }
}

void CFDWizardStateMgr::AddUncheckedTargetsToLink() {
  try {
    const int kind = ImageFilesInfo_ ? ImageFilesInfo_->ImageKind() : 0;
    long mode = 0;
    linkManager()->ServerMode(mode);
    // Nothing is added for image kind 2 or server mode 1, and a failure querying either also skips
    // the step.
    if (kind == 2 || mode == 1) return;
  } catch (const std::exception&) {
    return;
  }
  try {
    controls::ListView* list = Step3ListView();
    if (!list) return;
    const bool makers = Step3Frame() == 3;
    auto devices = std::make_shared<flashsvc::DeviceCollection>();
    for (int row = 0; row < list->count(); ++row) {
      // Only unticked rows are added. The name is the row text on the host page and the Neuron ID
      // otherwise, and a row that throws is skipped.
      if (list->checked(row)) continue;
      try {
        const QString neuronId = KeyToNeuronID(list->key(row));
        auto record = std::make_shared<flashsvc::DownloadDeviceInfo>();
        record->setNeuronID(neuronId);
        record->setProgramID(rowProgramID(row));
        record->setName(makers ? list->text(row) : neuronId);
        devices->Add(neuronId, record);
      } catch (const std::exception&) {
      }
    }
    // With no unticked rows the program state stays unchanged, and the result of AddDevicesToLink
    // is discarded.
    if (devices->Count() == 0) return;
    auto mgr = MMain::FDStateMgr();
    if (!mgr) return;
    mgr->SetProgramState(FDProgramState::AddingDevices);
    (void)mgr->AddDevicesToLink(devices, QString());
  } catch (const std::exception&) {
  }
}

// --- The rows after a download ----------------------------------------------------------

void CFDWizardStateMgr::MarkNotCommunicating(int row) {
  controls::ListView* list = Step3ListView();
  // Status 6806 is written, the selection is dropped if it is this row, and the row is restyled.
  list->setSubItem(row, statusColumn(), fdw::Res(6806));
  if (list->selectedRow() == row) list->setSelectedRow(-1);
  ApplyRowStatusStyle(row, statusColumn());
}

void CFDWizardStateMgr::MarkTickedNotCommunicating() {
  controls::ListView* list = Step3ListView();
  for (int row = 0; list && row < list->count(); ++row)
    if (list->checked(row)) MarkNotCommunicating(row);
}

QString CFDWizardStateMgr::DirectoryStatusAfterDownload(const QString& sNeuronID, QString& sDeviceID,
                                                        QString& sProgramID, bool bTicked) {
  // Starting from 6806 makes a directory failure yield it. Found IDs overwrite the caller's, and
  // both found gives 6809. Otherwise a ticked row gets 6813 and an unticked row 6806.
  QString result = fdw::Res(6806);
  try {
    auto directory = services()->DeviceDirectory();
    const QString deviceId = directory->DeviceIDOf(sNeuronID);
    const QString programId = directory->ProgramIDOf(sNeuronID);
    if (!deviceId.isEmpty()) sDeviceID = deviceId;
    if (!programId.isEmpty()) sProgramID = programId;
    if (!deviceId.isEmpty() && !programId.isEmpty()) result = fdw::Res(6809);
    else result = fdw::Res(bTicked ? 6813 : 6806);
  } catch (const std::exception&) {
  }
  return result;
}

QString CFDWizardStateMgr::DownloadOutcomeStatus(const QString& sNeuronID, QString& sDeviceID, QString& sProgramID,
                                                 bool bTicked) {
  try {
    if (!bTicked) {
      const QString status = DirectoryStatusAfterDownload(sNeuronID, sDeviceID, sProgramID, false);
      // For an unticked row, 6809 becomes empty so the caller keeps the row's noted status.
      return status == fdw::Res(6809) ? QString() : status;
    }
    bool complete = false;
    try {
      const auto log = MMain::FDLogMgr();
      if (downloadSeq_ && log) {
        const auto devices = downloadSeq_->CurrentDevicesToDownload();
        const auto record = devices ? devices->Item(sNeuronID) : nullptr;
        const auto deviceLog = record ? log->DeviceLog(record) : nullptr;
        const auto downloaded = downloadSeq_->CurrentDevicesDownloaded();
        // Complete needs the device in the current download set, a device log for it, its Neuron
        // ID among the downloaded, and validated sequence states. Any throw counts as incomplete.
        complete = deviceLog && downloaded && downloaded->Contains(sNeuronID) &&
                   log->ValidateDwnldSeqStates(deviceLog, false);
      }
    } catch (const std::exception&) {
      complete = false;
    }
    // A directory result of 6813 wins; otherwise 6811 means complete and 6812 incomplete. The
    // outer catch gives 6813 for ticked rows and empty for unticked rows.
    if (DirectoryStatusAfterDownload(sNeuronID, sDeviceID, sProgramID, true) == fdw::Res(6813)) return fdw::Res(6813);
    return fdw::Res(complete ? 6811 : 6812);
  } catch (const std::exception&) {
    return bTicked ? fdw::Res(6813) : QString();
  }
}

Flow CFDWizardStateMgr::RefreshTargetRows() {
  controls::ListView* list = Step3ListView();
  if (!list) return flow();
  const bool makers = Step3Frame() == 3;
  for (int row = 0; row < list->count(); ++row) {
    try {
      // With no directory entries every ticked row is marked not communicating and the walk stops,
      // leaving unticked rows as they were.
      if (!directoryEntries_ || directoryEntries_->Count() == 0) {
        MarkTickedNotCommunicating();
        break;
      }
      const QString neuronId = KeyToNeuronID(list->key(row));
      const auto entry = directoryEntries_->Find(neuronId).value_or(nullptr);
      // A row without an entry is marked, yet still gets its IDs written below and keeps that
      // status unless the outcome is 6813.
      if (!entry) MarkNotCommunicating(row);
      QString deviceId = list->subItem(row, deviceIdColumn());
      QString programId = rowProgramID(row);
      const QString noted = list->subItem(row, statusColumn());
      const bool ticked = list->checked(row);
      QString outcome = DownloadOutcomeStatus(neuronId, deviceId, programId, ticked);
      if (outcome.isEmpty() && !ticked) outcome = noted;
      // Column 2 is the host list's program ID and the other list's device ID.
      list->setSubItem(row, Col(S3HColumn::ProgramID), FlashCommon::FormatProgramID(programId));
      list->setSubItem(row, deviceIdColumn(), deviceId);
      if (!makers) list->setSubItem(row, Col(S3NHColumn::DeviceID), deviceId);
      if (outcome == fdw::Res(6813)) {
        list->setSubItem(row, statusColumn(), outcome);
        if (list->selectedRow() == row) list->setSelectedRow(-1);
        ApplyRowStatusStyle(row, statusColumn());
      } else if (entry) {
        QString status;
        QString revision;
        // Fresh status and revision are read only for rows with an entry, and Ended from that read
        // returns at once.
        if (ReadRowStatus(status, revision, *entry, QString()) == Flow::Ended) return Flow::Ended;
        FillTargetRow(row, *entry, status, revision, outcome);
      }
    } catch (const std::exception&) {
    }
    // The flow is checked after each row, even after a swallowed exception.
    if (flow() == Flow::Ended) return Flow::Ended;
  }
  return flow();
}

// --- The other makers' page after a download ------------------------------------------------

Flow CFDWizardStateMgr::ReselectProgramID() {
  auto frm = wizard::RequireWizardWindow();
  QComboBox* combo = frm->cboS3NHProgramIDs;
  const int selected = combo->currentIndex();
  const QString noted = FlashCommon::StripDashes(combo->currentText());
  int select = selected;
  const QString imageProgram = ImageFilesInfo_ ? ImageFilesInfo_->ProgramID() : QString();
  // A switch is considered only when the image's program ID differs from the current one, ignoring
  // case and dashes. The last matching entry is taken, and only when DownloadSuccess for an empty
  // string is true.
  if (imageProgram.compare(noted, Qt::CaseInsensitive) != 0) {
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
      if (FlashCommon::StripDashes(combo->itemText(i)).compare(imageProgram, Qt::CaseInsensitive) == 0) found = i;
    // Devices that took the image now carry its program ID; when no entry
    // offers it, the noted selection stays.
    const auto log = MMain::FDLogMgr();
    if (found >= 0 && log && log->DownloadSuccess(QString())) select = found;
  }
  // The handler runs in both cases, so the page refreshes even when the selection is unchanged.
  // The index change itself is made with signals blocked, so the handler runs once.
  if (select == selected) {
    CboS3NHProgramIDsClickHndlr(combo->currentText(), static_cast<short>(selected));
  } else {
    {
      const QSignalBlocker quiet(combo);
      combo->setCurrentIndex(select);
    }
    CboS3NHProgramIDsClickHndlr(combo->itemText(select), static_cast<short>(select));
  }
  return flow();
}
