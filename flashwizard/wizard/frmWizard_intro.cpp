// Page 0: the intro, with the steps ahead and the warnings.
#include "flashwizard/engine/StringTable.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

using wizard::layout::label;
using wizard::layout::line;

// Builds page 0, which holds only static text: the welcome, the five steps, the warnings and the
// prompt to click Next.
void frmWizard::buildIntroPage() {
  QFrame* p = newPage(0);
  auto* b = pageBody(p);
  b->addWidget(label("Welcome to the Palix Flash Download Wizard", p, true, 3));
  b->addWidget(
      label("This wizard will lead you through the process of updating the firmware in your LonTalk "
            "controllers that have flash memory.",
            p));
  auto* steps = new QVBoxLayout;
  // The 16-pixel left margin indents the list of steps under the welcome text.
  steps->setContentsMargins(16, 0, 0, 0);
  steps->setSpacing(1);
  for (const char* s :
       {"Step 1. Discover the link", "Step 2. Select an image file", "Step 3. Review and refine the target device list",
        "Step 4. Confirm the setup and start the flash download",
        "Step 5. Download the image file to the target devices"})
    steps->addWidget(label(s, p));
  b->addLayout(steps);
  b->addWidget(
      label("Before you begin, you'll need one or more image files stored on your hard disk. Image files "
            "contain the data that updates the firmware in your controllers. Click Help for more "
            "information.",
            p));
  b->addWidget(line(p));
  // Each warning pairs a heading with a string table ID. The ID's text is looked up with fdw::Res
  // and shown under the heading.
  const std::pair<const char*, int> warnings[] = {{"Save PCF Files!", 7001},
                                                  {"Bindings will be lost!", 7002},
                                                  {"Save QGL Files!", 7003}};
  for (const auto& [heading, text] : warnings) {
    auto* h = label(heading, p, true);
    // Each heading is drawn in dark red.
    h->setStyleSheet(QStringLiteral("color: #a00000;"));
    b->addWidget(h);
    b->addWidget(label(fdw::Res(text), p));
  }
  b->addStretch(1);
  b->addWidget(line(p));
  b->addWidget(label("To begin, click Next.", p, true));
  // Runs last, so that every label on the page exists by now. Each label that has no name yet gets
  // "lblIntroTxt", so several labels share that name.
  for (auto* l : p->findChildren<QLabel*>())
    if (l->objectName().isEmpty()) l->setObjectName(QStringLiteral("lblIntroTxt"));
}
