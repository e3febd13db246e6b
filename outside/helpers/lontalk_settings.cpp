/*
 * Reads and writes each shared setting as a string value under LonTalkSettings::kKey in the
 * current user's hive, opening a new RegistryStore for every call so nothing is cached between
 * calls.
 */
#include "outside/helpers/lontalk_settings.h"

#include "platform/registry.h"

using platform::Hive;
using platform::RegistryStore;

namespace helpers {

namespace {
QString Read(const char* name, const QString& fallback) {
  return RegistryStore().StringValue(Hive::HKCU, LonTalkSettings::kKey, name, fallback);
}
void Write(const char* name, const QString& value) {
  RegistryStore().SetString(Hive::HKCU, LonTalkSettings::kKey, name, value);
}
// Trailing '/' or '\' characters are chopped one at a time, but a single character is kept, so
// "C:\Tools\\" gives "C:\Tools" and "/" stays "/".
QString WithoutTrailingSlash(QString s) {
  while (s.size() > 1 && (s.endsWith('/') || s.endsWith('\\'))) s.chop(1);
  return s;
}
}  // namespace

QString LonTalkSettings::NetworkInterface() const { return Read("NetworkInterface", "LON1"); }
void LonTalkSettings::setNetworkInterface(const QString& name) { Write("NetworkInterface", name); }
QString LonTalkSettings::DomainID() const { return Read("DomainID", QString()); }
void LonTalkSettings::setDomainID(const QString& hex) { Write("DomainID", hex); }
QString LonTalkSettings::ServiceToolFolder() const {
  // Only the read trims the slash; setServiceToolFolder stores the folder exactly as given.
  return WithoutTrailingSlash(Read("ServiceToolFolder", QString()));
}
void LonTalkSettings::setServiceToolFolder(const QString& folder) { Write("ServiceToolFolder", folder); }
QString LonTalkSettings::NetworkDescription() const { return Read("NetworkDescription", QString()); }
void LonTalkSettings::setNetworkDescription(const QString& path) { Write("NetworkDescription", path); }

}  // namespace helpers
