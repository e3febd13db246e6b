#include "balancing/views/awb_views_parts.h"

#include "balancing/views/cAWBGroups.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fCreateJob.h"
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
  views.createGroups = [](IAWBMain& main) -> std::shared_ptr<IAWBGroups> {
    auto* w = dynamic_cast<fAWBMain*>(fAWBMain::WidgetOf(main));
    return w ? std::make_shared<cAWBGroups>(main, w->cboSelectGroup, w->fgUnassigned, w->fgAssigned) : nullptr;
  };
  return views;
}

}  // namespace awbviews
