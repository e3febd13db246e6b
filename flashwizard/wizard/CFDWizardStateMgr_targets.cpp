// Step 3: the target devices. The maker's page lists the devices of the
// image's model, the other makers' page those of a program ID chosen from the
// link; each row carries the device's status, and rows of six statuses are
// grey and never ticked. Next checks the ticked devices' hardware against a
// host image and asks before a download to more than 10 devices.
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "common/windows/announcement.h"

#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/IFDFlashDownload.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/Global.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/flash_host_download.h"
#include "outside/flash/flash_services.h"
#include "platform/clock.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <optional>

using flashsvc::FSServicesGlobal;

namespace {

// The number at the start of a text: leading blanks skipped, read as far as
// it forms a number; no number is 0.
double LeadingNumber(const QString& text) {
  // Worked example: " 12.5kg" skips the blank, takes "12.5" and stops at "k", giving 12.5; "abc"
  // leaves an empty slice, whose conversion fails, so the result is 0.
  int i = 0;
  while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) ++i;
  // start is set before the sign, so a leading "+" or "-" belongs to the converted slice.
  const int start = i;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
  while (i < text.size() && text.at(i).isDigit()) ++i;
  // Only one decimal point is taken: "1.2.3" reads as "1.2".
  if (i < text.size() && text.at(i) == QLatin1Char('.')) {
    ++i;
    while (i < text.size() && text.at(i).isDigit()) ++i;
  }
  bool ok = false;
  // A lone sign, as in "-x", fails the conversion and falls back to 0.
  const double value = text.mid(start, i - start).toDouble(&ok);
  return ok ? value : 0.0;
}

// The statuses a device can be listed with and ticked in.
bool IsStatus(const QString& status, std::initializer_list<int> ids) {
  // Statuses are compared as their shown texts, exactly and case for case, against each listed
  // string resource; an empty list of ids matches nothing.
  for (int id : ids)
    if (status == fdw::Res(id)) return true;
  return false;
}

// Colour of rows whose status is blocked, set by ApplyRowStatusStyle.
const QColor Grey(128, 128, 128);

// Raises ObjectRequired when there is no state manager, so callers can use the reference at once.
CFDStateMgr& stateMgr() {
  auto mgr = MMain::FDStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectRequired, "Object required");
  return *mgr;
}

// A text with its first "?" and first "!" replaced by first and second; the
// marks are found in the text itself, so a "!" in the first value stays.
QString WithValues(QString text, const QString& first, const QString& second) {
  // Worked example: "Device ? (!)" with first "A!" and second "x" finds "?" at 7 and "!" at 10,
  // replaces index 10 first to get "Device ? (x)", then index 7 to get "Device A! (x)".
  const int firstAt = text.indexOf(QLatin1Char('?'));
  const int secondAt = text.indexOf(QLatin1Char('!'));
  // The later mark first, so the earlier one keeps its place.
  if (secondAt > firstAt) {
    text.replace(secondAt, 1, second);
    if (firstAt >= 0) text.replace(firstAt, 1, first);
  } else {
    // Reached when "!" comes before "?" or is missing; replacing "?" first still works on the
    // later index, and a missing mark (-1) is skipped.
    if (firstAt >= 0) text.replace(firstAt, 1, first);
    if (secondAt >= 0) text.replace(secondAt, 1, second);
  }
  return text;
}

// A device as the status lines name it: its name, or its Neuron ID where it
// has none.
QString ShownName(const linksvc::DirectoryEntry& entry) {
  // A name of only blanks counts as none; a real name is returned as stored, untrimmed.
  const QString neuronId = FlashCommon::FormatNeuronID(entry.NeuronID());
  return entry.Name().trimmed().isEmpty() ? neuronId : entry.Name();
}

// The box for a device that did not answer, naming it and its Neuron ID;
// the unnamed text when the device is not in the list.
QString NoAnswerText(const linksvc::DirectoryEntry* entry) {
  // Without an entry no values are filled in; both texts end with the same trailing resource
  // string.
  if (!entry) return fdw::Res(6856) + fdw::Res(6857);
  // The Neuron ID fills the second mark even when it already stands in for a missing name.
  return WithValues(fdw::Res(7020), ShownName(*entry), FlashCommon::FormatNeuronID(entry->NeuronID())) + fdw::Res(6857);
}

// The page's directory entry of a device; nullptr when it has none.
const linksvc::DirectoryEntry* EntryOfDevice(const std::shared_ptr<CFDWizardStateMgr::DirectoryEntries>& entries,
                                             const QString& sDeviceID) {
  // Linear search; a null list finds nothing, and on duplicate device IDs the first entry wins.
  for (int i = 0; entries && i < entries->Count(); ++i)
    if (entries->At(i)->DeviceID() == sDeviceID) return entries->At(i).get();
  return nullptr;
}

}  // namespace

// --- The flash services' objects ---------------------------------------------------------

std::shared_ptr<flashsvc::FSServices> CFDWizardStateMgr::services() {
  // Each accessor here raises ObjectNotSet instead of returning null; imageCatalog and linkManager
  // reach their objects through services, so a missing services object raises there too.
  auto s = FSServicesGlobal::FSServices();
  if (!s) platform::Raise(platform::err::ObjectNotSet);
  return s;
}

std::shared_ptr<flashsvc::ImageFileCatalog> CFDWizardStateMgr::imageCatalog() {
  auto images = services()->ImageFileCatalog();
  if (!images) platform::Raise(platform::err::ObjectNotSet);
  return images;
}

std::shared_ptr<linksvc::LinkManager> CFDWizardStateMgr::linkManager() {
  auto link = services()->LinkManager();
  if (!link) platform::Raise(platform::err::ObjectNotSet);
  return link;
}

// --- What the page is ----------------------------------------------------------------

int CFDWizardStateMgr::Step3Frame() const { return !ImageFilesInfo_ || ImageFilesInfo_->IsMakerImage() == 1 ? 3 : 4; }

// The maker's list when Step3Frame is 3 (no image information, or a maker image), the other
// makers' list for frame 4; nullptr while there is no wizard window.
controls::ListView* CFDWizardStateMgr::Step3ListView() const {
  auto frm = wizard::WizardWindow();
  if (!frm) return nullptr;
  return Step3Frame() == 3 ? frm->lvwS3HTargetDevicesList : frm->lvwS3NHTargetDevicesList;
}

// True as soon as one row is ticked or has a status that is not blocked; an empty list gives
// false. SetStep3Buttons uses it to decide whether Select All has anything to do.
bool CFDWizardStateMgr::Step3EnableSelectAll() const {
  controls::ListView* list = Step3ListView();
  if (!list) return false;
  for (int row = 0; row < list->count(); ++row)
    if (list->checked(row) || !frmWizard::IsBlockedStatus(list->subItem(row, statusColumn()))) return true;
  return false;
}

// True when at least one row is ticked; SetStep3Buttons and EnterTargetsStep enable Next from it.
bool CFDWizardStateMgr::Step3EnableNext() const {
  controls::ListView* list = Step3ListView();
  if (!list) return false;
  for (int row = 0; row < list->count(); ++row)
    if (list->checked(row)) return true;
  return false;
}

// Counted in a short and zero without a list; Step3IsValid compares it with 10.
short CFDWizardStateMgr::CheckedTargetCount() const {
  controls::ListView* list = Step3ListView();
  short count = 0;
  if (list)
    for (int row = 0; row < list->count(); ++row)
      if (list->checked(row)) ++count;
  return count;
}

// --- Entry -------------------------------------------------------------------------------

Flow CFDWizardStateMgr::EnterTargetsStep() {
  auto frm = wizard::RequireWizardWindow();
  frm->setMousePointer(MousePointer::Hourglass);
  // Back from the confirmation: the rows and ticks stay as they were.
  if (m_eWizardDirection == FDWizardDirection::Back && m_ePreviousState != FDWizardState::Download) {
    // afterDownload_ keeps its value from the earlier visit, so after a download Back stays
    // disabled here too.
    SetStep3Buttons(true, afterDownload_);
    frm->setMousePointer(MousePointer::Default);
    return Flow::GoOn;
  }
  // An error is kept, not shown at once, so the buttons and pointer are restored before its
  // message box opens.
  std::optional<platform::Error> failure;
  // The other Back case returned above, so Back here means the wizard came from the download page.
  const bool fromDownload = m_eWizardDirection == FDWizardDirection::Back;
  bool toldByStatusWindow = false;  // the status window says what the wait is
  try {
    if (fromDownload) {
      afterDownload_ = true;
      stateMgr().ResetDeviceCollections();
      bool nothingDownloaded = false;
      // When the download ended with no device downloaded, every tick is taken away (a null
      // collection keeps none), the buttons are set as after a download and the log starts over.
      if (stateMgr().ProgramState() == FDProgramState::Terminated) {
        const auto download = stateMgr().FDFlashDownload();
        const auto downloaded = download ? download->DevicesDownloaded() : nullptr;
        if (!downloaded || downloaded->Count() == 0) {
          nothingDownloaded = true;
          UncheckTargetsNotIn(nullptr);
          SetStep3Buttons(true, true);
          if (auto log = MMain::FDLogMgr()) log->Init();
        }
      }
      const int kind = ImageFilesInfo_ ? ImageFilesInfo_->ImageKind() : 0;
      long mode = 0;
      linkManager()->ServerMode(mode);
      // The link is updated only for image kinds 1 and 3, server mode 0 and when something was
      // downloaded; the status window's answer decides whether the spoken wait below is skipped.
      if ((kind == 1 || kind == 3) && mode == 0 && !nothingDownloaded) {
        toldByStatusWindow = Step3ShowStatus();
        UpdateLinkAfterDownload();
        // A shutdown during the update returns at once, leaving buttons and pointer as they are.
        if (flow() == Flow::Ended) return Flow::Ended;
      }
    }
    // Without image information nothing is listed, and the buttons below are set for whatever the
    // list already holds.
    if (ImageFilesInfo_) {
      if (!fromDownload) {
        // Coming in from the image step the buttons stay disabled while each device is asked for
        // its status.
        SetStep3Buttons(false, false);
        SetTargetListCaption();
      }
      // Coming back from the download, the rows are refreshed in place.
      refreshRows_ = fromDownload;
      // Every device is asked in turn, one that is silent for ten seconds: a
      // reader hears what the wait is, once, after the page's heading.
      if (!toldByStatusWindow) common::speech::Announce(frm.get(), fdw::Res(6858));
      const Flow listed = Step3Frame() == 3 ? LoadTargetList(QString()) : LoadProgramIDPage();
      // Cleared here and in the catch so that a program ID chosen later from the combo box builds
      // fresh rows.
      refreshRows_ = false;
      if (listed == Flow::Ended) return Flow::Ended;
      if (auto log = MMain::FDLogMgr()) log->Init();
    }
  } catch (const std::exception&) {
    refreshRows_ = false;
    // CurrentError captures the error being handled so it can be shown after the cleanup below.
    failure = platform::CurrentError();
  }
  // A shutdown raised inside the listing ends the step before any control is touched.
  if (flow() == Flow::Ended) return Flow::Ended;
  // Coming from the download page the after-download buttons apply: Back off, Next only with
  // ticks.
  SetStep3Buttons(true, m_ePreviousState == FDWizardState::Download);
  controls::ListView* list = Step3ListView();
  // Next is turned off whenever nothing is ticked, overriding the bEnable passed just above.
  if (!list || list->count() == 0 || !Step3EnableNext()) frm->button(WizardCmd::Next)->setEnabled(false);
  frm->setMousePointer(MousePointer::Default);
  // A number of 0 is sent as -1 because ShowStep3Error leaves Next enabled only for 0.
  if (failure) ShowStep3Error(failure->number() == 0 ? -1 : failure->number(), failure->description());
  return flow();
}

// Worked example: an empty list with bAfterDownload false takes the first branch, making Back the
// default and disabling Select All and Clear All; Back and Next then both follow bEnable, and
// EnterTargetsStep turns Next off afterwards.
void CFDWizardStateMgr::SetStep3Buttons(bool bEnable, bool bAfterDownload) {
  auto frm = wizard::RequireWizardWindow();
  QPushButton* download = frm->button(WizardCmd::Download);
  QPushButton* next = frm->button(WizardCmd::Next);
  QPushButton* back = frm->button(WizardCmd::Back);
  const bool makers = Step3Frame() == 3;
  QPushButton* selectAll = frm->button(makers ? WizardCmd::S3HSelectAll : WizardCmd::S3NHSelectAll);
  QPushButton* clearAll = frm->button(makers ? WizardCmd::S3HClearAll : WizardCmd::S3NHClearAll);
  // The Download button never shows on this step.
  download->setVisible(false);
  download->setEnabled(false);
  download->setDefault(false);
  // Next, Download and Finish share one place and only one of them shows:
  // coming back from the download page, the run's Finish goes out of sight.
  QPushButton* finish = frm->button(WizardCmd::Finish);
  finish->setVisible(false);
  finish->setDefault(false);
  next->setVisible(true);
  next->setDefault(false);
  back->setDefault(false);

  controls::ListView* list = Step3ListView();
  const bool empty = !list || list->count() == 0;
  // Nothing can be ticked (empty list, or only blocked unticked rows) and no download has run:
  // Back becomes the way out.
  if ((empty || !Step3EnableSelectAll()) && !bAfterDownload) {
    back->setDefault(true);
    back->setEnabled(true);
    back->setFocus();
    selectAll->setEnabled(false);
    clearAll->setEnabled(false);
  } else if (Step3EnableNext()) {
    next->setDefault(true);
    next->setEnabled(true);
    next->setFocus();
  } else {
    clearAll->setEnabled(false);
    selectAll->setVisible(true);
    selectAll->setDefault(true);
    selectAll->setEnabled(Step3EnableSelectAll());
    if (selectAll->isEnabled()) selectAll->setFocus();
  }
  // After a download Back stays off whatever bEnable says, and Next follows the ticks.
  if (bAfterDownload) {
    back->setEnabled(false);
    next->setEnabled(Step3EnableNext());
    next->setDefault(Step3EnableNext());
  } else {
    back->setEnabled(bEnable);
    next->setEnabled(bEnable);
  }
  // Help and Cancel follow bEnable in every case.
  frm->button(WizardCmd::Help)->setEnabled(bEnable);
  frm->button(WizardCmd::Cancel)->setEnabled(bEnable);
}

void CFDWizardStateMgr::SetTargetListCaption() {
  // The first "?" of the resource text takes the image's device type, or an empty text without
  // image information.
  QString caption = fdw::Res(6859);
  caption.replace(caption.indexOf(QLatin1Char('?')), 1, ImageFilesInfo_ ? ImageFilesInfo_->DeviceType() : QString());
  wizard::RequireWizardWindow()->lblS3HTargetDevices->setText(caption);
}

// --- The lists ----------------------------------------------------------------------------

Flow CFDWizardStateMgr::LoadTargetList(const QString& sProgramID) {
  // The maker's page asks the directory for the image's model, the other page for the program ID
  // picked in the combo box, given without dashes.
  auto directory = services()->DeviceDirectory();
  if (!directory) platform::Raise(platform::err::ObjectNotSet);
  directoryEntries_ = Step3Frame() == 3 ? directory->EntriesByModel(ImageFilesInfo_->Model())
                                        : directory->EntriesByProgramID(sProgramID);
  // Host information is read afresh for every list.
  hostDeviceInfoCache_ = std::make_shared<HostDeviceInfos>();
  // Coming back from the download the rows are updated in place; otherwise they are built anew.
  return refreshRows_ ? RefreshTargetRows() : BuildTargetRows();
}

Flow CFDWizardStateMgr::BuildTargetRows() {
  auto frm = wizard::RequireWizardWindow();
  // With no entries the method returns before the list is cleared, so the rows it already holds
  // stay.
  if (!directoryEntries_ || directoryEntries_->Count() == 0) return Flow::GoOn;
  controls::ListView* list = Step3ListView();
  list->clearRows();
  const bool makers = Step3Frame() == 3;
  for (int i = 0; i < directoryEntries_->Count(); ++i) {
    const std::shared_ptr<linksvc::DirectoryEntry> entry = directoryEntries_->At(i);
    QString status;
    QString revision;
    // Each device is asked in turn and may be waited for; a shutdown while waiting ends the build
    // with the rows added so far.
    if (ReadRowStatus(status, revision, *entry, QString()) == Flow::Ended) return Flow::Ended;
    // Devices of the special program ID take the image only from revision 3
    // on; a revision that is not a number does not qualify.
    if (entry->ProgramID().compare(QLatin1String(SpecialProgramID), Qt::CaseInsensitive) == 0) {
      bool ok = false;
      // Only the first character is read: "3.1" gives 3 and is kept, "2.9" gives 2, and an empty
      // or lettered revision fails the conversion; both of those are skipped.
      const int major = revision.left(1).toInt(&ok);
      if (!ok || major < 3) continue;
    }
    // The row key encodes the Neuron ID, which UncheckTargetsNotIn reads back; the row text is the
    // name on the maker's page and the formatted Neuron ID on the other page.
    const int row = list->add(NeuronIDToKey(entry->NeuronID()),
                              makers ? entry->Name() : FlashCommon::FormatNeuronID(entry->NeuronID()));
    FillTargetRow(row, *entry, status, revision, QString());
  }
  // A list the technician sorted stays sorted by that column when it is refilled.
  if (list->sortColumn() >= 0) list->sortBy(list->sortColumn(), list->sortDescending());
  list->setFocus();
  // The first row is selected only after all rows are filled, since FillTargetRow unselects a
  // selected row it fills.
  if (list->count() > 0) list->setSelectedRow(0);
  return flow();
}

// sShownStatus is taken by value so it can be cleared here; when empty, the real status is shown.
void CFDWizardStateMgr::FillTargetRow(int row, const linksvc::DirectoryEntry& oEntry, const QString& sStatus,
                                      const QString& sRevision, QString sShownStatus) {
  controls::ListView* list = Step3ListView();
  // Neuron ID, program ID and revision columns are filled only on the maker's page.
  if (Step3Frame() == 3) {
    list->setSubItem(row, Col(S3HColumn::NeuronID), FlashCommon::FormatNeuronID(oEntry.NeuronID()));
    list->setSubItem(row, Col(S3HColumn::ProgramID), FlashCommon::FormatProgramID(oEntry.ProgramID()));
    list->setSubItem(row, Col(S3HColumn::Rev), sRevision);
  }
  list->setSubItem(row, deviceIdColumn(), oEntry.DeviceID());
  // Status 6806 is always shown as itself, whatever shown text was passed.
  if (sStatus == fdw::Res(6806)) sShownStatus.clear();
  list->setSubItem(row, statusColumn(), sShownStatus.isEmpty() ? sStatus : sShownStatus);
  if (list->selectedRow() == row) list->setSelectedRow(-1);
  // Styled after the status is written, since the style reads the status column back.
  ApplyRowStatusStyle(row, statusColumn());
  // Each row is said as the devices' answers fill the page, which a silent
  // device keeps waiting for half a minute.
  common::speech::Announce(list, list->text(row) + QLatin1Char(' ') + list->subItem(row, statusColumn()));
}

// A blocked status unticks the row and greys it; any other row is only unticked, and only when the
// wizard came from the download page.
void CFDWizardStateMgr::ApplyRowStatusStyle(int row, int column) {
  controls::ListView* list = Step3ListView();
  if (frmWizard::IsBlockedStatus(list->subItem(row, column))) {
    list->setChecked(row, false);
    list->setRowColor(row, Grey);
  } else if (m_ePreviousState == FDWizardState::Download) {
    list->setChecked(row, false);
  }
}

Flow CFDWizardStateMgr::LoadProgramIDPage() {
  auto directory = services()->DeviceDirectory();
  if (!directory) platform::Raise(platform::err::ObjectNotSet);
  // The other makers' page starts from every directory entry; the program ID picked in the combo
  // box narrows them in LoadTargetList.
  directoryEntries_ = directory->AllEntries();
  return refreshRows_ ? ReselectProgramID() : FillProgramIDList();
}

Flow CFDWizardStateMgr::FillProgramIDList() {
  auto frm = wizard::RequireWizardWindow();
  QComboBox* combo = frm->cboS3NHProgramIDs;
  QStringList seen;
  {
    // Signals are blocked while the box is cleared and refilled, so only the explicit call below
    // lists devices, and only once.
    const QSignalBlocker quiet(combo);
    combo->clear();
    if (directoryEntries_) {
      for (int i = 0; i < directoryEntries_->Count(); ++i) {
        try {
          const QString id = directoryEntries_->At(i)->ProgramID();
          // Program IDs repeat across devices; they are compared without case, so "0A" and "0a"
          // give one item, the first spelling kept.
          if (seen.contains(id, Qt::CaseInsensitive)) continue;
          seen << id;
          combo->addItem(FlashCommon::FormatProgramID(id));
        } catch (const platform::Error&) {
          // An entry that cannot be read is left out.
        }
      }
    }
    if (combo->count() > 0) combo->setCurrentIndex(0);
  }
  // No program IDs: the device list stays as it was and the step goes on.
  if (combo->count() == 0) return Flow::GoOn;
  // Selecting the first program ID lists its devices, as a click would.
  CboS3NHProgramIDsClickHndlr(combo->itemText(0), 0);
  return flow();
}

void CFDWizardStateMgr::CboS3NHProgramIDsClickHndlr(const QString& sProgramID, short /*sProgramIDIndex*/) {
  auto frm = wizard::RequireWizardWindow();
  // Repainted first so the choice shows before the devices are asked, which can take a while.
  frm->repaint();
  try {
    // The combo text carries the dashes FormatProgramID added; they are stripped for the directory
    // lookup.
    if (LoadTargetList(FlashCommon::StripDashes(sProgramID)) == Flow::Ended) return;
    // Next is enabled whenever the list loads, without looking at the ticks.
    frm->button(WizardCmd::Next)->setEnabled(true);
  } catch (const platform::Error&) {
    const platform::Error e = platform::CurrentError();
    // A shutdown during the load shows no error box.
    if (flow() == Flow::Ended) return;
    ShowStep3Error(e.number() == 0 ? -1 : e.number(), e.description());
  }
}

// Unticks every ticked row whose Neuron ID is not in oDevices and never ticks a row; a null
// collection, or a lookup that raises, counts as not found, so UncheckTargetsNotIn(nullptr) clears
// all ticks.
void CFDWizardStateMgr::UncheckTargetsNotIn(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices) {
  controls::ListView* list = Step3ListView();
  if (!list) return;
  for (int row = 0; row < list->count(); ++row) {
    if (!list->checked(row)) continue;
    bool keep = false;
    try {
      keep = oDevices && oDevices->Item(KeyToNeuronID(list->key(row))) != nullptr;
    } catch (const platform::Error&) {
      keep = false;
    }
    if (!keep) list->setChecked(row, false);
  }
}

// --- Next -----------------------------------------------------------------------------------

bool CFDWizardStateMgr::Step3IsValid() {
  auto frm = wizard::RequireWizardWindow();
  controls::ListView* list = Step3ListView();
  // For image kind 1 one ticked row suffices; otherwise each ticked row must pass and the first
  // failure stops the loop. With no ticked row the result stays false.
  bool result = false;
  const int kind = ImageFilesInfo_ ? ImageFilesInfo_->ImageKind() : 0;
  const bool makers = Step3Frame() == 3;
  for (int row = 0; list && row < list->count(); ++row) {
    if (!list->checked(row)) continue;
    if (kind == 1) {
      result = true;
      break;
    }
    const QString deviceId = list->subItem(row, deviceIdColumn());
    frm->setMousePointer(MousePointer::Hourglass);
    // Buttons are disabled during the check and restored at the end unless the wizard shuts down.
    SetStep3Buttons(false, false);
    const QString status = list->subItem(row, statusColumn());
    // Only rows with one of these three statuses are checked against the image's hardware model;
    // rows of other statuses pass.
    if (IsStatus(status, {6809, 6811, 6812})) {
      bool failed = false;
      try {
        result = HardwareModelMatches(deviceId);
      } catch (const platform::Error&) {
        failed = true;
        result = false;
      }
      if (failed) {
        // A failed read gets a general error box, which also turns Next off.
        ShowStep3Error(-1, fdw::Res(6854) + fdw::Res(6857));
        break;
      }
      if (!result) {
        // The box names the row text and the Neuron ID, taken from its column on the maker's page
        // and from the row text, which holds the Neuron ID, on the other page.
        ShowHardwareRevisionError(list->text(row),
                                  makers ? list->subItem(row, Col(S3HColumn::NeuronID)) : list->text(row));
        break;
      }
    } else {
      result = true;
    }
  }
  // Worked example: image kind 3, every check passed and 11 rows ticked; 11 > 10 asks the
  // technician, and No makes the result false. With 10 ticked rows nothing is asked.
  if ((kind == 1 || kind == 3) && result && CheckedTargetCount() > 10) {
    if (platform::MsgBox(fdw::Res(6876), platform::mb::YesNo + platform::mb::Exclamation, fdw::Res(101)) ==
        platform::mr::No)
      result = false;
  }
  // After a shutdown during the question nothing is restored and the step is refused.
  if (shutDown_) return false;
  SetStep3Buttons(true, false);
  frm->setMousePointer(MousePointer::Default);
  return result;
}

bool CFDWizardStateMgr::HardwareModelMatches(const QString& sDeviceID) {
  try {
    const std::shared_ptr<flashsvc::HostDeviceInfo> info = GetHostDeviceInfo(sDeviceID);
    const QString imageModel = imageCatalog()->ImgFileInfoByName(ImageFilesInfo_->ImgFileName())->HardwareModel();
    // Worked example: an image model "5x" reads as 5.0, and a device reporting 5 passes; the
    // device's value goes through short before the exact comparison.
    return LeadingNumber(imageModel) == static_cast<double>(static_cast<short>(info->HardwareModel()));
  } catch (const platform::Error&) {
    // Any platform error, from the host read or the catalog, is raised again as -1 with one fixed
    // message.
    platform::Raise(-1, fdw::Res(6854) + fdw::Res(6857));
  }
}

void CFDWizardStateMgr::ShowHardwareRevisionError(const QString& sName, const QString& sNeuronID) {
  // The name fills the "?" and the Neuron ID the "!" of the resource text.
  ShowStep3Error(-1, WithValues(fdw::Res(6851), sName, sNeuronID));
}

void CFDWizardStateMgr::ShowStep3Error(long number, const QString& description) {
  auto frm = wizard::RequireWizardWindow();
  // Only number 0 leaves Next enabled; the no-answer box in ReadRowStatus passes 0, the error
  // paths pass a non-zero number.
  frm->button(WizardCmd::Next)->setEnabled(number == 0);
  platform::MsgBox(description, platform::mb::OKOnly + platform::mb::Exclamation, fdw::Res(101));
}

// --- Device status ---------------------------------------------------------------------------

Flow CFDWizardStateMgr::ReadRowStatus(QString& sStatus, QString& sRevision, const linksvc::DirectoryEntry& oEntry,
                                      const QString& sKnownStatus) {
  // A known status skips asking the device; BuildTargetRows always passes an empty one.
  if (!sKnownStatus.isEmpty()) {
    sStatus = sKnownStatus;
  } else {
    bool answered = false;
    if (WaitForDeviceResponse(oEntry.DeviceID(), answered) == Flow::Ended) return Flow::Ended;
    if (answered) {
      sStatus = ReadDeviceStatus(oEntry.DeviceID(), ImageFilesInfo_ ? ImageFilesInfo_->Model() : QString());
    } else {
      // A silent device gets a box naming it, keeps Next usable (number 0) and is listed with
      // status 6806.
      ShowStep3Error(0, NoAnswerText(&oEntry));
      sStatus = fdw::Res(6806);
    }
    if (flow() == Flow::Ended) return Flow::Ended;
  }
  // These five statuses carry no revision, so the row's revision column stays empty.
  if (IsStatus(sStatus, {6806, 6805, 6804, 6802, 6801})) {
    sRevision.clear();
    return Flow::GoOn;
  }
  sRevision = ReadDeviceRevision(oEntry);
  // A device whose revision cannot be read is listed with the same status as one that did not
  // answer.
  if (sRevision.isEmpty()) sStatus = fdw::Res(6806);
  return flow();
}

Flow CFDWizardStateMgr::WaitForDeviceResponse(const QString& sDeviceID, bool& bAnswered) {
  std::shared_ptr<linksvc::LinkDevice> device = linkManager()->DeviceByID(sDeviceID);
  bAnswered = false;
  constexpr int kLastPing = 10000;
  // Worked example: elapsed takes 0, 2500, 5000, 7500 and 10000, so the device is queried at most
  // five times with a 500 ms pause after each silent try; elapsed counts tries in steps of 2500,
  // not measured time.
  for (int elapsed = 0; !bAnswered && elapsed <= kLastPing; elapsed += 2500) {
    // Window events are pumped before each try; a shutdown ends the wait.
    if (pump() == Flow::Ended) return Flow::Ended;
    bAnswered = Global::QueryDeviceStatus(device);
    if (bAnswered) break;
    // A reader hears whom the page waits for while it asks again.
    const linksvc::DirectoryEntry* entry = EntryOfDevice(directoryEntries_, sDeviceID);
    // The name is said after the first four silent tries only, not after the last at 10000.
    if (entry && elapsed + 2500 <= kLastPing)
      common::speech::Announce(Step3ListView(), WithValues(fdw::Res(7021), ShownName(*entry), QString()));
    if (pause(500) == Flow::Ended) return Flow::Ended;
  }
  return Flow::GoOn;
}

QString CFDWizardStateMgr::ReadDeviceStatus(const QString& sDeviceID, const QString& /*sModel*/) {
  // Starts as 6806, so an error before a status is read leaves that status.
  QString result = fdw::Res(6806);
  std::optional<platform::Error> pending;
  try {
    std::shared_ptr<linksvc::LinkDevice> device = linkManager()->DeviceByID(sDeviceID);
    const QString text = Global::DeviceModeStateText(Global::GetDeviceModeState(0, device, true));
    // These five mode-state texts are taken as the status; any other state is listed as 6809, or
    // as 6810 when image kind 2 or 3 finds the host locked.
    if (IsStatus(text, {6806, 6801, 6802, 6804, 6805})) {
      result = text;
    } else {
      result = fdw::Res(6809);
      const int kind = ImageFilesInfo_ ? ImageFilesInfo_->ImageKind() : 0;
      if (kind == 2 || kind == 3) {
        try {
          // Without a link device the given ID is used to read the host.
          if (HostIsLocked(device ? device->DeviceID() : sDeviceID)) result = fdw::Res(6810);
        } catch (const platform::Error&) {
          pending = platform::CurrentError();
          // A failed host read lists the device as 6806.
          result = fdw::Res(6806);
        }
      }
    }
  } catch (const platform::Error&) {
    pending = platform::CurrentError();
  }
  // The box is shown once, after both reads, naming the device when the page lists it.
  if (pending)
    ShowStep3Error(pending->number() == 0 ? -1 : pending->number(),
                   NoAnswerText(EntryOfDevice(directoryEntries_, sDeviceID)));
  return result;
}

QString CFDWizardStateMgr::ReadDeviceRevision(const linksvc::DirectoryEntry& oEntry) {
  // Image kinds 2 and 3 read the host's revision, chosen by the processor code of the image's
  // catalog entry; other kinds read it over the link, with 6706 in place of an empty answer.
  const int kind = ImageFilesInfo_ ? ImageFilesInfo_->ImageKind() : 0;
  if (kind == 2 || kind == 3) {
    int code = 0;
    // A code left at 0 matches no case in ReadHostRevision and gives an empty revision.
    imageCatalog()->ImgFileInfoByName(ImageFilesInfo_->ImgFileName())->HostProcessor(code);
    return ReadHostRevision(oEntry.DeviceID(), code);
  }
  auto link = linkManager();
  QString revision;
  link->DeviceRevision(link->DeviceByID(oEntry.DeviceID()), revision);
  return revision.isEmpty() ? fdw::Res(6706) : revision;
}

QString CFDWizardStateMgr::ReadHostRevision(const QString& sDeviceID, int iProcessorCode) {
  QString revision;
  long number = 0;
  try {
    const std::shared_ptr<flashsvc::HostDeviceInfo> info = GetHostDeviceInfo(sDeviceID);
    // Worked example: code 20 reads HostRevisionB, code 33 HostRevisionA, and code 21 matches
    // nothing and leaves the revision empty.
    switch (iProcessorCode) {
      case 17:
      case 18:
      case 19:
      case 33:
      case 34:
      case 35: revision = info->HostRevisionA(); break;
      case 20:
      case 36: revision = info->HostRevisionB(); break;
      default: break;
    }
  } catch (const platform::Error& e) {
    number = e.number() == 0 ? -1 : e.number();
    revision.clear();
  }
  // An empty revision shows a box; number stays 0 when no error was raised, so Next stays enabled,
  // while an error's number turns Next off.
  if (revision.isEmpty()) ShowStep3Error(number, fdw::Res(6855) + fdw::Res(6857));
  return revision;
}

// Reads through the cache shared with ReadHostRevision and HardwareModelMatches, and raises when
// no information can be read.
bool CFDWizardStateMgr::HostIsLocked(const QString& sDeviceID) { return GetHostDeviceInfo(sDeviceID)->Locked(); }

// --- Host-device information --------------------------------------------------------------------

std::shared_ptr<flashsvc::HostDeviceInfo> CFDWizardStateMgr::GetHostDeviceInfo(const QString& sDeviceID) {
  // Worked example: two calls for one device while the same list is shown read it once, the second
  // from the cache; LoadTargetList replaces the cache, so the next list reads again. A failed read
  // is not cached and is tried again on the next call.
  std::shared_ptr<flashsvc::HostDeviceInfo> result;
  if (hostDeviceInfoCache_ && hostDeviceInfoCache_->Contains(sDeviceID)) result = hostDeviceInfoCache_->Item(sDeviceID);
  if (!result) {
    try {
      auto link = linkManager();
      std::shared_ptr<linksvc::LinkDevice> device = link->DeviceByID(sDeviceID);
      if (!device) platform::Raise(platform::err::ObjectNotSet);
      flashsvc::ExplicitMsgManager manager;
      manager.Attach(link->LinkSession()->Network());
      manager.setEnabled(true);
      // Counts attempts, including ones that fail.
      ++hostInfoReads_;
      std::shared_ptr<flashsvc::HostDeviceInfo> info = manager.ReadHostDeviceInfo(device);
      // The cache is made on demand for a call that comes before any list was loaded.
      if (!hostDeviceInfoCache_) hostDeviceInfoCache_ = std::make_shared<HostDeviceInfos>();
      hostDeviceInfoCache_->Add(info, sDeviceID);
      manager.setEnabled(false);
      result = info;
    } catch (const platform::Error&) {
      // Any platform error becomes the fixed error raised below.
      result.reset();
    }
  }
  if (!result) platform::Raise(-1, fdw::Res(6853));
  return result;
}
