#pragma once
// The two network dialogs of the suite's tools, over the shared LonTalk
// settings (outside/helpers/lontalk_settings.h): the network-interface error
// dialog, which offers the installed interfaces and closes with Retry or
// Close, and the network settings dialog, which edits the interface and the
// discovery domain (length 0, 1, 3 or 6 bytes, the id in hexadecimal).
//
// Both dialogs are whole here: controls (the design's names, places and
// "NNN:text" captions, localised on load from the program's string table),
// the interface fill, the domain rules, the key filter and every button. A
// program's dialog is a thin class that derives from one of them and passes
// what its program does differently in a design struct:
//
//   class frmOptions : public common::windows::NetworkSettingsDialog {
//     Q_OBJECT
//    public:
//     explicit frmOptions(QWidget* owner = nullptr)
//         : NetworkSettingsDialog("frmOptions", OptionsDesign(), owner) {}
//   };
//
//   NetworkSettingsDialog::Design OptionsDesign() {
//     NetworkSettingsDialog::Design d;
//     d.icon = QIcon(...);                                   // the program's icon resource
//     d.showHelp = [](QWidget* dlg) { MHelp::ShowFormHelp(dlg); };
//     d.useStringTable = [] { fdw::UseFDWStringTable(); };
//     d.linkManager = [] { return ...; };                    // the program's link services
//     d.storedIdLength = NetworkSettingsDialog::StoredIdLength::Nearest;
//     return d;
//   }
//
// An error dialog that a program's core shows through an interface of its own
// (InitLink, ShowModal, m_RetryClicked) derives from that interface as well
// and forwards its three members to the ones here.
//
// Both dialogs keep no settings of their own: each load reads a new
// LonTalkSettings, and only the error dialog's unload and the settings
// dialog's OK write one. Help contexts are the suite's: 210 and 610.
#include <QDialog>
#include <QIcon>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace linksvc {
class LinkManager;
}  // namespace linksvc

namespace common::windows {

// --- The network-interface error dialog ----------------------------------------

class NetworkInterfaceErrorDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int HelpContext = 210;

  // Without a link manager from InitLink, the dialog lists ...
  enum class WithoutLink {
    // ... the LonWorks driver list of the registry, "PIPE" included; a driver
    // whose first four characters are the configured name shows that name.
    DriverList,
    // ... nothing: loading raises error 91 to the code that shows the dialog.
    Fails,
  };

  struct Design {
    // Opens the program's help file at the dialog's help context.
    std::function<void(QWidget* dialog)> showHelp;
    // Makes the program's string table the one the localiser reads (texts
    // 740, 741, 113, 742 and 112).
    std::function<void()> useStringTable;
    WithoutLink withoutLink = WithoutLink::Fails;
  };

  // Builds the dialog (objectName given); InitLink and then Form_Load or
  // ShowModal load it.
  NetworkInterfaceErrorDialog(const char* objectName, Design design, QWidget* owner);
  ~NetworkInterfaceErrorDialog() override;

  // The link manager whose interfaces the dialog offers (asked again for
  // each item), or none.
  void InitLink(const std::shared_ptr<linksvc::LinkManager>& oLink);
  // Loads the dialog when it was not loaded and shows it modally; Close,
  // Retry and the close box end the show.
  void ShowModal();
  // True when the last button clicked was Retry.
  bool m_RetryClicked() const { return lastButton_ == 1; }

  // Loads the dialog (texts, the configured interface, the interface list), once.
  void Form_Load();
  // Stores the combo box's text as the network interface, whichever way the
  // dialog closed; an empty text (no interface listed) keeps the stored one.
  // The destructor unloads a dialog not unloaded.
  void Unload();

  QLabel* lblNIError = nullptr;
  QComboBox* cboNetworkInterface = nullptr;
  std::array<QPushButton*, 3> cmdNIError{};  // 0 Close (cancel), 1 Retry (default), 2 Help

  // Remembers the button; Close and Retry hide the dialog, Help opens help.
  void cmdNIError_Click(int index);
  // The close box: hides the dialog, clicks no button.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillInterfacesFromRegistry();

  Design design_;
  std::shared_ptr<linksvc::LinkManager> link_;
  int lastButton_ = -1;
  QString configured_;
  bool loaded_ = false;
  bool unloaded_ = false;
};

// --- The network settings dialog -----------------------------------------------

class NetworkSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int HelpContext = 610;
  // The offered domain lengths in bytes: the indexes of optDomainLength.
  static constexpr std::array<int, 4> kDomainLengths{0, 1, 3, 6};

  // How a stored domain id picks its length option on load.
  enum class StoredIdLength {
    // The nearest offered length (the longer of two equally near) is
    // checked; an id of exactly that length runs its click, any other
    // is shown as it stands.
    Nearest,
    // The option whose index is half the id's length, rounded half to even,
    // is selected and its click runs (13 characters: length 6, cut to 12);
    // an index that is no option checks none and shows the id as it stands.
    HalfToEven,
  };

  struct Design {
    QIcon icon;  // the window's icon
    // Opens the program's help file at the dialog's help context.
    std::function<void(QWidget* dialog)> showHelp;
    // Makes the program's string table the one the localiser reads (texts
    // 2600, 2640, 168, 2660, 2670, 2695, 150, 151 and 152).
    std::function<void()> useStringTable;
    // The link manager of the program's link services; none, or an error,
    // shows the configured interface alone in a disabled combo box.
    std::function<std::shared_ptr<linksvc::LinkManager>()> linkManager;
    StoredIdLength storedIdLength = StoredIdLength::Nearest;
  };

  // Builds and loads the dialog from the stored settings.
  NetworkSettingsDialog(const char* objectName, Design design, QWidget* owner);
  ~NetworkSettingsDialog() override;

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

  // The id takes at most two characters a byte of the length and is cut to
  // them; length 0 empties and disables it.
  void optDomainLength_Click(int index);
  // A valid domain: stores interface and id when either changed, and hides
  // the dialog; otherwise "Invalid DSN entry." and the dialog stays.
  void cmdOK_Click();
  void cmdCancel_Click();
  // Length 0 and an empty id; nothing is stored until OK.
  void cmdDefaults_Click();
  void cmdHelp_Click();

  // A key typed into the domain id: hexadecimal digits (a to f as A to F),
  // Backspace and Enter pass; the code to insert, 0 to refuse it.
  static int FilterDomainKey(int keyAscii);
  // The length option a stored id of that many characters picks, if any.
  static std::optional<int> StoredLengthOption(int idLength, StoredIdLength rule);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  bool ValidateDomain();
  void selectLength(int index);
  // Tab enters the lengths at the one that is set (the first when none is);
  // the arrows move among them.
  void tabStopOnCheckedLength();
  // The id box's key handler: true when the key was taken.
  bool txtDomain_KeyPress(const QKeyEvent& key);

  Design design_;
};

}  // namespace common::windows
