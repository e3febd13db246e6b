#pragma once
// The air-balance set-up dialog: the box's fan configuration, maker and
// inlet size as the manager read them from the box (shown, not to be
// changed), and the number of outlets (1 to 20) the air-balance grids get
// rows for. Its buttons only hide it; the manager reads the result and
// unloads it.
#include "balancing/core/awb_views_airbalance.h"

#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class fAirBalanceSetup : public QDialog, public IAirBalanceSetup {
 public:
  static constexpr int kHelpContext = 470;
  static constexpr long kMaxOutlets = 20;

  fAirBalanceSetup();

  // An out-of-range fan configuration or manufacturer has no option to
  // select and raises error 9.
  void Init(const QString& sDeviceName, long eFanConfig, long lManufacturerID, long eInletSize,
            long lNumOutlets) override;
  Flow ShowModal(IAWBMain& owner) override;
  bool OKClicked(long& eFanConfig, long& lManufacturerID, long& eInletSize, long& lNumOutlets) const override;
  void Unload() override { hide(); }

  // A text of the outlet box that calls for no beep while typed: empty, or a
  // number whose whole value is 0 to 20.
  static bool OutletTextAllowed(const QString& sText);

  std::array<QGroupBox*, 3> fra{};
  std::array<QRadioButton*, 3> optFanConfig{};
  std::array<QRadioButton*, 2> optBoxMfr{};
  QLabel* lblInlet;
  QComboBox* cboInlet;
  QLabel* lblOutlets;
  QLineEdit* txtOutlets;
  std::array<QPushButton*, 3> cmdOKCancelHelp{};

 private:
  void cmdOKCancelHelp_Click(int Index);
  bool AcceptOutlets();
  void txtOutlets_Change();

  bool m_bOKPressed = false;
  long m_eFanConfig = 0;
  long m_lManufacturerID = 0;
  long m_eInletSize = 0;
  long m_lNumOutlets = 0;
  QString m_sBaseCaption;
};
