#pragma once
// A device on the live link, with its configuration properties and network
// variables. Every read and write is a message to the device over the
// simulated channel (paced on the platform clock, traced by lonsim).
#include "outside/link/explicit_message.h"
#include "platform/indexed_list.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace lonsim {
class Network;
}

namespace linksvc {

class ConfigPropertyList;
class NetworkVariableList;

// One configuration property of a device (ConfigPropertyList item).
class ConfigProperty {
 public:
  // The value's bytes, most significant first, read from the device; after
  // a write that is not committed yet, the written bytes.
  QByteArray Value() const;
  // Keeps bytes to send on ConfigPropertyList.Commit.
  void setValue(const QByteArray& value);
  long Scope() const { return scope_; }          // 0 standard types; 4 and 6 the maker's
  long TypeIndex() const { return typeIndex_; }  // the type's index within its scope

 private:
  friend class ConfigPropertyList;
  std::shared_ptr<lonsim::Network> network_;
  QString neuronId_;
  int index_ = 0;
  long scope_ = 0, typeIndex_ = 0;
  bool pending_ = false;
  QByteArray pendingValue_;
};

class ConfigPropertyList {
 public:
  ConfigPropertyList(std::shared_ptr<lonsim::Network> network, QString neuronId);
  ConfigPropertyList(const ConfigPropertyList&) = delete;
  ConfigPropertyList& operator=(const ConfigPropertyList&) = delete;

  int Count() const { return items_.Count(); }
  // Zero-based position; raises 9 out of range.
  std::shared_ptr<ConfigProperty> Item(int index) const { return items_.Item(index + 1); }
  // Sends every written value to the device as one commit; raises when the
  // device refuses it or does not answer (nothing is then taken).
  void Commit();

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::shared_ptr<lonsim::Network> network_;
  QString neuronId_;
  platform::IndexedList<std::shared_ptr<ConfigProperty>> items_;
};

// One network variable of a device (NetworkVariableList item).
class NetworkVariable {
 public:
  // The current value read from the device.
  QByteArray Value() const;
  // Sends the bytes to the device at once; raises when refused.
  void setValue(const QByteArray& value);
  QString SelfDoc() const { return selfDoc_; }

 private:
  friend class NetworkVariableList;
  std::shared_ptr<lonsim::Network> network_;
  QString neuronId_;
  int index_ = 0;
  QString selfDoc_;
};

class NetworkVariableList {
 public:
  NetworkVariableList(std::shared_ptr<lonsim::Network> network, QString neuronId);
  int Count() const { return items_.Count(); }
  std::shared_ptr<NetworkVariable> Item(int index) const { return items_.Item(index + 1); }  // zero-based; raises 9
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  platform::IndexedList<std::shared_ptr<NetworkVariable>> items_;
};

class LinkDevice {
 public:
  // A device of the network (by Neuron ID), or the program's own network
  // interface when isInterface is set.
  LinkDevice(std::shared_ptr<lonsim::Network> network, QString neuronId, bool isInterface = false);

  QString NeuronID() const;   // 12 upper-case hexadecimal digits
  QString ProgramID() const;  // 16 hexadecimal digits ("" for the interface)
  QString DeviceID() const;   // 8 characters, the link's ID
  QString Name() const;
  // Reads the node state (out mode: 2, 3, 4, 6 or 15) and sub-mode (0 online,
  // 1 offline) from the device; raises error 1301 when it does not answer.
  // Only mode index 0 exists (5 otherwise).
  void DeviceModeState(int modeIndex, int& subMode, int& mode) const;
  // Reads the device's identity again (one message; nothing when it does not answer).
  void Refresh();
  // 1 a flash-capable application device, 2 anything else (routers, the interface).
  void DeviceKind(long& kind) const;
  // A new message object addressed to the device.
  std::shared_ptr<linksvc::ExplicitMessage> ExplicitMessage() const;
  // Whether the link has read the device's data (always True once it is known).
  bool ReadFlag() const { return true; }
  // The device's configuration properties / network variables; raises 1301
  // when the device does not answer.
  std::shared_ptr<ConfigPropertyList> ConfigProperties() const;
  std::shared_ptr<NetworkVariableList> NetworkVariables() const;

  bool isInterface() const { return isInterface_; }

 private:
  std::shared_ptr<lonsim::Network> network_;
  QString neuronId_;
  bool isInterface_;
};

}  // namespace linksvc
