#pragma once
// A device's mode state and its text, and the Query Status ping.
#include <QString>
#include <memory>

class LinkDevice;

namespace Global {

// Device mode codes.
namespace mode {
constexpr short None = -1;
constexpr short Unknown = 0;
constexpr short NotCommunicating = 1;
constexpr short Unconfigured = 2;
constexpr short Applicationless = 3;
constexpr short ConfiguredOnline = 4;
constexpr short HardOffline = 6;
constexpr short ConfiguredOffline = 12;
}  // namespace mode

// The device's mode code; pings it first with Query Status when bQueryStatus.
// A device that does not answer, or whose mode cannot be read, gives 1.
short GetDeviceModeState(short iModeIndex, const std::shared_ptr<LinkDevice>& oLinkDevice, bool bQueryStatus);

// The text of a mode code ("Unknown" for every code not listed).
QString DeviceModeStateText(short iModeCode);

// The mode code of a node state and sub-state as the device reports them.
short ModeCodeOf(int iNodeState, int iSubMode);

// True when the device answered a Query Status message. Nothing is sent when
// its Neuron ID is not 12 hexadecimal digits' worth of bytes.
bool QueryDeviceStatus(const std::shared_ptr<LinkDevice>& oLinkDevice);

}  // namespace Global
