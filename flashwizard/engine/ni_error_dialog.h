#pragma once
// The network-interface error dialog as the engine shows it when the link
// manager reports that the network interface failed: it lists the link
// manager's interfaces and offers Retry or Close.
#include <memory>

namespace linksvc {
class LinkManager;
}  // namespace linksvc

class NIErrorDialog {
 public:
  virtual ~NIErrorDialog() = default;
  virtual void InitLink(const std::shared_ptr<linksvc::LinkManager>& oLinkManager) = 0;
  // Shows the dialog modally.
  virtual void ShowModal() = 0;
  // True when the technician chose Retry.
  virtual bool m_RetryClicked() const = 0;
};
