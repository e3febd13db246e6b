// Page 2: selecting an image file.
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using wizard::layout::label;
using wizard::layout::name;

// Builds page 2: the step texts, the file name combo with its Browse button, a grid of detail
// rows, and the lines that list the files found.
void frmWizard::buildImagePage() {
  QFrame* p = newPage(2);
  auto* b = pageBody(p);
  // The counter names the static texts in order, from lblS2Txt0 for the heading to lblS2Txt3 for
  // the closing note.
  int text = 0;
  auto pageText = [&](QLabel* l) {
    name(l, QStringLiteral("lblS2Txt%1").arg(text++));
    return l;
  };
  b->addWidget(pageText(label("Step 2. Select an image file", p, true, 3)));
  b->addWidget(pageText(label("Select the image file that you want to download.", p)));
  b->addWidget(pageText(
      label("Depending on the type of device you are downloading to, there may be one to three files in an image file "
            "set. All files in a set will have the same name with a different extension (IMG, NXE, or XIF). The File "
            "name box shows only the common file names. If you browse, you can select any of the three possible file "
            "types and the wizard will find the others in the set.",
            p)));
  auto* row = new QHBoxLayout;
  auto* fileName = new QLabel("&File name:", p);
  name(fileName, "lblS2FileName");
  // The caption is kept in the member lblS2FileName as well as in the local fileName.
  lblS2FileName = fileName;
  cboS2Files = new QComboBox(p);
  // The caption's text, ampersand included, is passed to name as the combo's third argument.
  name(cboS2Files, "cboS2Files", fileName->text());
  cboS2Files->setMinimumWidth(220);
  // The buddy makes the caption's Alt+F mnemonic move focus to the combo.
  fileName->setBuddy(cboS2Files);
  wizard::layout::FocusBuddyOnClick(fileName);
  cmdS2Browse = new QPushButton("Bro&wse...", p);
  name(cmdS2Browse, "cmdS2Browse", cmdS2Browse->text());
  row->addWidget(fileName);
  row->addWidget(cboS2Files);
  row->addWidget(cmdS2Browse);
  row->addStretch(1);
  b->addLayout(row);
  QGridLayout* details = wizard::layout::labelPairs(p, {{"lblS2Location", "Location:"},
                                                        {"lblS2DevType", "Device type:"},
                                                        {"lblS2ProgID", "Program ID:"},
                                                        {"lblS2ImgFileType", "Image file type:"},
                                                        {"lblS2Revision", "Revision:"},
                                                        {"lblS2PlugInAvail", "Plug-in available:"}});
  // Uses the same lookup as the confirm page: the caption's name with "1" added, and null if no
  // label has that name.
  auto value = [p](const char* control) { return p->findChild<QLabel*>(QStringLiteral("%1%2").arg(control).arg(1)); };
  lblS2Location = value("lblS2Location");
  lblS2DevType = value("lblS2DevType");
  lblS2ProgID = value("lblS2ProgID");
  lblS2ImgFileType = value("lblS2ImgFileType");
  lblS2Revision = value("lblS2Revision");
  lblS2PlugInAvail = value("lblS2PlugInAvail");
  // "File(s) found:" and one line for each file of the set.
  const int filesRow = details->rowCount();
  // Makes four labels: the caption, then three lines for the files of a set. With filesRow 6, the
  // caption goes at (6,0) and the file lines at (6,1), (7,1) and (8,1), so the first file shares
  // the caption's row.
  for (int i = 0; i < 4; ++i) {
    lblS2FilesFound[i] = new QLabel(i == 0 ? QStringLiteral("File(s) found:") : QString(), p);
    name(lblS2FilesFound[i], QStringLiteral("lblS2FilesFound%1").arg(i));
    if (i == 0) details->addWidget(lblS2FilesFound[i], filesRow, 0, Qt::AlignTop);
    else details->addWidget(lblS2FilesFound[i], filesRow + i - 1, 1);
  }
  b->addLayout(details);
  // The stretch pushes the closing note to the bottom of the page.
  b->addStretch(1);
  b->addWidget(
      pageText(label("Note: If you are using a non-Holmak NXE file for a non-Holmak device, the NXE file "
                     "must be in Intel format.",
                     p)));
}

// Sends the combo's selection changes and the Browse clicks to the state manager. When no manager
// exists, both do nothing.
void frmWizard::connectImagePage() {
  // A selection by the technician; the wizard fills the combo with its
  // signals blocked and shows the set it selects itself.
  common::boundary::Connect(cboS2Files.get(), &QComboBox::currentIndexChanged, this, [this](int index) {
    // An index of -1 means the combo has no current item, for example after it is cleared. Nothing
    // is sent.
    if (index < 0) return;
    if (auto mgr = wizard::WizardStateMgr()) {
      QString text = cboS2Files->itemText(index);
      // The index is narrowed to short for the handler.
      mgr->CboS2FilesClickHndlr(text, static_cast<short>(index));
    }
  });
  common::boundary::Connect(cmdS2Browse.get(), &QPushButton::clicked, this, [] {
    if (auto mgr = wizard::WizardStateMgr()) mgr->CmdS2BrowseClickHndlr();
  });
}
