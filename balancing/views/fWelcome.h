#pragma once
// The balancing tool's start dialog: lists the saved jobs and lets the
// technician create a job, open or delete a saved one, read the help or
// leave. The application manager makes a new one for each pass of its
// welcome loop.
#include "balancing/core/awb_views.h"

#include "platform/widgets/focus_hand_over.h"

#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace controls {
class ListView;
}

class fWelcome : public platform::widgets::HandsFocusOn<QDialog>, public IWelcome {
 public:
  fWelcome();
  ~fWelcome() override;

  void setJobListData(const JobHeaderList& colSavedJobHeaders) override;
  Flow ShowModal(IAWBMain& owner) override;
  bool OKClicked(QString& sJobName) const override;
  void Unload() override;

  QLabel* imgWelcome;
  std::array<QRadioButton*, 3> optWelcome{};
  QGroupBox* fraWelcome;
  controls::ListView* lvwWelcome;
  QWidget* fraButtons;
  std::array<QPushButton*, 4> cmdOKCancelHelp{};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void InitWelcomeForm();
  int FillJobList();
  void UpdateWelcomeOkButton();
  void NameJobList();
  void Form_Activate();
  void optWelcome_Click(int Index);
  void cmdOKCancelHelp_Click(int Index);
  bool RowSelected() const;

  QWidget* m_body;  // the dialog's controls stand on it; it scrolls on a screen too small for it
  JobHeaderList m_colHeaders;
  bool m_bHeadersSet = false;
  bool m_bFirstActivation = true;
  bool m_bOK = false;
  QString m_sJobName;
  QString m_sBaseFrameCaption;
};
