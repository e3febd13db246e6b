/*
 * Connects the tool to the link-manager service's link. Attach subscribes to its events: each
 * announced device becomes NewLinkDevice and the end of discovery becomes LoadActiveLinkComplete,
 * both dropped while m_bCancelled is set. Init opens the link and, while it is not ready, loops
 * through the network-interface error dialog until the link is ready or Retry is declined.
 * LoadActiveLink clears the flag and starts discovery, CancelDiscovery sets it and stops
 * discovery, and Term closes and releases the link.
 */
#include "balancing/core/cAWBActiveLink.h"

#include "balancing/core/ignoring_failure.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "platform/error.h"

cAWBActiveLink::~cAWBActiveLink() = default;

void cAWBActiveLink::Attach() {
  // Clearing first keeps a repeated Init from leaving older subscriptions that would pass each
  // event on twice.
  m_linkEvents.clear();
  m_OWSLink = linksvc::LinkServicesApp::Global().LinkManager();
  m_linkEvents.push_back(m_OWSLink->AppExitRequired.subscribe([](long) {}));
  m_linkEvents.push_back(m_OWSLink->LinkDiscovered.subscribe([this](bool) {
    if (!m_bCancelled) LoadActiveLinkComplete.raise();
  }));
  m_linkEvents.push_back(m_OWSLink->DeviceAddedToLink.subscribe(
      [this](const QString& sNeuronID, const QString&, const QString& sDeviceID, const QString&) {
        if (m_bCancelled) return;
        NewLinkDevice.raise(sDeviceID, sNeuronID);
        platform::DoEvents();
      }));
}

bool cAWBActiveLink::Init() {
  Attach();
  for (;;) {
    bool bReady = false;
    // A failure of Open or IsReady counts as not ready, so the dialog is offered instead of the
    // failure propagating.
    if (!awb::IgnoringFailure([&] {
          m_OWSLink->Open(0);
          m_OWSLink->IsReady(bReady);
        }))
      bReady = false;
    if (bReady) return true;

    const auto& views = CurrentAWBViews();
    // Without a dialog factory no retry can be offered, so ObjectRequired is raised rather than
    // looping.
    if (!views.createNIError) platform::Raise(platform::err::ObjectRequired);
    bool bRetry = false;
    {
      auto dialog = views.createNIError();
      dialog->InitLink(m_OWSLink);
      dialog->ShowModal();
      bRetry = dialog->m_RetryClicked();
    }  // released here: the dialog stores the interface chosen
    if (!bRetry) return false;
  }
}

bool cAWBActiveLink::LoadActiveLink(bool bInitialLoad) {
  // Resetting the flag lets a new discovery's events through after an earlier CancelDiscovery.
  m_bCancelled = false;
  if (!bInitialLoad) m_OWSLink->StopDiscovery();
  bool bStarted = false;
  m_OWSLink->StartDiscovery(false, 2, bStarted);
  return bStarted;
}

std::shared_ptr<linksvc::LinkDevice> cAWBActiveLink::GetActiveDevice(const QString& sDeviceID) {
  return m_OWSLink ? m_OWSLink->DeviceByID(sDeviceID) : nullptr;
}

std::shared_ptr<linksvc::LinkDevice> cAWBActiveLink::GetGenericLiveDevice(const QString& sNeuronID) {
  if (!m_OWSLink) return nullptr;
  // The link finds its device in any case; the tool takes it only under the
  // Neuron ID exactly as the link gives it.
  auto device = m_OWSLink->DeviceByNeuronID(sNeuronID);
  return device && device->NeuronID() == sNeuronID ? device : nullptr;
}

void cAWBActiveLink::CancelDiscovery() {
  m_bCancelled = true;
  if (m_OWSLink) m_OWSLink->StopDiscovery();
}

void cAWBActiveLink::Term() {
  // The link is fetched from the service again, not from m_OWSLink, so it is closed whether or not
  // Init stored it.
  awb::IgnoringFailure([] {
    auto link = linksvc::LinkServicesApp::Global().LinkManager();
    link->Close();
    linksvc::LinkServicesApp::Global().ReleaseLink();
  });
  m_linkEvents.clear();
  m_OWSLink.reset();
}
