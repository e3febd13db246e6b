#pragma once
// The flash download wizard's window: seven pages in one place (one per
// step), the navigation bar and the two timers. It moves between pages
// (GoToWizardState) and keeps the row rules of the target lists; the wizard
// state manager runs the work of each step.
//
// Where to find what: frmWizard.cpp (creation, load, transitions, closing,
// the event boundary), frmWizard_intro.cpp and frmWizard_discover.cpp (pages
// 0 and 1), frmWizard_image.cpp (page 2), frmWizard_targets.cpp (pages 3 and
// 4 with their row rules), frmWizard_download.cpp (pages 5 and 6),
// frmWizard_navbar.cpp (the buttons and their clicks), frmWizard_timers.cpp
// (the start and discovery timers), wizard_layout.h (the pages' common parts).
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/wizard/status_list.h"
#include "flashwizard/wizard/wizard_program.h"
#include "flashwizard/wizard/wizard_types.h"
#include "platform/clock.h"

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class CFDWizardStateMgr;
class frmWizard;

namespace controls {
class ListView;
}

class frmWizard : public QDialog, public IFDWizard {
  Q_OBJECT

 public:
  static constexpr int StepCount = 7;

  frmWizard();
  ~frmWizard() override;

  // --- IFDWizard ---------------------------------------------------------------
  platform::WindowTimer& tmrDiscoveryComplete() override { return tmrDiscoveryComplete_; }
  FDWizardButton& cmdFDWizard(WizardCmd index) override;
  void setMousePointer(MousePointer pointer) override;
  void setS5CancelEnabled(bool enabled) override;
  void addS5StatusLine(const QString& sLine) override;
  void setS5SeqCaption(const QString& sCaption) override;
  void setS5Progress(float fMax, float fValue) override;
  void setS5ProgressEnabled(bool enabled) override;
  bool s4TargetRow(const QString& sKey, QString& sText, QString& sSubItem1) override;
  void Show() override;
  void bringToFront(bool restore) override;

  // --- Controls (named as the design names them) -------------------------------
  QPushButton* button(WizardCmd index) const { return buttons_.at(index); }
  std::array<QFrame*, StepCount> fraStep{};
  wizard::StatusList* lstS1StatusList = nullptr;
  wizard::StatusList* lblS5StatusList = nullptr;
  QLabel* lblS5DwnldSeqStatus = nullptr;
  QProgressBar* pbarS5DwnldSeqStatus = nullptr;
  QPushButton* cmdS5Cancel = nullptr;
  controls::ListView* lvwS3HTargetDevicesList = nullptr;
  controls::ListView* lvwS3NHTargetDevicesList = nullptr;
  controls::ListView* lvwS4TargetDevicesList = nullptr;
  QComboBox* cboS3NHProgramIDs = nullptr;
  QComboBox* cboS2Files = nullptr;
  QPushButton* cmdS2Browse = nullptr;
  QLabel* lblS2FileName = nullptr;
  // The page-2 values (element 1 of each caption and value pair).
  QLabel* lblS2Location = nullptr;
  QLabel* lblS2DevType = nullptr;
  QLabel* lblS2ProgID = nullptr;
  QLabel* lblS2ImgFileType = nullptr;
  QLabel* lblS2Revision = nullptr;
  QLabel* lblS2PlugInAvail = nullptr;
  // "File(s) found:" and the up to three file names of the set.
  std::array<QLabel*, 4> lblS2FilesFound{};
  QLabel* lblS3HTargetDevices = nullptr;
  // The page-4 values (element 1 of each caption and value pair).
  QLabel* lblS4DeviceType = nullptr;
  QLabel* lblS4ImageFile = nullptr;
  QLabel* lblS4ImageFileProgram = nullptr;
  QLabel* lblS4ImageFileRevision = nullptr;
  QLabel* lblS4ImageFileName = nullptr;
  platform::WindowTimer tmrStartApp{1000};

  // --- Window state --------------------------------------------------------------
  FDWizardState currentState() const { return currentState_; }
  bool finishFlag() const { return finishFlag_; }
  bool startTimerMode() const { return startTimerMode_; }
  MousePointer mousePointer() const { return mousePointer_; }
  // The page at the visible position (-1 when none).
  int visiblePage() const;
  bool unloaded() const { return unloaded_; }

  // --- Behaviour -------------------------------------------------------------------
  void GoToWizardState(FDWizardState& eNewState, FDWizardDirection& eDirection);
  void SetNavButtons(FDWizardState eState);
  void SetAllTargetsChecked(bool bCheck);
  void ApplyRowRule(controls::ListView* list, int row, int statusSubItem);
  void UpdateStep3Buttons(controls::ListView* list, int row, int statusSubItem);
  void SortListByColumn(controls::ListView* list, int column);
  // True when the status text is one whose row can never be checked.
  static bool IsBlockedStatus(const QString& status);

  // Handlers.
  void cmdFDWizard_Click(WizardCmd index);
  void tmrStartApp_Timer();
  void Form_KeyDown(int keyCode);

  // Hides the window for good (the wizard's exit).
  void Unload();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // The pages, each in its own file.
  void buildPages();
  void buildIntroPage();
  void buildDiscoverPage();
  void buildImagePage();
  void buildTargetPage(int page);
  void buildConfirmPage();
  void buildDownloadPage();
  void buildNavBar();
  void connectTimers();
  void connectImagePage();
  // A page with the wizard's icon; its body is pageBody(page).
  QFrame* newPage(int index);
  static QVBoxLayout* pageBody(QFrame* page);
  // A button of the cmdFDWizard array.
  QPushButton* newCmdButton(WizardCmd index, const QString& caption, QWidget* parent);
  void Form_Load();
  void placePage(int page, bool visible);
  int pageOfState(FDWizardState state) const;
  FDWizardState stateOfPage(int page) const;
  class Button;
  std::map<WizardCmd, QPushButton*> buttons_;
  std::map<WizardCmd, std::unique_ptr<Button>> adapters_;
  QWidget* pageArea_ = nullptr;
  platform::WindowTimer tmrDiscoveryComplete_{2000};
  std::vector<platform::Subscription> subs_;

  FDWizardState currentState_ = FDWizardState::Intro;
  bool finishFlag_ = false;
  bool startTimerMode_ = false;
  bool inStartTick_ = false;
  bool inBackNext_ = false;
  MousePointer mousePointer_ = MousePointer::Default;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool firstEntryDone_ = false;
};
