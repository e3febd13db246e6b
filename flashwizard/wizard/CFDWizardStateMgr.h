#pragma once
// The controller of the flash download wizard: the wizard state, the work of
// each step when it is entered, the validity of a step, the engine's status
// lines on the discovery page, the refusal of other servers and service
// tools, and the one orderly way out.
#include "flashwizard/engine/FDWizardStateMgr.h"
#include "flashwizard/engine/fdw_types.h"
#include "flashwizard/wizard/wizard_types.h"
#include "platform/event.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

class CFDStateMgr;
class frmWizard;

namespace controls {
class ListView;
}

// What a step does after a call that may have ended the wizard (a state
// request, a pump of window messages, a pause, a dialog): the wizard may shut
// down inside any of them, and a step that goes on after that would work on
// released objects. Every such call returns a Flow, which the compiler does
// not let the caller drop.
enum class [[nodiscard]] Flow{GoOn, Ended};

class CFDWizardStateMgr : public IFDWizardStateMgr {
 public:
  CFDWizardStateMgr();
  ~CFDWizardStateMgr() override;

  // Public variables.
  FDWizardState m_eWizardState = FDWizardState::Intro;
  FDWizardState m_ePreviousState = FDWizardState::Intro;
  FDWizardDirection m_eWizardDirection = FDWizardDirection::None;

  bool PalixServerFound() const { return bPalixServerFound_; }
  void setPalixServerFound(bool b) { bPalixServerFound_ = b; }

  void Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) override;
  FDWizardDirection WizardDirection() const { return m_eWizardDirection; }
  FDWizardState WizardState() const { return m_eWizardState; }
  FDWizardState WizardPreviousState() const { return m_ePreviousState; }
  void WizardStateChange(FDWizardState eFDWizardState, FDWizardDirection eFDWDirection, FDWizardState ePreviousStep);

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
  // True once the wizard has shut down.
  bool shutDown() const { return shutDown_; }

 private:
  void FDWSIntro();
  void EnterDiscoverStep();
  void EnterImageStep();
  Flow FDDiscover();
  void ShutDownWizard(bool bError, QString sMsg);
  void ReleaseWizardObjects();
  // The calls a step makes that may end the wizard.
  Flow requestState(FDProgramState state);
  Flow requestStates(std::initializer_list<FDProgramState> states);
  Flow pump();
  Flow pause(int ms);
  // Until the configured interface's driver opens: the interface error
  // dialog, Retry tries again; Close ends the wizard.
  Flow checkNetworkInterface();
  Flow flow() const { return shutDown_ ? Flow::Ended : Flow::GoOn; }

  void m_oFDStateMgrListener_WaitForServerInstall(bool& bWait);
  void m_oFDStateMgrListener_ServerFoundConnect(bool& bConnect, bool& bPermanent);
  void m_oFDStateMgrListener_TerminateApplication(bool& bError, QString& sMsg);
  void m_oFDStateMgrListener_LinkStatus(QString& sMsg);

  bool bPalixServerFound_ = false;
  bool shutDown_ = false;
  std::vector<platform::Subscription> m_oFDStateMgrListener;
};
