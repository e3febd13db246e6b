#pragma once
// The LonWorks network-interface driver: the driver list in the registry and
// the open / close test over the simulated network's interfaces.
//
// Driver list: HKLM kDriversKey ("Software\LonWorks\DeviceDrivers"), one
// subkey per interface ("LON1", "LON2", "PIPE", ...). When the key is missing
// it is seeded from the interfaces of the current simulated network.
//
// ldv_open(name, handle) opens the interface of that name (case-insensitive)
// of the current network: 0 on success (handle set), otherwise an LDV code:
// LDV_NOT_FOUND when no interface has that name (or no network can be
// loaded), LDV_ALREADY_OPEN when it is open already, or the interface's own
// openError when the description marks it as not opening. ldv_close(handle)
// gives 0, or LDV_NOT_OPEN for a handle that is not open. The codes keep the
// driver library's own spelling.
#include <QString>
#include <QStringList>

namespace helpers {

// The registry key (HKLM) of the LonWorks driver list. One value for the whole suite.
inline constexpr const char* kDriversKey = "Software\\LonWorks\\DeviceDrivers";

inline constexpr int LDV_OK = 0;
inline constexpr int LDV_NOT_FOUND = 1;
inline constexpr int LDV_ALREADY_OPEN = 2;
inline constexpr int LDV_NOT_OPEN = 3;
inline constexpr int LDV_DEVICE_ERR = 4;

int ldv_open(const char* name, short& handle);
int ldv_open(const QString& name, short& handle);
int ldv_close(short handle);

// Creates the driver list from the current network's interfaces when the key
// is missing; nothing when it exists or no network can be loaded.
void SeedDriverList();
// The subkey names of the driver list (after seeding).
QStringList DriverNames();

}  // namespace helpers
