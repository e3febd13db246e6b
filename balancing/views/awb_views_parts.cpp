#include "balancing/views/awb_views_parts.h"

#include "balancing/views/cAWBTree.h"
#include "balancing/views/fAWBMain.h"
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
  views.createFindingEquipment = [] { return fDlgFindingEquipment::Make(); };
  views.createTree = [](IAWBMain& main) { return cAWBTree::Make(main); };
  return views;
}

}  // namespace awbviews
