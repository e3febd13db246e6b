#pragma once
// The suite's shared LonTalk settings: the network interface to use, the
// domain to discover on, the full service tool's folder and the network
// description to run on. Kept in the registry store under
// HKCU "Software\\Holmak\\LonTalk"; every read and write goes to the store, so a
// new LonTalkSettings sees another program's change at once.
#include <QString>

namespace helpers {

class LonTalkSettings {
 public:
  static constexpr const char* kKey = "Software\\Holmak\\LonTalk";

  // The network interface name ("LON1" when none is stored).
  QString NetworkInterface() const;
  void setNetworkInterface(const QString& name);

  // The domain ID as hexadecimal text, two characters a byte ("" for a
  // zero-length domain, which is also the default).
  QString DomainID() const;
  void setDomainID(const QString& hex);

  // The folder of the full LonTalk service tool's program file, without a
  // trailing "/" ("" when none is stored).
  QString ServiceToolFolder() const;
  void setServiceToolFolder(const QString& folder);

  // The network description file the link services use ("" = the default).
  QString NetworkDescription() const;
  void setNetworkDescription(const QString& path);
};

}  // namespace helpers
