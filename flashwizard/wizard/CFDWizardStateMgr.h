#pragma once
// The controller of the flash download wizard: the wizard state, the work of
// each step when it is entered, the validity of a step, the engine's status
// lines on the discovery page, the refusal of other servers and service
// tools, and the one orderly way out.
#include "flashwizard/engine/FDWizardStateMgr.h"
#include "platform/event.h"

#include <QString>
#include <memory>
#include <vector>

class CFDStateMgr;
class frmWizard;

namespace controls {
class ListView;
}

class CFDWizardStateMgr : public IFDWizardStateMgr {
 public:
  // Wizard states.
  static constexpr int Intro = 0, Discover = 1, Image = 2, Targets = 3, Confirm = 4, DownloadStep = 5, Exit = 6;

  CFDWizardStateMgr();
  ~CFDWizardStateMgr() override;

  // Public variables.
  int m_eWizardState = Intro;
  int m_ePreviousState = Intro;
  int m_eWizardDirection = 0;

  bool PalixServerFound() const { return bPalixServerFound_; }
  void setPalixServerFound(bool b) { bPalixServerFound_ = b; }

  void Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) override;
  int WizardDirection() const { return m_eWizardDirection; }
  int WizardState() const { return m_eWizardState; }
  int WizardPreviousState() const { return m_ePreviousState; }
  void WizardStateChange(int eFDWizardState, int eFDWDirection, int ePreviousStep);

  bool Step0IsValid() const;
  bool Step1IsValid() const { return true; }
  // Image selection and target selection come with their own pages; until
  // then no image set is chosen, so the image page cannot be left by Next.
  bool Step2IsValid() const { return false; }
  int Step3Frame() const { return 3; }
  controls::ListView* Step3ListView() const;
  bool Step3EnableNext() const;
  bool Step3IsValid() const { return false; }
  int Step4Frame() const { return 5; }
  bool Step4IsValid() const { return true; }
  int Step5Frame() const { return 6; }

  // Internal operations the program calls directly.
  void CloseWizard();
  void AddWizardStatusLine(const QString& sMsg) override;

  // Whether the event subscription is attached.
  bool listening() const { return !m_oFDStateMgrListener.empty(); }

 private:
  void FDWSIntro();
  void EnterDiscoverStep();
  void EnterImageStep();
  void FDDiscover();
  void ShutDownWizard(bool bError, QString sMsg);
  void ReleaseWizardObjects();
  void requestState(int state);

  void m_oFDStateMgrListener_WaitForServerInstall(bool& bWait);
  void m_oFDStateMgrListener_ServerFoundConnect(bool& bConnect, bool& bPermanent);
  void m_oFDStateMgrListener_TerminateApplication(bool& bError, QString& sMsg);
  void m_oFDStateMgrListener_LinkStatus(QString& sMsg);

  bool bPalixServerFound_ = false;
  bool shutDown_ = false;
  std::vector<platform::Subscription> m_oFDStateMgrListener;
};
