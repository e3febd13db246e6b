// The manager's handling of the live link and discovery: the device tree's
// load. Until the link is built, a load is only counted. A load never runs
// without an open job nor for a main window the manager has let go (a failed
// InitAWBApp, or the welcome dialog quit during Open Another Job).
#include "balancing/core/cAWBAppMgr.h"

void cAWBAppMgr::m_frmMain_AWBLoadDeviceTree(bool bInitialLoad) {
  (void)bInitialLoad;
  if (!m_frmMain || !CurrentJob()) return;
  ++m_lTreeLoadsRequested;
}
