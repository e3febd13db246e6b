#pragma once
// The wizard's network-interface error dialog: says that the network
// interface cannot be used, offers the installed interfaces (without a link
// manager, the LonWorks driver list) and closes with Retry or Close.
// Unloading it stores the chosen interface in the shared LonTalk settings.
#include "common/windows/network_dialogs.h"
#include "flashwizard/engine/ni_error_dialog.h"

class frmNIError : public common::windows::NetworkInterfaceErrorDialog, public NIErrorDialog {
  Q_OBJECT

 public:
  explicit frmNIError(QWidget* owner = nullptr);

  // --- NIErrorDialog ----------------------------------------------------------
  // The link manager whose interfaces to offer; nothing: the LonWorks driver list.
  void InitLink(const std::shared_ptr<linksvc::LinkManager>& oLink) override {
    NetworkInterfaceErrorDialog::InitLink(oLink);
  }
  void ShowModal() override { NetworkInterfaceErrorDialog::ShowModal(); }
  bool m_RetryClicked() const override { return NetworkInterfaceErrorDialog::m_RetryClicked(); }
};
