/*
 * Runs the simulated link: it opens the configured network interface, discovers the devices on it,
 * takes back devices that left, and queues removals and additions until a device answers.
 * LinkManager keeps its state in Impl, where found holds the devices in the order they were first
 * found. A generation counter, raised by every new discovery, by StopDiscovery and by Close, lets
 * any posted step or retry of an older run see that it is stale and stop. Discovery moves one
 * device per message-loop turn through post, which runs work only while the manager is alive.
 * Every listener event is followed by a generation check, because a listener may stop or restart
 * the link. LinkServicesApp holds the program's one manager and closes it when it is released.
 */
#include "outside/link/link_manager.h"

#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/lonworks_drivers.h"
#include "outside/link/link_service.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/process_state.h"

#include <QHash>
#include <QSet>
#include <map>

namespace linksvc {

namespace {

// Link states.
constexpr long kClosed = 0, kOpen = 2, kDiscovering = 5, kDiscovered = 6, kTakingBack = 7;

// How long the link waits for servers to answer its search.
constexpr int kServerSearchMs = 300;
// The link's database takes this long to note a removal or an addition
// after the device answered.
constexpr int kConfirmMs = 40;
// A queued removal or addition is asked again this often, this many times.
constexpr int kQueuedRetryMs = 1000;
// Retries stop once the attempt count reaches this; at kQueuedRetryMs apart, 120 attempts span
// about two minutes.
constexpr int kQueuedAttempts = 120;

struct Identity {
  QString neuronId, programId, deviceId, name;
};

// Copies the identity strings, so they keep their values when the device record changes later.
Identity IdentityOf(const lonsim::Device& d) { return {d.neuronId, d.programId, d.deviceId, d.name}; }

// Takes a device back onto the link (a new device ID). A device without an
// application stays applicationless: joining the link gives it none.
void BringBack(lonsim::Network& network, const QString& nid, const QString& programId = QString()) {
  // The mode is read before addToLink and set back to 3 with sub-mode 0 afterwards, so joining the
  // link cannot change it.
  const lonsim::Device* before = network.findDevice(nid);
  const bool applicationless = before && before->mode == 3;
  network.addToLink(nid, programId);
  if (applicationless) network.setModeState(nid, 3, 0);
}

}  // namespace

// --- Small objects -------------------------------------------------------------

DirectoryEntry::DirectoryEntry(std::shared_ptr<lonsim::Network> network, QString neuronId)
    : network_(std::move(network)), neuronId_(std::move(neuronId)) {}

// Each accessor looks the device up again, so it shows the record at the time of the call and
// gives an empty string once the device is gone.
QString DirectoryEntry::DeviceID() const {
  const lonsim::Device* d = network_->findDevice(neuronId_);
  return d ? d->deviceId : QString();
}

QString DirectoryEntry::ProgramID() const {
  const lonsim::Device* d = network_->findDevice(neuronId_);
  return d ? d->programId : QString();
}

QString DirectoryEntry::Name() const {
  // A name set on the entry overrides the device's name only in this entry; the device record is
  // left unchanged.
  if (nameSet_) return name_;
  const lonsim::Device* d = network_->findDevice(neuronId_);
  return d ? d->name : QString();
}

void DirectoryEntry::setName(const QString& name) {
  name_ = name;
  nameSet_ = true;
}

QString DirectoryEntry::Model() const {
  const lonsim::Device* d = network_->findDevice(neuronId_);
  return d ? d->model : QString();
}

LinkDeviceSet::LinkDeviceSet(const std::vector<std::shared_ptr<LinkDevice>>& devices) {
  for (const auto& device : devices) devices_.Add(device);
}

NetworkInterfaceList::NetworkInterfaceList(const QStringList& names) {
  for (const QString& name : names) names_.Add(name);
}

std::shared_ptr<NetworkInterfaceItem> NetworkInterfaceList::Item(int index) const {
  // Item is zero-based because the list underneath counts from 1; each call makes a new item
  // object.
  return std::make_shared<NetworkInterfaceItem>(names_.Item(index + 1));
}

std::shared_ptr<LinkDeviceList> LinkNetwork::Devices() const {
  std::vector<std::shared_ptr<LinkDevice>> devices;
  // The network object holds the manager only weakly; once the manager is gone it lists no
  // devices.
  auto link = link_.lock();
  if (!link) return std::make_shared<LinkDeviceList>(std::move(devices));
  auto network = link->network();
  // The interface comes first, and only while the link is open and has a local Neuron ID; the
  // found devices follow in the order found.
  if (link->isOpen() && !link->localNeuronId().isEmpty())
    devices.push_back(std::make_shared<LinkDevice>(network, link->localNeuronId(), true));
  for (const QString& nid : link->foundDevices()) devices.push_back(std::make_shared<LinkDevice>(network, nid));
  return std::make_shared<LinkDeviceList>(std::move(devices));
}

QString LinkNetwork::LocalNeuronID() const {
  auto link = link_.lock();
  return link ? link->localNeuronId() : QString();
}

// --- The link ------------------------------------------------------------------

struct LinkManager::Impl {
  std::shared_ptr<lonsim::Network> network;
  bool open = false;
  bool ready = false;
  QString interfaceName;
  QString localNid;
  short handle = -1;
  long linkState = kClosed;
  long serverMode = 0;
  quint64 generation = 0;  // a new discovery or a close ends the running one
  // The link's device list in the order found: a removal takes constant
  // time, so a run that removes and adds back every device stays linear.
  std::map<quint64, QString> found;
  QHash<QString, quint64> foundAt;
  quint64 nextFound = 0;
  platform::Subscription stepSubscription;

  // A device already found keeps its first position, so adding it again does nothing.
  void addFound(const QString& nid) {
    if (foundAt.contains(nid)) return;
    foundAt.insert(nid, nextFound);
    found.emplace(nextFound++, nid);
  }
  // Both maps lose the entry and an unknown ID is ignored; nextFound never goes back, so a device
  // added again goes to the end.
  void removeFound(const QString& nid) {
    auto it = foundAt.find(nid);
    if (it == foundAt.end()) return;
    found.erase(it.value());
    foundAt.erase(it);
  }
};

// One discovery: the devices to ask, in order, and where it is.
struct LinkManager::Discovery {
  quint64 generation = 0;
  long mode = 1;
  QStringList candidates;
  int next = 0;
  int announced = 0;
  QString domain;      // the domain the link uses (LonTalkSettings.DomainID)
  QStringList strays;  // devices found off the link (mode 1)
  int nextStray = 0;
};

namespace {
enum LinkEvent { Added, Modified, Removed };
}

LinkManager::LinkManager() : d(std::make_unique<Impl>()), listener_(std::make_shared<LinkManagerListener>()) {
  d->network = CurrentNetwork();
}

LinkManager::~LinkManager() {
  // Only a link that is still open gives its driver handle back.
  if (d->open && d->handle >= 0) helpers::ldv_close(d->handle);
}

std::shared_ptr<lonsim::Network> LinkManager::network() const { return d->network; }
QStringList LinkManager::foundDevices() const {
  QStringList out;
  // Devices that have left the link are skipped here but stay in found, so they keep their place
  // if they return.
  for (const auto& [at, nid] : d->found) {
    const lonsim::Device* dev = d->network->findDevice(nid);
    if (dev && dev->onLink) out << nid;
  }
  return out;
}
// Empty while closed, even though localNid keeps the last value.
QString LinkManager::localNeuronId() const { return d->open ? d->localNid : QString(); }
bool LinkManager::isOpen() const { return d->open; }

void LinkManager::Open(long /*options*/) {
  CheckFailure(*d->network, "LinkManager.Open");
  // Opening a link that is already open does nothing.
  if (d->open) return;
  const QString name = helpers::LonTalkSettings().NetworkInterface();
  const lonsim::NetworkInterface* ni = d->network->findInterface(name);
  long reason = 0;
  QString text;
  short handle = -1;
  // Reason 4 means the interface is missing from the network description; reason 2 means the
  // driver refused to open it.
  if (!ni) {
    reason = 4;
    text = QStringLiteral("The network interface \"%1\" cannot be found.").arg(name);
  } else {
    const int rc = helpers::ldv_open(ni->name, handle);
    if (rc != helpers::LDV_OK) {
      reason = 2;
      text = QStringLiteral("The network interface \"%1\" cannot be opened (driver error %2).").arg(ni->name).arg(rc);
    }
  }
  // A failed open does not raise: the exit request is posted to a later loop turn, where it
  // reaches the listener and then the manager's own event, while the link stays closed and not
  // ready.
  if (reason) {
    d->ready = false;
    post(0, [reason, text](LinkManager& self) {
      auto listener = self.listener_;
      listener->AppExitRequired.raise(-1L, text, reason);
      self.AppExitRequired.raise(reason);
    });
    return;
  }
  d->network->useInterface(ni->name);
  watchLinkStatusFault();
  d->interfaceName = ni->name;
  // Upper-cased in the same way LinkDevice upper-cases its IDs.
  d->localNid = ni->localNeuronId.toUpper();
  d->handle = handle;
  d->open = true;
  d->ready = true;
  d->linkState = kOpen;
  d->serverMode = 0;
}

void LinkManager::IsReady(bool& ready) {
  CheckFailure(*d->network, "LinkManager.IsReady");
  // The link is ready only when it is open, the open succeeded, and the network description sets
  // no linkNotReady fault.
  ready = d->open && d->ready && !d->network->serviceFaults().linkNotReady;
}

void LinkManager::Close(long& result) {
  result = 0;
  // The generation rises before anything else, so pending discovery steps and queued retries stop
  // even if the rest of Close raises.
  ++d->generation;
  CheckFailure(*d->network, "LinkManager.Close");
  if (d->open && d->handle >= 0) helpers::ldv_close(d->handle);
  d->handle = -1;
  d->open = false;
  d->ready = false;
  d->linkState = kClosed;
  d->serverMode = 0;
}

void LinkManager::LinkState(long& state) const { state = d->linkState; }
void LinkManager::ServerMode(long& mode) const { mode = d->serverMode; }

std::shared_ptr<linksvc::LinkSession> LinkManager::LinkSession() {
  // The session reaches this manager only through a weak pointer, so it does not keep the link
  // alive.
  return std::make_shared<linksvc::LinkSession>(std::make_shared<LinkNetwork>(weak_from_this()));
}

std::shared_ptr<NetworkInterfaceList> LinkManager::NetworkInterfaces() {
  QStringList names;
  for (const lonsim::NetworkInterface& ni : d->network->interfaces()) names << ni.name;
  return std::make_shared<NetworkInterfaceList>(names);
}

std::shared_ptr<LinkDeviceSet> LinkManager::GetDevices(long /*options*/) {
  std::vector<std::shared_ptr<LinkDevice>> devices;
  // Unlike LinkNetwork::Devices, this list leaves out the network interface.
  for (const QString& nid : foundDevices()) devices.push_back(std::make_shared<LinkDevice>(d->network, nid));
  return std::make_shared<LinkDeviceSet>(std::move(devices));
}

std::shared_ptr<LinkDevice> LinkManager::DeviceByID(const QString& deviceId) {
  if (deviceId.isEmpty()) return nullptr;
  const lonsim::Device* dev = d->network->findDeviceById(deviceId);
  // A device the network knows but that is off the link gives null.
  if (!dev || !dev->onLink) return nullptr;
  return std::make_shared<LinkDevice>(d->network, dev->neuronId);
}

std::shared_ptr<LinkDevice> LinkManager::DeviceByNeuronID(const QString& neuronId) {
  const lonsim::Device* dev = neuronId.isEmpty() ? nullptr : d->network->findDevice(neuronId);
  // The device must also have been found by this link, so a device on the link that no discovery
  // or addition has reached yet gives null.
  if (!dev || !dev->onLink || !d->foundAt.contains(dev->neuronId)) return nullptr;
  return std::make_shared<LinkDevice>(d->network, dev->neuronId);
}

std::shared_ptr<linksvc::DirectoryEntry> LinkManager::DeviceEntry(const QString& deviceId) {
  const lonsim::Device* dev = deviceId.isEmpty() ? nullptr : d->network->findDeviceById(deviceId);
  if (!dev || !dev->onLink)
    platform::Raise(lonsim::err::UnknownDevice, QStringLiteral("The link knows no device %1.").arg(deviceId));
  return EntryFor(d->network, dev->neuronId);
}

void LinkManager::DeviceRevision(const std::shared_ptr<LinkDevice>& device, QString& revision) {
  revision.clear();
  if (!device || device->isInterface()) return;
  const QString nid = device->NeuronID();
  const lonsim::Device* dev = d->network->findDevice(nid);
  if (!dev) return;
  // The revision is read only after a Query Status answers, from the record looked up again after
  // the query.
  if (d->network->queryStatus(nid)) revision = d->network->findDevice(nid)->firmwareRevision;
}

// The network description's timed link-status fault: reported on the
// listener when it comes into force while the link is open.
void LinkManager::watchLinkStatusFault() {
  const lonsim::ServiceFaults& faults = d->network->serviceFaults();
  // With no timed link-status fault configured, there is nothing to watch.
  if (!faults.linkStatus.configured) return;
  std::weak_ptr<LinkManager> weak = weak_from_this();
  // report schedules the LinkStatus event at the fault's start time, or at once if that time has
  // passed; the event is dropped if the link has closed by then.
  auto report = platform::WhileAlive(weak, [](LinkManager& self, std::int64_t at) {
    const std::int64_t delay = std::max<std::int64_t>(0, at - platform::CurrentClock().elapsedMs());
    self.post(static_cast<int>(delay), [](LinkManager& link) {
      if (!link.d->open) return;
      const lonsim::ServiceFaults& f = link.d->network->serviceFaults();
      auto listener = link.listener_;
      listener->LinkStatus.raise(f.linkStatusLevel, f.linkStatusText);
    });
  });
  const std::int64_t at = d->network->startOf(faults.linkStatus);
  if (at >= 0) {
    // A start time in the past with the fault no longer in force means the fault is already over,
    // so nothing is reported.
    if (!d->network->inForce(faults.linkStatus) && at < platform::CurrentClock().elapsedMs()) return;  // over already
    report(at);
    return;
  }
  // A fault with no start time yet waits for its named step; the subscription drops itself on that
  // step and schedules the report from the start time known at that point.
  d->stepSubscription =
      d->network->StepBegun.subscribe(platform::WhileAlive(weak, [report](LinkManager& self, const QString& step) {
        const lonsim::ServiceFaults::Timed& t = self.d->network->serviceFaults().linkStatus;
        if (step != t.fromStep) return;
        self.d->stepSubscription.reset();  // once
        report(self.d->network->startOf(t));
      }));
}

// --- Servers -------------------------------------------------------------------

void LinkManager::FindServers(bool /*keep*/) {
  CheckFailure(*d->network, "LinkManager.FindServers");
  // Server mode resets on every search, even when the link is closed.
  d->serverMode = 0;
  if (!d->open) return;
  platform::Sleep(kServerSearchMs + static_cast<int>(d->network->channel().transferMs(16)));
  const lonsim::NetworkInterface* ni = d->network->findInterface(d->interfaceName);
  if (ni && ni->serverMode && !d->network->serverLost()) {
    bool support = false;
    auto listener = listener_;
    auto self = shared_from_this();
    // The listener answers through support, and only a true answer puts the link in server mode.
    listener->SupportServerConnection.raise(support);
    if (support) d->serverMode = 1;
  }
  const lonsim::ServiceFaults& faults = d->network->serviceFaults();
  if (faults.serverAppears && !d->network->serverLost()) {
    const bool permanent = faults.serverPermanent;
    // The listener runs on a later loop turn with connect set to true by default; server mode is
    // set only if the link is still open then.
    post(0, [permanent](LinkManager& self) {
      auto listener = self.listener_;
      bool connect = true;
      bool isPermanent = permanent;
      listener->ServerFoundConnect.raise(connect, isPermanent);
      if (connect && self.d->open) self.d->serverMode = 1;
    });
  }
  if (faults.serverInstalling) {
    post(0, [](LinkManager& self) {
      auto listener = self.listener_;
      listener->WaitForServerInstall.raise(true);
    });
  }
}

// --- Posting and raising ------------------------------------------------------

// Runs fn on the message loop while the link lives; the link is held for the
// whole call, so a listener may release it (or close it) safely.
void LinkManager::post(int delayMs, std::function<void(LinkManager&)> fn) {
  Post(delayMs, platform::WhileAlive(weak_from_this(), std::move(fn)));
}

// Raises a device event on the listener (and, for an addition, on the link's
// own events) with the device's present identity.
void LinkManager::raiseLinkEvent(int which, const QString& neuronId) {
  // A device that is gone from the network raises no event.
  const lonsim::Device* dev = d->network->findDevice(neuronId);
  if (!dev) return;
  const Identity id = IdentityOf(*dev);
  // self keeps the manager alive while the listeners run.
  auto self = shared_from_this();
  auto listener = listener_;
  switch (which) {
    case Added:
      listener->DeviceAddedToLink.raise(id.neuronId, id.programId, id.deviceId, id.name);
      // Only additions also reach the manager's own DeviceAddedToLink event.
      DeviceAddedToLink.raise(id.neuronId, id.programId, id.deviceId, id.name);
      break;
    case Modified: listener->OnDeviceModified.raise(id.neuronId, id.programId, id.deviceId, id.name); break;
    case Removed: listener->DeviceRemovedFromLink.raise(id.neuronId, id.programId, id.deviceId, id.name); break;
  }
}

// --- Discovery -----------------------------------------------------------------

void LinkManager::StartDiscovery(bool /*serverFound*/, long mode, bool& started) {
  started = false;
  CheckFailure(*d->network, "LinkManager.StartDiscovery");
  // A link that is closed or not ready does not start a discovery, and started stays false.
  if (!d->open || !d->ready) return;
  auto run = std::make_shared<Discovery>();
  // Taking a new generation ends any discovery that is still running.
  run->generation = ++d->generation;
  run->mode = mode;
  // Devices installed in another domain are not on this link.
  run->domain = helpers::LonTalkSettings().DomainID();
  for (const lonsim::Device* dev : d->network->devices())
    if (dev->onLink && dev->inDomain(run->domain)) run->candidates << dev->neuronId;
  d->linkState = kDiscovering;
  NoteDiscoveryStarted();
  started = true;
  post(0, [run](LinkManager& link) { link.discoveryStep(run); });
}

void LinkManager::StopDiscovery(long& result) {
  result = 0;
  ++d->generation;
  // Only a discovering or taking-back state goes back to open or closed; a finished discovery
  // stays discovered.
  if (d->linkState == kDiscovering || d->linkState == kTakingBack) d->linkState = d->open ? kOpen : kClosed;
}

// One device per message-loop turn: a Query Status (paced by the channel),
// then its announcement.
void LinkManager::discoveryStep(const std::shared_ptr<Discovery>& run) {
  // A stale run or a closed link ends here, with no further step posted.
  if (run->generation != d->generation || !d->open) return;
  auto self = shared_from_this();
  if (run->next < run->candidates.size()) {
    const QString nid = run->candidates[run->next++];
    const lonsim::Device* dev = d->network->findDevice(nid);
    // A device must still be on the link and answer Query Status to be found; one that does not is
    // skipped without an event.
    if (dev && dev->onLink && d->network->queryStatus(nid)) {
      d->addFound(nid);
      // Every device that answers joins found, but only kind 1 devices are announced.
      if (d->network->findDevice(nid)->kind == 1) {
        ++run->announced;
        raiseLinkEvent(Added, nid);
        if (run->generation != d->generation) return;
        const lonsim::ServiceFailure broken = d->network->serviceFaults().failure("LinkManager.Discovery");
        // A configured discovery failure strikes right after the first announcement: the link goes
        // back to open, a new generation ends the run, and the listener gets LinkStatus with the
        // failure's text.
        if (broken.active() && run->announced == 1) {
          d->linkState = kOpen;
          ++d->generation;
          auto listener = listener_;
          listener->LinkStatus.raise(-1L, broken.description);
          return;
        }
      }
    }
    post(0, [run](LinkManager& link) { link.discoveryStep(run); });
    return;
  }
  // With this fault the state stays discovering and LinkDiscovered is never raised.
  if (d->network->serviceFaults().discoveryNeverEnds) return;  // stays "discovering"
  d->linkState = kDiscovered;
  {
    auto listener = listener_;
    listener->LinkDiscovered.raise(false);
    if (run->generation != d->generation) return;
    LinkDiscovered.raise(false);
    if (run->generation != d->generation) return;
  }
  // Only mode 1 takes back devices that answer but are off the link.
  if (run->mode != 1) return;
  // Devices that answer but have left the link's database come back.
  for (const lonsim::Device* dev : d->network->devices())
    if (!dev->onLink && dev->kind == 1 && dev->inDomain(run->domain) && dev->answering()) run->strays << dev->neuronId;
  if (!run->strays.isEmpty()) post(0, [run](LinkManager& link) { link.strayStep(run); });
}

void LinkManager::strayStep(const std::shared_ptr<Discovery>& run) {
  if (run->generation != d->generation || !d->open) return;
  auto self = shared_from_this();
  // After the last stray has been tried, the state returns to discovered.
  if (run->nextStray >= run->strays.size()) {
    d->linkState = kDiscovered;
    return;
  }
  d->linkState = kTakingBack;
  const QString nid = run->strays[run->nextStray++];
  bool back = false;
  // A stray that cannot be brought back is skipped, and the next one is tried.
  try {
    BringBack(*d->network, nid);
    back = true;
  } catch (const platform::Error&) {
    // It did not come back; the next discovery tries again.
  }
  if (back) {
    d->addFound(nid);
    raiseLinkEvent(Added, nid);
    if (run->generation != d->generation) return;
    // A stray that is taken back gets an Added event and then a Modified event, each followed by a
    // generation check.
    raiseLinkEvent(Modified, nid);
    if (run->generation != d->generation) return;
  }
  post(0, [run](LinkManager& link) { link.strayStep(run); });
}

// --- Removing and adding devices -------------------------------------------------

void LinkManager::RemoveLinkDevice(const QString& neuronId, const QString& programId, const QString& deviceId,
                                   bool& accepted) {
  accepted = false;
  if (!d->open) return;
  const lonsim::Device* dev = d->network->findDevice(neuronId);
  if (!dev || !dev->onLink) return;
  const QString nid = dev->neuronId;
  d->network->beginStep("RemoveDevice", {nid});
  // The record's Neuron ID is used rather than the caller's text, so the request uses the ID as
  // the network holds it.
  accepted = tryQueued([nid, programId, deviceId](LinkManager& link) {
    link.d->network->removeFromLink(nid, programId, deviceId);
    link.noteDeviceRemoved(nid);
  });
}

// Runs a removal or an addition now (window messages go through while it
// waits for the device); a device that does not answer keeps it
// queued, asked again every second while the link stays open (so a device
// restarting after a load is confirmed once it answers, one that never
// answers is never confirmed). False when the device refused it.
bool LinkManager::tryQueued(const std::function<void(LinkManager&)>& request, int attempt) {
  try {
    // answering lets window messages go through while the request waits on the paced channel.
    const lonsim::Network::MessagesThroughPacing answering(*d->network);
    request(*this);
    return true;
  } catch (const platform::Error& e) {
    // Any error other than no answer is a refusal: the result is false and nothing is queued.
    if (e.number() != lonsim::err::NoAnswer) return false;
  }
  // No answer keeps the request queued: it is retried only while the link stays open in the same
  // generation, and true is returned in either case.
  if (attempt < kQueuedAttempts) {
    const quint64 generation = d->generation;
    post(kQueuedRetryMs, [request, attempt, generation](LinkManager& link) {
      if (link.d->open && link.d->generation == generation) link.tryQueued(request, attempt + 1);
    });
  }
  return true;
}

void LinkManager::AddLinkDevice(const QString& neuronId, const QString& programId, bool& accepted) {
  AddLinkDeviceAt(neuronId, programId, QString(), QString(), accepted);
}

void LinkManager::AddLinkDeviceAt(const QString& neuronId, const QString& programId, const QString& location1,
                                  const QString& location2, bool& accepted) {
  accepted = false;
  if (!d->open) return;
  lonsim::Device* dev = d->network->editDevice(neuronId);
  if (!dev) return;
  const QString nid = dev->neuronId;
  // The locations are written to the record before any other check, even when the addition is then
  // refused.
  if (!location1.isEmpty()) dev->location[0] = location1;
  if (!location2.isEmpty()) dev->location[1] = location2;
  if (!dev->onLink) {
    d->network->beginStep("AddDevice", {nid});
    accepted = tryQueued([nid, programId](LinkManager& link) {
      // A retry may find that the device has joined in the meantime; it then does nothing and
      // raises no event.
      if (link.d->network->findDevice(nid)->onLink) return;  // added meanwhile
      BringBack(*link.d->network, nid, programId);
      link.noteDeviceAdded(nid);
    });
    return;
  } else if (!programId.isEmpty() && QString(programId).remove('-').compare(dev->programId, Qt::CaseInsensitive) != 0) {
    return;  // a device on the link under another program
  }
  // A device that is already on the link is accepted at once and only noted again.
  accepted = true;
  noteDeviceAdded(nid);
}

// A removal leaves the device's identity as it was, so the confirmation
// names the device as the link knew it.
void LinkManager::noteDeviceRemoved(const QString& neuronId) {
  const lonsim::Device* dev = d->network->findDevice(neuronId);
  if (!dev) return;
  // The identity is copied before the device leaves found, so the event posted 40 ms later names
  // the device as it was.
  const Identity before = IdentityOf(*dev);
  d->removeFound(dev->neuronId);
  post(kConfirmMs, [before](LinkManager& link) {
    auto listener = link.listener_;
    listener->DeviceRemovedFromLink.raise(before.neuronId, before.programId, before.deviceId, before.name);
  });
}

void LinkManager::noteDeviceAdded(const QString& neuronId) {
  const lonsim::Device* dev = d->network->findDevice(neuronId);
  if (!dev) return;
  const QString nid = dev->neuronId;
  d->addFound(nid);
  // The Modified event reads the identity when it fires, 40 ms later, so it shows the record after
  // the addition.
  post(kConfirmMs, [nid](LinkManager& link) { link.raiseLinkEvent(Modified, nid); });
}

// --- The service program's global object ------------------------------------------

LinkServicesApp& LinkServicesApp::Global() {
  // One holder for the whole program, created on first use.
  static LinkServicesApp app;
  return app;
}

namespace {
// Registers the link with the process state as something that must end: it is live while a manager
// is held and is ended by ReleaseLink.
const platform::state::Registration kLinkServicesState(
    "link services", platform::state::Kind::MustEnd, [] { return LinkServicesApp::Global().CurrentLink() != nullptr; },
    [] { LinkServicesApp::Global().ReleaseLink(); });
}  // namespace

std::shared_ptr<linksvc::LinkManager> LinkServicesApp::LinkManager() {
  // The manager is created on the first call and reused afterwards, until ReleaseLink drops it.
  if (!link_) link_ = std::make_shared<linksvc::LinkManager>();
  return link_;
}

std::shared_ptr<linksvc::LinkManager> LinkServicesApp::CurrentLink() const { return link_; }

void LinkServicesApp::ReleaseLink() {
  // link_ is emptied before closing, so CurrentLink reports no link even if Close raises.
  auto link = std::move(link_);
  if (link) {
    try {
      link->Close();
    } catch (const platform::Error&) {
      // Closing a link that is let go cannot fail the caller.
    }
  }
}

}  // namespace linksvc
