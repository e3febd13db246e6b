/*
 * Wraps one device of the simulated network, with its configuration properties and network
 * variables, as objects that read and write through lonsim::Network by Neuron ID. Each list
 * snapshots the device's entries at construction into item objects that share the network pointer
 * and remember their position. Values are read from the device on each call; only configuration
 * property writes wait in their item until ConfigPropertyList::Commit sends them together.
 * LinkDevice answers its identity calls from the network's device record and treats the program's
 * own network interface apart: no program or device ID, the interface's name, mode 4, kind 2 and
 * no lists.
 */
#include "outside/link/link_device.h"

#include "outside/lonsim/network.h"
#include "platform/error.h"

namespace linksvc {

namespace {

// Resolves a Neuron ID to the network's device record, or raises UnknownDevice when there is none.
const lonsim::Device& Require(const lonsim::Network& network, const QString& neuronId) {
  const lonsim::Device* d = network.findDevice(neuronId);
  if (!d)
    platform::Raise(lonsim::err::UnknownDevice, QStringLiteral("There is no device %1 on the link.").arg(neuronId));
  return *d;
}

// The device record must exist and a Query Status must succeed, so the lists are only built for a
// device that answers.
void RequireAnswer(lonsim::Network& network, const QString& neuronId) {
  Require(network, neuronId);
  if (!network.queryStatus(neuronId))
    platform::Raise(lonsim::err::NoAnswer, QStringLiteral("The device %1 did not answer.").arg(neuronId));
}

}  // namespace

// --- Configuration properties ------------------------------------------------

QByteArray ConfigProperty::Value() const {
  // A written but uncommitted value shadows the device's value, so a read after setValue sees the
  // new bytes without sending a message.
  if (pending_) return pendingValue_;
  return network_->readConfigProperty(neuronId_, index_);
}

void ConfigProperty::setValue(const QByteArray& value) {
  pendingValue_ = value;
  pending_ = true;
}

ConfigPropertyList::ConfigPropertyList(std::shared_ptr<lonsim::Network> network, QString neuronId)
    : network_(std::move(network)), neuronId_(std::move(neuronId)) {
  const lonsim::Device& d = Require(*network_, neuronId_);
  // Item i keeps index i, the position the network uses to read and write that property.
  for (int i = 0; i < d.configProperties.size(); ++i) {
    auto p = std::make_shared<ConfigProperty>();
    p->network_ = network_;
    p->neuronId_ = neuronId_;
    p->index_ = i;
    p->scope_ = d.configProperties[i].scope;
    p->typeIndex_ = d.configProperties[i].typeIndex;
    items_.Add(std::move(p));
  }
}

void ConfigPropertyList::Commit() {
  QList<QPair<int, QByteArray>> values;
  // Only items with pending writes are gathered, as index and bytes pairs, so the device gets a
  // single write for all of them.
  for (const auto& p : items_)
    if (p->pending_) values.append({p->index_, p->pendingValue_});
  // With nothing pending, no message is sent.
  if (values.isEmpty()) return;
  network_->writeConfigProperties(neuronId_, values);
  // Pending flags clear only after the write returns; if it raises, every item keeps its pending
  // value and its reads still show it.
  for (const auto& p : items_) p->pending_ = false;
}

// --- Network variables -------------------------------------------------------

QByteArray NetworkVariable::Value() const { return network_->readNetworkVariable(neuronId_, index_); }

void NetworkVariable::setValue(const QByteArray& value) { network_->writeNetworkVariable(neuronId_, index_, value); }

NetworkVariableList::NetworkVariableList(std::shared_ptr<lonsim::Network> network, QString neuronId) {
  const lonsim::Device& d = Require(*network, neuronId);
  for (int i = 0; i < d.networkVariables.size(); ++i) {
    auto v = std::make_shared<NetworkVariable>();
    v->network_ = network;
    v->neuronId_ = neuronId;
    v->index_ = i;
    v->selfDoc_ = d.networkVariables[i].selfDoc;
    items_.Add(std::move(v));
  }
}

// --- The device ----------------------------------------------------------------

LinkDevice::LinkDevice(std::shared_ptr<lonsim::Network> network, QString neuronId, bool isInterface)
    : network_(std::move(network)), neuronId_(neuronId.toUpper()), isInterface_(isInterface) {}

// The ID was upper-cased in the constructor, so it comes back in that form whatever case the
// caller passed.
QString LinkDevice::NeuronID() const { return neuronId_; }

QString LinkDevice::ProgramID() const {
  if (isInterface_) return QString();
  // A device that has left the network gives an empty ID rather than an error.
  const lonsim::Device* d = network_->findDevice(neuronId_);
  return d ? d->programId : QString();
}

QString LinkDevice::DeviceID() const {
  if (isInterface_) return QString();
  const lonsim::Device* d = network_->findDevice(neuronId_);
  return d ? d->deviceId : QString();
}

QString LinkDevice::Name() const {
  // The interface is named by the interface the network is using, not by a device record.
  if (isInterface_) return network_->interfaceInUse();
  const lonsim::Device* d = network_->findDevice(neuronId_);
  return d ? d->name : QString();
}

void LinkDevice::DeviceModeState(int modeIndex, int& subMode, int& mode) const {
  // The index is checked before the interface case, so even the interface raises for a non-zero
  // index.
  if (modeIndex != 0) platform::Raise(platform::err::InvalidProcedureCall);
  if (isInterface_) {
    mode = 4;
    subMode = 0;
    return;
  }
  const lonsim::Network::ModeState s = network_->modeState(neuronId_);
  mode = s.mode;
  subMode = s.subMode;
}

void LinkDevice::Refresh() {
  // Only a known device is queried, and the result is dropped, so a silent device raises no error.
  if (!isInterface_ && network_->findDevice(neuronId_)) network_->queryStatus(neuronId_);
}

void LinkDevice::DeviceKind(long& kind) const {
  if (isInterface_) {
    kind = 2;
    return;
  }
  // Raises UnknownDevice once the device is no longer on the network.
  kind = Require(*network_, neuronId_).kind;
}

std::shared_ptr<linksvc::ExplicitMessage> LinkDevice::ExplicitMessage() const {
  // Each call gives a fresh message with none of its fields set.
  return std::make_shared<linksvc::ExplicitMessage>(network_, neuronId_);
}

std::shared_ptr<ConfigPropertyList> LinkDevice::ConfigProperties() const {
  // Checked first, so the interface raises BadIndex without being queried.
  if (isInterface_) platform::Raise(lonsim::err::BadIndex, "The network interface has no configuration properties.");
  RequireAnswer(*network_, neuronId_);
  return std::make_shared<ConfigPropertyList>(network_, neuronId_);
}

std::shared_ptr<NetworkVariableList> LinkDevice::NetworkVariables() const {
  if (isInterface_) platform::Raise(lonsim::err::BadIndex, "The network interface has no network variables.");
  RequireAnswer(*network_, neuronId_);
  return std::make_shared<NetworkVariableList>(network_, neuronId_);
}

}  // namespace linksvc
