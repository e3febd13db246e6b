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
#include "platform/controls/accessible_event.h"

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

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

namespace wizard {

// A control of one of the wizard's pages. A page is built when it first
// shows, or before that when one of its controls is first reached (by the
// state manager, the engine or a test): the controls of a page never reached
// cost the start nothing.
template <typename T>
class OnPage {
 public:
  OnPage(frmWizard* window, int page) : window_(window), page_(page) {}
  OnPage(const OnPage&) = delete;
  OnPage& operator=(const OnPage&) = delete;
  // Set by the page as it builds.
  OnPage& operator=(T* control) {
    control_ = control;
    return *this;
  }
  T* get() const;
  operator T*() const { return get(); }
  T* operator->() const { return get(); }

 private:
  frmWizard* window_;
  int page_;
  T* control_ = nullptr;
};

// An array of controls of one page, built as OnPage's are.
template <typename T, std::size_t N>
class OnPageArray {
 public:
  OnPageArray(frmWizard* window, int page) : window_(window), page_(page) {}
  OnPageArray(const OnPageArray&) = delete;
  OnPageArray& operator=(const OnPageArray&) = delete;
  T*& operator[](std::size_t i);

 private:
  frmWizard* window_;
  int page_;
  std::array<T*, N> controls_{};
};

}  // namespace wizard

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
  // The pages are all there from the start; the controls of each (those
  // below too) from when it first shows or one of them is first reached.
  QPushButton* button(WizardCmd index) const;
  std::array<QFrame*, StepCount> fraStep{};
  wizard::OnPage<wizard::StatusList> lstS1StatusList{this, 1};
  wizard::OnPage<wizard::StatusList> lblS5StatusList{this, 6};
  wizard::OnPage<QLabel> lblS5DwnldSeqStatus{this, 6};
  wizard::OnPage<QProgressBar> pbarS5DwnldSeqStatus{this, 6};
  wizard::OnPage<QPushButton> cmdS5Cancel{this, 6};
  wizard::OnPage<controls::ListView> lvwS3HTargetDevicesList{this, 3};
  wizard::OnPage<controls::ListView> lvwS3NHTargetDevicesList{this, 4};
  wizard::OnPage<controls::ListView> lvwS4TargetDevicesList{this, 5};
  wizard::OnPage<QComboBox> cboS3NHProgramIDs{this, 4};
  wizard::OnPage<QComboBox> cboS2Files{this, 2};
  wizard::OnPage<QPushButton> cmdS2Browse{this, 2};
  wizard::OnPage<QLabel> lblS2FileName{this, 2};
  // The page-2 values (element 1 of each caption and value pair).
  wizard::OnPage<QLabel> lblS2Location{this, 2};
  wizard::OnPage<QLabel> lblS2DevType{this, 2};
  wizard::OnPage<QLabel> lblS2ProgID{this, 2};
  wizard::OnPage<QLabel> lblS2ImgFileType{this, 2};
  wizard::OnPage<QLabel> lblS2Revision{this, 2};
  wizard::OnPage<QLabel> lblS2PlugInAvail{this, 2};
  // "File(s) found:" and the up to three file names of the set.
  wizard::OnPageArray<QLabel, 4> lblS2FilesFound{this, 2};
  wizard::OnPage<QLabel> lblS3HTargetDevices{this, 3};
  // The page-4 values (element 1 of each caption and value pair).
  wizard::OnPage<QLabel> lblS4DeviceType{this, 5};
  wizard::OnPage<QLabel> lblS4ImageFile{this, 5};
  wizard::OnPage<QLabel> lblS4ImageFileProgram{this, 5};
  wizard::OnPage<QLabel> lblS4ImageFileRevision{this, 5};
  wizard::OnPage<QLabel> lblS4ImageFileName{this, 5};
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
  void tmrStillDiscovering_Timer();
  void Form_KeyDown(int keyCode);

  // Hides the window for good (the wizard's exit).
  void Unload();

  // Builds the page's controls, unless they are built already.
  void BuildPage(int page);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // The pages, each in its own file: the frames of all of them, then the
  // controls of one (BuildPage).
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
  void makePageFrame(int index, const QPixmap& icon);
  QFrame* newPage(int index) { return fraStep[index]; }
  static QVBoxLayout* pageBody(QFrame* page);
  // A button of the cmdFDWizard array.
  QPushButton* newCmdButton(WizardCmd index, const QString& caption, QWidget* parent);
  void Form_Load();
  void placePage(int page, bool visible);
  int pageOfState(FDWizardState state) const;
  // Tells a reader the page's heading, or the rest of its texts.
  void announcePage(int page, bool heading);
  // The page of a button of the cmdFDWizard array; -1 for the navigation
  // bar's.
  static int pageOfButton(WizardCmd index);
  FDWizardState stateOfPage(int page) const;
  class Button;
  std::map<WizardCmd, QPushButton*> buttons_;
  std::map<WizardCmd, std::unique_ptr<Button>> adapters_;
  QWidget* pageArea_ = nullptr;
  // The body the pages and the buttons' row stand on, fitted to the screen
  // with the page shown (-1: none yet).
  QWidget* body_ = nullptr;
  void fitToScreen(int shown);
  platform::WindowTimer tmrDiscoveryComplete_{2000};
  // Counts from the discovery page's last line: a discovery that adds none
  // for a while says its last one again, so a reader knows it goes on.
  platform::WindowTimer tmrStillDiscovering_{5000};
  std::vector<platform::Subscription> subs_;

  FDWizardState currentState_ = FDWizardState::Intro;
  bool finishFlag_ = false;
  bool startTimerMode_ = false;
  bool inStartTick_ = false;
  bool inBackNext_ = false;
  // While Back or Next runs, until its step has said its page's heading: the
  // focus the click gave to Help is told a reader after the heading.
  std::optional<controls::FocusToldLater> focusToldAfterHeading_;
  MousePointer mousePointer_ = MousePointer::Default;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool firstEntryDone_ = false;
  std::array<bool, StepCount> pageBuilt_{};
};

template <typename T>
T* wizard::OnPage<T>::get() const {
  window_->BuildPage(page_);
  return control_;
}

template <typename T, std::size_t N>
T*& wizard::OnPageArray<T, N>::operator[](std::size_t i) {
  window_->BuildPage(page_);
  return controls_.at(i);
}
