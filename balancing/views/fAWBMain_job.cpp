// The main window's Job tab: the open job's header, edited in place. The job
// header control comes with the job-header dialogs; until then the tab stays
// empty.
#include "balancing/views/fAWBMain.h"

void fAWBMain::BuildJobTab() {}
