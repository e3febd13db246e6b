/*
 * Builds the wizard's network settings dialog by handing the shared NetworkSettingsDialog a design
 * carrying the wizard's icon, its form help, its string table and a link manager taken from the
 * flash services.
 */
#include "flashwizard/wizard/frmOptions.h"

#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/wizard_program.h"
#include "outside/flash/flash_services.h"
#include "outside/link/link_manager.h"

namespace {

common::windows::NetworkSettingsDialog::Design WizardDesign() {
  common::windows::NetworkSettingsDialog::Design design;
  design.icon = QIcon(wizard::ProgramIcon());
  design.showHelp = [](QWidget* dialog) { MHelp::ShowFormHelp(dialog); };
  design.useStringTable = [] { fdw::UseFDWStringTable(); };
  // Kept as a callback, so the flash services are looked up only when the dialog calls it; with no
  // services it yields nullptr.
  design.linkManager = []() -> std::shared_ptr<linksvc::LinkManager> {
    auto services = flashsvc::FSServicesGlobal::FSServices();
    return services ? services->LinkManager() : nullptr;
  };
  design.storedIdLength = common::windows::NetworkSettingsDialog::StoredIdLength::Nearest;
  return design;
}

}  // namespace

frmOptions::frmOptions(QWidget* owner) : NetworkSettingsDialog("frmOptions", WizardDesign(), owner) {}
