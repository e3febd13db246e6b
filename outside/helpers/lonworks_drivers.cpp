#include "outside/helpers/lonworks_drivers.h"

#include "outside/helpers/registry_helper.h"
#include "outside/lonsim/network.h"
