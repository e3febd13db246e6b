/*
 * Stand-alone helpers that keep no state between calls: string-table lookups with fallbacks, the
 * override-state text, the sensor calibration fit, the flow-gain text and hex conversions, and a
 * status query sent to a link device. Resource loads go through awb::Res. Outside
 * GetOverrideStateText, a failed load becomes fallback text or a skipped step instead of an
 * escaping exception. The calibration fit checks its inputs before any arithmetic and writes its
 * outputs only on success.
 */
#include "balancing/core/MMain.h"

#include "balancing/core/awb_strings.h"
#include "common/MCommonCEAPI.h"
#include "outside/jobs/units_helper.h"
#include "outside/link/link_device.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <cmath>

using namespace jobs;

using linksvc::ExplicitMessage;
using linksvc::LinkDevice;

namespace MMain {

QString GetOverrideStateText(OverrideState eState) {
  using enum OverrideState;
  int id = 0;  // no entry: the load fails for a number outside 0 to 12
  switch (eState) {
    case AirDrivePercent: id = 985; break;
    case AirOpen:
    case WaterOpen: id = 981; break;
    case AirClosed:
    case WaterClosed: id = 982; break;
    case AirMinimum: id = 984; break;
    case AirMaximum: id = 983; break;
    case FanOff: id = 987; break;
    case FanOn: id = 986; break;
    case AirNormal:
    case WaterNormal:
    case FanNormal: id = 980; break;
    case NotKnown: id = 990; break;
    default: break;
  }
  return awb::Res(id);
}

QString LoadResText(int iResID) {
  try {
    return awb::Res(iResID);
  } catch (const std::exception&) {
    return QStringLiteral("Internal Error: %1, Loading String Resource #%2")
        .arg(platform::CurrentError().number())
        .arg(iResID);
  }
}

int ShowResMessage(long lTitleID, const QString& sText, long lStyle) {
  QString text = sText;
  if (text.isEmpty()) {
    try {
      // An empty text falls back to the entry after the title; if that load fails too, the box
      // shows an empty text.
      text = awb::Res(static_cast<int>(lTitleID + 1));
    } catch (const std::exception&) {
    }
  }
  try {
    const QString title = awb::Res(static_cast<int>(lTitleID));
    return platform::MsgBox(text, static_cast<int>(lStyle), title);
  } catch (const std::exception&) {
    return 0;
  }
}

bool CalcFlowCalibration(long HoodValLow, long UCMValLow, long HoodValHigh, long UCMValHigh, long lNominalFlow,
                         double& dFlowGain, double& dFlowOffset, CalibrationResult& lResult) {
  using cal = CalibrationResult;
  dFlowGain = 0;
  dFlowOffset = 0;
  // The checks run in this order, so the first failing one names the result; e.g. both sensor
  // readings at 0 reports MaxSensorZero.
  if (lNominalFlow == 0) lResult = cal::NoNominalFlow;
  else if (UCMValHigh == 0) lResult = cal::MaxSensorZero;
  else if (UCMValLow == 0) lResult = cal::MinSensorZero;
  else if (UCMValLow > UCMValHigh) lResult = cal::MinAboveMax;
  else if (UCMValLow == UCMValHigh) lResult = cal::SensorsEqual;
  else lResult = cal::Ok;
  // Gain and offset were zeroed above, so every failure returns them as 0.
  if (lResult != cal::Ok) return false;

  const double n = static_cast<double>(lNominalFlow);
  double gain = 0, offset = 0;
  // A minimum reading of -1 means a one-point fit: gain is hood% over sensor% at the high point
  // and offset stays 0; e.g. hood 800 against sensor 1000 gives 0.8.
  if (HoodValLow == -1 || UCMValLow == -1) {
    gain = (HoodValHigh / n * 100.0) / (UCMValHigh / n * 100.0);
  } else {
    // Two points: the line through both is solved for offset, then gain comes from the low point.
    // E.g. nominal 1000, hood 200/800, sensor 250/1000: hMin 20, hMax 80, w 0.25, offset (20 -
    // 0.25*80)/0.75 = 0, gain 20/25 = 0.8.
    const float hMin = static_cast<float>(HoodValLow / n * 100.0);
    const float hMax = static_cast<float>(HoodValHigh / n * 100.0);
    // w is the ratio of the two sensor readings, rounded to single precision like hMin and hMax.
    const float w = static_cast<float>(static_cast<double>(UCMValLow) / static_cast<double>(UCMValHigh));
    offset = (hMin - static_cast<double>(w) * hMax) / (1.0 - static_cast<double>(w));
    gain = (hMin - offset) / (UCMValLow / n * 100.0);
  }
  // A non-finite gain or offset is reported as ArithmeticFailure, with both outputs left at 0.
  if (!std::isfinite(gain) || !std::isfinite(offset)) {
    lResult = cal::ArithmeticFailure;
    return false;
  }
  dFlowGain = gain;
  dFlowOffset = offset;
  return true;
}

QString HexToScaledValue(const QString& sHex, bool bFlag) {
  bool ok = false;
  const qulonglong raw = sHex.trimmed().toULongLong(&ok, 16);
  // Text that does not parse as hexadecimal counts as 0; e.g. "0FA0" is 4000, giving 2.
  const float value = static_cast<float>(ok ? static_cast<double>(raw) : 0.0) / 2000.0f;
  if (!bFlag && value > 100.0f) return MCommonCEAPI::DoubleText(static_cast<double>(value) - 32.7675);
  return MCommonCEAPI::SingleText(value);
}

QString ScaledValueToHex(const QString& sValue) {
  // The leading number is multiplied by 20 before HundredthsToHex, so "2" hands it 40.
  return MCommonCEAPI::HundredthsToHex(MCommonCEAPI::LeadingNumber(sValue) * 20.0, false);
}

QString GetManufacturerText(long lManufacturerID) {
  static const UnitsHelper helper;  // the program's one units helper for names; keeps nothing
  return helper.BoxManufacturerName(lManufacturerID);
}

bool QueryDeviceStatus(const std::shared_ptr<LinkDevice>& oDevice) {
  bool ok = false;
  QByteArray neuronId;
  try {
    // A null device or a Neuron ID that does not convert leaves ok false, so nothing is sent.
    if (oDevice) neuronId = MCommonCEAPI::HexToBytes(oDevice->NeuronID(), ok);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return false;

  // oDevice is non-null here, since ok can only be true after the conversion above ran on it;
  // exceptions while building the message are not caught and reach the caller.
  std::shared_ptr<ExplicitMessage> message = oDevice->ExplicitMessage();
  message->SetAddressing({2, 0, 0, 2, 4, 0, 2, 0}, neuronId);
  // The sum of the header lengths is narrowed to short before use.
  const int total = static_cast<short>(1 + message->HeaderLength(0) + message->HeaderLength(1));
  message->Prepare(1, 2, total);
  message->SetService({0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1});
  message->SetCode(0x51, QByteArray(2, '\0'));
  try {
    // Only the send is guarded: a failed send gives false.
    message->Send(0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace MMain
