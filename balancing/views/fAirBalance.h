#pragma once
// The air-balancing window: the technician drives one VAV box to its maximum
// and minimum airflow, types the hood readings into the input grid,
// calculates and saves the flow calibration, records verification readings
// and returns the box to normal. It shows the box's status, refreshed every
// 10 seconds while it is visible, and the ECM motor digits. Every action that
// needs the box, the job or the grid is an event to the application manager.
#include "balancing/core/awb_views_airbalance.h"
#include "platform/clock.h"

#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace controls {
class FlexGrid;
}  // namespace controls

class fAirBalance : public QDialog, public IAirBalance {
 public:
  fAirBalance();
  ~fAirBalance() override;

  void setTag(const QString& sNeuronID) override { m_sTag = sNeuronID; }
  QString Tag() const override { return m_sTag; }
  void InitAirBalancing(const QString& sDeviceName, const QString& sManufacturerID, const QString& sInletSize,
                        bool bIsSeriesBox, const QString& sNumOutlets, const QString& sECMUnits,
                        const QString& sECMTens, bool bEnableCalc) override;
  void setAllowCalibrationCalc(bool bAllowCalc, bool bAllowSave) override;
  void UpdateFlowGainOffset(QString& sFlowGain, QString& sFlowOffset) override;
  void GetECMSettings(QString& sUnits, QString& sTens) const override;
  Flow ShowModal(IAWBMain& owner) override;
  void Unload() override;

  // The drive buttons (functions 0, 1, 4, 5): all back to drive mode, or one
  // toggled between drive and clear mode, driving the box or clearing its
  // column when bPerformAppAction.
  void PerformButtonAction(bool bResetAllToDefault, long eButtonFunction, bool bPerformAppAction);

  QGroupBox* fraSteps;
  std::array<QLabel*, 6> lblStep{};
  std::array<QPushButton*, 7> cmdAction{};  // the drive buttons' Tag property: "Drive" or "Clear"
  std::array<QLabel*, 6> lblEnterOutlet{};  // 0, 1, 4 and 5
  QGroupBox* fraCalibration;
  std::array<QLabel*, 2> lblCalibration{};  // "Flow Gain:", "Flow Offset:"
  QLabel* lblFlowGain;
  QLabel* lblFlowOffset;
  QLabel* lblFlowOffsetUnits;
  QGroupBox* Frame1;
  std::array<QLabel*, 2> lblECM{};  // "Tens:", "Units:"
  QLineEdit* txtECMTens;
  QLineEdit* txtECMUnits;
  QGroupBox* fraStatus;
  std::array<QLabel*, 7> lblStatLabel{};
  std::array<QLabel*, 7> lblStatVal{};
  std::array<QLabel*, 3> lblABUnits{};
  controls::FlexGrid* fgABInput;
  QPushButton* cmdResetScreen;
  QWidget* fraButtons;
  std::array<QPushButton*, 3> cmdOKCancelHelp{};
  platform::WindowTimer tmrRefresh{10000};

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void LayoutSteps();
  void cmdAction_Click(int Index);
  void cmdOKCancelHelp_Click(int Index);
  void cmdResetScreen_Click();
  void tmrRefresh_Timer();
  void txtECM_Change(QLineEdit* box);
  void txtECM_Validate(QLineEdit* box, bool& Cancel);
  // The step buttons' captions and names.
  void NameAction(std::size_t Index);
  void SetActionCaption(std::size_t Index, int StringID);
  QString HeardCalibration() const;
  bool ReturnToNormalAllowed();
  // Before Close: True when the window may go (asking first while the box
  // is driven to its maximum or minimum).
  bool ConfirmClose();
  // One status refresh: RefreshStatus raised, its answers shown.
  void UpdateStatusFromBox();
  static bool IsValidECMDigit(const QString& sText);

  QWidget* m_body;  // the window's controls stand on it; it scrolls on a screen too small for it
  QString m_sBaseCaption;
  QString m_sCurrentOverride;
  bool m_bCalcValuesShown = false;
  QString m_sTag;
  bool m_bValidatingECM = false;
  platform::Subscription m_tick;
};
