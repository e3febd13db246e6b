// PalixFDW, the flash download wizard.
#include "flashwizard/wizard/WizardParts.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/StringTable.h"
#include "platform/app.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  platform::SetCommandLine(argc, argv);
  fdw::UseFDWStringTable();
  MMain::SetWizardParts(wizard::WizardParts());
  MMain::Main();
  return 0;
}
