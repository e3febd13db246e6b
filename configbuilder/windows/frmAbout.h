#pragma once
// The about box of the configuration builder: its name, description, version
// and the maker's notices, and a button that starts the system-information
// program registered in the settings (HKLM "SOFTWARE\Microsoft\Shared
// Tools\MSINFO" value "PATH", else the folder in "SOFTWARE\Microsoft\Shared
// Tools Location" value "MSINFO" and the program "MSINFO32" in it).
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class frmAbout : public QDialog {
  Q_OBJECT

 public:
  // The program file's description.
  static constexpr const char* FileDescription = "Palix Configuration Builder";

  explicit frmAbout(QWidget* owner = nullptr);

  // The system-information program the settings name; empty when none is
  // registered or its file does not exist.
  static QString SystemInfoPath();

  QLabel* picIcon;
  QLabel* lblProductName;
  QLabel* lblDescription;
  QLabel* lblVersion;
  QLabel* lblCompany;
  QLabel* lblCopyright;
  QLabel* lblAllRights;
  QFrame* LinSep[2];
  QLabel* lblLegal;
  QPushButton* cmdOK;
  QPushButton* cmdSysInfo;

 private:
  void Form_Load();
  void ArrangeControls();
  void cmdOK_Click();
  void cmdSysInfo_Click();
  void StartSystemInfo();
};
