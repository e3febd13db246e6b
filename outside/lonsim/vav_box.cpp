/*
 * Encodes and decodes the big-endian byte layouts of a simulated VAV box's points, builds its
 * standard configuration properties and network variables, and simulates its airflow.
 * AddStandardPoints appends the points from a BoxSetup. Evaluate finds them again by scope and
 * type or by self-documentation member, works out the setpoint in force and the damper target
 * under any air override, and eases device.runtime.flow toward that target. RefreshOutputs calls
 * Evaluate and writes the reported flow, setpoint and damper position back into the output
 * variables.
 */
#include "outside/lonsim/vav_box.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace lonsim::vav {

namespace {

QByteArray Zeros(int n) { return QByteArray(n, '\0'); }

QByteArray Text(const QString& text, int size) {
  QByteArray b = text.toLatin1().left(size);
  // Truncates to size, then zero-fills to exactly size bytes; for example "Room 12" with size 31
  // becomes 7 characters and 24 zeros.
  b.append(Zeros(size - static_cast<int>(b.size())));
  return b;
}

ConfigProperty Cp(const char* name, int scope, int type, QByteArray value, QByteArray def) {
  ConfigProperty cp;
  cp.name = QString::fromLatin1(name);
  cp.scope = scope;
  cp.typeIndex = type;
  cp.value = std::move(value);
  cp.defaultValue = std::move(def);
  cp.writable = true;
  return cp;
}

ConfigProperty Cp(const char* name, int scope, PointCode type, QByteArray value, QByteArray def) {
  return Cp(name, scope, Number(type), std::move(value), std::move(def));
}

NetworkVariable Nv(PointCode member, const char* name, const char* description, QByteArray value, bool writable) {
  NetworkVariable nv;
  nv.name = QString::fromLatin1(name);
  // Every variable gets block 1, and the member goes after "|" so that MemberOf and
  // FindNetworkVariable can locate it later.
  nv.selfDoc = QStringLiteral("@1|%1;%2").arg(Number(member)).arg(QString::fromLatin1(description));
  nv.value = std::move(value);
  nv.writable = writable;
  return nv;
}

QByteArray Word(int v) {
  QByteArray b(2, '\0');
  b[0] = static_cast<char>((v >> 8) & 0xFF);
  b[1] = static_cast<char>(v & 0xFF);
  return b;
}

// Maps the setup's fanConfig (1 parallel, 2 series) to the stored codes 3 and 1; any other value
// is stored as 0, none.
int FanCode(int fanConfig) { return fanConfig == 2 ? 1 : fanConfig == 1 ? 3 : 0; }

// Falls back when the scope-0 property is absent or its value is shorter than two bytes.
int CpFlow(const Device& d, PointCode type, int fallback) {
  const int i = FindConfigProperty(d, 0, type);
  if (i < 0) return fallback;
  const int v = FlowOf(d.configProperties[i].value);
  return v < 0 ? fallback : v;
}

}  // namespace

QByteArray Flow(int flow) { return Word(std::clamp(flow, 0, 0xFFFF)); }

int FlowOf(const QByteArray& bytes) {
  if (bytes.size() < 2) return -1;
  return (static_cast<quint8>(bytes[0]) << 8) | static_cast<quint8>(bytes[1]);
}

// A gain of 1.0 gives 2000 (07D0). Negative gains clamp to 0, and gains above 32.7675 clamp to
// FFFF.
QByteArray Gain(double gain) { return Word(std::clamp(static_cast<int>(std::lround(gain * 2000.0)), 0, 0xFFFF)); }

double GainOf(const QByteArray& bytes) {
  const int raw = FlowOf(bytes);
  // Returns 1.0 when the value is too short to decode.
  return raw < 0 ? 1.0 : raw / 2000.0;
}

QByteArray Percent(double percent) {
  // Accepts about -163.84 % to +163.84 %. For example, -1.5 % gives -300, which is masked to its
  // two's-complement form FED4; PercentOf reverses this through int16_t.
  const long v = std::clamp(std::lround(percent * 200.0), -32768L, 32767L);
  return Word(static_cast<int>(v) & 0xFFFF);
}

double PercentOf(const QByteArray& bytes, int at) {
  if (at < 0 || bytes.size() < at + 2) return 0.0;
  const auto raw =
      static_cast<std::int16_t>((static_cast<quint8>(bytes[at]) << 8) | static_cast<quint8>(bytes[at + 1]));
  return raw / 200.0;
}

int MemberOf(const QString& selfDoc) {
  // "@1|52;Box airflow" gives head "@1|52" and member 52. A text without "@", without "|", or with
  // a non-numeric member gives 0.
  if (!selfDoc.startsWith('@')) return 0;
  const QString head = selfDoc.section(';', 0, 0);
  const QStringList fields = head.split('|');
  if (fields.size() < 2) return 0;
  bool ok = false;
  const int member = fields[1].trimmed().toInt(&ok);
  return ok ? member : 0;
}

int FindConfigProperty(const Device& device, int scope, int typeIndex) {
  // Returns the first match, so a later duplicate of the same scope and type is never seen.
  for (int i = 0; i < device.configProperties.size(); ++i)
    if (device.configProperties[i].scope == scope && device.configProperties[i].typeIndex == typeIndex) return i;
  return -1;
}

int FindNetworkVariable(const Device& device, int member) {
  for (int i = 0; i < device.networkVariables.size(); ++i)
    if (MemberOf(device.networkVariables[i].selfDoc) == member) return i;
  return -1;
}

void AddStandardPoints(Device& device, const BoxSetup& s) {
  const int n = s.nominalFlow;
  auto& cps = device.configProperties;
  cps.append(Cp("nciLocation", 0, code::Location, Text(s.location, 31), Zeros(31)));
  cps.append(Cp("nciMaxFlow", 0, code::MaxFlow, Flow(s.maxFlow), Flow(n)));
  cps.append(Cp("nciMaxHeatFlow", 0, code::MaxHeatFlow, Flow(s.maxHeatFlow), Flow(n / 2)));
  cps.append(Cp("nciMinFlow", 0, code::MinFlow, Flow(s.minFlow), Flow(0)));
  cps.append(Cp("nciMinHeatFlow", 0, code::MinHeatFlow, Flow(s.minHeatFlow), Flow(0)));
  cps.append(Cp("nciNomFlow", 0, code::NominalFlow, Flow(n), Flow(n)));
  cps.append(Cp("nciFlowGain", 0, code::FlowGain, Gain(s.flowGain), Gain(1.0)));
  cps.append(Cp("nciFlowOffset", kOffsetScope, kOffsetType, Percent(s.flowOffset), Percent(0)));
  QByteArray fan = Zeros(6);
  // Index 4 is the fifth byte of the six.
  fan[4] = static_cast<char>(FanCode(s.fanConfig));
  cps.append(Cp("nciFanConfig", kMakerScope, kFanConfigType, fan, fan));
  QByteArray k = Zeros(7);
  // The default 1.065 / 0.0005 = 2130 (0852), which is stored in bytes 5..6.
  const int kRaw = std::clamp(static_cast<int>(std::lround(s.kFactor / 0.0005)), 0, 0xFFFF);
  k[5] = static_cast<char>((kRaw >> 8) & 0xFF);
  k[6] = static_cast<char>(kRaw & 0xFF);
  cps.append(Cp("nciKFactor", kMakerScope, kKFactorType, k, k));

  auto& nvs = device.networkVariables;
  nvs.append(Nv(code::BoxFlow, "nvoBoxFlow", "Box airflow", Flow(0), false));
  nvs.append(Nv(code::FlowSetpoint, "nvoFlowSetpoint", "Airflow setpoint", Flow(0), false));
  nvs.append(Nv(code::UnitStatus, "nvoUnitStatus", "Unit status", Zeros(12), false));
  nvs.append(Nv(code::AirOverride, "nviAirOverride", "Air damper override", Zeros(5), true));
  nvs.append(Nv(code::WaterOverride, "nviWaterOverride", "Water valve override", Zeros(5), true));
  // Starts at level 0 with state FF, which means normal.
  if (s.fanConfig != 0)
    nvs.append(Nv(code::FanOverride, "nviFanOverride", "Fan override", QByteArray::fromHex("00FF"), true));
}

Reading Evaluate(Device& device, std::int64_t nowMs) {
  Reading r;
  const VavSettings vs = device.vav.value_or(VavSettings{});
  const int nominal = CpFlow(device, code::NominalFlow, 0);
  // A missing or zero nominal flow becomes 1.0, so the percent conversions below never divide by
  // zero.
  const double n = nominal > 0 ? nominal : 1.0;
  const int minFlow = CpFlow(device, code::MinFlow, 0);
  const int maxFlow = CpFlow(device, code::MaxFlow, 0);
  const int gainAt = FindConfigProperty(device, 0, code::FlowGain);
  const double gain = gainAt >= 0 ? GainOf(device.configProperties[gainAt].value) : 1.0;
  const int offsetAt = FindConfigProperty(device, kOffsetScope, kOffsetType);
  const double offset = offsetAt >= 0 ? PercentOf(device.configProperties[offsetAt].value) : 0.0;
  // Defaults to 1.2 x nominal; for example, 425 gives 510.
  const double fullOpen = vs.fullOpenFlow > 0 ? vs.fullOpenFlow : 1.2 * n;

  AirCommand command = air::Normal;
  double drivePercent = 0;
  const int airAt = FindNetworkVariable(device, code::AirOverride);
  if (airAt >= 0 && !device.networkVariables[airAt].value.isEmpty()) {
    // A command byte outside the named values matches none of the branches below, so it behaves as
    // Normal.
    command = static_cast<AirCommand>(static_cast<quint8>(device.networkVariables[airAt].value[0]));
    drivePercent = PercentOf(device.networkVariables[airAt].value, 1);
  }
  r.airOverride = command;

  const double demand = std::clamp(vs.demandPercent, 0.0, 100.0);
  // With min 100, max 400 and demand 50 %, this gives 250.
  const int normal = static_cast<int>(std::lround(minFlow + demand * (maxFlow - minFlow) / 100.0));
  r.setpointInForce = command == air::Minimum ? minFlow : command == air::Maximum ? maxFlow : normal;

  // The actual airflow the box aims for.
  double target;
  if (command == air::Open) {
    target = fullOpen;
  } else if (command == air::Closed) {
    target = 0;
  } else if (command == air::DrivePercent) {
    target = fullOpen * std::clamp(drivePercent, 0.0, 100.0) / 100.0;
  } else if (r.setpointInForce <= 0) {
    target = 0;
  } else {
    // Control the reported flow to the setpoint: reported% = gain x raw% + offset.
    const double sp = r.setpointInForce / n * 100.0;
    // Inverts reported = gain x raw + offset. For example, sp = 250/425 x 100 = 58.82 % with gain
    // 1 and offset 0 gives raw 58.82; trueFlowGain 1.1 then gives a target of 1.1 x 58.82 x 4.25 =
    // 275.
    const double raw = gain > 0 ? (sp - offset) / gain : sp;
    target = (vs.trueFlowGain * raw + vs.trueFlowOffset) * n / 100.0;
  }
  target = std::clamp(target, 0.0, fullOpen);

  double flow = target;
  auto& rt = device.runtime;
  // A first-order lag. When dt equals responseMs, k is about 0.37, so the flow closes 63 % of the
  // gap. A negative runtime flow, meaning no previous value, or a responseMs of 0 jumps straight
  // to the target.
  if (rt.flow >= 0 && vs.responseMs > 0 && nowMs > rt.flowAtMs) {
    const double k = std::exp(-static_cast<double>(nowMs - rt.flowAtMs) / vs.responseMs);
    flow = target + (rt.flow - target) * k;
    if (std::abs(flow - target) < 0.01) flow = target;
  } else if (rt.flow >= 0 && vs.responseMs > 0) {
    flow = rt.flow;
  }
  // The next call continues from this stored state, so calling Evaluate twice at different times
  // gives different flows.
  rt.flow = flow;
  rt.flowAtMs = nowMs;
  r.actualFlow = flow;

  const double actualPct = flow / n * 100.0;
  // Models the sensor reading. With trueFlowGain 0, raw is taken as 0, so the reported flow is
  // just the offset.
  const double raw = vs.trueFlowGain != 0 ? (actualPct - vs.trueFlowOffset) / vs.trueFlowGain : 0.0;
  const double reported = (gain * raw + offset) * n / 100.0;
  r.reportedFlow = std::clamp(static_cast<int>(std::lround(reported)), 0, 0xFFFF);
  r.damperPercent = fullOpen > 0 ? std::clamp(flow / fullOpen * 100.0, 0.0, 100.0) : 0.0;
  return r;
}

void RefreshOutputs(Device& device, std::int64_t nowMs) {
  const Reading r = Evaluate(device, nowMs);
  int i = FindNetworkVariable(device, code::BoxFlow);
  if (i >= 0) device.networkVariables[i].value = Flow(r.reportedFlow);
  i = FindNetworkVariable(device, code::FlowSetpoint);
  if (i >= 0) device.networkVariables[i].value = Flow(r.setpointInForce);
  i = FindNetworkVariable(device, code::UnitStatus);
  if (i >= 0) {
    QByteArray& status = device.networkVariables[i].value;
    // Pads a short status to 12 bytes; the existing bytes are kept.
    if (status.size() < 12) status.append(QByteArray(12 - status.size(), '\0'));
    status[0] = 3;  // cooling
    // Stores the damper position as percent x 200 in the cool-output bytes 5..6.
    const QByteArray damper = Percent(r.damperPercent);
    status[5] = damper[0];
    status[6] = damper[1];
  }
}

}  // namespace lonsim::vav
