#pragma once
// The create-job dialog: the job header control in create mode over the
// header of the job just opened under a temporary name. OK checks the name
// and the fields and writes them into the header; Cancel after a change asks
// whether to save first.
#include "balancing/core/awb_views.h"

#include "platform/widgets/focus_hand_over.h"

#include <QDialog>
#include <array>

class QPushButton;
class ctlJobHeader;

class fCreateJob : public platform::widgets::HandsFocusOn<QDialog>, public ICreateJob {
 public:
  fCreateJob();
  ~fCreateJob() override;

  void setNewJobObject(const std::shared_ptr<jobs::JobHeader>& oNewJobHeader) override;
  Flow ShowModal(IAWBMain& owner) override;
  bool OKClicked() const override { return m_bOK; }
  // Hides the dialog and lets the header go.
  void Unload() override;

  ctlJobHeader* ctlJobHeaderCreate;
  std::array<QPushButton*, 3> cmdOKCancelHelp{};

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Load();
  void cmdOKCancelHelp_Click(int Index);
  void OKClick();

  std::shared_ptr<jobs::JobHeader> m_oHeader;
  bool m_bOK = false;
};
