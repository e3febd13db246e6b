#pragma once
// The choice of a job's airflow unit in International System units: litres
// per second, cubic metres per second or cubic metres per minute, by the job
// header's airflow-unit code (0, 1, 2). The caller presets it with Init,
// shows it modal, reads OKClicked and lets it go; its buttons only hide it.
#include <QDialog>
#include <array>

class QPushButton;
class QRadioButton;

class fDlgAirFlowUnits : public QDialog {
 public:
  explicit fDlgAirFlowUnits(QWidget* parent = nullptr);

  // Clears the OK flag and selects the option of the code (0, 1, 2; any
  // other code selects litres per second).
  void Init(long eCurrentUnits);
  // True when OK closed the dialog, with the chosen code in eNewUnits;
  // otherwise eNewUnits is -1.
  bool OKClicked(long& eNewUnits) const;

  std::array<QRadioButton*, 3> optAirFlowUnits{};
  QPushButton* OKButton;
  QPushButton* CancelButton;

 protected:
  // Esc and the close box: Cancel.
  void reject() override;

 private:
  void OKButton_Click();
  void CancelButton_Click();

  bool m_bOK = false;
};
