// Steps 4 and 5: the confirmation of what is about to happen, and the
// download run with its two button modes and the technician's Cancel.
#include "flashwizard/engine/CFDDownloadStateMgr.h"
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/image_catalog.h"
#include "outside/link/link_manager.h"
#include "platform/controls/list_view.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <optional>

namespace {

// Runs the last two wizard pages. Entering the confirmation page copies step 2's image details and
// the ticked step-3 targets into the step-4 list, then offers Download. Entering the download page
// clears the progress display, puts the buttons in running mode and runs a new download sequence.
// That sequence is built from the image set, the host device cache and the confirmed rows, and is
// kept in downloadSeq_ so CancelDownload can reach it. Failures are shown in message boxes, and a
// failed, kind-1 or terminated run switches the buttons to finished mode. The local helper returns
// the program state manager, or raises an object-required error when there is none.
CFDStateMgr& stateMgr() {
  auto mgr = MMain::FDStateMgr();
  if (!mgr) platform::Raise(platform::err::ObjectRequired, "Object required");
  return *mgr;
}

}  // namespace

// --- Step 4 -------------------------------------------------------------------------------

void CFDWizardStateMgr::EnterConfirmStep() {
  auto frm = wizard::RequireWizardWindow();
  try {
    // Without a loaded image set the page is left as it was. Otherwise labels, list and buttons
    // are filled in that order, and any exception disables Next and reports the current platform
    // error.
    if (ImageFilesInfo_) {
      FillStep4Labels();
      FillStep4TargetList();
      SetStep4Buttons();
    }
  } catch (const std::exception&) {
    const platform::Error e = platform::CurrentError();
    frm->button(WizardCmd::Next)->setEnabled(false);
    platform::MsgBox(e.description(), platform::mb::OKOnly + platform::mb::Exclamation, fdw::Res(101));
  }
}

// Copies the labels step 2 showed for device type, image file type, program ID and revision, plus
// the chosen combo text, so the confirmation repeats exactly what step 2 displayed.
void CFDWizardStateMgr::FillStep4Labels() {
  auto frm = wizard::RequireWizardWindow();
  frm->lblS4DeviceType->setText(frm->lblS2DevType->text());
  frm->lblS4ImageFile->setText(frm->lblS2ImgFileType->text());
  frm->lblS4ImageFileProgram->setText(frm->lblS2ProgID->text());
  frm->lblS4ImageFileRevision->setText(frm->lblS2Revision->text());
  frm->lblS4ImageFileName->setText(frm->cboS2Files->currentText());
}

void CFDWizardStateMgr::FillStep4TargetList() {
  auto frm = wizard::RequireWizardWindow();
  controls::ListView* target = frm->lvwS4TargetDevicesList;
  target->clearRows();
  // IsMakerImage() equal to 1 takes the host (S3H) list as source, and any other value takes the
  // other list. Only ticked rows are copied.
  const bool makers = ImageFilesInfo_->IsMakerImage() == 1;
  controls::ListView* source = makers ? frm->lvwS3HTargetDevicesList : frm->lvwS3NHTargetDevicesList;
  for (int row = 0; row < source->count(); ++row) {
    if (!source->checked(row)) continue;
    if (makers) {
      const int added = target->add(source->key(row), source->text(row));
      // The confirmation's columns are the host list's, the hidden device ID aside.
      for (int i = Col(S4Column::NeuronID); i <= Col(S4Column::Status); ++i)
        target->setSubItem(added, i, source->subItem(row, i));
    } else {
      // Rows from the other list get resource text 6706 as their name, the source text as Neuron
      // ID, the program ID chosen in the step-3 combo, an empty revision and the source's status.
      const int added = target->add(source->key(row), fdw::Res(6706));
      target->setSubItem(added, Col(S4Column::NeuronID), source->text(row));
      target->setSubItem(added, Col(S4Column::ProgramID), frm->cboS3NHProgramIDs->currentText());
      target->setSubItem(added, Col(S4Column::Rev), QString());
      target->setSubItem(added, Col(S4Column::Status), source->subItem(row, Col(S3NHColumn::Status)));
    }
  }
  // The refilled list starts with no row selected.
  target->setSelectedRow(-1);
}

// Next and Finish are hidden and disabled and Download is shown. Back, not Download, becomes the
// default and focused button.
void CFDWizardStateMgr::SetStep4Buttons() {
  auto frm = wizard::RequireWizardWindow();
  QPushButton* next = frm->button(WizardCmd::Next);
  next->setDefault(false);
  next->setEnabled(false);
  next->setVisible(false);
  QPushButton* finish = frm->button(WizardCmd::Finish);
  finish->setVisible(false);
  finish->setEnabled(false);
  finish->setDefault(false);
  QPushButton* download = frm->button(WizardCmd::Download);
  download->setVisible(true);
  download->setEnabled(true);
  QPushButton* back = frm->button(WizardCmd::Back);
  back->setEnabled(true);
  back->setDefault(true);
  back->setFocus();
  frm->button(WizardCmd::Help)->setEnabled(true);
}

// --- Step 5 -------------------------------------------------------------------------------

void CFDWizardStateMgr::EnterDownloadStep() {
  auto frm = wizard::RequireWizardWindow();
  // The error is held rather than shown at once, so the flow check below can suppress it.
  std::optional<platform::Error> failure;
  try {
    frm->lblS5DwnldSeqStatus->show();
    frm->lblS5StatusList->clear();
    frm->lblS5StatusList->repaint();
    frm->pbarS5DwnldSeqStatus->setValue(0);
    if (ImageFilesInfo_) {
      MorphStep5Buttons(0);
      StartDownload();
    }
  } catch (const std::exception&) {
    failure = platform::CurrentError();
  }
  // If the wizard flow ended during the run, nothing more is shown, not even a held error.
  if (flow() == Flow::Ended) return;
  if (failure) platform::MsgBox(failure->description(), platform::mb::OKOnly + platform::mb::Critical, fdw::Res(101));
  // A run that failed shows the finished buttons too, whatever failed: the
  // technician can always leave the page.
  const bool neuronOnly = ImageFilesInfo_ && ImageFilesInfo_->ImageKind() == 1;
  // Finished mode follows a failure, an image of kind 1, or a Terminated program state. Otherwise
  // the buttons stay as MorphStep5Buttons(0) left them.
  if (failure || neuronOnly || stateMgr().ProgramState() == FDProgramState::Terminated) MorphStep5Buttons(1);
}

void CFDWizardStateMgr::StartDownload() {
  // run keeps its own reference, so the sequence stays alive even if downloadSeq_ is reset or
  // replaced while RunDwnldSeq is running.
  downloadSeq_.reset();
  downloadSeq_ = std::make_shared<CFDDownloadStateMgr>();
  const std::shared_ptr<CFDDownloadStateMgr> run = downloadSeq_;
  std::optional<platform::Error> failure;
  try {
    // The state becomes Ready only if InitDwnldSeq returns without throwing.
    stateMgr().SetProgramState(FDProgramState::Initializing);
    run->InitDwnldSeq(MMain::FDStateMgr(), ImageFilesInfo_, ImgFileInfo_, HostDeviceInfoCache(), SelectedDevices(),
                      CFDDownloadStateMgr::kDownloadWizardState);
    stateMgr().SetProgramState(FDProgramState::Ready);
    // While the run goes on the sequence alone hears the program state manager.
    m_oFDStateMgrListener.clear();
    run->RunDwnldSeq();
  } catch (const std::exception&) {
    failure = platform::CurrentError();
  }
  // Init runs after success and failure alike unless shutDown_ is set, and a held error is
  // rethrown only after it.
  if (!shutDown_) Init(MMain::FDStateMgr());
  if (failure) {
    // downloadSeq_ is cleared only if it still holds this run, so a sequence that replaced it is
    // kept.
    if (downloadSeq_ == run) downloadSeq_.reset();
    throw *failure;
  }
}

// Each step-4 row's key gives a Neuron ID that is looked up in directoryEntries_. Rows with no
// entry, or whose lookup throws, are skipped silently. For non-maker images the shared entry's
// name is overwritten with its Neuron ID.
std::shared_ptr<CFDWizardStateMgr::DirectoryEntries> CFDWizardStateMgr::SelectedDevices() {
  auto selected = std::make_shared<DirectoryEntries>();
  auto frm = wizard::RequireWizardWindow();
  controls::ListView* list = frm->lvwS4TargetDevicesList;
  const bool makers = ImageFilesInfo_ && ImageFilesInfo_->IsMakerImage() == 1;
  for (int row = 0; row < list->count(); ++row) {
    try {
      const QString neuronId = KeyToNeuronID(list->key(row));
      const auto entry = directoryEntries_ ? directoryEntries_->Find(neuronId).value_or(nullptr) : nullptr;
      if (!entry) continue;
      if (!makers) entry->setName(entry->NeuronID());
      selected->Add(entry, neuronId);
    } catch (const std::exception&) {
    }
  }
  return selected;
}

// Returns silently without a live window. Both modes hide Download and Next, disable the wizard
// Cancel, and disable Select All and Clear All on the step-3 page in use (frame 3 is the host
// page). Mode 0 is running mode, and any other value is finished mode.
void CFDWizardStateMgr::MorphStep5Buttons(int eStep5Morph) {
  auto frm = wizard::WizardWindow();
  if (!frm || frm->unloaded()) return;
  QPushButton* back = frm->button(WizardCmd::Back);
  QPushButton* next = frm->button(WizardCmd::Next);
  QPushButton* download = frm->button(WizardCmd::Download);
  QPushButton* finish = frm->button(WizardCmd::Finish);
  QPushButton* help = frm->button(WizardCmd::Help);
  back->setDefault(false);
  next->setDefault(false);
  next->setEnabled(false);
  next->setVisible(false);
  download->setVisible(false);
  download->setEnabled(false);
  download->setDefault(false);
  finish->setVisible(true);
  finish->setDefault(true);
  frm->button(WizardCmd::Cancel)->setEnabled(false);
  help->setEnabled(true);
  const bool makers = Step3Frame() == 3;
  frm->button(makers ? WizardCmd::S3HSelectAll : WizardCmd::S3NHSelectAll)->setEnabled(false);
  frm->button(makers ? WizardCmd::S3HClearAll : WizardCmd::S3NHClearAll)->setEnabled(false);
  if (eStep5Morph == 0) {
    finish->setEnabled(false);
    back->setEnabled(false);
    frm->cmdS5Cancel->setEnabled(true);
    return;
  }
  frm->cmdS5Cancel->setEnabled(false);
  // In finished mode Back stays disabled while bPalixServerFound_ is set.
  back->setEnabled(!bPalixServerFound_);
  finish->setVisible(true);
  finish->setEnabled(true);
  finish->setDefault(true);
  finish->setFocus();
  help->setDefault(false);
  frm->setMousePointer(MousePointer::Default);
}

void CFDWizardStateMgr::CancelDownload() {
  // Without a running sequence there is nothing to cancel.
  if (downloadSeq_) downloadSeq_->CancelDwnldSeq();
}
