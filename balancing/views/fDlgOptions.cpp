#include "balancing/views/fDlgOptions.h"

#include "balancing/core/awb_strings.h"
#include "balancing/views/ModHelp.h"
#include "outside/link/link_manager.h"

namespace {

common::windows::NetworkSettingsDialog::Design BalancingDesign() {
  common::windows::NetworkSettingsDialog::Design design;
  // The tool has no icon resource of its own yet: the window keeps the default.
  design.showHelp = [](QWidget* dialog) { ModHelp::ShowFormHelp(dialog); };
  design.useStringTable = [] { awb::UseAWBStringTable(); };
  design.linkManager = [] { return linksvc::LinkServicesApp::Global().LinkManager(); };
  design.storedIdLength = common::windows::NetworkSettingsDialog::StoredIdLength::HalfToEven;
  return design;
}

}  // namespace

fDlgOptions::fDlgOptions(QWidget* owner) : NetworkSettingsDialog("fDlgOptions", BalancingDesign(), owner) {}
