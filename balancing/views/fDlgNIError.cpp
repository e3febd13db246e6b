/*
 * Builds the balancing tool's network-interface error dialog from the shared dialog, with a
 * balancing design: help through ModHelp, the tool's string table, and the Fails choice for the
 * case without a link.
 */
#include "balancing/views/fDlgNIError.h"

#include "balancing/core/awb_strings.h"
#include "balancing/views/ModHelp.h"

namespace {

common::windows::NetworkInterfaceErrorDialog::Design BalancingDesign() {
  common::windows::NetworkInterfaceErrorDialog::Design design;
  design.showHelp = [](QWidget* dialog) { ModHelp::ShowFormHelp(dialog); };
  design.useStringTable = [] { awb::UseAWBStringTable(); };
  design.withoutLink = common::windows::NetworkInterfaceErrorDialog::WithoutLink::Fails;
  return design;
}

}  // namespace

fDlgNIError::fDlgNIError(QWidget* owner) : NetworkInterfaceErrorDialog("fDlgNIError", BalancingDesign(), owner) {}
