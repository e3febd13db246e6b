/*
 * Builds the wizard's network interface error dialog on the common dialog, passing a design whose
 * help opens the wizard's help file at the dialog, which switches to the wizard's string table,
 * and whose case without a link is DriverList.
 */
#include "flashwizard/wizard/frmNIError.h"

#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/MHelp.h"

namespace {

common::windows::NetworkInterfaceErrorDialog::Design WizardDesign() {
  common::windows::NetworkInterfaceErrorDialog::Design design;
  design.showHelp = [](QWidget* dialog) { MHelp::ShowFormHelp(dialog); };
  design.useStringTable = [] { fdw::UseFDWStringTable(); };
  design.withoutLink = common::windows::NetworkInterfaceErrorDialog::WithoutLink::DriverList;
  return design;
}

}  // namespace

frmNIError::frmNIError(QWidget* owner) : NetworkInterfaceErrorDialog("frmNIError", WizardDesign(), owner) {}
