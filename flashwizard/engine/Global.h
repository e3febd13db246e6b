#pragma once
// A device's mode state and its text, and the Query Status ping.
#include <QString>
#include <memory>
#include <ostream>

namespace linksvc {
class LinkDevice;
}  // namespace linksvc

namespace Global {

// A device's mode code.
enum class DeviceMode : short {
  None = -1,
  Unknown = 0,
  NotCommunicating = 1,
  Unconfigured = 2,
  Applicationless = 3,
  ConfiguredOnline = 4,
  HardOffline = 6,
  ConfiguredOffline = 12,
};
inline std::ostream& operator<<(std::ostream& os, DeviceMode m) { return os << static_cast<short>(m); }

// The device's mode code; pings it first with Query Status when bQueryStatus.
// A device that does not answer, or whose mode cannot be read, gives 1.
DeviceMode GetDeviceModeState(short iModeIndex, const std::shared_ptr<linksvc::LinkDevice>& oLinkDevice,
                              bool bQueryStatus);

// The text of a mode code ("Unknown" for Unknown and any number without a name).
QString DeviceModeStateText(DeviceMode iModeCode);

// The mode code of a node state and sub-state as the device reports them.
DeviceMode ModeCodeOf(int iNodeState, int iSubMode);

// True when the device answered a Query Status message. Nothing is sent when
// its Neuron ID is not 12 hexadecimal digits' worth of bytes.
bool QueryDeviceStatus(const std::shared_ptr<linksvc::LinkDevice>& oLinkDevice);

}  // namespace Global
