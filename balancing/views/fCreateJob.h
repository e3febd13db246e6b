#pragma once
// The create-job dialog: the new job's name, written into the header it is
// handed. (The header's further fields come with the job header control.)
#include "balancing/core/awb_views.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class fCreateJob : public QDialog, public ICreateJob {
 public:
  fCreateJob();

  void setNewJobObject(const std::shared_ptr<jobs::JobHeader>& oNewJobHeader) override;
  Flow ShowModal(IAWBMain& owner) override;
  bool OKClicked() const override { return m_bOK; }
  void Unload() override { hide(); }

  QLabel* lblJobName;
  QLineEdit* txtJobName;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 private:
  void cmdOK_Click();

  std::shared_ptr<jobs::JobHeader> m_oHeader;
  bool m_bOK = false;
};
