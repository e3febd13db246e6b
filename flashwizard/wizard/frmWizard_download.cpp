// Pages 5 and 6: confirming the setup and the download itself.
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/column_fit.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "platform/controls/list_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using wizard::layout::label;
using wizard::layout::name;

// Builds page 5 from top to bottom: a heading, five caption/value rows, and a target list that
// sorts when a header is clicked. The five value labels are kept in members.
void frmWizard::buildConfirmPage() {
  QFrame* p = newPage(5);
  auto* b = pageBody(p);
  auto* title = label("Step 4. Confirm the setup and start the flash download", p, true, 3);
  name(title, "lblS4Txt");
  b->addWidget(title);
  auto* characteristics = label("You have set up a flash download with the following characteristics:", p);
  name(characteristics, "lblS4Characteristics");
  b->addWidget(characteristics);
  b->addLayout(wizard::layout::labelPairs(p, {{"lblS4DeviceType", "Device type:"},
                                              {"lblS4ImageFile", "Image file type:"},
                                              {"lblS4ImageFileProgram", "Image file program ID:"},
                                              {"lblS4ImageFileRevision", "Image file revision:"},
                                              {"lblS4ImageFileName", "Image file name:"}}));
  // Finds the value label that labelPairs made for a caption by adding "1" to the caption's name,
  // so "lblS4DeviceType" finds "lblS4DeviceType1". If no child has that name, findChild returns
  // null and the member stays null.
  auto value = [p](const char* control) { return p->findChild<QLabel*>(QStringLiteral("%1%2").arg(control).arg(1)); };
  lblS4DeviceType = value("lblS4DeviceType");
  lblS4ImageFile = value("lblS4ImageFile");
  lblS4ImageFileProgram = value("lblS4ImageFileProgram");
  lblS4ImageFileRevision = value("lblS4ImageFileRevision");
  lblS4ImageFileName = value("lblS4ImageFileName");
  auto* targets = new QLabel("Target devices:", p);
  name(targets, "lblS4TargetDevices");
  b->addWidget(targets);
  lvwS4TargetDevicesList = new controls::ListView(p);
  name(lvwS4TargetDevicesList, "lvwS4TargetDevicesList", "Target devices");
  // The order of these columns fixes the indices used below: 1 is Neuron ID, 2 is Program ID and 4
  // is Status.
  lvwS4TargetDevicesList->setColumns({"Device Name", "Neuron ID", "Program ID", "Rev", "Status"});
  // As on the target list: every column shows, the IDs and the status whole.
  for (int column = 0; int width : {100, 125, 145, 40, 115}) lvwS4TargetDevicesList->setColumnWidth(column++, width);
  // Keeps the Neuron ID, Program ID and Status columns (1, 2 and 4) whole.
  wizard::KeepColumnsWhole(lvwS4TargetDevicesList, {1, 2, 4});
  // Clicking the header of the sorted column reverses its order. Clicking any other header sorts
  // that column ascending.
  common::boundary::Connect(lvwS4TargetDevicesList.get(), &controls::ListView::columnClick, this,
                            [this](int column) { SortListByColumn(lvwS4TargetDevicesList, column); });
  // With a stretch factor of 1, the list takes the page's spare height.
  b->addWidget(lvwS4TargetDevicesList, 1);
  b->addWidget(label("Verify your selections, then click the Download button.", p));
}

// Builds page 6: the status log, a caption for the download sequence, and a progress bar with its
// own Cancel button beside it.
void frmWizard::buildDownloadPage() {
  QFrame* p = newPage(6);
  auto* b = pageBody(p);
  auto* title = label("Step 5. Download", p, true, 3);
  name(title, "lblS5Txt");
  b->addWidget(title);
  b->addWidget(
      label("The wizard is downloading the image file to the target devices. When the download is "
            "complete, click the Finish button to exit the wizard. If you want to download to additional "
            "devices, click the Back button.",
            p));
  auto* status = label("Status:", p);
  name(status, "lblS5Status");
  b->addWidget(status);
  // The StatusList announces each line that is added while the list is visible, so the log is
  // heard as it grows.
  lblS5StatusList = new wizard::StatusList(p);
  name(lblS5StatusList, "lblS5StatusList", "Status");
  b->addWidget(lblS5StatusList, 1);
  lblS5DwnldSeqStatus = new QLabel(p);
  name(lblS5DwnldSeqStatus, "lblS5DwnldSeqStatus");
  b->addWidget(lblS5DwnldSeqStatus);
  auto* row = new QHBoxLayout;
  pbarS5DwnldSeqStatus = new QProgressBar(p);
  name(pbarS5DwnldSeqStatus, "pbarS5DwnldSeqStatus", "Download progress");
  pbarS5DwnldSeqStatus->setTextVisible(false);
  cmdS5Cancel = new QPushButton("&Cancel", p);
  // Spoken apart from the bar's Cancel, which leaves the wizard: this one
  // stops the download.
  name(cmdS5Cancel, "cmdS5Cancel", "Cancel Download");
  // Starts disabled. setS5CancelEnabled turns it on and off during the download.
  cmdS5Cancel->setEnabled(false);
  // Looks up the state manager on every click. If there is none, the click does nothing.
  common::boundary::Connect(cmdS5Cancel.get(), &QPushButton::clicked, this, [] {
    if (auto mgr = wizard::WizardStateMgr()) mgr->CancelDownload();
  });
  row->addWidget(pbarS5DwnldSeqStatus, 1);
  row->addWidget(cmdS5Cancel);
  b->addLayout(row);
}

// Needs buildDownloadPage to have run first, because cmdS5Cancel is used without a null check.
void frmWizard::setS5CancelEnabled(bool enabled) { cmdS5Cancel->setEnabled(enabled); }

void frmWizard::addS5StatusLine(const QString& sLine) {
  lblS5StatusList->addItem(sLine);
  // The list scrolls to its end without a highlight.
  lblS5StatusList->setCurrentRow(lblS5StatusList->count() - 1);
  // repaint paints at once instead of queueing an update, so the line shows before control goes
  // back to the event loop.
  lblS5StatusList->repaint();
}

void frmWizard::setS5SeqCaption(const QString& sCaption) {
  lblS5DwnldSeqStatus->setText(sCaption);
  lblS5DwnldSeqStatus->repaint();
}

// Worked example: fMax 200 and fValue 57 give floor(28.5) = 28, which drops to 25. A value past
// the maximum, such as 250 of 200, gives 125 and is clamped to 100. A negative value is clamped to
// 0.
void frmWizard::setS5Progress(float fMax, float fValue) {
  // The bar moves in steps of 5 % of the engine's size: each change of its
  // value is an event a screen reader takes in, and the transfer's many
  // small steps queued so many that it dropped the lines that follow.
  constexpr int kPercent = 100;
  constexpr int kStep = 5;
  // When fMax is zero or negative, the percent is 0 and no division happens.
  const int percent = fMax > 0 ? static_cast<int>(std::floor(kPercent * double(fValue) / fMax)) : 0;
  // The range is set on every call, so the bar always counts in percent whatever fMax is.
  pbarS5DwnldSeqStatus->setRange(0, kPercent);
  pbarS5DwnldSeqStatus->setValue(std::clamp(percent - percent % kStep, 0, kPercent));
  pbarS5DwnldSeqStatus->repaint();
}

void frmWizard::setS5ProgressEnabled(bool enabled) { pbarS5DwnldSeqStatus->setEnabled(enabled); }

// Finds the row whose key is sKey. If it finds one, it fills sText with the row's text and
// sSubItem1 with its Neuron ID and returns true. Otherwise it returns false and leaves both
// outputs unchanged.
bool frmWizard::s4TargetRow(const QString& sKey, QString& sText, QString& sSubItem1) {
  const int row = lvwS4TargetDevicesList->findKey(sKey);
  if (row < 0) return false;
  sText = lvwS4TargetDevicesList->text(row);
  sSubItem1 = lvwS4TargetDevicesList->subItem(row, Col(S4Column::NeuronID));
  return true;
}
