#include "balancing/views/awb_views_parts.h"

#include "balancing/views/fAWBMain.h"
#include "balancing/views/fAirBalanceSetup.h"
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
  views.createAirBalanceSetup = [] { return std::make_shared<fAirBalanceSetup>(); };
  return views;
}

}  // namespace awbviews
