// PalixFDW, the flash download wizard.
#include "flashwizard/wizard/wizard_parts.h"
#include "flashwizard/wizard/wizard_program.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  platform::SetCommandLine(argc, argv);
  fdw::UseFDWStringTable();
  MMain::SetWizardParts(wizard::WizardParts());
  // An error no handler caught: the wizard's report with string 3301, then
  // the wizard's end.
  platform::boundary::SetUnhandledErrorEnd(wizard::UnhandledErrorEnd());
  MMain::Main();
  return platform::boundary::ExitStatus();
}
