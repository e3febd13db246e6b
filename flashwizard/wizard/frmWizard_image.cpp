// Page 2: selecting an image file.
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using wizard::layout::label;
using wizard::layout::name;

void frmWizard::buildImagePage() {
  QFrame* p = newPage(2);
  auto* b = pageBody(p);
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
  cboS2Files = new QComboBox(p);
  name(cboS2Files, "cboS2Files", fileName->text());
  cboS2Files->setMinimumWidth(220);
  fileName->setBuddy(cboS2Files);
  cmdS2Browse = new QPushButton("Bro&wse...", p);
  name(cmdS2Browse, "cmdS2Browse", cmdS2Browse->text());
  cmdS2Browse->setAutoDefault(false);
  row->addWidget(fileName);
  row->addWidget(cboS2Files);
  row->addWidget(cmdS2Browse);
  row->addStretch(1);
  b->addLayout(row);
  b->addLayout(wizard::layout::labelPairs(p, {{"lblS2Location", "Location:"},
                                              {"lblS2DevType", "Device type:"},
                                              {"lblS2ProgID", "Program ID:"},
                                              {"lblS2ImgFileType", "Image file type:"},
                                              {"lblS2Revision", "Revision:"},
                                              {"lblS2PlugInAvail", "Plug-in available:"},
                                              {"lblS2FilesFound", "File(s) found:"}}));
  b->addStretch(1);
  b->addWidget(
      pageText(label("Note: If you are using a non-Holmak NXE file for a non-Holmak device, the NXE file "
                     "must be in Intel format.",
                     p)));
}
