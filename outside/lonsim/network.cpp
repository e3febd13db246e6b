#include "outside/lonsim/network.h"

#include "outside/lonsim/description.h"
#include "outside/lonsim/vav_box.h"
