#pragma once
// The flash download wizard's window: seven pages in one place (one per
// step), the navigation bar and the two timers. It moves between pages
// (GoToWizardState) and keeps the row rules of the target lists; the wizard
// state manager runs the work of each step.
#include "flashwizard/engine/FDWizard.h"
#include "platform/clock.h"

#include <QDialog>
#include <QPixmap>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class CFDWizardStateMgr;
class frmWizard;

namespace controls {
class ListView;
}

namespace wizard {

// The wizard window and state manager of the running program (through the
// start-up accessors); empty when there are none.
std::shared_ptr<frmWizard> WizardWindow();
std::shared_ptr<CFDWizardStateMgr> WizardStateMgr();

// Ending the program "at once": the window has been unloaded; the handler
// leaves the message loop (QCoreApplication::exit by default; tests record).
// The program's icon (the window icon of its dialogs).
QPixmap ProgramIcon();

void SetEndProgramHandler(std::function<void()> handler);
void EndProgram();
bool ProgramEnded();
void ResetProgramEnded();

}  // namespace wizard

class frmWizard : public QDialog, public IFDWizard {
  Q_OBJECT

 public:
  static constexpr int StepCount = 7;
  // Directions of a transition.
  static constexpr int DirNone = 0;
  static constexpr int DirBack = 1;
  static constexpr int DirNext = 2;
  // cmdFDWizard indexes.
  static constexpr int Help = 0, Cancel = 1, Back = 2, Next = 3, Download = 4, Finish = 5;
  static constexpr int S3HSelectAll = 6, S3HClearAll = 7, S3NHSelectAll = 8, S3NHClearAll = 9, Settings = 10;
  // Mouse pointers.
  static constexpr int ArrowHourglass = 13;

  frmWizard();
  ~frmWizard() override;

  // --- IFDWizard ---------------------------------------------------------------
  platform::WindowTimer& tmrDiscoveryComplete() override { return tmrDiscoveryComplete_; }
  FDWizardButton& cmdFDWizard(int index) override;
  void setMousePointer(int pointer) override;
  void Show() override;
  void bringToFront(bool restore) override;

  // --- Controls (named as the design names them) -------------------------------
  QPushButton* button(int index) const { return buttons_.at(index); }
  std::array<QFrame*, StepCount> fraStep{};
  QListWidget* lstS1StatusList = nullptr;
  QListWidget* lblS5StatusList = nullptr;
  QLabel* lblS5DwnldSeqStatus = nullptr;
  QProgressBar* pbarS5DwnldSeqStatus = nullptr;
  QPushButton* cmdS5Cancel = nullptr;
  controls::ListView* lvwS3HTargetDevicesList = nullptr;
  controls::ListView* lvwS3NHTargetDevicesList = nullptr;
  controls::ListView* lvwS4TargetDevicesList = nullptr;
  QComboBox* cboS3NHProgramIDs = nullptr;
  QComboBox* cboS2Files = nullptr;
  QPushButton* cmdS2Browse = nullptr;
  QLabel* lblS3HTargetDevices = nullptr;
  platform::WindowTimer tmrStartApp{1000};

  // --- Window state --------------------------------------------------------------
  int currentState() const { return currentState_; }
  bool finishFlag() const { return finishFlag_; }
  bool startTimerMode() const { return startTimerMode_; }
  int mousePointer() const { return mousePointer_; }
  // The page at the visible position (-1 when none).
  int visiblePage() const;
  bool unloaded() const { return unloaded_; }

  // --- Behaviour -------------------------------------------------------------------
  void GoToWizardState(int& eNewState, int& eDirection);
  void SetNavButtons(int eState);
  void SetAllTargetsChecked(bool bCheck);
  void ApplyRowRule(controls::ListView* list, int row, int statusSubItem);
  void UpdateStep3Buttons(controls::ListView* list, int row, int statusSubItem);
  void SortListByColumn(controls::ListView* list, int column);
  // True when the status text is one whose row can never be checked.
  static bool IsBlockedStatus(const QString& status);

  // Handlers.
  void cmdFDWizard_Click(int index);
  void tmrStartApp_Timer();
  void Form_KeyDown(int keyCode);

  // Hides the window for good (the wizard's exit).
  void Unload();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void buildPages();
  void buildNavBar();
  QFrame* newPage(int index);
  void Form_Load();
  void placePage(int page, bool visible);
  int pageOfState(int state) const;
  int stateOfPage(int page) const;
  // Runs fn at a window-event boundary: an error the handler does not catch
  // is reported and ends the wizard as an unhandled error would.
  void guarded(const std::function<void()>& fn);

  class Button;
  std::map<int, QPushButton*> buttons_;
  std::map<int, std::unique_ptr<Button>> adapters_;
  QWidget* pageArea_ = nullptr;
  platform::WindowTimer tmrDiscoveryComplete_{2000};
  std::vector<platform::Subscription> subs_;

  int currentState_ = 0;
  bool finishFlag_ = false;
  bool startTimerMode_ = false;
  bool inStartTick_ = false;
  bool inBackNext_ = false;
  int mousePointer_ = 0;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool firstEntryDone_ = false;
};
