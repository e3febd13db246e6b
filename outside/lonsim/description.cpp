/*
 * Reads a JSON network description into Network::Loaded, checking every member and raising
 * err::BadDescription with a message that names the description and the JSON path at fault. It
 * also writes devices, interfaces and service faults back to JSON. ParseDescription first parses
 * the text and scans the raw bytes for integers out of range. It then reads format, channel,
 * interfaces, devices, faults and nextDeviceId, and keeps unknown top-level members in extra.
 * TakeDeviceChanges merges a program's edits of a device into a file's entry, measured against the
 * entry the program started from. The writers leave out many members that are at the defaults the
 * readers apply.
 */
#include "outside/lonsim/description.h"

#include "outside/lonsim/vav_box.h"
#include "platform/error.h"
#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace lonsim {

namespace {

// The only names accepted for "step" and "fromStep". They are listed in this order in the error
// message.
const QStringList kSteps = {QStringLiteral("SaveConfig"),     QStringLiteral("RemoveDevice"),
                            QStringLiteral("NeuronDownload"), QStringLiteral("AddDevice"),
                            QStringLiteral("HostDownload"),   QStringLiteral("RemoveAddDevice"),
                            QStringLiteral("RestoreConfig")};

// The length must match exactly: Neuron IDs are read with 12 digits and program IDs with 16.
bool IsHex(const QString& s, int length) {
  if (s.size() != length) return false;
  for (QChar c : s)
    if (!IsHexDigit(c)) return false;
  return true;
}

// Reads members of the description, naming the JSON path in every error.
class Reader {
 public:
  explicit Reader(QString name) : name_(std::move(name)) {}

  // The message reads "<name>: <path>: <what>", for example "net: devices[2].mode: expected 2, 3,
  // 4, 6 or 15, found 5".
  [[noreturn]] void fail(const QString& path, const QString& what) const {
    platform::Raise(err::BadDescription, QStringLiteral("%1: %2: %3").arg(name_, path, what));
  }

  // at("", "format") gives "format", at("devices[0]", "faults") gives "devices[0].faults", and
  // at("devices", 3) gives "devices[3]".
  static QString at(const QString& path, const QString& key) { return path.isEmpty() ? key : path + '.' + key; }
  static QString at(const QString& path, int index) { return QStringLiteral("%1[%2]").arg(path).arg(index); }

  QJsonObject object(const QJsonValue& v, const QString& path) const {
    if (!v.isObject()) fail(path, QStringLiteral("expected an object, found %1").arg(platform::JsonKindName(v)));
    return v.toObject();
  }
  QJsonArray array(const QJsonValue& v, const QString& path) const {
    if (!v.isArray()) fail(path, QStringLiteral("expected an array, found %1").arg(platform::JsonKindName(v)));
    return v.toArray();
  }

  // A member given as JSON null counts as absent, so it takes its default, or is reported
  // "missing" where it is required.
  bool has(const QJsonObject& o, const char* key) const {
    return o.contains(QLatin1String(key)) && !o.value(QLatin1String(key)).isNull();
  }

  QString text(const QJsonObject& o, const char* key, const QString& path, const QString& def = QString(),
               bool required = false) const {
    const QString p = at(path, QLatin1String(key));
    if (!has(o, key)) {
      if (required) fail(p, QStringLiteral("missing"));
      return def;
    }
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) fail(p, QStringLiteral("expected a text, found %1").arg(platform::JsonKindName(v)));
    return v.toString();
  }

  // The bounds are inclusive. The default is returned without any range check.
  double number(const QJsonObject& o, const char* key, const QString& path, double def, double min, double max) const {
    const QString p = at(path, QLatin1String(key));
    if (!has(o, key)) return def;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) fail(p, QStringLiteral("expected a number, found %1").arg(platform::JsonKindName(v)));
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < min || d > max)
      fail(p, QStringLiteral("%1 is out of range (%2 to %3)").arg(d).arg(min).arg(max));
    return d;
  }

  // Presence is checked here so that required works. number then checks type and range, which also
  // keeps the later cast within int. A fraction such as 2.5 is refused, while 3.0 is read as 3.
  int integer(const QJsonObject& o, const char* key, const QString& path, int def, int min, int max,
              bool required = false) const {
    const QString p = at(path, QLatin1String(key));
    if (!has(o, key)) {
      if (required) fail(p, QStringLiteral("missing"));
      return def;
    }
    const double d = number(o, key, path, def, min, max);
    if (d != std::floor(d)) fail(p, QStringLiteral("expected a whole number, found %1").arg(d));
    return static_cast<int>(d);
  }

  bool boolean(const QJsonObject& o, const char* key, const QString& path, bool def) const {
    if (!has(o, key)) return def;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool())
      fail(at(path, QLatin1String(key)),
           QStringLiteral("expected true or false, found %1").arg(platform::JsonKindName(v)));
    return v.toBool();
  }

  // Always required. The text is trimmed and returned uppercased, so " 05c1a2000101 " becomes
  // "05C1A2000101". Error messages quote at most 40 characters.
  QString hexId(const QJsonObject& o, const char* key, const QString& path, int digits) const {
    const QString s = text(o, key, path, QString(), true).trimmed();
    if (!IsHex(s, digits))
      fail(at(path, QLatin1String(key)),
           QStringLiteral("expected %1 hexadecimal digits, found \"%2\"").arg(digits).arg(s.left(40)));
    return s.toUpper();
  }

  // An absent member reads as empty text, which HexToBytes turns into an empty byte array.
  QByteArray bytes(const QJsonObject& o, const char* key, const QString& path) const {
    const QString s = text(o, key, path);
    QByteArray b;
    if (!HexToBytes(s, &b))
      fail(at(path, QLatin1String(key)),
           QStringLiteral("expected hexadecimal bytes (two digits a byte), found \"%1\"").arg(s.left(40)));
    return b;
  }

  // A point value: "value" (hex) or "text" (characters, zero padded to "size").
  QByteArray value(const QJsonObject& o, const QString& path) const {
    if (has(o, "text")) {
      if (has(o, "value")) fail(path, QStringLiteral("give either \"value\" or \"text\", not both"));
      const QString t = text(o, "text", path);
      QByteArray b = t.toLatin1();
      // size defaults to the text's length, which means no padding. For example, text "AB" with
      // size 4 gives the bytes 41 42 00 00, and size 1 is refused.
      const int size = integer(o, "size", path, static_cast<int>(b.size()), 0, 4096);
      if (b.size() > size) fail(at(path, QStringLiteral("text")), QStringLiteral("longer than its size %1").arg(size));
      b.append(QByteArray(size - b.size(), '\0'));
      return b;
    }
    return bytes(o, "value", path);
  }

 private:
  QString name_;
};

NetworkInterface ReadInterface(const Reader& r, const QJsonObject& o, const QString& path) {
  NetworkInterface ni;
  // The name is trimmed and must not be empty. openError defaults to 4.
  ni.name = r.text(o, "name", path, QString(), true).trimmed();
  if (ni.name.isEmpty()) r.fail(Reader::at(path, QStringLiteral("name")), QStringLiteral("must not be empty"));
  ni.localNeuronId = r.hexId(o, "localNeuronId", path, 12);
  ni.serverMode = r.boolean(o, "serverMode", path, false);
  ni.opens = r.boolean(o, "opens", path, true);
  ni.openError = r.integer(o, "openError", path, 4, 1, 0x7FFF);
  return ni;
}

// Converts seconds to milliseconds, rounding to nearest: 2.5 gives 2500, and 0.0004 gives 0.
// Values may go up to one year of seconds. When the key is absent, def is returned, and callers
// pass -1 to mean "not set".
std::int64_t SecondsMs(const Reader& r, const QJsonObject& o, const char* key, const QString& path, std::int64_t def) {
  if (!r.has(o, key)) return def;
  return static_cast<std::int64_t>(r.number(o, key, path, 0, 0, 86400.0 * 365) * 1000.0 + 0.5);
}

// A required step is read from "step" and must be one of kSteps. An optional one is read from
// "fromStep", where empty or absent means no step.
QString ReadStep(const Reader& r, const QJsonObject& o, const QString& path, bool required) {
  const QString step = r.text(o, required ? "step" : "fromStep", path, QString(), required);
  if (!(step.isEmpty() && !required) && !kSteps.contains(step))
    r.fail(Reader::at(path, QLatin1String(required ? "step" : "fromStep")),
           QStringLiteral("\"%1\" is not a download step (%2)").arg(step.left(40), kSteps.join(", ")));
  return step;
}

void ReadDeviceFaults(const Reader& r, const QJsonObject& o, const QString& path, DeviceFaults* f) {
  if (r.has(o, "stopsAnswering")) {
    const QString p = Reader::at(path, QStringLiteral("stopsAnswering"));
    const QJsonObject s = r.object(o.value(QLatin1String("stopsAnswering")), p);
    // "when" defaults to "before". Only "after" may leave out the step, and the fault is then
    // timed from afterSeconds alone.
    const QString when = r.text(s, "when", p, QStringLiteral("before"));
    if (when != QLatin1String("before") && when != QLatin1String("during") && when != QLatin1String("after"))
      r.fail(Reader::at(p, QStringLiteral("when")), QStringLiteral("expected \"before\", \"during\" or \"after\""));
    const bool after = when == QLatin1String("after");
    // For example, {"when": "after", "afterSeconds": 5} gives an empty step and 5000 ms. A
    // stopsAnsweringAfterMs of -1 marks every other case.
    f->stopsAnsweringStep = after && !r.has(s, "step") ? QString() : ReadStep(r, s, p, true);
    f->stopsAnsweringDuring = when == QLatin1String("during");
    f->stopsAnsweringAtBlock = r.integer(s, "atBlock", p, 0, 0, 1 << 24);
    f->stopsAnsweringAfterMs = after ? SecondsMs(r, s, "afterSeconds", p, 0) : -1;
    f->recoversAfterMs = SecondsMs(r, s, "recoversAfterSeconds", p, -1);
  }
  f->refusesRemove = r.boolean(o, "refusesRemove", path, false);
  f->refusesAdd = r.boolean(o, "refusesAdd", path, false);
  f->saveConfigFails = r.boolean(o, "saveConfigFails", path, false);
  f->restoreConfigFails = r.boolean(o, "restoreConfigFails", path, false);
  // Both faults have the same shape: atBlock is required and times defaults to 1.
  for (const char* key : {"hostCrcError", "hostCommLost"}) {
    if (!r.has(o, key)) continue;
    const QString p = Reader::at(path, QLatin1String(key));
    const QJsonObject s = r.object(o.value(QLatin1String(key)), p);
    const int atBlock = r.integer(s, "atBlock", p, 0, 0, 1 << 24, true);
    const int times = r.integer(s, "times", p, 1, 0, 1 << 24);
    if (qstrcmp(key, "hostCrcError") == 0) {
      f->hostCrcErrorAtBlock = atBlock;
      f->hostCrcErrorTimes = times;
    } else {
      f->hostCommLostAtBlock = atBlock;
      f->hostCommLostTimes = times;
    }
  }
}

Device ReadDevice(const Reader& r, const QJsonObject& o, const QString& path) {
  Device d;
  d.neuronId = r.hexId(o, "neuronId", path, 12);
  d.programId = r.hexId(o, "programId", path, 16);
  // deviceId defaults to the last eight characters of the Neuron ID, so "05C1A2000101" gives
  // "A2000101". Only its length is checked, not whether it is hexadecimal.
  d.deviceId = r.text(o, "deviceId", path, d.neuronId.right(8));
  if (d.deviceId.size() != 8)
    r.fail(Reader::at(path, QStringLiteral("deviceId")),
           QStringLiteral("expected 8 characters, found \"%1\"").arg(d.deviceId.left(40)));
  d.name = r.text(o, "name", path);
  d.model = r.text(o, "model", path);
  d.kind = r.integer(o, "kind", path, 1, 0, 0x7FFFFFFF);
  d.mode = r.integer(o, "mode", path, 4, 0, 255);
  // mode defaults to 4 and must be one of the listed values.
  if (!QList<int>{2, 3, 4, 6, 15}.contains(d.mode))
    r.fail(Reader::at(path, QStringLiteral("mode")), QStringLiteral("expected 2, 3, 4, 6 or 15, found %1").arg(d.mode));
  d.subMode = r.integer(o, "subMode", path, 0, 0, 255);
  d.onLink = r.boolean(o, "onLink", path, true);
  d.answers = r.boolean(o, "answers", path, true);
  d.firmwareRevision = r.text(o, "firmwareRevision", path);
  // Up to 12 hexadecimal digits in an even count, stored uppercased. An empty text still sets the
  // domain, which is not the same as leaving it out.
  if (r.has(o, "domain")) {
    const QString domain = r.text(o, "domain", path).trimmed().toUpper();
    QByteArray bytes;
    if (domain.size() > 12 || !HexToBytes(domain, &bytes))
      r.fail(Reader::at(path, QStringLiteral("domain")), QStringLiteral("expected 0 to 6 bytes in hexadecimal digits"));
    d.domain = domain;
  }
  d.resetMs = r.integer(o, "resetMs", path, 2000, 0, 600000);
  if (r.has(o, "location")) {
    const QString p = Reader::at(path, QStringLiteral("location"));
    const QJsonArray a = r.array(o.value(QLatin1String("location")), p);
    // At most two texts, which go into location[0] and location[1] in order.
    if (a.size() > 2) r.fail(p, QStringLiteral("expected at most two texts"));
    for (int i = 0; i < a.size(); ++i) {
      if (!a[i].isString())
        r.fail(Reader::at(p, i), QStringLiteral("expected a text, found %1").arg(platform::JsonKindName(a[i])));
      d.location[i] = a[i].toString();
    }
  }
  if (r.has(o, "image")) {
    const QString p = Reader::at(path, QStringLiteral("image"));
    const QJsonObject im = r.object(o.value(QLatin1String("image")), p);
    d.image.name = r.text(im, "name", p);
    d.image.size = static_cast<qint64>(r.number(im, "size", p, 0, 0, 1e12));
    // The checksum is bounded to the unsigned 32-bit range before the cast.
    d.image.checksum = static_cast<quint32>(r.number(im, "checksum", p, 0, 0, 4294967295.0));
  }
  // host is set only when the member is given. Its members default to zero, empty text, not locked
  // and running.
  if (r.has(o, "host")) {
    const QString p = Reader::at(path, QStringLiteral("host"));
    const QJsonObject h = r.object(o.value(QLatin1String("host")), p);
    HostProcessor host;
    host.hardwareModel = r.integer(h, "hardwareModel", p, 0, 0, 0xFFFF);
    host.revisionA = r.text(h, "revisionA", p);
    host.revisionB = r.text(h, "revisionB", p);
    host.locked = r.boolean(h, "locked", p, false);
    host.hostCode = r.integer(h, "hostCode", p, 0, 0, 0xFFFF);
    host.imageName = r.text(h, "imageName", p);
    host.running = r.boolean(h, "running", p, true);
    d.host = host;
  }
  if (r.has(o, "configProperties")) {
    const QString p = Reader::at(path, QStringLiteral("configProperties"));
    const QJsonArray a = r.array(o.value(QLatin1String("configProperties")), p);
    for (int i = 0; i < a.size(); ++i) {
      const QString pi = Reader::at(p, i);
      const QJsonObject c = r.object(a[i], pi);
      ConfigProperty cp;
      cp.name = r.text(c, "name", pi);
      cp.scope = r.integer(c, "scope", pi, 0, 0, 15);
      cp.typeIndex = r.integer(c, "type", pi, 0, 0, 0xFFFF, true);
      // Either "value" in hexadecimal or "text" padded to "size", but never both.
      cp.value = r.value(c, pi);
      cp.defaultValue = r.bytes(c, "default", pi);
      // Configuration properties default to writable, while network variables default to
      // read-only. The writer below leaves out exactly these defaults.
      cp.writable = r.boolean(c, "writable", pi, true);
      d.configProperties.append(cp);
    }
  }
  if (r.has(o, "networkVariables")) {
    const QString p = Reader::at(path, QStringLiteral("networkVariables"));
    const QJsonArray a = r.array(o.value(QLatin1String("networkVariables")), p);
    for (int i = 0; i < a.size(); ++i) {
      const QString pi = Reader::at(p, i);
      const QJsonObject v = r.object(a[i], pi);
      NetworkVariable nv;
      nv.name = r.text(v, "name", pi);
      nv.selfDoc = r.text(v, "selfDoc", pi);
      nv.value = r.value(v, pi);
      nv.writable = r.boolean(v, "writable", pi, false);
      d.networkVariables.append(nv);
    }
  }
  if (r.has(o, "vav")) {
    const QString p = Reader::at(path, QStringLiteral("vav"));
    const QJsonObject v = r.object(o.value(QLatin1String("vav")), p);
    VavSettings s;
    s.trueFlowGain = r.number(v, "trueFlowGain", p, 1.0, 0.01, 30.0);
    s.trueFlowOffset = r.number(v, "trueFlowOffset", p, 0.0, -100.0, 100.0);
    s.fullOpenFlow = r.integer(v, "fullOpenFlow", p, 0, 0, 0xFFFF);
    s.demandPercent = r.number(v, "demandPercent", p, 0.0, 0.0, 100.0);
    s.responseMs = r.integer(v, "responseMs", p, 4000, 0, 3600000);
    d.vav = s;
    // Box setup keys are read only for a device that gives no points of its own.
    // vav::AddStandardPoints then creates its points. Otherwise those keys are not read at all.
    if (d.configProperties.isEmpty() && d.networkVariables.isEmpty()) {
      vav::BoxSetup b;
      b.location = r.text(v, "location", p, d.name);
      b.nominalFlow = r.integer(v, "nominalFlow", p, b.nominalFlow, 0, 10000);
      b.minFlow = r.integer(v, "minFlow", p, b.minFlow, 0, 10000);
      b.maxFlow = r.integer(v, "maxFlow", p, b.maxFlow, 0, 10000);
      b.minHeatFlow = r.integer(v, "minHeatFlow", p, b.minHeatFlow, 0, 10000);
      b.maxHeatFlow = r.integer(v, "maxHeatFlow", p, b.maxHeatFlow, 0, 10000);
      b.flowGain = r.number(v, "flowGain", p, 1.0, 0.0, 32.0);
      b.flowOffset = r.number(v, "flowOffset", p, 0.0, -100.0, 100.0);
      b.fanConfig = r.integer(v, "fanConfig", p, 0, 0, 2);
      b.kFactor = r.number(v, "kFactor", p, b.kFactor, 0.0, 32.0);
      vav::AddStandardPoints(d, b);
    }
  }
  if (r.has(o, "faults")) {
    const QString p = Reader::at(path, QStringLiteral("faults"));
    ReadDeviceFaults(r, r.object(o.value(QLatin1String("faults")), p), p, &d.faults);
  }
  return d;
}

// Failures are keyed by any name. The number is required, must lie within ±0x7FFFFFFF, and must
// not be 0.
ServiceFaults ReadServiceFaults(const Reader& r, const QJsonObject& o, const QString& path) {
  ServiceFaults f;
  if (r.has(o, "failures")) {
    const QString p = Reader::at(path, QStringLiteral("failures"));
    const QJsonObject m = r.object(o.value(QLatin1String("failures")), p);
    for (auto it = m.begin(); it != m.end(); ++it) {
      const QString pi = Reader::at(p, it.key());
      const QJsonObject e = r.object(it.value(), pi);
      ServiceFailure sf;
      sf.number = r.integer(e, "number", pi, 0, -0x7FFFFFFF, 0x7FFFFFFF, true);
      if (sf.number == 0) r.fail(Reader::at(pi, QStringLiteral("number")), QStringLiteral("must not be 0"));
      sf.description = r.text(e, "description", pi);
      f.failures.insert(it.key(), sf);
    }
  }
  f.linkNotReady = r.boolean(o, "linkNotReady", path, false);
  f.discoveryNeverEnds = r.boolean(o, "discoveryNeverEnds", path, false);
  f.serverAppears = r.boolean(o, "serverAppears", path, false);
  f.serverPermanent = r.boolean(o, "serverPermanent", path, false);
  f.serverInstalling = r.boolean(o, "serverInstalling", path, false);
  // Marks the fault as configured only when its key is present. It returns the object so the
  // caller can read further members from it.
  auto timed = [&](const char* key, ServiceFaults::Timed* t) -> QJsonObject {
    if (!r.has(o, key)) return {};
    const QString p = Reader::at(path, QLatin1String(key));
    const QJsonObject s = r.object(o.value(QLatin1String(key)), p);
    t->configured = true;
    t->fromStep = ReadStep(r, s, p, false);
    t->afterMs = SecondsMs(r, s, "afterSeconds", p, 0);
    t->forMs = SecondsMs(r, s, "recoversAfterSeconds", p, -1);
    return s;
  };
  timed("serverLost", &f.serverLost);
  const QJsonObject ls = timed("linkStatus", &f.linkStatus);
  if (f.linkStatus.configured) {
    const QString p = Reader::at(path, QStringLiteral("linkStatus"));
    f.linkStatusLevel = r.integer(ls, "level", p, -1, -0x7FFFFFFF, 0x7FFFFFFF);
    f.linkStatusText = r.text(ls, "text", p);
  }
  return f;
}

// Point values are written as uppercase hexadecimal.
QJsonValue ValueJson(const QByteArray& b) { return BytesToHex(b); }

// A whole number (no fraction, no exponent) beyond 64 bits is read as the
// nearest double and would be written back as another number: refuse it where
// it stands rather than change it on the next write-back. data is valid JSON.
void RefuseWholeNumbersBeyond64Bits(const QByteArray& data, const QString& name) {
  static const QByteArray kMax = "9223372036854775807";
  static const QByteArray kMin = "9223372036854775808";  // magnitude of the least
  bool inText = false;
  for (qsizetype i = 0; i < data.size(); ++i) {
    const char c = data[i];
    // Inside a string, the character after a backslash is skipped, so an escaped quote does not
    // end the text and digits inside strings are never checked.
    if (inText) {
      if (c == '\\') ++i;
      else if (c == '"') inText = false;
      continue;
    }
    if (c == '"') {
      inText = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    const qsizetype start = i;
    bool whole = true;
    // A token runs over digits, signs, point and exponent. A point or exponent makes it non-whole,
    // and it is then left alone.
    while (i < data.size() && (QByteArrayView("0123456789+-.eE").contains(data[i]))) {
      if (data[i] == '.' || data[i] == 'e' || data[i] == 'E') whole = false;
      ++i;
    }
    const QByteArray token = data.mid(start, i - start);
    // Steps back so that the loop's ++i lands on the character right after the token.
    --i;
    if (!whole) continue;
    const bool negative = token.startsWith('-');
    const QByteArray digits = negative ? token.mid(1) : token;
    const QByteArray& limit = negative ? kMin : kMax;
    // Equal-length digit strings compare numerically when compared as text. For example,
    // 9223372036854775808 is refused, while -9223372036854775808 equals kMin and passes.
    if (digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit)) continue;
    int line = 0, column = 0;
    platform::OffsetToLineColumn(data, static_cast<int>(start), &line, &column);
    platform::Raise(err::BadDescription,
                    QStringLiteral("%1: line %2, column %3: the whole number %4 is out of range (-%5 to %6)")
                        .arg(name)
                        .arg(line)
                        .arg(column)
                        .arg(QString::fromLatin1(token.left(40)), QString::fromLatin1(kMin),
                             QString::fromLatin1(kMax)));
  }
}

}  // namespace

// Spaces and dashes are skipped, so "99F3A7-5202-0304-10" is read as eight bytes. An odd count of
// digits fails, and empty input gives empty bytes with true.
bool HexToBytes(const QString& hex, QByteArray* bytes) {
  QString digits;
  digits.reserve(hex.size());
  for (QChar c : hex) {
    if (c == ' ' || c == '-') continue;
    if (!IsHexDigit(c)) return false;
    digits.append(c);
  }
  if (digits.size() % 2 != 0) return false;
  *bytes = QByteArray::fromHex(digits.toLatin1());
  return true;
}

// Uppercase, with no separators.
QString BytesToHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()).toUpper(); }

Network::Loaded ParseDescription(QByteArray bytes, const QString& name) {
  const QJsonDocument doc = platform::ParseJson(bytes, name);
  // Runs after ParseJson, so syntax errors are reported first. It works on the raw bytes because
  // the parsed document already holds these numbers as doubles.
  RefuseWholeNumbersBeyond64Bits(bytes, name);
  bytes = QByteArray();
  Reader r(name);
  if (!doc.isObject())
    platform::Raise(err::BadDescription,
                    QStringLiteral("%1: expected a network description (a JSON object), found %2")
                        .arg(name, doc.isArray() ? QStringLiteral("an array") : QStringLiteral("nothing")));
  const QJsonObject top = doc.object();
  Network::Loaded out;
  out.name = name;
  // format defaults to 1 when absent, and any other value is refused.
  const int format = r.integer(top, "format", QString(), 1, 0, 1000);
  if (format != 1) r.fail(QStringLiteral("format"), QStringLiteral("format %1 is not known (expected 1)").arg(format));

  if (r.has(top, "channel")) {
    const QJsonObject c = r.object(top.value(QLatin1String("channel")), QStringLiteral("channel"));
    out.channel.type = r.text(c, "type", QStringLiteral("channel"), QStringLiteral("FT-10"));
    const int known = BitRateOfChannelType(out.channel.type);
    if (!r.has(c, "bitRate") && known == 0)
      r.fail(QStringLiteral("channel.type"),
             QStringLiteral("\"%1\" is not a known channel type; give its bitRate").arg(out.channel.type.left(40)));
    // bitRate defaults to the known rate for the type. An unknown type is accepted only together
    // with its bitRate.
    out.channel.bitRate = r.integer(c, "bitRate", QStringLiteral("channel"), known, 300, 100000000);
  }
  // noAnswerTimeoutMs defaults to 1024 ms.
  out.noAnswerTimeoutMs = r.integer(top, "noAnswerTimeoutMs", QString(), 1024, 0, 600000);

  if (!r.has(top, "interfaces")) r.fail(QStringLiteral("interfaces"), QStringLiteral("missing"));
  const QJsonArray ifs = r.array(top.value(QLatin1String("interfaces")), QStringLiteral("interfaces"));
  if (ifs.isEmpty()) r.fail(QStringLiteral("interfaces"), QStringLiteral("at least one interface is needed"));
  QSet<QString> names;
  for (int i = 0; i < ifs.size(); ++i) {
    const QString p = Reader::at(QStringLiteral("interfaces"), i);
    NetworkInterface ni = ReadInterface(r, r.object(ifs[i], p), p);
    // Names are compared uppercased, so "lon1" and "LON1" count as the same interface.
    if (names.contains(ni.name.toUpper()))
      r.fail(Reader::at(p, QStringLiteral("name")), QStringLiteral("\"%1\" is named twice").arg(ni.name));
    names.insert(ni.name.toUpper());
    out.interfaces.append(ni);
  }

  if (!r.has(top, "devices")) r.fail(QStringLiteral("devices"), QStringLiteral("missing"));
  const QJsonArray devs = r.array(top.value(QLatin1String("devices")), QStringLiteral("devices"));
  QSet<QString> nids, ids;
  for (int i = 0; i < devs.size(); ++i) {
    const QString p = Reader::at(QStringLiteral("devices"), i);
    Device d = ReadDevice(r, r.object(devs[i], p), p);
    // Neuron IDs are already uppercased by hexId. Device IDs are not normalized, so they are
    // uppercased before comparing.
    if (nids.contains(d.neuronId))
      r.fail(Reader::at(p, QStringLiteral("neuronId")),
             QStringLiteral("%1 is used by another device as well").arg(d.neuronId));
    if (ids.contains(d.deviceId.toUpper()))
      r.fail(Reader::at(p, QStringLiteral("deviceId")),
             QStringLiteral("%1 is used by another device as well").arg(d.deviceId));
    nids.insert(d.neuronId);
    ids.insert(d.deviceId.toUpper());
    out.devices.append(std::move(d));
  }

  if (r.has(top, "faults"))
    out.serviceFaults = ReadServiceFaults(r, r.object(top.value(QLatin1String("faults")), QStringLiteral("faults")),
                                          QStringLiteral("faults"));
  out.nextDeviceId = r.integer(top, "nextDeviceId", QString(), 0, 0, 0x7FFFFFFF);

  // Unknown top-level members are kept in extra rather than refused.
  for (auto it = top.begin(); it != top.end(); ++it) {
    static const QStringList kKnown = {"format",  "channel", "noAnswerTimeoutMs", "interfaces",
                                       "devices", "faults",  "nextDeviceId"};
    if (!kKnown.contains(it.key())) out.extra.insert(it.key(), it.value());
  }
  return out;
}

Device ParseDeviceEntry(const QJsonObject& entry, const QString& name, int index) {
  // Reads a single entry with the same path it would have inside a description, so errors name
  // "devices[index]".
  return ReadDevice(Reader(name), entry, Reader::at(QStringLiteral("devices"), index));
}

// Gives keys such as "configProperties[2]", the form that TakeDeviceChanges looks up in set.
QString PointPath(const char* list, int index) { return Reader::at(QLatin1String(list), index); }

// entry is the file's current device, base is what this program read, mine is its current state,
// and set holds keys named as set even when unchanged. A non-list key is copied from mine when it
// differs from base or is in set. It is removed from entry when mine lacks it.
void TakeDeviceChanges(QJsonObject& entry, const QJsonObject& base, const QJsonObject& mine, const QSet<QString>& set) {
  static const QString kLists[] = {QStringLiteral("configProperties"), QStringLiteral("networkVariables")};
  const auto isList = [](const QString& key) { return key == kLists[0] || key == kLists[1]; };
  QStringList keys = mine.keys();
  for (const QString& key : base.keys())
    if (!mine.contains(key)) keys << key;
  for (const QString& key : keys) {
    if (isList(key) || (mine.value(key) == base.value(key) && !set.contains(key))) continue;
    if (mine.contains(key)) entry.insert(key, mine.value(key));
    else entry.remove(key);
  }

  // A list is this program's point by point where the file's has the same
  // points (by count and name) as this program's.
  const auto linesUp = [&](const QString& list) {
    // The lists line up only when every file point is an object and the counts and names match
    // position by position.
    const QJsonArray file = entry.value(list).toArray(), own = mine.value(list).toArray();
    if (file.size() != own.size()) return false;
    for (int i = 0; i < file.size(); ++i)
      if (!file[i].isObject() || file[i].toObject().value(QLatin1String("name")) != own[i].toObject().value("name"))
        return false;
    return true;
  };
  // A point counts as taken when its list or its PointPath is in set, when it lies past the end of
  // base's list, or when it differs from base.
  const auto taken = [&](const QString& list, int i) {
    const QJsonArray was = base.value(list).toArray();
    return set.contains(list) || set.contains(Reader::at(list, i)) || i >= was.size() ||
           mine.value(list).toArray().at(i) != was.at(i);
  };
  bool changed = false;
  for (const QString& list : kLists)
    for (int i = 0; i < mine.value(list).toArray().size() && !changed; ++i) changed = taken(list, i);
  if (!changed) return;
  // When either list fails to line up, both whole lists from mine replace the file's.
  if (!linesUp(kLists[0]) || !linesUp(kLists[1])) {
    for (const QString& list : kLists) entry.insert(list, mine.value(list));
    return;
  }
  for (const QString& list : kLists) {
    QJsonArray points = entry.value(list).toArray();
    const QJsonArray own = mine.value(list).toArray();
    for (int i = 0; i < own.size(); ++i) {
      if (!taken(list, i)) continue;
      QJsonObject point = points[i].toObject();
      const QJsonObject ownPoint = own[i].toObject();
      // Members the file point has and mine lacks are kept. "text" and "size" are dropped because
      // the merged "value" would otherwise clash with them, and the reader refuses a point that
      // has both.
      for (auto it = ownPoint.begin(); it != ownPoint.end(); ++it) point.insert(it.key(), it.value());
      point.remove(QLatin1String("text"));
      point.remove(QLatin1String("size"));
      points[i] = point;
    }
    entry.insert(list, points);
  }
}

QJsonObject InterfaceToJson(const NetworkInterface& ni) {
  QJsonObject o;
  o["name"] = ni.name;
  o["localNeuronId"] = ni.localNeuronId;
  o["serverMode"] = ni.serverMode;
  o["opens"] = ni.opens;
  // openError is written only when it matters or differs from the reader's default of 4.
  if (!ni.opens || ni.openError != 4) o["openError"] = ni.openError;
  return o;
}

QJsonObject DeviceToJson(const Device& d) {
  QJsonObject o;
  o["neuronId"] = d.neuronId;
  o["programId"] = d.programId;
  o["deviceId"] = d.deviceId;
  o["name"] = d.name;
  o["model"] = d.model;
  o["kind"] = d.kind;
  o["mode"] = d.mode;
  o["subMode"] = d.subMode;
  o["onLink"] = d.onLink;
  o["answers"] = d.answers;
  o["firmwareRevision"] = d.firmwareRevision;
  // Written even when empty, so an empty domain stays distinct from none.
  if (d.domain) o["domain"] = *d.domain;
  if (d.resetMs != 2000) o["resetMs"] = d.resetMs;
  // Written as two texts whenever either one is set.
  if (!d.location[0].isEmpty() || !d.location[1].isEmpty()) o["location"] = QJsonArray{d.location[0], d.location[1]};
  if (!d.image.name.isEmpty() || d.image.size != 0)
    o["image"] = QJsonObject{{"name", d.image.name},
                             {"size", static_cast<double>(d.image.size)},
                             {"checksum", static_cast<double>(d.image.checksum)}};
  if (d.host)
    o["host"] = QJsonObject{{"hardwareModel", d.host->hardwareModel},
                            {"revisionA", d.host->revisionA},
                            {"revisionB", d.host->revisionB},
                            {"locked", d.host->locked},
                            {"hostCode", d.host->hostCode},
                            {"imageName", d.host->imageName},
                            {"running", d.host->running}};
  if (d.vav)
    o["vav"] = QJsonObject{{"trueFlowGain", d.vav->trueFlowGain},
                           {"trueFlowOffset", d.vav->trueFlowOffset},
                           {"fullOpenFlow", d.vav->fullOpenFlow},
                           {"demandPercent", d.vav->demandPercent},
                           {"responseMs", d.vav->responseMs}};
  QJsonArray cps;
  for (const ConfigProperty& cp : d.configProperties) {
    QJsonObject c{{"name", cp.name}, {"scope", cp.scope}, {"type", cp.typeIndex}, {"value", ValueJson(cp.value)}};
    if (!cp.defaultValue.isEmpty()) c["default"] = ValueJson(cp.defaultValue);
    if (!cp.writable) c["writable"] = false;
    cps.append(c);
  }
  o["configProperties"] = cps;
  QJsonArray nvs;
  for (const NetworkVariable& nv : d.networkVariables) {
    QJsonObject v{{"name", nv.name}, {"selfDoc", nv.selfDoc}, {"value", ValueJson(nv.value)}};
    if (nv.writable) v["writable"] = true;
    nvs.append(v);
  }
  o["networkVariables"] = nvs;
  const DeviceFaults& f = d.faults;
  QJsonObject fo;
  // "when" is rebuilt from the fields: afterMs ≥ 0 gives "after", stopsAnsweringDuring gives
  // "during", and otherwise it is "before". An "after" fault without a step is written back
  // without a step, and 5000 ms becomes afterSeconds 5.
  if (!f.stopsAnsweringStep.isEmpty() || f.stopsAnsweringAfterMs >= 0) {
    const bool after = f.stopsAnsweringAfterMs >= 0;
    QJsonObject so{{"when", after                    ? "after"
                            : f.stopsAnsweringDuring ? "during"
                                                     : "before"},
                   {"atBlock", f.stopsAnsweringAtBlock}};
    if (!f.stopsAnsweringStep.isEmpty()) so["step"] = f.stopsAnsweringStep;
    if (after) so["afterSeconds"] = double(f.stopsAnsweringAfterMs) / 1000.0;
    if (f.recoversAfterMs >= 0) so["recoversAfterSeconds"] = double(f.recoversAfterMs) / 1000.0;
    fo["stopsAnswering"] = so;
  }
  if (f.refusesRemove) fo["refusesRemove"] = true;
  if (f.refusesAdd) fo["refusesAdd"] = true;
  if (f.saveConfigFails) fo["saveConfigFails"] = true;
  if (f.restoreConfigFails) fo["restoreConfigFails"] = true;
  // Written only when atBlock is not negative.
  if (f.hostCrcErrorAtBlock >= 0)
    fo["hostCrcError"] = QJsonObject{{"atBlock", f.hostCrcErrorAtBlock}, {"times", f.hostCrcErrorTimes}};
  if (f.hostCommLostAtBlock >= 0)
    fo["hostCommLost"] = QJsonObject{{"atBlock", f.hostCommLostAtBlock}, {"times", f.hostCommLostTimes}};
  if (!fo.isEmpty()) o["faults"] = fo;
  return o;
}

QJsonObject ServiceFaultsToJson(const ServiceFaults& f) {
  QJsonObject o;
  QJsonObject failures;
  for (auto it = f.failures.begin(); it != f.failures.end(); ++it)
    if (it->active())
      failures.insert(it.key(),
                      QJsonObject{{"number", static_cast<double>(it->number)}, {"description", it->description}});
  if (!failures.isEmpty()) o["failures"] = failures;
  if (f.linkNotReady) o["linkNotReady"] = true;
  if (f.discoveryNeverEnds) o["discoveryNeverEnds"] = true;
  if (f.serverAppears) o["serverAppears"] = true;
  if (f.serverPermanent) o["serverPermanent"] = true;
  if (f.serverInstalling) o["serverInstalling"] = true;
  auto timed = [](const ServiceFaults::Timed& t) {
    // afterSeconds is always written, even at 0. fromStep is written only when set, and
    // recoversAfterSeconds only when not negative.
    QJsonObject so{{"afterSeconds", double(t.afterMs) / 1000.0}};
    if (!t.fromStep.isEmpty()) so["fromStep"] = t.fromStep;
    if (t.forMs >= 0) so["recoversAfterSeconds"] = double(t.forMs) / 1000.0;
    return so;
  };
  if (f.serverLost.configured) o["serverLost"] = timed(f.serverLost);
  if (f.linkStatus.configured) {
    QJsonObject so = timed(f.linkStatus);
    so["level"] = static_cast<double>(f.linkStatusLevel);
    so["text"] = f.linkStatusText;
    o["linkStatus"] = so;
  }
  return o;
}

}  // namespace lonsim
