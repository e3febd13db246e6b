// The manager's handling of air balancing: the set-up dialog and the
// air-balancing window, the job's stored air-balance data kept in step with
// the grids, and the calibration of the box's airflow sensor (fit, download,
// reset). The device concerned is always the one the Equipment tab shows;
// every live operation probes it first and, when it does not answer, shows
// the lost-communication message and leaves the box and the job alone.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/cAWBDevice.h"
#include "common/MCommonCEAPI.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"
#include "outside/link/link_device.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QScopedValueRollback>
#include <cmath>
#include <optional>

using jobs::AirBalanceData;
using jobs::Outlet;
using jobs::PrimaryAirData;
using jobs::UnitsHelper;

namespace {

using enum AirBalColumn;
using jobs::ValueCategory;

constexpr long kSeriesFan = 2;
constexpr int kCommLost = 3078;

// The stored text of a reading column (7 to 15) of an outlet or of the
// primary row (none for another column).
template <typename Row>
std::optional<QString> RowField(const Row& row, AirBalColumn col) {
  switch (col) {
    case MaxVelocity: return row.MaxVelocity();
    case MaxDP: return row.MaxDP();
    case MaxDesign: return row.MaxDesign();
    case MaxInitial: return row.MaxInitial();
    case MaxCalibrated: return row.MaxCalibrated();
    case MinDP: return row.MinDP();
    case MinDesign: return row.MinDesign();
    case MinInitial: return row.MinInitial();
    case MinCalibrated: return row.MinCalibrated();
    default: return std::nullopt;
  }
}

template <typename Row>
void SetRowField(Row& row, AirBalColumn col, const QString& value) {
  switch (col) {
    case MaxVelocity: row.setMaxVelocity(value); break;
    case MaxDP: row.setMaxDP(value); break;
    case MaxDesign: row.setMaxDesign(value); break;
    case MaxInitial: row.setMaxInitial(value); break;
    case MaxCalibrated: row.setMaxCalibrated(value); break;
    case MinDP: row.setMinDP(value); break;
    case MinDesign: row.setMinDesign(value); break;
    case MinInitial: row.setMinInitial(value); break;
    case MinCalibrated: row.setMinCalibrated(value); break;
    default: break;
  }
}

void SetOutletField(Outlet& outlet, AirBalColumn col, const QString& value) {
  switch (col) {
    case Location: outlet.setLocation(value); break;
    case OutletType: outlet.setOutletType(0); break;  // only cleared through here: no type
    case Length: outlet.setLength(value); break;
    case Width: outlet.setWidth(value); break;
    case Area: outlet.setArea(value); break;
    case KFactor: outlet.setKFactor(value); break;
    default: SetRowField(outlet, col, value); break;
  }
}

// The Total row's and the Sensor row's fields of a column.
void SetTotalField(AirBalanceData& data, AirBalColumn col, const QString& value) {
  switch (col) {
    case MaxDesign: data.setMaxDesignTotal(value); break;
    case MaxInitial: data.setMaxHoodInitial(value); break;
    case MaxCalibrated: data.setMaxHoodCalibrated(value); break;
    case MinDesign: data.setMinDesignTotal(value); break;
    case MinInitial: data.setMinHoodInitial(value); break;
    case MinCalibrated: data.setMinHoodCalibrated(value); break;
    default: break;
  }
}
void SetSensorField(AirBalanceData& data, AirBalColumn col, const QString& value) {
  switch (col) {
    case MaxInitial: data.setMaxSensorInitial(value); break;
    case MaxCalibrated: data.setMaxSensorCalibrated(value); break;
    case MinInitial: data.setMinSensorInitial(value); break;
    case MinCalibrated: data.setMinSensorCalibrated(value); break;
    default: break;
  }
}

// Empties every stored hood and sensor reading and the design totals.
void ClearTotals(AirBalanceData& data) {
  for (AirBalColumn col : {MaxDesign, MaxInitial, MaxCalibrated, MinDesign, MinInitial, MinCalibrated})
    SetTotalField(data, col, QString());
  for (AirBalColumn col : {MaxInitial, MaxCalibrated, MinInitial, MinCalibrated}) SetSensorField(data, col, QString());
}

bool ReadsAsZero(const QString& sValue) {
  double value = 0;
  return MCommonCEAPI::ReadDisplayNumber(sValue, value) && value == 0;
}

// A plain number without units (the K-factor, a flow gain or offset) shown
// in the technician's convention, from the saved jobs' one; a text that is
// no number there stays as it is.
QString PlainNumberForDisplay(const QString& sSaved) {
  double value = 0;
  return UnitsHelper::ReadSavedNumber(sSaved, value) ? MCommonCEAPI::DoubleText(value) : sSaved;
}

std::optional<double> SavedNumber(const QString& sSaved) {
  double value = 0;
  if (!UnitsHelper::ReadSavedNumber(sSaved, value)) return std::nullopt;
  return value;
}

void ShowCommLost(const QString& sNeuronID) {
  MMain::ShowResMessage(
      kCommLost, MMain::LoadResText(kCommLost + 1).replace(QLatin1Char('|'), MCommonCEAPI::FormatHexPairs(sNeuronID)),
      platform::mb::Exclamation);
}

// The title of the message of each failing result of the calibration fit
// (its text is the next entry).
int CalibrationMessage(MMain::CalibrationResult code) {
  using enum MMain::CalibrationResult;
  switch (code) {
    case NoNominalFlow: return 3064;
    case MaxSensorZero: return 3066;
    case MinSensorZero: return 3068;
    case SensorsEqual: return 3054;
    case MinAboveMax: return 3072;
    default: return 3070;
  }
}

// The fit works on percents of the nominal flow, so any scale common to the
// readings and the nominal flow gives the same result: it is handed the
// readings in hundredths of a saved-job unit (L/s), whole numbers that keep
// the precision of the readings in every airflow unit of the job.
constexpr double kFitScale = 100;

// A reading for the fit: none (-1) as the grid gives it; else the stored
// value, or (when none is stored) the grid's whole number in display units.
long FitReading(long lGridValue, std::optional<double> saved, double dSavedPerDisplay) {
  if (lGridValue < 0) return lGridValue;
  const double value = saved ? *saved : static_cast<double>(lGridValue) * dSavedPerDisplay;
  return std::lround(value * kFitScale);
}

}  // namespace

std::shared_ptr<jobs::JobDevice> cAWBAppMgr::EquipmentJobDevice() const {
  const auto job = CurrentJob();
  return job ? job->Devices()->Item(m_sEquipmentNeuronID) : nullptr;
}

void cAWBAppMgr::SubscribeAirBalance() {
  if (m_subscribedAB.lock() == m_frmAB && m_subscribedAirGrid.lock() == m_oAirManager && !m_airBalanceEvents.empty())
    return;
  m_airBalanceEvents.clear();
  m_subscribedAB = m_frmAB;
  m_subscribedAirGrid = m_oAirManager;
  auto& ev = m_airBalanceEvents;
  if (m_oAirManager) {
    IAWBAirBalGrid& g = *m_oAirManager;
    ev.push_back(g.UpdateVAVPrimary.subscribe(whileAlive(
        [](cAWBAppMgr& m, AirBalColumn eType, const QString& s) { m.m_oAirManager_UpdateVAVPrimary(eType, s); })));
    ev.push_back(
        g.UpdateVAVOutlet.subscribe(whileAlive([](cAWBAppMgr& m, short i, AirBalColumn eType, const QString& s) {
          m.m_oAirManager_UpdateVAVOutlet(i, eType, s);
        })));
    ev.push_back(g.UpdateVAVTotalCell.subscribe(whileAlive(
        [](cAWBAppMgr& m, AirBalColumn col, const QString& s) { m.m_oAirManager_UpdateVAVTotalCell(col, s); })));
    ev.push_back(g.UpdateVAVSensorCell.subscribe(whileAlive(
        [](cAWBAppMgr& m, AirBalColumn col, bool bClear) { m.m_oAirManager_UpdateVAVSensorCell(col, bClear); })));
    ev.push_back(
        g.ResetAllDataColumns.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_oAirManager_ResetAllDataColumns(); })));
    ev.push_back(g.UpdateCalibrationActions.subscribe(
        whileAlive([](cAWBAppMgr& m) { m.m_oAirManager_UpdateCalibrationActions(); })));
    ev.push_back(g.CalibrateWithValues.subscribe(whileAlive([](cAWBAppMgr& m, long hl, long hh, long ul, long uh) {
      m.m_oAirManager_CalibrateWithValues(hl, hh, ul, uh);
    })));
  }
  if (m_frmAB) {
    IAirBalance& w = *m_frmAB;
    ev.push_back(w.OverrideDevice.subscribe(
        whileAlive([](cAWBAppMgr& m, long& e, QString& s) { m.m_frmAB_OverrideDevice(e, s); })));
    ev.push_back(w.CalculateCalibration.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmAB_CalculateCalibration(); })));
    ev.push_back(w.DownloadCalibration.subscribe(
        whileAlive([](cAWBAppMgr& m, QString& g, QString& o, bool& b) { m.m_frmAB_DownloadCalibration(g, o, b); })));
    ev.push_back(w.RefreshStatus.subscribe(
        whileAlive([](cAWBAppMgr& m, QString& a, QString& b, QString& c, QString& d, QString& e, QString& f,
                      QString& g) { m.m_frmAB_RefreshStatus(a, b, c, d, e, f, g); })));
    ev.push_back(w.EnableABColumns.subscribe(
        whileAlive([](cAWBAppMgr& m, long& e, bool& b) { m.m_frmAB_EnableABColumns(e, b); })));
    ev.push_back(w.CheckDataColumn.subscribe(
        whileAlive([](cAWBAppMgr& m, AirBalColumn& col, bool& b) { m.m_frmAB_CheckDataColumn(col, b); })));
    ev.push_back(w.ClearDataColumn.subscribe(
        whileAlive([](cAWBAppMgr& m, AirBalColumn& col) { m.m_frmAB_ClearDataColumn(col); })));
    ev.push_back(w.ResetAll.subscribe(whileAlive([](cAWBAppMgr& m) { m.m_frmAB_ResetAll(); })));
    ev.push_back(w.CheckDeviceComm.subscribe(whileAlive([](cAWBAppMgr& m, bool& b) { m.m_frmAB_CheckDeviceComm(b); })));
  }
}

// --- Starting air balancing ----------------------------------------------------

void cAWBAppMgr::m_frmMain_StartAirBalance(bool& bCancel) {
  const auto self = shared_from_this();
  // Air balancing stores into the job's device; without one there is nothing to balance.
  const auto jobDevice = EquipmentJobDevice();
  if (!jobDevice || !m_frmMain) return;
  if (!m_frmAB || !m_oAirManager) platform::Raise(platform::err::ObjectNotSet);
  SubscribeAirBalance();
  const auto data = jobDevice->AirBalanceData();

  long lNumOutlets = data->Outlets()->Count();
  long eFanConfig = 1;
  long lManufacturerID = 1;
  long eInletSize = 0;
  std::shared_ptr<cAWBDevice> device;
  QString sNeuronID;
  bool bLive = GetSelectedLiveDevice(device, sNeuronID);
  if (bLive) {
    eFanConfig = device->VAVFanConfig();
    lManufacturerID = device->VAVBoxType();
    eInletSize = device->VAVInletSize();
    std::shared_ptr<linksvc::LinkDevice> oLive;
    bLive = FindLiveDevice(m_sSelectedID, oLive);
  }
  if (!bLive) {
    ShowCommLost(m_sEquipmentNeuronID);
    bCancel = true;
    return;
  }
  const long ePresetFan = eFanConfig;

  const auto& views = CurrentAWBViews();
  if (!views.createAirBalanceSetup) platform::Raise(platform::err::ObjectRequired);
  const auto setup = views.createAirBalanceSetup();
  if (!setup) platform::Raise(platform::err::ObjectRequired);
  setup->Init(jobDevice->DeviceName(), eFanConfig, lManufacturerID, eInletSize, lNumOutlets);
  if (setup->ShowModal(*m_frmMain) == Flow::Ended) return;
  const bool bOK = setup->OKClicked(eFanConfig, lManufacturerID, eInletSize, lNumOutlets);
  setup->Unload();
  if (!bOK) return;

  if (eFanConfig != ePresetFan) {
    PrimaryAirData& primary = *data->PrimaryAir();
    for (long col = MMain::Number(MaxVelocity); col <= MMain::Number(MinCalibrated); ++col)
      SetRowField(primary, static_cast<AirBalColumn>(col), QString());
  }
  data->Outlets()->setCount(static_cast<int>(lNumOutlets));
  data->setManufacturerID(lManufacturerID);
  data->setFanConfig(eFanConfig);
  data->setInletSize(eInletSize);
  m_frmMain_SaveCurrentJob();

  const bool bIsSeriesBox = data->FanConfig() == kSeriesFan;
  {
    // Only a change of box type made here may clear the stored readings
    // (a grid's first layout never does).
    const QScopedValueRollback<bool> changing(m_bBoxConfigChanging, true);
    (void)m_oAirManager->UpdateBoxConfig(bIsSeriesBox, lNumOutlets);
  }
  if (!m_frmAB || !m_oAirManager) return;

  // The new layout left the grids empty, with the reading columns as the
  // last session left them; the window sets its drive buttons (and whether
  // the readings are complete) from the grids, so they hold the stored
  // readings first: a column a drive opened and nothing was typed into is
  // closed, and its button drives again rather than offering to clear.
  FillAirBalanceGrids(*data);
  const UnitsHelper helper;
  bool bTwoPoint = false;
  m_frmAB->InitAirBalancing(jobDevice->DeviceName(), helper.BoxManufacturerName(data->ManufacturerID()),
                            helper.InletSizeName(data->InletSize()), bIsSeriesBox, QString::number(lNumOutlets),
                            data->ECMUnits(), data->ECMTens(), m_oAirManager->CalibrationReady(bTwoPoint));
  FillAirBalanceGrids(*data);

  const auto window = m_frmAB;
  if (window->ShowModal(*m_frmMain) == Flow::Ended) return;
  QString sUnits, sTens;
  window->GetECMSettings(sUnits, sTens);
  data->setECMUnits(sUnits);
  data->setECMTens(sTens);
  m_frmMain_SaveCurrentJob();

  if (!m_frmMain) return;
  const long lOutlets = data->Outlets()->Count();
  if (lOutlets >= 1 && m_oAirManager) {
    QString sDesignFlow, sPercent;
    m_oAirManager->CalculateDesignAirFlow(sDesignFlow, sPercent);
    m_frmMain->UpdateDesignAirFlow(sDesignFlow, sPercent);
  }
  m_frmMain->setShowResultsGrid(lOutlets >= 1);
}

void cAWBAppMgr::FillAirBalanceGrids(const AirBalanceData& oData) {
  if (oData.FanConfig() == kSeriesFan) LoadPrimaryData(*oData.PrimaryAir());
  for (const auto& outlet : *oData.Outlets())
    if (outlet) LoadOutletData(*outlet);
  LoadVAVTotalData(oData);
}

// --- Loaders ---------------------------------------------------------------------

void cAWBAppMgr::LoadPrimaryData(const PrimaryAirData& oPrimary) {
  if (!m_oAirManager || !m_oUnits) return;
  auto shown = [&](AirBalColumn col) {
    return m_oUnits->FormatValueForDisplay(*CategoryOf(col), *RowField(oPrimary, col));
  };
  m_oAirManager->InitPrimaryData(shown(MaxVelocity), shown(MaxDP), shown(MaxDesign), shown(MaxInitial),
                                 shown(MaxCalibrated), shown(MinDP), shown(MinDesign), shown(MinInitial),
                                 shown(MinCalibrated));
}

void cAWBAppMgr::LoadOutletData(const Outlet& oOutlet) {
  if (!m_oAirManager || !m_oUnits) return;
  auto shown = [&](AirBalColumn col) {
    return m_oUnits->FormatValueForDisplay(*CategoryOf(col), *RowField(oOutlet, col));
  };
  const cAWBUnits& u = *m_oUnits;
  m_oAirManager->InitOutletData(oOutlet.Index(), oOutlet.Location(), u.FormatOutletTypeForDisplay(oOutlet.OutletType()),
                                u.FormatValueForDisplay(ValueCategory::Size, oOutlet.Length()),
                                u.FormatValueForDisplay(ValueCategory::Size, oOutlet.Width()),
                                u.FormatValueForDisplay(ValueCategory::Area, oOutlet.Area()),
                                PlainNumberForDisplay(oOutlet.KFactor()), shown(MaxVelocity), shown(MaxDP),
                                shown(MaxDesign), shown(MaxInitial), shown(MaxCalibrated), shown(MinDP),
                                shown(MinDesign), shown(MinInitial), shown(MinCalibrated));
}

void cAWBAppMgr::LoadVAVTotalData(const AirBalanceData& d) {
  if (!m_oAirManager || !m_oUnits) return;
  auto shown = [&](const QString& saved) { return m_oUnits->FormatValueForDisplay(ValueCategory::Airflow, saved); };
  m_oAirManager->InitVAVTotalData(shown(d.MaxDesignTotal()), shown(d.MinDesignTotal()), shown(d.MaxHoodInitial()),
                                  shown(d.MaxHoodCalibrated()), shown(d.MinHoodInitial()), shown(d.MinHoodCalibrated()),
                                  shown(d.MaxSensorInitial()), shown(d.MaxSensorCalibrated()),
                                  shown(d.MinSensorInitial()), shown(d.MinSensorCalibrated()));
}

// --- Grid edits (stored in the job, saved with the next save) -------------------

void cAWBAppMgr::m_oAirManager_UpdateVAVPrimary(AirBalColumn eType, const QString& sValue) {
  const auto jobDevice = EquipmentJobDevice();
  if (!jobDevice || !m_oUnits || eType < MaxVelocity || eType > MinCalibrated) return;
  SetRowField(*jobDevice->AirBalanceData()->PrimaryAir(), eType,
              m_oUnits->FormatValueForSavedJob(*CategoryOf(eType), sValue));
}

void cAWBAppMgr::m_oAirManager_UpdateVAVOutlet(short iIndex, AirBalColumn eType, const QString& sValue) {
  const auto jobDevice = EquipmentJobDevice();
  if (!jobDevice || !m_oUnits) return;
  const auto outlet = jobDevice->AirBalanceData()->Outlets()->Item(iIndex);
  switch (eType) {
    case Location: outlet->setLocation(sValue); break;
    case OutletType: outlet->setOutletType(m_oUnits->GetOutletTypeFromString(sValue)); break;
    // A number without units: kept in the saved jobs' convention like every number.
    case KFactor: {
      const QString saved = cAWBUnits::FormatNumberForSavedJob(sValue);
      outlet->setKFactor(saved.isEmpty() ? sValue : saved);
      break;
    }
    default:
      if (const auto category = CategoryOf(eType))
        SetOutletField(*outlet, eType, m_oUnits->FormatValueForSavedJob(*category, sValue));
      break;
  }
}

void cAWBAppMgr::m_oAirManager_UpdateVAVTotalCell(AirBalColumn eOutletData, const QString& sValue) {
  const auto jobDevice = EquipmentJobDevice();
  if (!jobDevice || !m_oUnits) return;
  const QString shown = ReadsAsZero(sValue) ? QString() : sValue;
  SetTotalField(*jobDevice->AirBalanceData(), eOutletData,
                m_oUnits->FormatValueForSavedJob(ValueCategory::Airflow, shown));
}

void cAWBAppMgr::m_oAirManager_UpdateVAVSensorCell(AirBalColumn eOutletData, bool bClear) {
  const auto self = shared_from_this();
  QString sShown;
  QString sSaved;
  if (!bClear) {
    std::shared_ptr<cAWBDevice> device;
    QString sNeuronID;
    if (GetSelectedLiveDevice(device, sNeuronID)) {
      bool bValid = false;
      const double flow = device->VAVCurrentAirFlow(bValid);
      sShown = m_oUnits->DisplayFlowValue(bValid, true, flow, m_oSavedJobs->CurrentJobUnits());
      // The job keeps the box's reading itself, not the text rounded for the grid.
      if (bValid) sSaved = m_oUnits->FormatValueForSavedJob(ValueCategory::Airflow, MCommonCEAPI::DoubleText(flow));
    } else {
      ShowCommLost(m_sEquipmentNeuronID);
    }
  }
  if (m_oAirManager) m_oAirManager->UpdateSensorRow(eOutletData, sShown);
  const auto jobDevice = EquipmentJobDevice();
  if (jobDevice) SetSensorField(*jobDevice->AirBalanceData(), eOutletData, sSaved);
}

void cAWBAppMgr::m_oAirManager_ResetAllDataColumns() {
  if (!m_bBoxConfigChanging) return;
  for (long col = MMain::Number(Location); col <= MMain::Number(MinCalibrated); ++col)
    m_frmAB_ClearDataColumn(static_cast<AirBalColumn>(col));
}

// --- Calibration -------------------------------------------------------------------

void cAWBAppMgr::m_oAirManager_UpdateCalibrationActions() {
  const auto self = shared_from_this();
  try {
    std::shared_ptr<cAWBDevice> device;
    QString sNeuronID;
    if (!GetSelectedLiveDevice(device, sNeuronID)) {
      ShowCommLost(m_sEquipmentNeuronID);
      return;
    }
    bool bValid = false;
    const bool bFactoryGain = device->VAVFlowGain(bValid) == 1.0;
    bool bTwoPoint = false;
    const bool bReady = bFactoryGain && m_oAirManager && m_oAirManager->CalibrationReady(bTwoPoint);
    if (m_frmAB) m_frmAB->setAllowCalibrationCalc(bReady, bFactoryGain);
  } catch (const platform::Error&) {
  }
}

void cAWBAppMgr::m_frmAB_CalculateCalibration() {
  if (m_oAirManager) m_oAirManager->InitCalibration();
}

void cAWBAppMgr::m_oAirManager_CalibrateWithValues(long HoodValLow, long HoodValHigh, long UCMValLow, long UCMValHigh) {
  const auto self = shared_from_this();
  const auto job = CurrentJob();
  const auto jobDevice = EquipmentJobDevice();
  if (!job || !jobDevice) return;
  const double perDisplay = jobs::UnitOf(ValueCategory::Airflow, jobs::AirflowUnitsOf(*job->Header())).savedPerUnit;

  QString sKey;
  long lNominal = 0;
  std::shared_ptr<cAWBDevice> device;
  if (GetSelectedLiveDevice(device, sKey)) {
    bool bValid = false;
    lNominal = std::lround(device->VAVNominalFlow(bValid) * perDisplay * kFitScale);
  } else {
    ShowCommLost(m_sEquipmentNeuronID);
  }

  // The readings as stored, in saved-job units: the hood row is the primary
  // row of a series box, else the sum of the outlets (the Total row, or the
  // only outlet).
  const AirBalanceData& data = *jobDevice->AirBalanceData();
  auto hood = [&](AirBalColumn col) -> std::optional<double> {
    if (data.FanConfig() == kSeriesFan) return SavedNumber(*RowField(*data.PrimaryAir(), col));
    double sum = 0;
    int n = 0;
    for (const auto& outlet : *data.Outlets()) {
      const auto value = SavedNumber(*RowField(*outlet, col));
      if (!value) return std::nullopt;
      sum += *value;
      ++n;
    }
    if (n == 0) return std::nullopt;
    return sum;
  };
  long hoodLow = FitReading(HoodValLow, hood(MinInitial), perDisplay);
  const long hoodHigh = FitReading(HoodValHigh, hood(MaxInitial), perDisplay);
  long ucmLow = FitReading(UCMValLow, SavedNumber(data.MinSensorInitial()), perDisplay);
  const long ucmHigh = FitReading(UCMValHigh, SavedNumber(data.MaxSensorInitial()), perDisplay);
  // A hood reading of nothing at minimum airflow gives no second point: the
  // gain is fitted on the maximum alone, without an offset.
  if (hoodLow == 0) hoodLow = ucmLow = -1;

  double dGain = 0;
  double dOffset = 0;
  MMain::CalibrationResult code = MMain::CalibrationResult::Ok;
  if (!MMain::CalcFlowCalibration(hoodLow, ucmLow, hoodHigh, ucmHigh, lNominal, dGain, dOffset, code)) {
    MMain::ShowResMessage(CalibrationMessage(code), QString(), platform::mb::OKOnly);
    return;
  }
  // The offset as the box will hold it once saved, so that it reads the same
  // before Save and after.
  QString sGain = MCommonCEAPI::DoubleText(dGain);
  QString sOffset = MCommonCEAPI::DoubleText(cAWBDevice::HeldFlowOffset(dOffset));
  if (m_frmAB) m_frmAB->UpdateFlowGainOffset(sGain, sOffset);
  if (const auto keyed = job->Devices()->Item(sKey)) {
    keyed->AirBalanceData()->setFlowGain(cAWBUnits::FormatNumberForSavedJob(sGain));
    keyed->AirBalanceData()->setFlowOffset(cAWBUnits::FormatNumberForSavedJob(sOffset));
  }
}

bool cAWBAppMgr::SendCalibration(cAWBDevice& oDevice, const QString& sFlowGain, const QString& sFlowOffset) {
  bool bSent = false;
  try {
    bSent = oDevice.DownloadCalibration(sFlowGain, sFlowOffset);
  } catch (const platform::Error&) {
    bSent = false;
  }
  if (bSent) return true;
  // A value the box cannot hold was refused with its own message, and the
  // device object then keeps the values it had; any other failure is a
  // write that did not get through.
  bool bValid = false;
  const bool bAttempted = oDevice.VAVFlowGain(bValid) == MCommonCEAPI::TextValue(sFlowGain) &&
                          oDevice.VAVFlowOffset(bValid) == MCommonCEAPI::TextValue(sFlowOffset);
  if (bAttempted) ShowCommLost(m_sEquipmentNeuronID);
  return false;
}

void cAWBAppMgr::m_frmAB_DownloadCalibration(QString& sFlowGain, QString& sFlowOffset, bool& bSucceeded) {
  const auto self = shared_from_this();
  std::shared_ptr<cAWBDevice> device;
  QString sNeuronID;
  if (!GetSelectedLiveDevice(device, sNeuronID)) {
    ShowCommLost(m_sEquipmentNeuronID);
    return;
  }
  bool bTwoPoint = false;
  if (!m_oAirManager || !m_oAirManager->CalibrationReady(bTwoPoint)) return;
  // The texts are the window's labels, in the technician's convention.
  const QString sOffset = bTwoPoint ? sFlowOffset : QStringLiteral("0");
  bSucceeded = SendCalibration(*device, sFlowGain, sOffset);
  if (!bSucceeded) return;
  if (const auto job = CurrentJob()) {
    if (const auto keyed = job->Devices()->Item(sNeuronID)) {
      keyed->AirBalanceData()->setFlowGain(cAWBUnits::FormatNumberForSavedJob(sFlowGain));
      keyed->AirBalanceData()->setFlowOffset(cAWBUnits::FormatNumberForSavedJob(sOffset));
    }
  }
}

// --- The window's other events -------------------------------------------------------

void cAWBAppMgr::m_frmAB_OverrideDevice(long eOverride, QString& sPercent) {
  const auto self = shared_from_this();
  std::shared_ptr<cAWBDevice> device;
  QString sNeuronID;
  if (!GetSelectedLiveDevice(device, sNeuronID)) {
    ShowCommLost(m_sEquipmentNeuronID);
    return;
  }
  device->setDeviceOverrideValue(sPercent, static_cast<MMain::OverrideState>(eOverride));
}

void cAWBAppMgr::m_frmAB_RefreshStatus(QString& sAFSensor, QString& sAFSetpoint, QString& sFlowUnits,
                                       QString& sValvePos, QString& sCurrentOverride, QString& sFlowGain,
                                       QString& sFlowOffset) {
  const auto self = shared_from_this();
  std::shared_ptr<cAWBDevice> device;
  QString sNeuronID;
  if (!GetSelectedLiveDevice(device, sNeuronID)) {
    ShowCommLost(m_sEquipmentNeuronID);
    return;
  }
  const jobs::AirflowUnits eUnits = m_oSavedJobs->CurrentJobUnits();
  bool bValid = false;
  double value = device->VAVCurrentAirFlow(bValid);
  sAFSensor = m_oUnits->DisplayFlowValue(bValid, true, value, eUnits);
  value = device->VAVAirflowSetpoint(bValid);
  sAFSetpoint = m_oUnits->DisplayFlowValue(bValid, true, value, eUnits);
  sFlowUnits = m_oUnits->GetUnitsLabel(ValueCategory::Airflow);
  value = device->VAVAirValvePos(bValid);
  sValvePos = m_oUnits->DisplayFlowValue(bValid, true, value, eUnits);

  bool bFailed = false;
  auto step = [&](auto&& fn) {
    try {
      fn();
    } catch (const platform::Error&) {
      bFailed = true;
    }
  };
  step([&] {
    QString sPercent;
    sCurrentOverride = device->VAVAirOverrideStatus(sPercent);
  });
  step([&] {
    const double gain = device->VAVFlowGain(bValid);
    sFlowGain = m_oUnits->DisplayFlowGain(bValid, gain);
  });
  step([&] {
    const double offset = device->VAVFlowOffset(bValid);
    sFlowOffset = m_oUnits->DisplayFlowOffset(bValid, offset);
  });
  if (bFailed) ShowCommLost(m_sEquipmentNeuronID);
}

void cAWBAppMgr::m_frmAB_EnableABColumns(long eAction, bool bIsEnabled) {
  if (m_oAirManager) m_oAirManager->UpdateGridVisible(eAction, bIsEnabled);
}

void cAWBAppMgr::m_frmAB_CheckDataColumn(AirBalColumn eAirflowColumn, bool& bHasData) {
  if (m_oAirManager) bHasData = m_oAirManager->GridColHasData(eAirflowColumn);
}

void cAWBAppMgr::m_frmAB_CheckDeviceComm(bool& bIsComm) { bIsComm = !m_bCommLost; }

void cAWBAppMgr::m_frmAB_ClearDataColumn(AirBalColumn eAirflowColumn) {
  const auto self = shared_from_this();
  if (m_oAirManager) m_oAirManager->ClearGridCol(eAirflowColumn, IsReadingColumn(eAirflowColumn));
  ClearSavedColumn(eAirflowColumn);
}

void cAWBAppMgr::ClearSavedColumn(AirBalColumn eAirflowColumn) {
  const auto jobDevice = EquipmentJobDevice();
  if (!jobDevice) return;
  AirBalanceData& data = *jobDevice->AirBalanceData();
  for (const auto& outlet : *data.Outlets())
    if (outlet) SetOutletField(*outlet, eAirflowColumn, QString());
  ClearTotals(data);
  m_frmMain_SaveCurrentJob();
}

void cAWBAppMgr::m_frmAB_ResetAll() {
  const auto self = shared_from_this();
  const auto jobDevice = EquipmentJobDevice();
  if (!jobDevice || jobDevice->AirBalanceData()->Outlets()->Count() < 1) return;
  // The box is reset with the job: one that does not answer keeps both as they are.
  std::shared_ptr<cAWBDevice> device;
  QString sNeuronID;
  if (!GetSelectedLiveDevice(device, sNeuronID)) {
    ShowCommLost(m_sEquipmentNeuronID);
    return;
  }
  AirBalanceData& data = *jobDevice->AirBalanceData();
  constexpr AirBalColumn kReadings[] = {MaxInitial, MaxCalibrated, MaxDP, MinInitial, MinCalibrated, MinDP};
  for (const auto& outlet : *data.Outlets())
    for (AirBalColumn col : kReadings) SetOutletField(*outlet, col, QString());
  data.setFlowGain(QStringLiteral("1"));
  data.setFlowOffset(QStringLiteral("0"));
  for (AirBalColumn col : {MaxInitial, MaxCalibrated, MinInitial, MinCalibrated}) {
    SetTotalField(data, col, QString());
    SetSensorField(data, col, QString());
  }
  for (AirBalColumn col : kReadings) SetRowField(*data.PrimaryAir(), col, QString());
  m_frmMain_SaveCurrentJob();
  FillAirBalanceGrids(data);

  const bool bIsSeriesBox = data.FanConfig() == kSeriesFan;
  if (m_frmAB)
    m_frmAB->InitAirBalancing(jobDevice->DeviceName(), MMain::GetManufacturerText(data.ManufacturerID()),
                              UnitsHelper().InletSizeName(data.InletSize()), bIsSeriesBox,
                              QString::number(data.Outlets()->Count()), data.ECMUnits(), data.ECMTens(), false);
  (void)SendCalibration(*device, PlainNumberForDisplay(data.FlowGain()), PlainNumberForDisplay(data.FlowOffset()));
  QString sPercent;
  m_frmAB_OverrideDevice(MMain::Number(MMain::OverrideState::AirNormal), sPercent);
}
