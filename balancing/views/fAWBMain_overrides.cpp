// The main window's Overrides tab: a group's live devices, ticked and
// overridden or released.
#include "balancing/views/fAWBMain.h"

void fAWBMain::UpdateOverrideOptions(long eOverrideType) { (void)eOverrideType; }
