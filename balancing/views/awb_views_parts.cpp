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

namespace {

// A manager of main-window controls is bound to the controls of the window
// behind the view it is handed: those of the window (its later tabs made
// first), or none when the view is no live main window's (the manager's Init
// then fails).
template <typename Control>
Control* ControlOf(IAWBMain& main, Control* fAWBMain::*control) {
  fAWBMain* window = fAWBMain::WidgetOf(main);
  if (!window) return nullptr;
  window->BuildLaterTabs();
  return window->*control;
}

}  // namespace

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
  views.createAirBalGrid = [](IAWBMain& main, IAirBalance& window) {
    // The input grid is the air-balancing window's that the views made.
    auto* airBalance = dynamic_cast<fAirBalance*>(&window);
    return std::make_shared<cAWBAirBalGrid>(airBalance ? airBalance->fgABInput : nullptr,
                                            ControlOf(main, &fAWBMain::fgABResults));
  };
  views.createWaterGrid = [](IAWBMain& main) {
    return std::make_shared<cAWBWaterGrid>(ControlOf(main, &fAWBMain::fgWater));
  };
  views.createOverrides = [](IAWBMain& main) {
    return std::make_shared<cAWBOverrides>(ControlOf(main, &fAWBMain::cboOVGroup),
                                           ControlOf(main, &fAWBMain::fgOverrides),
                                           ControlOf(main, &fAWBMain::cboOVOverride));
  };
  views.createAirBalanceSetup = [] { return std::make_shared<fAirBalanceSetup>(); };
  views.createGroups = [](IAWBMain& main) {
    return std::make_shared<cAWBGroups>(main, ControlOf(main, &fAWBMain::cboSelectGroup),
                                        ControlOf(main, &fAWBMain::fgUnassigned),
                                        ControlOf(main, &fAWBMain::fgAssigned));
  };
  views.createFindingEquipment = [] { return fDlgFindingEquipment::Make(); };
  views.createTree = [](IAWBMain& main) { return std::make_shared<cAWBTree>(ControlOf(main, &fAWBMain::treMain)); };
  return views;
}

}  // namespace awbviews
