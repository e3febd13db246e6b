// The main window's Equipment tab: the selected device, its airflow and
// setpoints, and the air-balance results.
#include "balancing/views/fAWBMain.h"

void fAWBMain::setVAVTabData(bool bIsVAV, bool bIsOnline, long eJobUnits, const QString& sFlowUnits,
                             const std::shared_ptr<cAWBDevice>& oDevice) {
  (void)bIsVAV;
  (void)bIsOnline;
  (void)eJobUnits;
  (void)sFlowUnits;
  (void)oDevice;
}

void fAWBMain::UpdateDesignAirFlow(const QString& sDesignFlow, const QString& sPercentOfDesignFlow) {
  (void)sDesignFlow;
  (void)sPercentOfDesignFlow;
}

void fAWBMain::setShowResultsGrid(bool bShowGrid) { m_bShowResultsGrid = bShowGrid; }
