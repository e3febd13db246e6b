// The manager's handling of the Equipment tab: the device selected in the
// tree shown on the tab (with the air-balance results the job holds for a
// VAV box), and the box's setpoints re-read and sent. Setpoints live on the
// box only: nothing here writes them to the job, and loading the tab saves
// nothing.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_views_airbalance.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/cAWBDevice.h"
#include "common/MCommonCEAPI.h"
#include "outside/jobs/job_model.h"
#include "platform/error.h"
#include "platform/msgbox.h"

namespace {

using jobs::ValueCategory;

// "Device Stopped Communicating Error", naming the device by its Neuron ID
// in pairs ("01-23-45-67-89-AB").
void ShowDeviceStoppedCommunicating(const QString& sNeuronID) {
  MMain::ShowResMessage(3078,
                        MMain::LoadResText(3079).replace(QLatin1Char('|'), MCommonCEAPI::FormatHexPairs(sNeuronID)),
                        platform::mb::OKOnly + platform::mb::Exclamation);
}

}  // namespace

void cAWBAppMgr::LoadVAVTab() {
  if (!m_oTreeManager || !m_frmMain || !m_oSavedJobs) return;
  const auto job = CurrentJob();
  if (!job) return;
  bool bIsOnline = false;
  const bool bIsVAV = m_oTreeManager->SelectedNodeType(bIsOnline) == AWBNodeType::VAVDevice;

  // A VAV box starts its air-balance objects afresh.
  std::shared_ptr<IAWBAirBalGrid> oGrid;
  if (bIsVAV) {
    m_oAirManager.reset();
    if (m_frmAB) {
      auto previous = std::move(m_frmAB);
      m_frmAB.reset();
      previous->Unload();
    }
    const AWBViews& views = CurrentAWBViews();
    if (views.createAirBalance) {
      auto window = views.createAirBalance();
      if (window && views.createAirBalGrid) {
        oGrid = views.createAirBalGrid(*m_frmMain, *window);
        m_oAirManager = oGrid;
      }
      m_frmAB = std::move(window);
    }
    SubscribeAirBalance();
  } else {
    oGrid = m_oAirManager;
  }

  std::shared_ptr<cAWBDevice> oDevice;
  std::shared_ptr<jobs::JobDevice> oJobDevice;
  if (bIsOnline) {
    QString sNeuronID;
    (void)GetSelectedLiveDevice(oDevice, sNeuronID);
    m_sEquipmentNeuronID = sNeuronID;
    if (!oDevice) {
      oDevice = std::make_shared<cAWBDevice>();
      oDevice->setUnitConverter(m_oUnits);
    }
    oJobDevice = job->Devices()->Item(m_sEquipmentNeuronID);
  } else {
    oJobDevice = job->Devices()->Item(m_sSelectedID);
    oDevice = std::make_shared<cAWBDevice>();
    oDevice->setUnitConverter(m_oUnits);
  }
  // A device the job does not hold (one gone from the link before it was
  // recorded) is shown as the object stands.
  if (oJobDevice) {
    oDevice->setOfflineDevice(oJobDevice);
    m_sEquipmentNeuronID = oDevice->NeuronID();
  }
  // The air-balancing window names the device shown (an offline box's too,
  // whose Neuron ID is known only from the job).
  if (m_frmAB) m_frmAB->setTag(m_sEquipmentNeuronID);

  const jobs::AirflowUnits eJobUnits = m_oSavedJobs->CurrentJobUnits();
  const QString sFlowUnits = m_oUnits ? m_oUnits->GetUnitsLabel(ValueCategory::Airflow) : QString();
  m_frmMain->setVAVTabData(bIsVAV, bIsOnline, eJobUnits, sFlowUnits, oDevice);
  if (!m_frmMain) return;

  bool bShowResults = false;
  if (oJobDevice && oGrid) {
    const auto label = [this](ValueCategory eCat) { return m_oUnits ? m_oUnits->GetUnitsLabel(eCat) : QString(); };
    if (oDevice->VAVDeviceHasGridData()) {
      bool bValid = false;
      long lOutlets = oDevice->VAVOutletsQuantity(bValid);
      if (!bValid) lOutlets = 0;
      const long lResult = oGrid->InitAirBalanceGrids(m_oUnits, oDevice->VAVIsSeriesBox(), lOutlets, eJobUnits,
                                                      sFlowUnits, label(ValueCategory::Size),
                                                      label(ValueCategory::Area), label(ValueCategory::Velocity),
                                                      label(ValueCategory::AirDP));
      if (lResult == 0) {
        FillAirBalanceGrids(*oJobDevice->AirBalanceData());
        QString sDesignFlow;
        QString sPercentOfDesignFlow;
        oGrid->CalculateDesignAirFlow(sDesignFlow, sPercentOfDesignFlow);
        m_frmMain->UpdateDesignAirFlow(sDesignFlow, sPercentOfDesignFlow);
        bShowResults = true;
      }
    } else if (oJobDevice->IsVAV()) {
      (void)oGrid->InitAirBalanceGrids(m_oUnits, false, 0, eJobUnits, sFlowUnits, label(ValueCategory::Size),
                                       label(ValueCategory::Area), label(ValueCategory::Velocity),
                                       label(ValueCategory::AirDP));
    }
  }
  if (m_frmMain) m_frmMain->setShowResultsGrid(bShowResults);
}

void cAWBAppMgr::m_frmMain_UploadSetpoints(std::shared_ptr<cAWBDevice>& oDevice, jobs::AirflowUnits& eJobUnits,
                                           bool& bCancel) {
  QString sNeuronID;
  if (GetSelectedLiveDevice(oDevice, sNeuronID)) {
    eJobUnits = m_oSavedJobs ? m_oSavedJobs->CurrentJobUnits() : jobs::AirflowUnits::Cfm;
    bCancel = false;
    return;
  }
  ShowDeviceStoppedCommunicating(sNeuronID.isEmpty() ? m_sEquipmentNeuronID : sNeuronID);
  bCancel = true;
}

void cAWBAppMgr::m_frmMain_DownloadSetpoints(const QString& sMinFlow, const QString& sMaxFlow,
                                             const QString& sMinHeatFlow, const QString& sMaxHeatFlow,
                                             bool& bSucceeded) {
  std::shared_ptr<cAWBDevice> oDevice;
  QString sNeuronID;
  if (!GetSelectedLiveDevice(oDevice, sNeuronID)) {
    ShowDeviceStoppedCommunicating(sNeuronID.isEmpty() ? m_sEquipmentNeuronID : sNeuronID);
    bSucceeded = false;
    return;
  }
  // The texts are read as they were shown (the locale's convention, its
  // grouping included), so "1,200" sends 1200.
  bool bValid = false;
  oDevice->setVAVMinFlow(bValid, MCommonCEAPI::TextValue(sMinFlow));
  oDevice->setVAVMaxFlow(bValid, MCommonCEAPI::TextValue(sMaxFlow));
  oDevice->setVAVMinHeatFlow(bValid, MCommonCEAPI::TextValue(sMinHeatFlow));
  oDevice->setVAVMaxHeatFlow(bValid, MCommonCEAPI::TextValue(sMaxHeatFlow));
  // A box that stops answering between the probe and the write refuses it:
  // that is a send that failed, not an error of the program.
  try {
    bSucceeded = oDevice->DownloadSetpoints();
  } catch (const platform::Error&) {
    bSucceeded = false;
  }
}
