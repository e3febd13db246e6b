#pragma once
// The balancing tool's network-interface error dialog: says that the network
// interface cannot be used, offers the link manager's interfaces and closes
// with Retry or Close. Without a link manager it does not load (error 91 to
// the code that shows it). Unloading it stores the chosen interface in the
// shared LonTalk settings.
#include "balancing/core/awb_views.h"
#include "common/windows/network_dialogs.h"

class fDlgNIError : public common::windows::NetworkInterfaceErrorDialog, public IDlgNIError {
  Q_OBJECT

 public:
  explicit fDlgNIError(QWidget* owner = nullptr);

  // --- IDlgNIError --------------------------------------------------------------
  void InitLink(const std::shared_ptr<linksvc::LinkManager>& oLink) override {
    NetworkInterfaceErrorDialog::InitLink(oLink);
  }
  void ShowModal() override { NetworkInterfaceErrorDialog::ShowModal(); }
  bool m_RetryClicked() const override { return NetworkInterfaceErrorDialog::m_RetryClicked(); }
};
