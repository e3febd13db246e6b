// The main window's Water tab: the valve count and the water-valve grid.
#include "balancing/views/fAWBMain.h"

void fAWBMain::setWaterValvesQuantity(long lNewValue) { (void)lNewValue; }
