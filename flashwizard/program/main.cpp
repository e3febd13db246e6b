// PalixFDW, the flash download wizard.
#include "flashwizard/wizard/wizard_parts.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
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
