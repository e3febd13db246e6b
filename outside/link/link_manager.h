#pragma once
// The live LonTalk link of the link-manager service program, over the
// simulated network (outside/lonsim).
//
// One live link per process: LinkServicesApp::Global().LinkManager() and,
// while the flash services have started the link services,
// FSServices.LinkManager hand out the same object every time.
//
// What happens when (every event is raised on the user-interface thread):
//  - Open(0): takes the network interface named by the LonTalk settings (read
//    anew) and opens its driver. An interface the network does not have, or
//    whose driver does not open, leaves the link not ready (IsReady False) and
//    raises AppExitRequired on the message loop soon after: reason 4 when the
//    interface cannot be located, 2 when it does not open.
//  - FindServers(...): asks the channel for network servers and waits for the
//    answers (300 ms plus the messages' time) inside the call. A server
//    reachable through the interface asks SupportServerConnection (answered
//    by reference, inside the call) and, when supported, the link runs through
//    it (ServerMode 1). A server that appears on the link asks
//    ServerFoundConnect and a server being installed reports
//    WaitForServerInstall, both on the message loop after the call.
//  - StartDiscovery(serverFound, mode, started): returns at once. Then, on the
//    message loop and paced by the channel (a Query Status to each device the
//    link's database holds), one DeviceAddedToLink per application device
//    (kind 1) that answers, in the order of the network description; nodes of
//    kind 2 join the link's device list silently. Then LinkDiscovered. In
//    mode 1 the link next takes back the devices it finds that have left its
//    database (a download that was broken off): LinkState 7 while it adds
//    each back with a new device ID, announcing it with DeviceAddedToLink and
//    OnDeviceModified; then LinkState 6. StopDiscovery ends a running
//    discovery: no further discovery events come.
//  - RemoveLinkDevice / AddLinkDevice(At): ask the device at once (accepted
//    False when it refuses or is unknown); the confirmation comes on the
//    message loop: DeviceRemovedFromLink, or OnDeviceModified with the
//    device's new device ID. A device that does not answer is accepted and
//    asked again every second (for two minutes, while the link stays open):
//    one restarting after an image load is confirmed once it answers, one
//    that never answers is never confirmed. A program ID or device ID that
//    is not the device's is refused (accepted False).
// Link states (LinkState): 0 closed, 2 open, 5 discovering, 6 discovered,
// 7 taking back devices found during a discovery.
//
// The link's device list (GetDevices, LinkNetwork.Devices) holds the devices
// found or added back since the link services started (DeviceByNeuronID finds
// one of them without building the list); DeviceByID and
// DeviceEntry reach every device in the link's database (the devices of the
// network that are on the link).
//
// Discovery sees only the devices of the domain the LonTalk settings name
// (DomainID, read at StartDiscovery); a device whose description names no
// domain is in every one.
//
// Faults of the network description act here: service failures
// "LinkManager.Open", "LinkManager.IsReady", "LinkManager.FindServers",
// "LinkManager.StartDiscovery", "LinkManager.Close" raise their number and
// description; "LinkManager.Discovery" breaks a discovery off after its first
// device with LinkStatus level -1 and the description; linkNotReady makes
// IsReady answer False; discoveryNeverEnds keeps LinkDiscovered from coming;
// serverAppears / serverPermanent / serverInstalling (see above), while the
// timed serverLost is in force no server is found; the timed linkStatus is
// raised as LinkStatus(level, text) when it comes into force while the link
// is open; a device's
// refusesRemove / refusesAdd and stopsAnswering (steps "RemoveDevice",
// "AddDevice").
#include "outside/link/link_device.h"
#include "platform/event.h"
#include "platform/indexed_list.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace lonsim {
class Network;
}
namespace linksvc {

class LinkManager;

// A device of the link's database, as the flash services' directory shows it.
class DirectoryEntry {
 public:
  QString DeviceID() const;
  QString NeuronID() const { return neuronId_; }
  QString ProgramID() const;
  // The name: the device's, until a program writes another.
  QString Name() const;
  void setName(const QString& name);
  QString Model() const;

  DirectoryEntry(std::shared_ptr<lonsim::Network> network, QString neuronId);

 private:
  std::shared_ptr<lonsim::Network> network_;
  QString neuronId_;
  bool nameSet_ = false;
  QString name_;
};

// The link's devices (LinkManager.GetDevices, LinkNetwork.Devices), in order.
class LinkDeviceSet {
 public:
  explicit LinkDeviceSet(const std::vector<std::shared_ptr<LinkDevice>>& devices);
  int Count() const { return devices_.Count(); }
  std::shared_ptr<LinkDevice> Item(int index) const { return devices_.Item(index + 1); }  // zero-based; raises 9
  auto begin() const { return devices_.begin(); }
  auto end() const { return devices_.end(); }

 private:
  platform::IndexedList<std::shared_ptr<LinkDevice>> devices_;
};
using LinkDeviceList = LinkDeviceSet;

class LinkNetwork {
 public:
  explicit LinkNetwork(std::weak_ptr<LinkManager> link) : link_(std::move(link)) {}
  // The program's own network interface and the link's devices, in order.
  std::shared_ptr<LinkDeviceList> Devices() const;
  // The Neuron ID of the open network interface ("" when the link is not open).
  QString LocalNeuronID() const;

 private:
  std::weak_ptr<LinkManager> link_;
};

class LinkSession {
 public:
  explicit LinkSession(std::shared_ptr<LinkNetwork> network) : network_(std::move(network)) {}
  std::shared_ptr<LinkNetwork> Network() const { return network_; }

 private:
  std::shared_ptr<LinkNetwork> network_;
};

// The channel the link runs on (only handed on to the host download).
class LinkChannel {
 public:
  LinkChannel(QString type, int bitRate) : type_(std::move(type)), bitRate_(bitRate) {}
  QString Type() const { return type_; }
  int BitRate() const { return bitRate_; }

 private:
  QString type_;
  int bitRate_;
};

class NetworkInterfaceItem {
 public:
  explicit NetworkInterfaceItem(QString name) : name_(std::move(name)) {}
  QString Name() const { return name_; }

 private:
  QString name_;
};

// The installed network interfaces ("PIPE" among them), from the network.
class NetworkInterfaceList {
 public:
  explicit NetworkInterfaceList(const QStringList& names);
  int Count() const { return names_.Count(); }
  std::shared_ptr<NetworkInterfaceItem> Item(int index) const;  // zero-based; raises 9

 private:
  platform::IndexedList<QString> names_;
};

// The ten events of the link as the flash services hand them out
// (FSServices.LinkManagerListener).
class LinkManagerListener {
 public:
  platform::Event<long, const QString&> DiscoveryRequested;     // eRSC_ServerClass, sServerPath
  platform::Event<bool> LinkDiscovered;                         // bPassiveModeRequired
  platform::Event<long, const QString&> LinkStatus;             // eStatusLevel, sStatus
  platform::Event<long, const QString&, long> AppExitRequired;  // eStatusLevel, sStatusDescription, eExitReason
  // sNeuronID, sProgramID, sDeviceID, sDeviceName
  platform::Event<const QString&, const QString&, const QString&, const QString&> DeviceRemovedFromLink;
  platform::Event<const QString&, const QString&, const QString&, const QString&> DeviceAddedToLink;
  platform::Event<const QString&, const QString&, const QString&, const QString&> OnDeviceModified;
  platform::Event<bool&, bool&> ServerFoundConnect;  // bConnect (answer), bPermanent
  platform::Event<bool&> SupportServerConnection;    // bSupport (answer)
  platform::Event<bool> WaitForServerInstall;        // bWait
};

class LinkManager : public std::enable_shared_from_this<LinkManager> {
 public:
  LinkManager();
  ~LinkManager();
  LinkManager(const LinkManager&) = delete;
  LinkManager& operator=(const LinkManager&) = delete;

  void IsReady(bool& ready);
  void FindServers(bool keep);
  void StartDiscovery(bool serverFound, long mode, bool& started);
  void StopDiscovery(long& result);
  void StopDiscovery() {
    long r = 0;
    StopDiscovery(r);
  }
  std::shared_ptr<linksvc::LinkSession> LinkSession();
  void AddLinkDeviceAt(const QString& neuronId, const QString& programId, const QString& location1,
                       const QString& location2, bool& accepted);
  void AddLinkDevice(const QString& neuronId, const QString& programId, bool& accepted);
  void RemoveLinkDevice(const QString& neuronId, const QString& programId, const QString& deviceId, bool& accepted);
  void Open(long options);
  void Close(long& result);
  void Close() {
    long r = 0;
    Close(r);
  }
  void LinkState(long& state) const;
  void ServerMode(long& mode) const;
  std::shared_ptr<LinkDeviceSet> GetDevices(long options);
  std::shared_ptr<linksvc::DirectoryEntry> DeviceEntry(const QString& deviceId);
  // The device with that device ID, or nothing.
  std::shared_ptr<LinkDevice> DeviceByID(const QString& deviceId);
  // The device of the link's device list (GetDevices) with that Neuron ID,
  // in any case as the link's other calls take it, or nothing; found in the
  // list's own index, so a look-up costs the same however long the list is.
  std::shared_ptr<LinkDevice> DeviceByNeuronID(const QString& neuronId);
  // The device's firmware revision ("" when it does not answer or is not known).
  void DeviceRevision(const std::shared_ptr<LinkDevice>& device, QString& revision);
  std::shared_ptr<NetworkInterfaceList> NetworkInterfaces();

  // The events as the flash services hand them out.
  std::shared_ptr<LinkManagerListener> Listener() const { return listener_; }

  // The balancing tool's view of the same events.
  platform::Event<long> AppExitRequired;  // eExitReason
  platform::Event<const QString&, const QString&, const QString&, const QString&> DeviceAddedToLink;
  platform::Event<bool> LinkDiscovered;  // bPassiveModeRequired

  // For the flash services' host component, which takes devices off the
  // link and back itself: keeps the link's device list in step and raises
  // the confirmations (DeviceRemovedFromLink, OnDeviceModified).
  void noteDeviceRemoved(const QString& neuronId);
  void noteDeviceAdded(const QString& neuronId);
  // The network the link runs on.
  std::shared_ptr<lonsim::Network> network() const;
  // The Neuron IDs of the link's device list, in order.
  QStringList foundDevices() const;
  QString localNeuronId() const;
  bool isOpen() const;

 private:
  struct Impl;
  struct Discovery;
  void discoveryStep(const std::shared_ptr<Discovery>& run);
  void strayStep(const std::shared_ptr<Discovery>& run);
  void post(int delayMs, std::function<void(LinkManager&)> fn);
  void watchLinkStatusFault();
  bool tryQueued(const std::function<void(LinkManager&)>& request, int attempt = 0);
  void raiseLinkEvent(int which, const QString& neuronId);
  std::unique_ptr<Impl> d;
  std::shared_ptr<LinkManagerListener> listener_;
};

// The link-manager service program's global object.
class LinkServicesApp {
 public:
  static LinkServicesApp& Global();
  // The live link: the same object on every call until ReleaseLink.
  std::shared_ptr<linksvc::LinkManager> LinkManager();
  // Lets the live link go (closing it); the next LinkManager makes a new one.
  void ReleaseLink();
  // The live link when there is one, without making it.
  std::shared_ptr<linksvc::LinkManager> CurrentLink() const;

 private:
  LinkServicesApp() = default;
  std::shared_ptr<linksvc::LinkManager> link_;
};

}  // namespace linksvc
