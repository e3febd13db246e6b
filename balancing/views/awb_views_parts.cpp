#include "balancing/views/awb_views_parts.h"

#include "balancing/views/cAWBAirBalGrid.h"
#include "balancing/views/cAWBWaterGrid.h"
#include "balancing/views/cAWBOverrides.h"
#include "balancing/views/cAWBGroups.h"
#include "balancing/views/cAWBTree.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fAirBalance.h"
#include "balancing/views/fAirBalanceSetup.h"
#include "balancing/views/fCreateJob.h"
#include "balancing/views/fDlgFindingEquipment.h"
#include "balancing/views/fDlgNIError.h"
#include "balancing/views/fWelcome.h"

namespace awbviews {

AWBViews Views() {
  AWBViews views;
  views.showMainWindow = [] { fAWBMain::ShowNew(); };
  views.bringMainToFront = [](bool restore) {
    if (auto* main = fAWBMain::Current()) main->BringToFront(restore);
  };
  views.createWelcome = [] { return std::make_shared<fWelcome>(); };
  views.createCreateJob = [] { return std::make_shared<fCreateJob>(); };
  views.createNIError = [] { return std::make_shared<fDlgNIError>(); };
  views.createAirBalance = [] { return std::make_shared<fAirBalance>(); };
  views.createAirBalGrid = [](IAWBMain& main, IAirBalance& window) { return cAWBAirBalGrid::Bound(main, window); };
  views.createWaterGrid = [](IAWBMain& main) {
    auto* w = static_cast<fAWBMain*>(fAWBMain::WidgetOf(main));
    return std::make_shared<cAWBWaterGrid>(w ? w->fgWater : nullptr);
  };
  views.createOverrides = [](IAWBMain& main) { return cAWBOverrides::BoundTo(main); };
  views.createAirBalanceSetup = [] { return std::make_shared<fAirBalanceSetup>(); };
  views.createGroups = [](IAWBMain& main) -> std::shared_ptr<IAWBGroups> {
    auto* w = dynamic_cast<fAWBMain*>(fAWBMain::WidgetOf(main));
    return w ? std::make_shared<cAWBGroups>(main, w->cboSelectGroup, w->fgUnassigned, w->fgAssigned) : nullptr;
  };
  views.createFindingEquipment = [] { return fDlgFindingEquipment::Make(); };
  views.createTree = [](IAWBMain& main) { return cAWBTree::Make(main); };
  return views;
}

}  // namespace awbviews
