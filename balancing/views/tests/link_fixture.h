#pragma once
// For window tests whose main window loads the device tree on its first
// activation and after Open Another Job: a live link with no devices on it
// (so the lists hold the job's devices only), and a wait until the load has
// ended and the window is enabled again.
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"

#include <QWidget>

namespace awbtest {

class EmptyLink {
 public:
  EmptyLink() {
    lonsim::Network::SetCurrent(lonsim::Network::FromBytes(
        R"({"format":1,"interfaces":[{"name":"LON1","localNeuronId":"04A0B1C20001"}],"devices":[]})", "empty site"));
    helpers::LonTalkSettings().setNetworkInterface("LON1");
  }
  ~EmptyLink() {
    linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  EmptyLink(const EmptyLink&) = delete;
  EmptyLink& operator=(const EmptyLink&) = delete;
};

// Runs the virtual clock until the window's tree load has ended.
inline bool TreeLoaded(platform::ScopedVirtualClock& clock, QWidget* window) {
  return clock->RunUntil([&] { return window && window->isEnabled(); }, 600000);
}

}  // namespace awbtest
