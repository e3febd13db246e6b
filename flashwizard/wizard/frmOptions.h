#pragma once
// The network settings dialog: the network interface and the discovery
// domain (length 0, 1, 3 or 6 bytes and the id in hexadecimal), kept in the
// shared LonTalk settings and stored only on OK.
#include <QDialog>
#include <map>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmOptions : public QDialog {
  Q_OBJECT

 public:
  static constexpr int HelpContext = 610;

  // Loads the dialog from the stored settings.
  explicit frmOptions(QWidget* owner = nullptr);
  ~frmOptions() override;

  QLabel* lblAdvanced = nullptr;
  QComboBox* cboNetworkInterface = nullptr;
  QGroupBox* fraDiscovery = nullptr;
  QLabel* lblDomainLength = nullptr;
  std::map<int, QRadioButton*> optDomainLength;  // indexes 0, 1, 3, 6: the length in bytes
  QLabel* lblDomain = nullptr;
  QLineEdit* txtDomain = nullptr;
  QPushButton* cmdDefaults = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdHelp = nullptr;

  void optDomainLength_Click(int index);
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdDefaults_Click();
  void cmdHelp_Click();

  // A key typed into the domain id: the code to insert, 0 to refuse it.
  static int FilterDomainKey(int keyAscii);
  // The length option a stored id of that many characters selects.
  static int DomainLengthOption(int idLength);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  bool ValidateDomain();
  void selectLength(int index);
};
