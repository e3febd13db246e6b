#include "flashwizard/engine/Global.h"

#include "flashwizard/engine/FlashCommon.h"
#include "flashwizard/engine/StringTable.h"
#include "outside/link/link_device.h"

#include <exception>

namespace Global {

short ModeCodeOf(int iNodeState, int iSubMode) {
  switch (iNodeState) {
    case 2: return mode::Unconfigured;
    case 3: return mode::Applicationless;
    case 4:
      if (iSubMode == 0) return mode::ConfiguredOnline;
      if (iSubMode == 1) return mode::ConfiguredOffline;
      return mode::Unknown;
    case 6: return mode::HardOffline;
    case 15: return mode::None;
    default: return mode::Unknown;
  }
}

short GetDeviceModeState(short iModeIndex, const std::shared_ptr<LinkDevice>& oLinkDevice, bool bQueryStatus) {
  bool reachable = bQueryStatus ? QueryDeviceStatus(oLinkDevice) : true;
  int subMode = 0;
  int nodeState = 0;
  if (reachable) {
    try {
      if (!oLinkDevice) throw std::exception();
      oLinkDevice->DeviceModeState(iModeIndex, subMode, nodeState);
    } catch (const std::exception&) {
      reachable = false;
    }
  }
  return reachable ? ModeCodeOf(nodeState, subMode) : mode::NotCommunicating;
}

QString DeviceModeStateText(short iModeCode) {
  switch (iModeCode) {
    case mode::NotCommunicating: return fdw::Res(6806);
    case mode::Unconfigured: return fdw::Res(6802);
    case mode::Applicationless: return fdw::Res(6801);
    case mode::ConfiguredOnline: return fdw::Res(6803);
    case mode::ConfiguredOffline: return fdw::Res(6804);
    case mode::HardOffline: return fdw::Res(6805);
    case mode::None: return fdw::Res(6808);
    default: return fdw::Res(6807);
  }
}

bool QueryDeviceStatus(const std::shared_ptr<LinkDevice>& oLinkDevice) {
  bool ok = false;
  QByteArray neuronId;
  try {
    if (oLinkDevice) neuronId = FlashCommon::HexStringToBytes(oLinkDevice->NeuronID(), ok);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return false;

  // Building the message may fail; that reaches the caller.
  std::shared_ptr<ExplicitMessage> message = oLinkDevice->ExplicitMessage();
  message->SetAddressing({2, 0, 0, 10, 8, 0, 10, 0}, neuronId);
  const int serviceLength = message->HeaderLength(0);
  const int addressLength = message->HeaderLength(1);
  message->Prepare(1, 2, static_cast<short>(1 + serviceLength + addressLength));
  message->SetService({0, 3, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1});
  message->SetCode(0x51, QByteArray(2, '\0'));
  bool answered = true;
  try {
    message->Send(0);
  } catch (const std::exception&) {
    answered = false;
  }
  return answered;
}

}  // namespace Global
