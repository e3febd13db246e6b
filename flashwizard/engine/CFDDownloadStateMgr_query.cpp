// The host-device query: which devices on the link have a host processor.
#include "flashwizard/engine/CFDDownloadStateMgr.h"

#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "outside/flash/flash_services.h"
#include "outside/flash/flash_host_download.h"
#include "outside/link/link_manager.h"
#include "platform/clock.h"
#include "flashwizard/engine/fdw_errors.h"
#include "platform/error.h"

using flashsvc::ExplicitMsgManager;
using flashsvc::FlashHostDownload;
using flashsvc::FSServicesGlobal;
using linksvc::LinkChannel;
using linksvc::LinkNetwork;

// The query's progress calls go through the page's common progress: the range becomes the bar's
// size, each value is shown against it, and queryProgressFull passes -1 as the value.
void CFDDownloadStateMgr::queryProgressRange(int units) { SetProgressRange(static_cast<short>(units)); }
void CFDDownloadStateMgr::queryProgressValue(int value) { SetProgressValue(value); }
void CFDDownloadStateMgr::queryProgressFull() { SetProgressValue(-1); }

bool CFDDownloadStateMgr::showsProgress() const {
  // Only a download run shows the query's progress: the discovery instance
  // has no image set, also when it queries outside a discovery (the
  // reconnect after a download).
  return imageSet_ && programState() != FDProgramState::Discovering;
}

void CFDDownloadStateMgr::QueryHostDevices() {
  // The range is set before anything else, so the bar is ready for the first tick's value. Only a
  // download run with an image set shows it.
  if (showsProgress()) queryProgressRange(kQueryProgressUnits);
  // A fresh empty table replaces the last one. A query that fails therefore leaves an empty table,
  // and IsHostDevice then answers false.
  hostDevices_ = std::make_shared<HostDevices>();

  std::shared_ptr<LinkChannel> channel;
  std::shared_ptr<LinkNetwork> network;
  std::shared_ptr<ExplicitMsgManager> messages;
  std::shared_ptr<FlashHostDownload> host;
  // An error from any step is kept here and raised only after the message manager has been
  // switched off and every object released.
  std::optional<platform::Error> failure;
  try {
    auto fs = FSServicesGlobal::FSServices();
    if (!fs) platform::Raise(platform::err::ObjectNotSet);
    channel = fs->LinkChannel();
    auto link = fs->LinkManager();
    if (!link) platform::Raise(platform::err::ObjectNotSet);
    network = link->LinkSession()->Network();
    messages = std::make_shared<ExplicitMsgManager>();
    messages->Attach(network);
    host = std::make_shared<FlashHostDownload>();
    messages->setActive(true);
    messages->setEnabled(true);
    long serverMode = 0;
    link->ServerMode(serverMode);
    // The host download is told whether the link manager reports server mode 0, and is given the
    // discovery processor type.
    host->Setup(imageSet_, imgInfo_, serverMode == 0, channel, link, true, CFDStateMgr::DiscoveryProcessorType());

    // The wait is cut into 62 ms ticks, with window events let through before each one. The value
    // shown is the tick count: 62 ms gives 1 and 124 ms gives 2. The loop leaves early only when
    // the program state becomes Terminating.
    for (int elapsed = 0; elapsed < kQueryWaitMs;) {
      platform::DoEvents();
      platform::Sleep(kQueryTickMs);
      elapsed += kQueryTickMs;
      if (showsProgress()) queryProgressValue(elapsed / kQueryTickMs);
      if (programState() == FDProgramState::Terminating) break;
    }
    // The table is read from the host download after the wait, also when a cancel cut the wait
    // short.
    hostDevices_ = host->HostDevices();
    if (showsProgress()) queryProgressFull();
  } catch (const std::exception&) {
    // Any exception is turned into the engine's current error, so the caller sees an engine error.
    failure = fdw::CurrentEngineError();
  }
  // Switching the manager off is best effort: an error here is swallowed so it cannot hide the
  // query's own error.
  if (messages) {
    try {
      messages->setActive(false);
      messages->setEnabled(false);
    } catch (const std::exception&) {
    }
  }
  network.reset();
  channel.reset();
  messages.reset();
  host.reset();
  if (failure) throw *failure;
}

bool CFDDownloadStateMgr::IsHostDevice(const QString& sDeviceID) const {
  // A missing or empty table answers false without going to the link manager.
  if (!hostDevices_ || hostDevices_->Count() == 0) return false;
  auto link = CurrentLinkManager();
  // A missing link manager raises instead of answering false.
  if (!link) platform::Raise(platform::err::ObjectNotSet);
  auto device = link->DeviceByID(sDeviceID);
  try {
    if (!device) return false;
    (void)hostDevices_->Item(device->NeuronID());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
