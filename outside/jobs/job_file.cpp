#include "outside/jobs/job_file.h"

#include "outside/jobs/job_model.h"
#include "platform/error.h"
#include "platform/json.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <array>
#include <cmath>
#include <vector>

namespace jobs {

namespace {

// --- Writing ---------------------------------------------------------------

// The document written straight as compact JSON text (no document tree in
// between): texts UTF-8 with the escapes JSON requires.
class Writer {
 public:
  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  void key(const char* name) {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    pending_ = false;
  }
  void text(const QString& value) {
    separate();
    out_ += '"';
    // A lone surrogate has no UTF-8 form: it is kept as its escape, as the
    // reader took it.
    qsizetype from = 0;
    for (qsizetype i = NextLoneSurrogate(value, 0); i >= 0; i = NextLoneSurrogate(value, from)) {
      utf8(QStringView(value).mid(from, i - from).toUtf8());
      static const char kHex[] = "0123456789abcdef";
      const char16_t u = value.at(i).unicode();
      out_ += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(u >> shift) & 0xF];
      from = i + 1;
    }
    utf8(from == 0 ? value.toUtf8() : QStringView(value).mid(from).toUtf8());
    out_ += '"';
    pending_ = true;
  }
  // The place of the first half of a surrogate pair without its other half
  // at or after from; -1 when there is none.
  static qsizetype NextLoneSurrogate(const QString& value, qsizetype from) {
    for (qsizetype i = from; i < value.size(); ++i) {
      const char16_t u = value.at(i).unicode();
      if (!QChar::isSurrogate(u)) continue;
      if (QChar::isHighSurrogate(u) && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
        ++i;
        continue;
      }
      return i;
    }
    return -1;
  }
  // Text already in UTF-8, escaped as JSON requires.
  void utf8(const QByteArray& utf8) {
    for (const char c : utf8) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (u < 0x20) {
        static const char kHex[] = "0123456789abcdef";
        out_ += "\\u00";
        out_ += kHex[u >> 4];
        out_ += kHex[u & 0xF];
      } else {
        out_ += c;
      }
    }
  }
  void number(qint64 value) {
    separate();
    out_ += QByteArray::number(value);
    pending_ = true;
  }
  void flag(bool value) {
    separate();
    out_ += value ? "true" : "false";
    pending_ = true;
  }
  // A member; texts are left out when empty.
  void member(const char* name, const QString& value) {
    if (value.isEmpty()) return;
    key(name);
    text(value);
  }
  void member(const char* name, qint64 value) {
    key(name);
    number(value);
  }
  void member(const char* name, bool value) {
    key(name);
    flag(value);
  }
  QByteArray take() { return std::move(out_); }

 private:
  void separate() {
    if (pending_) out_ += ',';
  }
  void open(char c) {
    separate();
    out_ += c;
    pending_ = false;
  }
  void close(char c) {
    out_ += c;
    pending_ = true;
  }

  QByteArray out_;
  bool pending_ = false;  // a value stands before: the next one needs a comma
};

#define PALIX_PUT_TEXT(Name) w.member(#Name, part.Name());

void WriteHeader(Writer& w, const JobHeader& part) {
  w.beginObject();
  PALIX_JOB_HEADER_TEXTS(PALIX_PUT_TEXT)
  w.member("EnglishUnits", part.EnglishUnits());
  w.member("SIUnits", part.SIUnits());
  w.member("SIAirflowUnits", static_cast<qint64>(part.SIAirflowUnits()));
  w.endObject();
}

void WriteOutlet(Writer& w, const Outlet& part) {
  w.beginObject();
  w.member("OutletType", static_cast<qint64>(part.OutletType()));
  PALIX_OUTLET_TEXTS(PALIX_PUT_TEXT)
  w.endObject();
}

void WritePrimaryAir(Writer& w, const PrimaryAirData& part) {
  w.beginObject();
  PALIX_PRIMARY_AIR_TEXTS(PALIX_PUT_TEXT)
  w.endObject();
}

void WriteAirBalance(Writer& w, const AirBalanceData& part) {
  w.beginObject();
  w.member("ManufacturerID", static_cast<qint64>(part.ManufacturerID()));
  w.member("FanConfig", static_cast<qint64>(part.FanConfig()));
  w.member("InletSize", static_cast<qint64>(part.InletSize()));
  PALIX_AIR_BALANCE_TEXTS(PALIX_PUT_TEXT)
  w.key("primaryAir");
  WritePrimaryAir(w, *part.PrimaryAir());
  w.key("outlets");
  w.beginArray();
  for (const auto& outlet : *part.Outlets()) WriteOutlet(w, *outlet);
  w.endArray();
  w.endObject();
}

void WriteValve(Writer& w, const WaterValve& part) {
  w.beginObject();
  PALIX_WATER_VALVE_TEXTS(PALIX_PUT_TEXT)
  w.endObject();
}

#undef PALIX_PUT_TEXT

// --- Reading ---------------------------------------------------------------

// Where a value stands in the document, built into text only for an error.
struct Place {
  const Place* parent = nullptr;
  const char* key = nullptr;
  int index = -1;

  QString text() const {
    QString head = parent ? parent->text() : QString();
    if (key) return head.isEmpty() ? QString::fromLatin1(key) : head + '.' + QLatin1String(key);
    if (index >= 0) return head + QStringLiteral("[%1]").arg(index);
    return head;
  }
};

class Reader {
 public:
  explicit Reader(const QString& fileName) : fileName_(fileName) {}

  [[noreturn]] void fail(const Place& at, const QString& what) const {
    platform::Raise(platform::err::BadFileFormat, QStringLiteral("%1: %2: %3").arg(fileName_, at.text(), what));
  }

  QJsonObject object(const QJsonValue& v, const Place& at) const {
    if (!v.isObject()) fail(at, QStringLiteral("expected an object"));
    return v.toObject();
  }
  QJsonArray array(const QJsonValue& v, const Place& at) const {
    if (!v.isArray()) fail(at, QStringLiteral("expected a list"));
    return v.toArray();
  }
  // An optional member: a missing one gives the fallback.
  QString text(const QJsonObject& o, const char* key, const Place& parent) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return QString();
    if (!v.isString()) fail(Place{&parent, key}, QStringLiteral("expected a text"));
    return v.toString();
  }
  bool flag(const QJsonObject& o, const char* key, const Place& parent, bool fallback) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return fallback;
    if (!v.isBool()) fail(Place{&parent, key}, QStringLiteral("expected true or false"));
    return v.toBool();
  }
  // A code of the model: any whole number a long holds (the model and its
  // readers decide what a code outside the ones they know means).
  long code(const QJsonObject& o, const char* key, const Place& parent, long fallback) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return fallback;
    static_assert(sizeof(long) == sizeof(qint64));
    const qint64 whole = v.toInteger(0);  // 0 also for a number that is no whole qint64
    if (!v.isDouble() || (whole == 0 && v.toDouble() != 0))
      fail(Place{&parent, key}, QStringLiteral("expected a whole number"));
    return static_cast<long>(whole);
  }
  long whole(const QJsonObject& o, const char* key, const Place& parent, long fallback, long low, long high) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return fallback;
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || d != std::floor(d) || d < low || d > high)
      fail(Place{&parent, key}, QStringLiteral("expected a whole number from %1 to %2").arg(low).arg(high));
    return static_cast<long>(d);
  }

 private:
  QString fileName_;
};

// The text members of a part are looked up by their names (no key of the
// object is copied: opening a large job stays close to parsing it).
#define PALIX_GET_TEXT(Name) part.set##Name(r.text(o, #Name, at));

void ReadHeader(const Reader& r, const QJsonObject& o, const Place& at, JobHeader& part) {
  PALIX_JOB_HEADER_TEXTS(PALIX_GET_TEXT)
  part.setEnglishUnits(r.flag(o, "EnglishUnits", at, true));
  part.setSIUnits(r.flag(o, "SIUnits", at, false));
  part.setSIAirflowUnits(r.code(o, "SIAirflowUnits", at, 0));
}

void ReadOutlet(const Reader& r, const QJsonObject& o, const Place& at, Outlet& part) {
  part.setOutletType(r.code(o, "OutletType", at, 0));
  PALIX_OUTLET_TEXTS(PALIX_GET_TEXT)
}

void ReadPrimaryAir(const Reader& r, const QJsonObject& o, const Place& at, PrimaryAirData& part) {
  PALIX_PRIMARY_AIR_TEXTS(PALIX_GET_TEXT)
}

void ReadAirBalance(const Reader& r, const QJsonObject& o, const Place& at, AirBalanceData& part) {
  part.setManufacturerID(r.code(o, "ManufacturerID", at, 0));
  part.setFanConfig(r.code(o, "FanConfig", at, 0));
  part.setInletSize(r.code(o, "InletSize", at, 10));
  PALIX_AIR_BALANCE_TEXTS(PALIX_GET_TEXT)
  if (o.contains(QLatin1String("primaryAir"))) {
    const Place p{&at, "primaryAir"};
    ReadPrimaryAir(r, r.object(o.value(QLatin1String("primaryAir")), p), p, *part.PrimaryAir());
  }
  if (o.contains(QLatin1String("outlets"))) {
    const Place p{&at, "outlets"};
    const QJsonArray outlets = r.array(o.value(QLatin1String("outlets")), p);
    if (outlets.size() > 32767) r.fail(p, QStringLiteral("too many outlets"));
    part.Outlets()->setCount(static_cast<int>(outlets.size()));
    for (int i = 0; i < outlets.size(); ++i) {
      const Place item{&p, nullptr, i};
      ReadOutlet(r, r.object(outlets.at(i), item), item, *part.Outlets()->Item(i + 1));
    }
  }
}

void ReadValve(const Reader& r, const QJsonObject& o, const Place& at,
               WaterValve& part){PALIX_WATER_VALVE_TEXTS(PALIX_GET_TEXT)}
#undef PALIX_GET_TEXT

QJsonObject Document(const Reader& r, const QByteArray& bytes, const QString& fileName) {
  const QJsonDocument doc = platform::ParseJson(bytes, fileName);
  const Place top{nullptr, "document"};
  if (!doc.isObject()) r.fail(top, QStringLiteral("expected an object"));
  const QJsonObject root = doc.object();
  const Place none;
  if (root.value(QLatin1String("format")).toString() != QLatin1String(kJobFileFormat))
    r.fail(Place{nullptr, "format"}, QStringLiteral("not a balancing job file"));
  const long version = r.whole(root, "version", none, -1, 1, 1000000);
  if (version < 0) r.fail(Place{nullptr, "version"}, QStringLiteral("missing"));
  if (version > kJobFileVersion)
    r.fail(Place{nullptr, "version"},
           QStringLiteral("written by a later version of the program (%1; this one reads %2)")
               .arg(version)
               .arg(kJobFileVersion));
  return root;
}

void WriteDevice(Writer& w, const JobDevice& d) {
  w.beginObject();
  w.key("NeuronID");
  w.text(d.NeuronID());
  w.member("ProgramID", d.ProgramID());
  w.member("DeviceName", d.DeviceName());
  w.member("GroupName", d.GroupName());
  w.member("IsVAV", d.IsVAV());
  w.member("IsOnline", d.IsOnline());
  w.key("airBalance");
  WriteAirBalance(w, *d.AirBalanceData());
  w.endObject();
}

// A device as "devices" (or a journal record) holds it; a stored device of
// that Neuron ID is replaced, group and air-balance data included.
void ReadDevice(const Reader& r, const QJsonObject& o, const Place& at, Job& job) {
  const QString neuronId = r.text(o, "NeuronID", at);
  if (neuronId.isEmpty()) r.fail(Place{&at, "NeuronID"}, QStringLiteral("missing"));
  const QString group = r.text(o, "GroupName", at);
  auto device = job.Devices()->Add(neuronId, r.text(o, "ProgramID", at), r.text(o, "DeviceName", at),
                                   r.flag(o, "IsVAV", at, false), r.flag(o, "IsOnline", at, false));
  if (!group.isEmpty()) job.Groups()->Add(group)->AddDevice(device);
  else if (auto old = job.Groups()->Item(device->GroupName())) old->RemoveDevice(neuronId);
  *device->AirBalanceData() = AirBalanceData();
  if (o.contains(QLatin1String("airBalance"))) {
    const Place ab{&at, "airBalance"};
    ReadAirBalance(r, r.object(o.value(QLatin1String("airBalance")), ab), ab, *device->AirBalanceData());
  }
}

constexpr const char* kJournalFormat = "PalixAWB job journal";

// --- Reading in one pass ----------------------------------------------------
//
// Opening a job reads the file's bytes straight into the model, each member
// once, with no document tree in between. It takes only what it is sure of:
// a document that is not JSON, a member of the wrong kind, a member given
// twice, or anything else the reader above would refuse or read another way
// stops it, and the document is then read by the tree reader above, which
// gives the job or the error as it always has.

struct Unsure {};               // the tree reader decides
struct EndOfBytes : Unsure {};  // the bytes end before the value does

class Scanner {
 public:
  Scanner(const QByteArray& bytes) : p_(bytes.constData()), end_(bytes.constData() + bytes.size()) {}

  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  char peek() {
    space();
    if (p_ == end_) throw EndOfBytes();
    return *p_;
  }
  void expect(char c) {
    if (peek() != c) throw Unsure();
    ++p_;
  }
  // After a member or an item: true when another one follows.
  bool more(char close) {
    const char c = peek();
    ++p_;
    if (c == ',') return true;
    if (c != close) throw Unsure();
    return false;
  }
  // Opens an object or a list: true when it has a first member or item.
  bool open(char c, char close) {
    expect(c);
    if (++depth_ > kMaxDepth) throw Unsure();
    if (peek() != close) return true;
    ++p_;
    --depth_;
    return false;
  }
  void closed() { --depth_; }
  bool atEnd() {
    space();
    return p_ == end_;
  }

  // A member's name and its colon; names are compared as UTF-8.
  QByteArrayView key() {
    expect('"');
    const char* start = p_;
    while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
           static_cast<unsigned char>(*p_) < 0x80)
      ++p_;
    QByteArrayView name;
    if (p_ < end_ && *p_ == '"') {
      name = QByteArrayView(start, p_ - start);
      ++p_;
    } else {
      p_ = start;
      keyScratch_ = decode(start).toUtf8();
      name = keyScratch_;
    }
    expect(':');
    return name;
  }
  QString text() {
    expect('"');
    const char* start = p_;
    while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
           static_cast<unsigned char>(*p_) < 0x80)
      ++p_;
    if (p_ < end_ && *p_ == '"') return QString::fromLatin1(start, (p_++) - start);
    p_ = start;
    return decode(start);
  }
  bool flag() {
    if (literal("true")) return true;
    if (literal("false")) return false;
    throw Unsure();
  }
  // A whole number written plainly (no fraction or exponent).
  qint64 integer() {
    peek();
    const char* start = p_;
    if (*p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    const qsizetype n = p_ - digits;
    if (p_ == end_) throw EndOfBytes();
    if (n == 0 || n > 18 || (n > 1 && *digits == '0') || *p_ == '.' || *p_ == 'e' || *p_ == 'E') throw Unsure();
    qint64 value = 0;
    for (const char* d = digits; d < p_; ++d) value = value * 10 + (*d - '0');
    return *start == '-' ? -value : value;
  }
  // Any value, checked as JSON and passed over.
  void skip() {
    switch (peek()) {
      case '"': (void)text(); return;
      case '{':
        if (open('{', '}')) do {
            (void)key();
            skip();
          } while (more('}'));
        closed();
        return;
      case '[':
        if (open('[', ']')) do
            skip();
          while (more(']'));
        closed();
        return;
      case 't':
      case 'f': (void)flag(); return;
      case 'n':
        if (!literal("null")) throw Unsure();
        return;
      default: number();
    }
  }

 private:
  static constexpr int kMaxDepth = 512;

  bool literal(const char* word) {
    peek();
    const qsizetype n = qstrlen(word);
    if (end_ - p_ < n) {
      if (QByteArrayView(p_, end_ - p_) == QByteArrayView(word, end_ - p_)) throw EndOfBytes();
      return false;
    }
    if (QByteArrayView(p_, n) != QByteArrayView(word, n)) return false;
    p_ += n;
    return true;
  }
  // A number as JSON writes it, finite.
  void number() {
    const char* start = p_;
    const auto digits = [&] {
      const char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == end_) throw EndOfBytes();
      if (p_ == from) throw Unsure();
      return p_ - from;
    };
    if (*p_ == '-') ++p_;
    const char* first = p_;
    if (digits() > 1 && *first == '0') throw Unsure();
    if (*p_ == '.') {
      ++p_;
      digits();
    }
    if (*p_ == 'e' || *p_ == 'E') {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      digits();
    }
    bool ok = false;
    const double d = QByteArray::fromRawData(start, p_ - start).toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw Unsure();
  }
  int hex4() {
    if (end_ - p_ < 4) throw EndOfBytes();
    int v = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
      const char c = *p_;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else throw Unsure();
    }
    return v;
  }
  // A text with escapes or beyond ASCII, from its first character to past
  // its closing quote. Each escaped UTF-16 unit stands as written, a lone
  // surrogate too; the UTF-8 must be sound (no overlong form, no surrogate).
  QString decode(const char* start) {
    QString out;
    out.reserve(p_ - start + 16);
    while (true) {
      if (p_ == end_) throw EndOfBytes();
      const auto u = static_cast<unsigned char>(*p_);
      if (u == '"') {
        ++p_;
        return out;
      }
      if (u < 0x20) throw Unsure();
      if (u < 0x80 && u != '\\') {
        out += QLatin1Char(static_cast<char>(u));
        ++p_;
        continue;
      }
      if (u == '\\') {
        if (++p_ == end_) throw EndOfBytes();
        const char e = *p_++;
        switch (e) {
          case '"': out += QLatin1Char('"'); break;
          case '\\': out += QLatin1Char('\\'); break;
          case '/': out += QLatin1Char('/'); break;
          case 'b': out += QLatin1Char('\b'); break;
          case 'f': out += QLatin1Char('\f'); break;
          case 'n': out += QLatin1Char('\n'); break;
          case 'r': out += QLatin1Char('\r'); break;
          case 't': out += QLatin1Char('\t'); break;
          case 'u': out += QChar(static_cast<char16_t>(hex4())); break;
          default: throw Unsure();
        }
        continue;
      }
      int n = 0;
      char32_t c = 0;
      if (u >= 0xC2 && u <= 0xDF) n = 1, c = u & 0x1F;
      else if (u >= 0xE0 && u <= 0xEF) n = 2, c = u & 0x0F;
      else if (u >= 0xF0 && u <= 0xF4) n = 3, c = u & 0x07;
      else throw Unsure();
      if (end_ - p_ <= n) throw EndOfBytes();
      for (int i = 1; i <= n; ++i) {
        const auto next = static_cast<unsigned char>(p_[i]);
        if ((next & 0xC0) != 0x80) throw Unsure();
        c = (c << 6) | (next & 0x3F);
      }
      if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        throw Unsure();
      p_ += n + 1;
      if (c >= 0x10000) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
      } else {
        out += QChar(static_cast<char16_t>(c));
      }
    }
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;
  QByteArray keyScratch_;
};

// The members a part is read from: its texts, by name, and a bit for each
// member seen so far (a member given twice is for the tree reader).
template <class T>
struct TextMember {
  QByteArrayView name;
  void (T::*set)(const QString&);
};
#define PALIX_TEXT_MEMBER(Name) TextMember<Part>{#Name, &Part::set##Name},

template <class T, std::size_t N>
class Members {
 public:
  explicit Members(const std::array<TextMember<T>, N>& texts) : texts_(texts) {}
  // The text member of that name, or -1; names come mostly in the order
  // they are written, so the search starts after the last one found.
  int find(QByteArrayView name) const {
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t i = (next_ + k) % N;
      if (texts_[i].name == name) {
        next_ = i + 1;
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  const TextMember<T>& operator[](int i) const { return texts_[i]; }

 private:
  const std::array<TextMember<T>, N>& texts_;
  mutable std::size_t next_ = 0;
};

class Seen {
 public:
  void operator()(int bit) {
    if (bits_ & (1ull << bit)) throw Unsure();
    bits_ |= 1ull << bit;
  }

 private:
  quint64 bits_ = 0;
};

// Reads an object whose members are texts of part (and whatever other
// members other() takes: it returns false for a member it does not know,
// which is then passed over).
template <class Part, std::size_t N, class Other>
void ScanObject(Scanner& s, const std::array<TextMember<Part>, N>& texts, Part& part, Other&& other) {
  Members<Part, N> members(texts);
  Seen seen;
  if (s.open('{', '}')) do {
      const QByteArrayView name = s.key();
      if (const int i = members.find(name); i >= 0) {
        seen(i);
        if (s.peek() != '"') throw Unsure();
        (part.*members[i].set)(s.text());
      } else if (!other(name, seen)) {
        s.skip();
      }
    } while (s.more('}'));
  s.closed();
}

// A code of the model written as a plain whole number.
long ScanCode(Scanner& s) { return static_cast<long>(s.integer()); }

template <class Part>
const auto& TextsOf();
#define PALIX_TEXTS_OF(Type, LIST)                          \
  template <>                                               \
  const auto& TextsOf<Type>() {                             \
    using Part = Type;                                      \
    static const std::array texts{LIST(PALIX_TEXT_MEMBER)}; \
    return texts;                                           \
  }
PALIX_TEXTS_OF(JobHeader, PALIX_JOB_HEADER_TEXTS)
PALIX_TEXTS_OF(Outlet, PALIX_OUTLET_TEXTS)
PALIX_TEXTS_OF(PrimaryAirData, PALIX_PRIMARY_AIR_TEXTS)
PALIX_TEXTS_OF(AirBalanceData, PALIX_AIR_BALANCE_TEXTS)
PALIX_TEXTS_OF(WaterValve, PALIX_WATER_VALVE_TEXTS)
#undef PALIX_TEXTS_OF
#undef PALIX_TEXT_MEMBER

void ScanHeader(Scanner& s, JobHeader& header) {
  const int base = static_cast<int>(TextsOf<JobHeader>().size());
  ScanObject(s, TextsOf<JobHeader>(), header, [&](QByteArrayView name, Seen& seen) {
    if (name == "EnglishUnits") {
      seen(base);
      header.setEnglishUnits(s.flag());
    } else if (name == "SIUnits") {
      seen(base + 1);
      header.setSIUnits(s.flag());
    } else if (name == "SIAirflowUnits") {
      seen(base + 2);
      header.setSIAirflowUnits(ScanCode(s));
    } else {
      return false;
    }
    return true;
  });
}

void ScanAirBalance(Scanner& s, AirBalanceData& ab) {
  const int base = static_cast<int>(TextsOf<AirBalanceData>().size());
  ScanObject(s, TextsOf<AirBalanceData>(), ab, [&](QByteArrayView name, Seen& seen) {
    if (name == "ManufacturerID") {
      seen(base);
      ab.setManufacturerID(ScanCode(s));
    } else if (name == "FanConfig") {
      seen(base + 1);
      ab.setFanConfig(ScanCode(s));
    } else if (name == "InletSize") {
      seen(base + 2);
      ab.setInletSize(ScanCode(s));
    } else if (name == "primaryAir") {
      seen(base + 3);
      ScanObject(s, TextsOf<PrimaryAirData>(), *ab.PrimaryAir(), [](QByteArrayView, Seen&) { return false; });
    } else if (name == "outlets") {
      seen(base + 4);
      OutletList& outlets = *ab.Outlets();
      if (s.open('[', ']')) do {
          if (outlets.Count() == 32767) throw Unsure();
          outlets.setCount(outlets.Count() + 1);
          Outlet& outlet = *outlets.Item(outlets.Count());
          const int typeBit = static_cast<int>(TextsOf<Outlet>().size());
          ScanObject(s, TextsOf<Outlet>(), outlet, [&](QByteArrayView member, Seen& seenInOutlet) {
            if (member != "OutletType") return false;
            seenInOutlet(typeBit);
            outlet.setOutletType(ScanCode(s));
            return true;
          });
        } while (s.more(']'));
      s.closed();
    } else {
      return false;
    }
    return true;
  });
}

// A device of "devices", added to the job; its group is taken in once the
// job's own list of groups is (as the tree reader takes them).
void ScanDevice(Scanner& s, Job& job, std::vector<std::pair<std::shared_ptr<JobDevice>, QString>>& grouped) {
  QString neuronId, programId, name, group;
  bool isVAV = false, isOnline = false;
  auto ab = std::make_unique<AirBalanceData>();
  Seen seen;
  const auto textOf = [&](int bit, QString& into) {
    seen(bit);
    if (s.peek() != '"') throw Unsure();
    into = s.text();
  };
  if (s.open('{', '}')) do {
      const QByteArrayView member = s.key();
      if (member == "NeuronID") textOf(0, neuronId);
      else if (member == "ProgramID") textOf(1, programId);
      else if (member == "DeviceName") textOf(2, name);
      else if (member == "GroupName") textOf(3, group);
      else if (member == "IsVAV") {
        seen(4);
        isVAV = s.flag();
      } else if (member == "IsOnline") {
        seen(5);
        isOnline = s.flag();
      } else if (member == "airBalance") {
        seen(6);
        ScanAirBalance(s, *ab);
      } else {
        s.skip();
      }
    } while (s.more('}'));
  s.closed();
  if (neuronId.isEmpty() || job.Devices()->Item(neuronId)) throw Unsure();
  auto device = job.Devices()->Add(neuronId, programId, name, isVAV, isOnline);
  *device->AirBalanceData() = std::move(*ab);
  if (!group.isEmpty()) grouped.emplace_back(std::move(device), std::move(group));
}

// The members of the document before "header" are passed over; reading
// stops after the header once "format" and "version" were read.
struct Top {
  bool format = false;
  long version = -1;
  bool header = false;
  void check() const {
    if (!format || version < 1 || version > kJobFileVersion || !header) throw Unsure();
  }
};

bool ScanTopMember(Scanner& s, QByteArrayView name, Top& top, Seen& seen, JobHeader& header) {
  if (name == "format") {
    seen(0);
    if (s.peek() != '"') throw Unsure();
    top.format = s.text() == QLatin1String(kJobFileFormat);
    if (!top.format) throw Unsure();
  } else if (name == "version") {
    seen(1);
    top.version = static_cast<long>(s.integer());
  } else if (name == "header") {
    seen(2);
    ScanHeader(s, header);
    top.header = true;
  } else {
    return false;
  }
  return true;
}

void ScanJobFile(const QByteArray& bytes, Job& job) {
  Scanner s(bytes);
  Top top;
  Seen seen;
  QStringList groups;
  std::vector<std::pair<std::shared_ptr<JobDevice>, QString>> grouped;
  if (s.open('{', '}')) do {
      const QByteArrayView name = s.key();
      if (ScanTopMember(s, name, top, seen, *job.Header())) continue;
      if (name == "devices") {
        seen(3);
        if (s.open('[', ']')) do
            ScanDevice(s, job, grouped);
          while (s.more(']'));
        s.closed();
      } else if (name == "groups") {
        seen(4);
        if (s.open('[', ']')) do {
            if (s.peek() != '"') throw Unsure();
            groups << s.text();
          } while (s.more(']'));
        s.closed();
      } else if (name == "water") {
        seen(5);
        WaterData& water = *job.WaterData();
        if (s.open('[', ']')) do {
            if (water.ValveCount() == 32767) throw Unsure();
            water.setValveCount(water.ValveCount() + 1);
            ScanObject(s, TextsOf<WaterValve>(), *water.Item(water.ValveCount()),
                       [](QByteArrayView, Seen&) { return false; });
          } while (s.more(']'));
        s.closed();
      } else {
        s.skip();
      }
    } while (s.more('}'));
  s.closed();
  if (!s.atEnd()) throw Unsure();
  top.check();
  // An empty name is no group (a device's empty GroupName is none).
  for (const QString& group : groups)
    if (!group.isEmpty()) job.Groups()->Add(group);
  for (auto& [device, group] : grouped) job.Groups()->Add(group)->AddDevice(device);
}

// The header from the start of a job file; nullptr when the bytes end first.
std::shared_ptr<JobHeader> ScanJobFileHeader(const QByteArray& bytes) {
  Scanner s(bytes);
  Top top;
  Seen seen;
  auto header = std::make_shared<JobHeader>();
  try {
    if (s.open('{', '}')) do {
        const QByteArrayView name = s.key();
        if (!ScanTopMember(s, name, top, seen, *header)) s.skip();
        if (top.format && top.version >= 0 && top.header) break;
      } while (s.more('}'));
  } catch (const EndOfBytes&) {
    return nullptr;
  }
  top.check();
  return header;
}

}  // namespace

QByteArray WriteJobFile(const Job& job) {
  Writer w;
  w.beginObject();
  w.member("format", QString::fromLatin1(kJobFileFormat));
  w.member("version", static_cast<qint64>(kJobFileVersion));
  w.key("header");
  WriteHeader(w, *job.Header());
  w.key("devices");
  w.beginArray();
  for (const auto& d : *job.Devices()) WriteDevice(w, *d);
  w.endArray();
  w.key("groups");
  w.beginArray();
  for (const auto& g : *job.Groups()) w.text(g->Name());
  w.endArray();
  w.key("water");
  w.beginArray();
  for (const auto& v : *job.WaterData()) WriteValve(w, *v);
  w.endArray();
  w.endObject();
  return w.take();
}

void detail::ReadJobFileAsTree(const QByteArray& bytes, const QString& fileName, Job& job) {
  const detail::ReadingJobFile reading;
  const Reader r(fileName);
  const QJsonObject root = Document(r, bytes, fileName);
  const Place header{nullptr, "header"};
  ReadHeader(r, r.object(root.value(QLatin1String("header")), header), header, *job.Header());

  const Place groups{nullptr, "groups"};
  if (root.contains(QLatin1String("groups"))) {
    const QJsonArray list = r.array(root.value(QLatin1String("groups")), groups);
    for (int i = 0; i < list.size(); ++i) {
      if (!list.at(i).isString()) r.fail(Place{&groups, nullptr, i}, QStringLiteral("expected a text"));
      // An empty name is no group (a device's empty GroupName is none).
      if (!list.at(i).toString().isEmpty()) job.Groups()->Add(list.at(i).toString());
    }
  }

  const Place devices{nullptr, "devices"};
  if (root.contains(QLatin1String("devices"))) {
    const QJsonArray list = r.array(root.value(QLatin1String("devices")), devices);
    for (int i = 0; i < list.size(); ++i) {
      const Place at{&devices, nullptr, i};
      const QJsonObject o = r.object(list.at(i), at);
      const QString neuronId = r.text(o, "NeuronID", at);
      if (!neuronId.isEmpty() && job.Devices()->Item(neuronId))
        r.fail(Place{&at, "NeuronID"}, QStringLiteral("the device %1 is listed twice").arg(neuronId));
      ReadDevice(r, o, at, job);
    }
  }

  const Place water{nullptr, "water"};
  if (root.contains(QLatin1String("water"))) {
    const QJsonArray list = r.array(root.value(QLatin1String("water")), water);
    if (list.size() > 32767) r.fail(water, QStringLiteral("too many valves"));
    job.WaterData()->setValveCount(static_cast<int>(list.size()));
    for (int i = 0; i < list.size(); ++i) {
      const Place at{&water, nullptr, i};
      ReadValve(r, r.object(list.at(i), at), at, *job.WaterData()->Item(i + 1));
    }
  }
}

void ReadJobFile(const QByteArray& bytes, const QString& fileName, Job& job) {
  const detail::ReadingJobFile reading;
  try {
    ScanJobFile(bytes, job);
    return;
  } catch (const Unsure&) {
  }
  Job tree(job.JobsFolder());
  detail::ReadJobFileAsTree(bytes, fileName, tree);
  job = std::move(tree);
}

std::shared_ptr<JobHeader> ReadJobFileHeader(const QByteArray& bytes, const QString& fileName, bool whole) {
  const detail::ReadingJobFile reading;
  try {
    if (auto header = ScanJobFileHeader(bytes)) return header;
  } catch (const Unsure&) {
  }
  if (!whole) return nullptr;
  const Reader r(fileName);
  const QJsonObject root = Document(r, bytes, fileName);
  auto header = std::make_shared<JobHeader>();
  const Place at{nullptr, "header"};
  ReadHeader(r, r.object(root.value(QLatin1String("header")), at), at, *header);
  return header;
}

QString JobJournalPath(const QString& jobFilePath) { return jobFilePath + QStringLiteral(".journal"); }

QByteArray JobFileDigest(const QByteArray& jobFileBytes) {
  return QCryptographicHash::hash(jobFileBytes, QCryptographicHash::Sha1).toHex();
}

QByteArray WriteJournalHeader(const QByteArray& fileDigest) {
  Writer w;
  w.beginObject();
  w.member("format", QString::fromLatin1(kJournalFormat));
  w.member("version", static_cast<qint64>(kJobFileVersion));
  w.member("file", QString::fromLatin1(fileDigest));
  w.endObject();
  return w.take() + '\n';
}

QByteArray WriteJournalRecord(const JobDevice& device) {
  Writer w;
  WriteDevice(w, device);
  return w.take() + '\n';
}

JournalFold FoldJobJournal(const QByteArray& journal, const QByteArray& fileDigest, Job& job) {
  const detail::ReadingJobFile reading;
  JournalFold fold;
  if (journal.isEmpty()) return fold;
  // The lines as written: each ends in "\n"; text after the last one is a
  // line cut short.
  QList<QByteArray> lines = journal.split('\n');
  const bool cutShort = !lines.last().isEmpty();
  if (!cutShort) lines.removeLast();
  for (qsizetype n = 1; n < lines.size(); ++n)
    if (!lines[n].trimmed().isEmpty()) ++fold.records;

  QJsonParseError error{};
  const QJsonObject head = QJsonDocument::fromJson(lines.first(), &error).object();
  const bool isJournal = error.error == QJsonParseError::NoError &&
                         head.value(QLatin1String("format")).toString() == QLatin1String(kJournalFormat) &&
                         head.value(QLatin1String("version")).toInt() == kJobFileVersion;
  if (!isJournal) {
    fold.damaged << 1;
    return fold;
  }
  const Reader r(QStringLiteral("journal"));
  const Place at{nullptr, "record"};
  if (head.value(QLatin1String("file")).toString().toLatin1() != fileDigest) {
    for (qsizetype n = 1; n < lines.size(); ++n) {
      if (lines[n].trimmed().isEmpty()) continue;
      const QJsonDocument doc = QJsonDocument::fromJson(lines[n], &error);
      bool inFile = !(cutShort && n == lines.size() - 1) && error.error == QJsonParseError::NoError && doc.isObject();
      if (inFile) {
        try {
          Job scratch(job.JobsFolder());
          ReadDevice(r, doc.object(), at, scratch);
          const auto record = *scratch.Devices()->begin();
          const auto held = job.Devices()->Item(record->NeuronID());
          inFile = held && WriteJournalRecord(*held) == WriteJournalRecord(*record);
        } catch (const platform::Error&) {
          inFile = false;
        }
      }
      if (!inFile) ++fold.notInFile;
    }
    return fold;
  }
  fold.ofThisFile = true;

  for (qsizetype n = 1; n < lines.size(); ++n) {
    if (lines[n].trimmed().isEmpty()) continue;
    const int lineNumber = static_cast<int>(n + 1);
    const QJsonDocument doc = QJsonDocument::fromJson(lines[n], &error);
    bool good = !(cutShort && n == lines.size() - 1) && error.error == QJsonParseError::NoError && doc.isObject();
    if (good) {
      // Read into a job of its own first: a record refused half-way leaves
      // nothing of it in the job.
      try {
        Job scratch(job.JobsFolder());
        ReadDevice(r, doc.object(), at, scratch);
      } catch (const platform::Error&) {
        good = false;
      }
    }
    if (!good) {
      fold.damaged << lineNumber;
      continue;
    }
    ReadDevice(r, doc.object(), at, job);
    ++fold.folded;
  }
  return fold;
}

}  // namespace jobs
