#pragma once
// The balancing tool's views as the core asks for them: the program's main
// installs them with SetAWBViews.
#include "balancing/core/awb_views.h"

namespace awbviews {

AWBViews Views();

}  // namespace awbviews
