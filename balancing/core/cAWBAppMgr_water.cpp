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

using enum jobs::ValueCategory;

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
  const long result = m_oWaterManager->InitWaterGrid(lNumberOfValves, m_oUnits, m_oUnits->GetUnitsLabel(Size),
                                                     m_oUnits->GetUnitsLabel(WaterFlow),
                                                     m_oUnits->GetUnitsLabel(WaterPressure));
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
    m_oWaterManager->InitValveData(static_cast<short>(i), v.Location(), m_oUnits->FormatValueForDisplay(Size, v.Size()),
                                   v.Setting(), m_oUnits->FormatValueForDisplay(WaterFlow, v.DesignFlow()),
                                   m_oUnits->FormatValueForDisplay(WaterPressure, v.Pressure()),
                                   m_oUnits->FormatValueForDisplay(WaterFlow, v.ActualFlow()));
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
  // The location and the setting are kept as entered, the other fields in
  // saved-job units of their category.
  const auto saved = [&](jobs::ValueCategory eValueCat) { return m_oUnits->FormatValueForSavedJob(eValueCat, sValue); };
  switch (static_cast<WaterColumn>(eDataType)) {
    case WaterColumn::Location: valve.setLocation(sValue); break;
    case WaterColumn::Size: valve.setSize(saved(Size)); break;
    case WaterColumn::Setting: valve.setSetting(sValue); break;
    case WaterColumn::DesignFlow: valve.setDesignFlow(saved(WaterFlow)); break;
    case WaterColumn::Pressure: valve.setPressure(saved(WaterPressure)); break;
    case WaterColumn::ActualFlow: valve.setActualFlow(saved(WaterFlow)); break;
    default: break;
  }
  (void)m_oSavedJobs->SaveCurrentJob();
}
