// The manager's handling of the Water tab: the job's valve count shown, the
// valve grid laid out and filled from the job's valves (in display units),
// a new valve count applied, and every edited valve cell stored in the job
// in saved-job units and saved at once.
//
// A job without water data (none open, or a store that gives none) leaves
// the tab as it is, and applying a valve count then does nothing: the count
// could not be stored, and a grid whose edits are kept nowhere would lose
// what the technician enters.
#include "balancing/core/cAWBAppMgr.h"
#include "outside/jobs/job_model.h"
#include "platform/error.h"

namespace {

// The units category of each valve field by the grid's column (-1: the text
// is kept as entered).
constexpr long kNoUnits = -1;
constexpr long kSize = 0;
constexpr long kWaterFlow = 1;
constexpr long kWaterPressure = 2;

}  // namespace

long cAWBAppMgr::NewWaterManager(long lNumberOfValves) {
  const auto& views = CurrentAWBViews();
  if (!views.createWaterGrid || !m_frmMain) platform::Raise(platform::err::ObjectRequired);
  m_waterEvents.reset();
  m_oWaterManager = views.createWaterGrid(*m_frmMain);
  if (!m_oWaterManager) platform::Raise(platform::err::ObjectRequired);
  m_waterEvents = m_oWaterManager->UpdateDeviceValve.subscribe(
      whileAlive([](cAWBAppMgr& m, short iValveIndex, long eDataType, const QString& sValue) {
        m.m_oWaterManager_UpdateDeviceValve(iValveIndex, eDataType, sValue);
      }));
  const long result = m_oWaterManager->InitWaterGrid(lNumberOfValves, m_oUnits, m_oUnits->GetUnitsLabel(kSize),
                                                     m_oUnits->GetUnitsLabel(kWaterFlow),
                                                     m_oUnits->GetUnitsLabel(kWaterPressure));
  if (result != 0) {
    // A manager without a grid is not kept: the next count starts afresh.
    m_waterEvents.reset();
    m_oWaterManager.reset();
  }
  return result;
}

void cAWBAppMgr::LoadWaterTab() {
  const auto job = CurrentJob();
  if (!job || !job->WaterData() || !m_frmMain || !m_oUnits) return;
  const auto water = job->WaterData();
  const long count = water->ValveCount();
  m_frmMain->setWaterValvesQuantity(count);
  // Without valves no manager is kept, but the grid's unit row is the job's.
  if (NewWaterManager(count) != 0) return;
  for (int i = 1; i <= count && m_oWaterManager; ++i) {
    const auto& v = *water->Item(i);
    m_oWaterManager->InitValveData(static_cast<short>(i), v.Location(),
                                   m_oUnits->FormatValueForDisplay(kSize, v.Size()), v.Setting(),
                                   m_oUnits->FormatValueForDisplay(kWaterFlow, v.DesignFlow()),
                                   m_oUnits->FormatValueForDisplay(kWaterPressure, v.Pressure()),
                                   m_oUnits->FormatValueForDisplay(kWaterFlow, v.ActualFlow()));
  }
}

void cAWBAppMgr::m_frmMain_StartWaterBalance(long lNumberOfValves) {
  const auto self = shared_from_this();
  const auto job = CurrentJob();
  if (!job || !job->WaterData() || !m_oSavedJobs || !m_oUnits) return;
  const auto water = job->WaterData();
  if (!m_oWaterManager) {
    if (NewWaterManager(lNumberOfValves) != 0) return;
  } else {
    if (lNumberOfValves == water->ValveCount()) return;
    m_oWaterManager->UpdateValveQty(lNumberOfValves);
  }
  water->setValveCount(static_cast<int>(lNumberOfValves));
  (void)m_oSavedJobs->SaveCurrentJob();
}

void cAWBAppMgr::m_oWaterManager_UpdateDeviceValve(short iValveIndex, long eDataType, const QString& sValue) {
  const auto self = shared_from_this();
  const auto job = CurrentJob();
  if (!job || !job->WaterData() || !m_oSavedJobs || !m_oUnits) return;
  jobs::WaterValve& valve = *job->WaterData()->Item(iValveIndex);
  const auto saved = [&](long eValueCat) {
    return eValueCat == kNoUnits ? sValue : m_oUnits->FormatValueForSavedJob(eValueCat, sValue);
  };
  switch (eDataType) {
    case 1: valve.setLocation(saved(kNoUnits)); break;
    case 2: valve.setSize(saved(kSize)); break;
    case 3: valve.setSetting(saved(kNoUnits)); break;
    case 4: valve.setDesignFlow(saved(kWaterFlow)); break;
    case 5: valve.setPressure(saved(kWaterPressure)); break;
    case 6: valve.setActualFlow(saved(kWaterFlow)); break;
    default: break;
  }
  (void)m_oSavedJobs->SaveCurrentJob();
}
