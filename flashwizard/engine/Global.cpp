/*
 * Reads a device's mode state through its link device and turns it into a mode code and its
 * display text, optionally pinging the device first. GetDeviceModeState calls QueryDeviceStatus,
 * which converts the Neuron ID text to bytes through FlashCommon and sends an explicit message
 * addressed to those bytes. The node state and sub-mode are read only when that ping does not
 * throw, and ModeCodeOf then maps them. The plug-in lookup by program ID hands back an empty
 * pointer instead of passing an exception on.
 */
#include "flashwizard/engine/Global.h"

#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/string_table.h"
#include "outside/link/link_device.h"
#include "outside/plugins/plugin_server.h"

#include <exception>

using linksvc::ExplicitMessage;
using linksvc::LinkDevice;

namespace Global {

namespace {
constexpr qsizetype NeuronIdBytes = 6;
}  // namespace

// Node state 4 is the only state whose sub-mode counts: 0 means online, 1 offline, and anything
// else Unknown. For example, (4, 1) gives ConfiguredOffline, whose value is 12, not 4.
DeviceMode ModeCodeOf(int iNodeState, int iSubMode) {
  switch (iNodeState) {
    case 2: return DeviceMode::Unconfigured;
    case 3: return DeviceMode::Applicationless;
    case 4:
      if (iSubMode == 0) return DeviceMode::ConfiguredOnline;
      if (iSubMode == 1) return DeviceMode::ConfiguredOffline;
      return DeviceMode::Unknown;
    case 6: return DeviceMode::HardOffline;
    case 15: return DeviceMode::None;
    default: return DeviceMode::Unknown;
  }
}

DeviceMode GetDeviceModeState(short iModeIndex, const std::shared_ptr<LinkDevice>& oLinkDevice, bool bQueryStatus) {
  // Without the ping the device is taken as reachable, and the read below still decides.
  bool reachable = bQueryStatus ? QueryDeviceStatus(oLinkDevice) : true;
  int subMode = 0;
  int nodeState = 0;
  if (reachable) {
    try {
      // A null device is turned into an exception so that it takes the same path as a failed read
      // and ends as NotCommunicating.
      if (!oLinkDevice) throw std::exception();
      oLinkDevice->DeviceModeState(iModeIndex, subMode, nodeState);
    } catch (const std::exception&) {
      reachable = false;
    }
  }
  // nodeState and subMode are used only when the read succeeded.
  return reachable ? ModeCodeOf(nodeState, subMode) : DeviceMode::NotCommunicating;
}

QString DeviceModeStateText(DeviceMode iModeCode) {
  switch (iModeCode) {
    case DeviceMode::NotCommunicating: return fdw::Res(6806);
    case DeviceMode::Unconfigured: return fdw::Res(6802);
    case DeviceMode::Applicationless: return fdw::Res(6801);
    case DeviceMode::ConfiguredOnline: return fdw::Res(6803);
    case DeviceMode::ConfiguredOffline: return fdw::Res(6804);
    case DeviceMode::HardOffline: return fdw::Res(6805);
    case DeviceMode::None: return fdw::Res(6808);
    // Unknown and any value without a name of its own share this text.
    default: return fdw::Res(6807);
  }
}

bool QueryDeviceStatus(const std::shared_ptr<LinkDevice>& oLinkDevice) {
  bool ok = false;
  QByteArray neuronId;
  try {
    // A null device leaves ok false; a throw from NeuronID or the conversion also ends in false.
    if (oLinkDevice) neuronId = FlashCommon::HexStringToBytes(oLinkDevice->NeuronID(), ok);
  } catch (const std::exception&) {
    ok = false;
  }
  // Only a Neuron ID of six bytes can be addressed; any other length is a
  // device that cannot be reached, not an error of the message.
  if (!ok || neuronId.size() != NeuronIdBytes) return false;

  // Building the message may fail; that reaches the caller.
  std::shared_ptr<ExplicitMessage> message = oLinkDevice->ExplicitMessage();
  message->SetAddressing({2, 0, 0, 10, 8, 0, 10, 0}, neuronId);
  const int serviceLength = message->HeaderLength(0);
  const int addressLength = message->HeaderLength(1);
  // The length passed is 1 plus the two header lengths just read: headers of 2 and 9 give 12.
  message->Prepare(1, 2, static_cast<short>(1 + serviceLength + addressLength));
  message->SetService({0, 3, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1});
  message->SetCode(0x51, QByteArray(2, '\0'));
  bool answered = true;
  try {
    // The result depends only on whether Send throws a std::exception.
    message->Send(0);
  } catch (const std::exception&) {
    answered = false;
  }
  return answered;
}

std::shared_ptr<plugins::PlugInHandle> GetPlugInForProgramID(const QString& sProgramID) {
  try {
    // Any exception, of any type, gives an empty pointer; each call asks a freshly made
    // PlugInServer.
    return plugins::PlugInServer().GetPlugIn(sProgramID);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace Global
