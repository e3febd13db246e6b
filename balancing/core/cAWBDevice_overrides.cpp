// The override states and commands of a live VAV box: member 16 is the air
// override variable, 15 the water override and 10 the fan override.
//
// Commands (hexadecimal, two digits a byte):
//   fan    7 off "0000", 8 on "6401", 11 normal "00FF"
//   water  5 open "0400000000", 6 closed "0500000000", 10 normal "0000000000"
//   air    0 drive to a percentage "03" + percent x 200 (4 digits) + "0000",
//          1 open "04...", 2 closed "05...", 3 minimum "06...", 4 maximum "07...",
//          9 normal "00..." (each "VV0000" + "0000")
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBDevice.h"
#include "common/MCommonCEAPI.h"
#include "outside/link/link_device.h"
#include "platform/msgbox.h"

using linksvc::NetworkVariableList;

using namespace MCommonCEAPI;
using MMain::OverrideState;
using enum MMain::OverrideState;

namespace {

// The refusal of a drive percentage the box cannot take (title N, text N + 1; "|" the text).
constexpr long kPercentRefused = 3094;

// The first two digits of an air or water override value, read as a decimal
// number as far as they are digits.
long CommandOf(const QString& hex) {
  const QString head = hex.left(2).trimmed();
  long value = 0;
  for (const QChar c : head) {
    if (!c.isDigit() || c.unicode() > 127) break;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

long FanStateOf(const QString& hex) {
  bool ok = false;
  const long v = hex.mid(2, 2).toLong(&ok, 16);
  return ok ? v : -1;
}

OverrideState AirState(long command) {
  switch (command) {
    case 3: return AirDrivePercent;
    case 4: return AirOpen;
    case 5: return AirClosed;
    case 6: return AirMinimum;
    case 7: return AirMaximum;
    default: return AirNormal;
  }
}

// The command text of a state for a variable of that member ("" when the
// variable does not take the state).
QString CommandFor(cAWBDevice::PointCode member, OverrideState state, const QString& percent) {
  const auto airOrWater = [](const char* head) {
    return QString::fromLatin1(head) + QStringLiteral("0000") + QStringLiteral("0000");
  };
  if (member == cAWBDevice::FanOverride) {
    if (state == FanOff) return QStringLiteral("0000");
    if (state == FanOn) return QStringLiteral("6401");
    if (state == FanNormal) return QStringLiteral("00FF");
  } else if (member == cAWBDevice::WaterOverride) {
    if (state == WaterOpen) return airOrWater("04");
    if (state == WaterClosed) return airOrWater("05");
    if (state == WaterNormal) return airOrWater("00");
  } else if (member == cAWBDevice::AirOverride) {
    switch (state) {
      case AirDrivePercent: return QStringLiteral("03") + PercentToHex(percent) + QStringLiteral("0000");
      case AirOpen: return airOrWater("04");
      case AirClosed: return airOrWater("05");
      case AirMinimum: return airOrWater("06");
      case AirMaximum: return airOrWater("07");
      case AirNormal: return airOrWater("00");
      default: break;
    }
  }
  return QString();
}

}  // namespace

bool cAWBDevice::DeviceOverrideStates(OverrideState& eAirStatus, OverrideState& eWaterStatus, OverrideState& eFanStatus,
                                      QString& sAirDrivePercent) const {
  eAirStatus = NotKnown;
  eWaterStatus = NotKnown;
  eFanStatus = NotKnown;
  try {
    const auto variables = Bound(m_oLiveDevice).NetworkVariables();
    for (const auto& point : *variables) {
      const PointCode member = GetPointTypeCode(point.get());
      if (member != FanOverride && member != WaterOverride && member != AirOverride) continue;
      const QString hex = BytesToHex(point->Value());
      if (member == FanOverride) {
        const long fan = FanStateOf(hex);
        eFanStatus = fan == 0 ? FanOff : fan == 1 ? FanOn : FanNormal;
      } else if (member == WaterOverride) {
        const long command = CommandOf(hex);
        eWaterStatus = command == 4 ? WaterOpen : command == 5 ? WaterClosed : WaterNormal;
      } else {
        eAirStatus = AirState(CommandOf(hex));
        if (eAirStatus == AirDrivePercent) sAirDrivePercent = HexToPercent(hex.mid(2, 4), false);
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  // As the tool has always decided it: a drive percentage counts only with a
  // percentage text, the water and fan states below their "normal" codes.
  return (!sAirDrivePercent.isEmpty() && MMain::Number(eAirStatus) < 8) || MMain::Number(eWaterStatus) < 9 ||
         MMain::Number(eFanStatus) < 11;
}

QString cAWBDevice::VAVAirOverrideStatus(QString& sAirDrivePercent) const {
  OverrideState state = NotKnown;
  QString text;
  const auto variables = Bound(m_oLiveDevice).NetworkVariables();
  for (const auto& point : *variables) {
    if (GetPointTypeCode(point.get()) != AirOverride) continue;
    const QString hex = BytesToHex(point->Value());
    state = AirState(CommandOf(hex));
    if (state == AirDrivePercent) {
      sAirDrivePercent = HexToPercent(hex.mid(2, 4), false);
      text = MMain::GetOverrideStateText(state).replace(QLatin1Char('|'), sAirDrivePercent);
    }
    break;
  }
  if (text.isEmpty()) text = MMain::GetOverrideStateText(state);
  return text;
}

void cAWBDevice::setDeviceOverrideValue(QString& sPercent, OverrideState eOverrideState) {
  QString percent;
  if (eOverrideState == AirDrivePercent) {
    // The box reads its 16 bits as 0 to 100 %, and more as a negative
    // percentage (200 would close the damper): refuse what it cannot take.
    double value = 0;
    if (!ReadDisplayNumber(sPercent, value) || value < 0 || value > 100) {
      MMain::ShowResMessage(kPercentRefused,
                            MMain::LoadResText(kPercentRefused + 1).replace(QLatin1Char('|'), sPercent),
                            platform::mb::Exclamation);
      return;
    }
    percent = QString::number(value, 'g', 15);
  }
  std::shared_ptr<NetworkVariableList> variables;
  try {
    variables = Bound(m_oLiveDevice).NetworkVariables();
  } catch (const std::exception&) {
    return;
  }
  for (const auto& point : *variables) {
    try {
      const QString command = CommandFor(GetPointTypeCode(point.get()), eOverrideState, percent);
      if (command.isEmpty()) continue;
      bool ok = false;
      const QByteArray bytes = HexToBytes(command, ok);
      if (!ok) continue;
      point->setValue(bytes);
      return;
    } catch (const std::exception&) {
      // this variable failed; the next one that takes the state is tried
    }
  }
}
