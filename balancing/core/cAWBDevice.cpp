/*
 * Holds one balancing device, bound either to a live link device or to a job's stored device, and
 * moves its values between them and the display. setOnlineDevice reads the device's configuration
 * properties and network variables into cached flows, gain, offset, inlet size and fan
 * configuration; it maps each point to a code by scope and index or by its self-documentation
 * text. setOfflineDevice takes the identity and outlet data from the job device instead. Flow
 * values pass through the unit converter, which must be set first, and DownloadSetpoints and
 * DownloadCalibration write cached values back as hex through WritePoints.
 */
#include "balancing/core/cAWBDevice.h"

#include "balancing/core/MMain.h"
#include "balancing/core/cAWBUnits.h"
#include "common/MCommonCEAPI.h"
#include "common/product.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"
#include "outside/link/link_device.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QStringList>
#include <cmath>

using namespace jobs;

using linksvc::ConfigProperty;
using linksvc::LinkDevice;
using linksvc::NetworkVariable;
using linksvc::NetworkVariableList;

using namespace MCommonCEAPI;

namespace {

// Strings of the calibration refusal (title N, text N + 1; "|" the value).
constexpr long kGainRefused = 3086;
constexpr long kOffsetRefused = 3088;

// The flows with a range check.
bool IsFlowCode(cAWBDevice::PointCode code) {
  // Codes outside this list leave bValid in ConvertFlowValue as the caller passed it.
  switch (code) {
    case cAWBDevice::MaxHeatFlow:
    case cAWBDevice::AirflowSetpoint:
    case cAWBDevice::MaxFlow:
    case cAWBDevice::BoxAirflow:
    case cAWBDevice::MinFlow:
    case cAWBDevice::MinHeatFlow:
    case cAWBDevice::NominalFlow: return true;
    default: return false;
  }
}

// Scope 0 casts the index straight to a point code, so those indexes equal the enum values. Scope
// 4 knows only index 30, and scope 6 knows indexes 7 and 4, so scope 6 with index 4 gives
// FanConfiguration; anything else is None.
cAWBDevice::PointCode CodeOfScope(long scope, long index) {
  using Code = cAWBDevice::PointCode;
  if (scope == 0) return static_cast<Code>(index);
  if (scope == 4) return index == 30 ? Code::FlowOffset : Code::None;
  if (scope == 6) return index == 7 ? Code::InletKFactor : index == 4 ? Code::FanConfiguration : Code::None;
  return Code::None;
}

// A strict whole number (0 with ok False for anything else).
long WholeNumber(const QString& text, bool& ok) { return text.trimmed().toLong(&ok); }

// Reads up to 64 bits of hexadecimal and keeps the low 31, so "00C8" gives 200 and "FFFFFFFF"
// gives 0x7FFFFFFF. Text that does not parse gives 0.
long HexNumber(const QString& hex) {
  bool ok = false;
  const qulonglong v = hex.toULongLong(&ok, 16);
  return ok ? static_cast<long>(v & 0x7FFFFFFF) : 0;
}

// The number of a saved-job text (0 when it is none).
double SavedNumber(const QString& text) {
  double v = 0;
  return UnitsHelper::ReadSavedNumber(text, v) ? v : 0.0;
}

// A number as the codecs read it ("." as the decimal point).
QString PlainNumber(double value) { return QString::number(value, 'g', 15); }

// The whole number of 0.005 % steps the encoder writes for an offset (before
// it keeps its low 16 bits).
long long OffsetSteps(const QString& sPercent) { return HundredthsValue(LeadingNumber(sPercent) * 2.0, false); }

// 4 hexadecimal digits of a whole number's low 16 bits.
QString Word(long value) {
  // 200 gives "00C8", -1 gives "FFFF", and 70000 keeps its low 16 bits, 4464, as "1170".
  return QString::number(static_cast<quint32>(value) & 0xFFFFu, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The index of the row that matches both the K factor and the nominal flow is the inlet size.
struct InletRow {
  float k;
  long nominal;
};
constexpr InletRow kInletTable[] = {{1.22f, 106},  {1.28f, 165},   {1.015f, 236},  {1.065f, 425}, {1.095f, 661},
                                    {1.065f, 944}, {1.065f, 1416}, {1.065f, 1888}, {1.14f, 1038}, {1.14f, 3776}};

}  // namespace

cAWBDevice::~cAWBDevice() {
  m_oUnitConverter.reset();
  m_oLiveDevice.reset();
  m_oJobDevice.reset();
}

// --- Point type codes --------------------------------------------------------

cAWBDevice::PointCode cAWBDevice::GetPointTypeCode(const ConfigProperty* oPoint) {
  if (!oPoint) return None;
  return CodeOfScope(oPoint->Scope(), oPoint->TypeIndex());
}

// Two self-documentation forms carry a code. With "@", the text before the first ";" is split on
// "|", and the second field, a strict whole number, is accepted only for the six live-value codes
// below. With "&", the comma fields give the scope as the first character of the third field and
// the index as the fourth, so "&x,y,6z,7" is scope 6 index 7, InletKFactor; any other text is
// None.
cAWBDevice::PointCode cAWBDevice::GetPointTypeCode(const NetworkVariable* oPoint) {
  if (!oPoint) return None;
  const QString s = oPoint->SelfDoc();
  if (s.startsWith(QLatin1Char('@'))) {
    const QStringList fields = s.section(QLatin1Char(';'), 0, 0).split(QLatin1Char('|'));
    if (fields.size() < 2) return None;
    bool ok = false;
    const auto member = static_cast<PointCode>(WholeNumber(fields[1], ok));
    if (!ok) return None;
    switch (member) {
      case FanOverride:
      case WaterOverride:
      case AirOverride:
      case UnitStatus:
      case AirflowSetpoint:
      case BoxAirflow: return member;
      default: return None;
    }
  }
  if (s.startsWith(QLatin1Char('&'))) {
    const QStringList fields = s.split(QLatin1Char(','));
    if (fields.size() < 4 || fields[2].isEmpty()) return None;
    bool okScope = false, okIndex = false;
    const long scope = WholeNumber(fields[2].left(1), okScope);
    const long index = WholeNumber(fields[3], okIndex);
    if (!okScope || !okIndex) return None;
    if (scope != 0 && scope != 4 && scope != 6) return None;
    return CodeOfScope(scope, index);
  }
  return None;
}

// Matches by exact float equality on the K factor, and returns 10 when no row matches.
long cAWBDevice::InletSizeOf(float fKFactor, long lNominalFlow) {
  for (long size = 0; size < 10; ++size)
    if (kInletTable[size].k == fKFactor && kInletTable[size].nominal == lNominalFlow) return size;
  return 10;
}

// --- Bindings ----------------------------------------------------------------

bool cAWBDevice::IsMakersDevice() const {
  // Compares characters 1 to 5 of the program ID with the manufacturer ID, ignoring case.
  return m_sProgramID.mid(1, 5).compare(QLatin1String(common::kMakerManufacturerId), Qt::CaseInsensitive) == 0;
}

// The live device is stored first because OnlineDevIsVAV and GetLiveDisplayName read it, and the
// job binding is dropped. A device that is not VAV takes its identity only, and its cached flows
// stay as they were.
void cAWBDevice::setOnlineDevice(std::shared_ptr<LinkDevice> PKDevice) {
  m_oLiveDevice = std::move(PKDevice);
  m_oJobDevice.reset();
  m_bIsOnline = true;
  m_bIsVAV = OnlineDevIsVAV(m_bRequires2PointCal);
  m_sDisplayName = GetLiveDisplayName(m_oLiveDevice);
  m_sNeuronID = Bound(m_oLiveDevice).NeuronID();
  m_sProgramID = m_oLiveDevice->ProgramID();
  if (!m_bIsVAV) return;

  bool offsetFound = false;
  if (HasConfigPropertyList(m_oLiveDevice)) {
    const auto properties = m_oLiveDevice->ConfigProperties();
    for (const auto& point : *properties) ReadConfigPoint(*point, offsetFound);
  }
  const auto variables = m_oLiveDevice->NetworkVariables();
  // Only the airflow, setpoint and unit status variables are read. The first two are read as whole
  // hex numbers, and the valve position comes from hex digits 10 to 13 as a rounded percent.
  for (const auto& point : *variables) {
    const PointCode code = GetPointTypeCode(point.get());
    if (code != BoxAirflow && code != AirflowSetpoint && code != UnitStatus) continue;
    const QString hex = BytesToHex(point->Value());
    if (code == BoxAirflow) m_lCurrentAirFlow = HexNumber(hex);
    else if (code == AirflowSetpoint) m_lAirflowSetpoint = HexNumber(hex);
    else m_lAirValvePos = std::lround(TextValue(HexToPercent(hex.mid(10, 4), false)));
  }
  // Without a maker offset property the offset is zeroed, so no value from an earlier binding
  // survives.
  if (!offsetFound) m_dFlowOffset = 0;
}

// Scope 0 fills the flows and the gain, scope 4 the offset on maker devices only, and scope 6 the
// K factor and fan configuration. Other scopes are ignored.
void cAWBDevice::ReadConfigPoint(ConfigProperty& point, bool& offsetFound) {
  const PointCode code = GetPointTypeCode(&point);
  switch (point.Scope()) {
    case 0:
      switch (code) {
        case MaxFlow: m_lMaxFlow = HexNumber(BytesToHex(point.Value())); break;
        case MaxHeatFlow: m_lMaxHeatFlow = HexNumber(BytesToHex(point.Value())); break;
        case MinFlow: m_lMinFlow = HexNumber(BytesToHex(point.Value())); break;
        case MinHeatFlow: m_lMinHeatFlow = HexNumber(BytesToHex(point.Value())); break;
        case NominalFlow: m_lNominalFlow = HexNumber(BytesToHex(point.Value())); break;
        case FlowGain: m_dFlowGain = TextValue(MMain::HexToScaledValue(BytesToHex(point.Value()), false)); break;
        default: break;
      }
      break;
    case 4:
      if (code == FlowOffset && IsMakersDevice()) {
        m_dFlowOffset = TextValue(HexToPercent(BytesToHex(point.Value()), false));
        offsetFound = true;
      }
      break;
    case 6:
      if (code == InletKFactor) {
        // The K factor is hex digits 10 to 13 times 0.0005, so a raw 2440 gives 1.22. InletSizeOf
        // uses the nominal flow read so far, which is this list's value only if its NominalFlow
        // property came earlier in the list.
        const float raw = static_cast<float>(HexNumber(BytesToHex(point.Value()).mid(10, 4)));
        const auto k = static_cast<float>(static_cast<double>(raw) * 0.0005);
        m_eInletSize = InletSizeOf(k, m_lNominalFlow);
        // No matching inlet row gives box type 0; a match gives 1.
        m_lBoxType = m_eInletSize == 10 ? 0 : 1;
      } else if (code == FanConfiguration) {
        // Hex digits 8 and 9 modulo 4 choose the fan configuration: "05" gives 5 % 4 = 1, so 2.
        switch (HexNumber(BytesToHex(point.Value()).mid(8, 2)) % 4) {
          case 1: m_eFanConfig = 2; break;  // series
          case 3: m_eFanConfig = 1; break;  // parallel
          default: m_eFanConfig = 0; break;
        }
      }
      break;
    default: break;
  }
}

// The identity, VAV flag and online flag come from the job device, and the live binding is
// dropped. Only VAV devices also take the outlet count, fan configuration and inlet size from the
// air balance data, and the cached flows are not touched.
void cAWBDevice::setOfflineDevice(std::shared_ptr<JobDevice> oJobDevice) {
  m_oJobDevice = std::move(oJobDevice);
  m_oLiveDevice.reset();
  m_bIsOnline = Bound(m_oJobDevice).IsOnline();
  m_bIsVAV = m_oJobDevice->IsVAV();
  m_sDisplayName = m_oJobDevice->DeviceName();
  m_sNeuronID = m_oJobDevice->NeuronID();
  if (!m_bIsVAV) return;
  const AirBalanceData& data = *m_oJobDevice->AirBalanceData();
  m_iOutletsQuantity = static_cast<short>(data.Outlets()->Count());
  m_eFanConfig = data.FanConfig();
  m_eInletSize = data.InletSize();
}

// --- VAV test and name -------------------------------------------------------

bool cAWBDevice::OnlineDevIsVAV(bool& bRequires2PointCalibration) const {
  // A device counts as VAV only when it is a maker's device and all ten points were found. Scope 0
  // properties mark any code except the offset and the three live values, scope 4 marks the offset
  // on maker devices only, and network variables mark any code. A list or variable that cannot be
  // read marks nothing, and without a live device the answer is false.
  bool maker = false, f52 = false, f50 = false, f27 = false, f54 = false, f51 = false, f57 = false, f55 = false,
       f37 = false, f67 = false, f430 = false;
  auto mark = [&](PointCode code) {
    switch (code) {
      case BoxAirflow: f52 = true; break;
      case AirflowSetpoint: f50 = true; break;
      case UnitStatus: f27 = true; break;
      case MinFlow: f54 = true; break;
      case MaxFlow: f51 = true; break;
      case NominalFlow: f57 = true; break;
      case MinHeatFlow: f55 = true; break;
      case MaxHeatFlow: f37 = true; break;
      case FlowGain: f67 = true; break;
      case FlowOffset: f430 = true; break;
      default: break;
    }
  };
  if (m_oLiveDevice) {
    maker = m_oLiveDevice->ProgramID().mid(1, 5).compare(QLatin1String(common::kMakerManufacturerId),
                                                         Qt::CaseInsensitive) == 0;
    if (HasConfigPropertyList(m_oLiveDevice)) {
      const auto properties = m_oLiveDevice->ConfigProperties();
      for (const auto& point : *properties) {
        const PointCode code = GetPointTypeCode(point.get());
        if (point->Scope() == 0 && code != FlowOffset && code != BoxAirflow && code != AirflowSetpoint &&
            code != UnitStatus)
          mark(code);
        else if (point->Scope() == 4 && maker && code == FlowOffset) mark(code);
      }
    }
    std::shared_ptr<NetworkVariableList> variables;
    try {
      variables = m_oLiveDevice->NetworkVariables();
    } catch (const std::exception&) {
      variables.reset();
    }
    if (variables && variables->Count() > 0) {
      for (const auto& point : *variables) {
        // A variable whose self-documentation cannot be read carries no point.
        try {
          mark(GetPointTypeCode(point.get()));
        } catch (const std::exception&) {
        }
      }
    }
  }
  return CombineVAVChecks(maker, f52, f50, f27, f54, f51, f57, f55, f37, f67, f430, bRequires2PointCalibration);
}

bool cAWBDevice::CombineVAVChecks(bool bMaker, bool b52, bool b50, bool b27, bool b54, bool b51, bool b57, bool b55,
                                  bool b37, bool b67, bool b430, bool& bRequires2PointCalibration) {
  // The calibration flag is given the same result, so every device judged VAV here also requires
  // two-point calibration.
  const bool all = bMaker && b52 && b50 && b27 && b54 && b51 && b57 && b55 && b37 && b67 && b430;
  bRequires2PointCalibration = all;
  return all;
}

// Looks for a Location point in the network variables, then in the configuration properties, and
// falls back to the formatted Neuron ID. A list that raises while being read is passed over.
QString cAWBDevice::GetLiveDisplayName(const std::shared_ptr<LinkDevice>& oDevice) {
  QString name;
  try {
    const auto variables = Bound(oDevice).NetworkVariables();
    for (const auto& point : *variables) {
      if (GetPointTypeCode(point.get()) != Location) continue;
      name = BytesToString(point->Value());
      break;
    }
  } catch (const std::exception&) {
  }
  if (name.isEmpty()) {
    try {
      const auto properties = Bound(oDevice).ConfigProperties();
      for (const auto& point : *properties) {
        if (GetPointTypeCode(point.get()) != Location) continue;
        name = BytesToString(point->Value());
        break;
      }
    } catch (const std::exception&) {
    }
  }
  if (name.isEmpty()) name = FormatHexPairs(Bound(oDevice).NeuronID());
  return name;
}

// A list that is null, empty or raises counts as none.
bool cAWBDevice::HasConfigPropertyList(const std::shared_ptr<LinkDevice>& oDevice) {
  try {
    const auto list = Bound(oDevice).ConfigProperties();
    return list && list->Count() != 0;
  } catch (const std::exception&) {
    return false;
  }
}

// --- Flows -------------------------------------------------------------------

double cAWBDevice::ConvertFlowValue(PointCode lCode, double dValue, bool& bValid, bool bToDisplay) const {
  if (bToDisplay) {
    if (IsFlowCode(lCode)) bValid = dValue >= 0 && dValue <= 10000;
    if (!bValid) return dValue;
    return TextValue(Bound(m_oUnitConverter)
                         .FormatValueForDisplay(jobs::ValueCategory::Airflow, UnitsHelper::SavedNumberText(dValue)));
  }
  const double saved =
      SavedNumber(Bound(m_oUnitConverter).FormatValueForSavedJob(jobs::ValueCategory::Airflow, DoubleText(dValue)));
  if (IsFlowCode(lCode)) bValid = saved >= 0 && saved <= 10000;
  return saved;
}

double cAWBDevice::VAVMinFlow(bool& bValid) const { return ConvertFlowValue(MinFlow, m_lMinFlow, bValid, true); }
double cAWBDevice::VAVMaxFlow(bool& bValid) const { return ConvertFlowValue(MaxFlow, m_lMaxFlow, bValid, true); }
double cAWBDevice::VAVMinHeatFlow(bool& bValid) const {
  return ConvertFlowValue(MinHeatFlow, m_lMinHeatFlow, bValid, true);
}
double cAWBDevice::VAVMaxHeatFlow(bool& bValid) const {
  return ConvertFlowValue(MaxHeatFlow, m_lMaxHeatFlow, bValid, true);
}
void cAWBDevice::setVAVMinFlow(bool& bValid, double dNewValue) {
  // Stores the rounded saved value even when bValid comes back false.
  m_lMinFlow = std::lround(ConvertFlowValue(MinFlow, dNewValue, bValid, false));
}
void cAWBDevice::setVAVMaxFlow(bool& bValid, double dNewValue) {
  m_lMaxFlow = std::lround(ConvertFlowValue(MaxFlow, dNewValue, bValid, false));
}
void cAWBDevice::setVAVMinHeatFlow(bool& bValid, double dNewValue) {
  m_lMinHeatFlow = std::lround(ConvertFlowValue(MinHeatFlow, dNewValue, bValid, false));
}
void cAWBDevice::setVAVMaxHeatFlow(bool& bValid, double dNewValue) {
  m_lMaxHeatFlow = std::lround(ConvertFlowValue(MaxHeatFlow, dNewValue, bValid, false));
}
double cAWBDevice::VAVCurrentAirFlow(bool& bValid) const {
  return ConvertFlowValue(BoxAirflow, m_lCurrentAirFlow, bValid, true);
}
double cAWBDevice::VAVAirflowSetpoint(bool& bValid) const {
  return ConvertFlowValue(AirflowSetpoint, m_lAirflowSetpoint, bValid, true);
}
double cAWBDevice::VAVAirValvePos(bool& bValid) const {
  bValid = true;
  return m_lAirValvePos;
}
double cAWBDevice::VAVNominalFlow(bool& bValid) const {
  return ConvertFlowValue(NominalFlow, m_lNominalFlow, bValid, true);
}
double cAWBDevice::VAVFlowGain(bool& bValid) const {
  bValid = true;
  return m_dFlowGain;
}
double cAWBDevice::VAVFlowOffset(bool& bValid) const {
  bValid = true;
  return m_dFlowOffset;
}
short cAWBDevice::VAVOutletsQuantity(bool& bValid) const {
  bValid = true;
  return m_iOutletsQuantity;
}
// Applies only when the caller's bValid is already true, and never changes it.
void cAWBDevice::setVAVFlowGain(bool& bValid, double dNewValue) {
  if (bValid) m_dFlowGain = dNewValue;
}
void cAWBDevice::setVAVFlowOffset(bool& bValid, double dNewValue) {
  if (bValid) m_dFlowOffset = dNewValue;
}

// Reads the job binding, so it belongs after setOfflineDevice; setOnlineDevice drops that binding.
bool cAWBDevice::VAVDeviceHasGridData() const {
  const JobDevice& device = Bound(m_oJobDevice);
  return device.IsVAV() && device.AirBalanceData()->Outlets() && device.AirBalanceData()->Outlets()->Count() > 0;
}

// --- Downloads -----------------------------------------------------------------

bool cAWBDevice::WritePoints(const std::function<QString(PointCode code)>& valueFor) {
  bool result = false;
  if (HasConfigPropertyList(m_oLiveDevice)) {
    const auto list = m_oLiveDevice->ConfigProperties();
    for (const auto& point : *list) {
      const QString hex = valueFor(GetPointTypeCode(point.get()));
      if (hex.isEmpty()) continue;
      const QByteArray bytes = HexToBytes(hex, result);
      if (!result) break;
      point->setValue(bytes);
    }
    if (result) {
      try {
        list->Commit();
      } catch (const std::exception&) {
        result = false;
      }
    }
    return result;
  }
  const auto variables = Bound(m_oLiveDevice).NetworkVariables();
  for (const auto& point : *variables) {
    const QString hex = valueFor(GetPointTypeCode(point.get()));
    if (hex.isEmpty()) continue;
    const QByteArray bytes = HexToBytes(hex, result);
    if (!result) break;
    point->setValue(bytes);
  }
  return result;
}

// Each setpoint is written as the four hex digits of its cached saved-unit value.
bool cAWBDevice::DownloadSetpoints() {
  return WritePoints([this](PointCode code) {
    switch (code) {
      case MaxHeatFlow: return Word(m_lMaxHeatFlow);
      case MaxFlow: return Word(m_lMaxFlow);
      case MinFlow: return Word(m_lMinFlow);
      case MinHeatFlow: return Word(m_lMinHeatFlow);
      default: return QString();
    }
  });
}

// Rounds an offset to what the device holds, steps of 0.005 % divided by 200, so 247 steps read
// back as 1.235 %.
double cAWBDevice::HeldFlowOffset(double dOffset) {
  return static_cast<double>(OffsetSteps(PlainNumber(dOffset))) / 200.0;
}

bool cAWBDevice::DownloadCalibration(const QString& sFlowGain, const QString& sFlowOffset) {
  const double gain = TextValue(sFlowGain);
  const double offset = TextValue(sFlowOffset);
  // The device holds the gain x 2000 unsigned and the offset x 200 signed in
  // 16 bits, and offsets above 100 % read back as negative ones: refuse what
  // would be written wrapped, judged by the very numbers the encoders write.
  const QString gainText = PlainNumber(gain);
  const QString offsetText = PlainNumber(offset);
  const long long gainRaw = HundredthsValue(LeadingNumber(gainText) * 20.0, false);
  const long long offsetRaw = OffsetSteps(offsetText);
  // The gain is checked as its leading number times 2000, so a gain of 40 gives 80000, which is
  // above 0xFFFF, and is refused.
  if (gainRaw < 0 || gainRaw > 0xFFFF) {
    MMain::ShowResMessage(kGainRefused, MMain::LoadResText(kGainRefused + 1).replace(QLatin1Char('|'), sFlowGain),
                          platform::mb::Exclamation);
    return false;
  }
  // The offset allows -163.84 % to 100 %; 101 % gives 20200 steps and is refused.
  if (offsetRaw < -32768 || offsetRaw > 20000) {
    MMain::ShowResMessage(kOffsetRefused, MMain::LoadResText(kOffsetRefused + 1).replace(QLatin1Char('|'), sFlowOffset),
                          48);
    return false;
  }
  // Both checks run before any member changes, so a refused value leaves the device as it was. A
  // failed write still leaves the new values cached.
  m_dFlowGain = gain;
  m_dFlowOffset = offset;
  const QString gainHex = MMain::ScaledValueToHex(gainText);
  const QString offsetHex = PercentToHex(offsetText);
  return WritePoints([&](PointCode code) {
    if (code == FlowGain) return gainHex;
    if (code == FlowOffset) return offsetHex;
    return QString();
  });
}
