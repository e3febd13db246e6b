#pragma once
// The network-interface error dialog: says that the network interface cannot
// be used, offers the installed interfaces and closes with Retry or Close.
// Unloading it stores the chosen interface in the shared LonTalk settings.
#include "flashwizard/engine/ni_error_dialog.h"

#include <QDialog>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
namespace linksvc {
class LinkManager;
}  // namespace linksvc

class frmNIError : public QDialog, public NIErrorDialog {
  Q_OBJECT

 public:
  static constexpr int HelpContext = 210;

  explicit frmNIError(QWidget* owner = nullptr);
  ~frmNIError() override;

  // --- NIErrorDialog ----------------------------------------------------------
  // The link manager whose interfaces to offer; nothing: the LonWorks driver list.
  void InitLink(const std::shared_ptr<linksvc::LinkManager>& oLink) override;
  void ShowModal() override;
  bool m_RetryClicked() const override { return lastButton_ == 1; }

  // Loads the dialog (texts, the configured interface, the interface list);
  // ShowModal loads it when it was not loaded.
  void Form_Load();
  // Stores the chosen interface (also done by the destructor when not done).
  void Unload();

  QLabel* lblNIError = nullptr;
  QComboBox* cboNetworkInterface = nullptr;
  std::array<QPushButton*, 3> cmdNIError{};  // 0 Close, 1 Retry, 2 Help

  void cmdNIError_Click(int index);

  // The title bar's close box: hides the dialog, clicks no button.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillInterfacesFromRegistry();

  std::shared_ptr<linksvc::LinkManager> link_;
  int lastButton_ = -1;
  QString configured_;
  bool loaded_ = false;
  bool unloaded_ = false;
};
