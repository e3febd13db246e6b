#pragma once
// The balancing tool's live link: opens the link-manager service's link (with
// the network-interface error dialog as retry), runs discovery and looks live
// devices up by device ID or Neuron ID. Discovery is driven by the link's
// events: each device announced is passed on as NewLinkDevice, the end as
// LoadActiveLinkComplete; after CancelDiscovery nothing more is passed on.
#include "balancing/core/awb_views.h"
#include "platform/event.h"

#include <QString>
#include <memory>
#include <vector>

namespace linksvc {
class LinkDevice;
class LinkManager;
}  // namespace linksvc

class cAWBActiveLink : public IAWBViewManager {
 public:
  cAWBActiveLink() = default;
  ~cAWBActiveLink() override;
  cAWBActiveLink(const cAWBActiveLink&) = delete;
  cAWBActiveLink& operator=(const cAWBActiveLink&) = delete;

  // Attaches to the link and opens it; while it is not ready the
  // network-interface error dialog offers Retry. True when the link is ready.
  bool Init();
  // (Re)starts discovery; a reload stops the discovery still running first.
  bool LoadActiveLink(bool bInitialLoad);
  // The live device with that 8-character device ID, or nothing.
  std::shared_ptr<linksvc::LinkDevice> GetActiveDevice(const QString& sDeviceID);
  // The live device (of the link's device list) whose Neuron ID is exactly
  // that one, or nothing; a look-up in the link's index.
  std::shared_ptr<linksvc::LinkDevice> GetGenericLiveDevice(const QString& sNeuronID);
  void CancelDiscovery();
  // Closes the link and lets it go; every failure is ignored.
  void Term() override;

  platform::Event<const QString&, const QString&> NewLinkDevice;  // 1 sDeviceID, sNeuronID
  platform::Event<> LoadActiveLinkComplete;                       // 2

 private:
  void Attach();
  std::shared_ptr<linksvc::LinkManager> m_OWSLink;
  bool m_bCancelled = false;
  std::vector<platform::Subscription> m_linkEvents;
};
