#pragma once
// The options dialog of the configuration builder: the start-up folder (the
// folder tree's root, which must exist), the address bar's format and
// whether the association warning is hidden at start. OK stores the three in
// the settings store and hides the dialog; Cancel hides it storing nothing.
// Each opening is a new dialog, destroyed by its opener after the modal show.
#include "configbuilder/workspace/cWinPos.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmOptions : public QDialog {
  Q_OBJECT

 public:
  // Help contexts of the first and the second tab.
  static constexpr int GeneralHelpContext = 3;
  static constexpr int UnitsHelpContext = 4;
  static constexpr int F1Key = 112;

  explicit frmOptions(QWidget* owner = nullptr);
  ~frmOptions() override;

  bool UpdatedEngUnits() const;  // always false: the dialog has no units settings

  QLabel* lblCaption;
  QTabWidget* tabOptions;
  QLabel* lblStartup;
  QLineEdit* txtStartupFolder;
  QPushButton* cmdBrowse;
  QGroupBox* Frame1;
  QRadioButton* optFormat[3];
  QCheckBox* chkHideWarning;
  QPushButton* cmdOkay;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void Form_Unload();
  void Form_KeyDown(int KeyCode);
  void LoadSettings();
  void SetHelpContext();
  void cmdOkay_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void cmdBrowse_Click();
  void txtStartupFolder_GotFocus();

  cWinPos m_oWinPos;
  bool loaded_ = false;
};
