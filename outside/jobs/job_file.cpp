#include "outside/jobs/job_file.h"

#include "outside/jobs/job_model.h"
#include "platform/error.h"
#include "platform/json.h"

#include <QCryptographicHash>
#include <QJsonParseError>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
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

// --- Reading ---------------------------------------------------------------
//
// A job file is read in one pass, straight into the model, each member once,
// with no document tree in between. The JSON is taken as the platform's JSON
// reader takes it (platform/json.h), and a document that is not JSON is
// refused as it refuses it: the same reason, line and column. A member of the
// wrong kind is noted where it stands and the reading goes on, so that the
// fault told is the one the file's checks meet first, whatever the order of
// its members: a document that is not JSON before anything else, then its
// "format", its "version", then "header", "groups", "devices" and "water" in
// that order, and the members of each part in the order of their list
// below. A member given twice counts as it is given last.

constexpr const char* kJournalFormat = "PalixAWB job journal";
constexpr int kMaxNesting = 1024;  // the objects and lists one in another
constexpr int kMaxItems = 32767;   // outlets of a box, valves of a job

// A document that is not JSON: what is wrong and the byte it was found at.
struct NotJson {
  QJsonParseError::ParseError error;
  qsizetype offset;
};

// Where a value stands in the document, built into text only for a fault.
// A member has its rank in its part's order; an item its index.
struct Place {
  const Place* parent = nullptr;
  const char* key = nullptr;
  int rank = 0;
  int index = -1;

  static Place Member(const Place* parent, const char* key, int rank) { return Place{parent, key, rank, -1}; }
  static Place Item(const Place* parent, int index) { return Place{parent, nullptr, 0, index}; }

  QString text() const {
    QString head = parent ? parent->text() : QString();
    if (key) return head.isEmpty() ? QString::fromLatin1(key) : head + '.' + QLatin1String(key);
    if (index >= 0) return head + QStringLiteral("[%1]").arg(index);
    return head;
  }
};

// The faults found so far. Of the faults inside one object or list
// only the first in reading order can ever be told, once the object is read
// (no member of it can come again), so each one keeps only its first.
class Faults {
 public:
  explicit Faults(const QString& fileName) : fileName_(fileName) {}

  void add(const Place& at, const QString& what) {
    faults_.push_back(Fault{PathOf(at), QStringLiteral("%1: %2: %3").arg(fileName_, at.text(), what)});
  }
  // A member given again: what was found in it before no longer counts.
  void forget(const Place& member) {
    if (faults_.empty()) return;
    const Path path = PathOf(member);
    std::erase_if(faults_, [&](const Fault& f) {
      return f.path.size() >= path.size() && std::equal(path.begin(), path.end(), f.path.begin());
    });
  }
  std::size_t mark() const { return faults_.size(); }
  // Keeps the first of the faults found since mark.
  void settle(std::size_t mark) {
    if (faults_.size() <= mark + 1) return;
    const auto first = std::min_element(faults_.begin() + static_cast<std::ptrdiff_t>(mark), faults_.end(),
                                        [](const Fault& a, const Fault& b) { return a.path < b.path; });
    std::swap(faults_[mark], *first);
    faults_.resize(mark + 1);
  }
  bool any() const { return !faults_.empty(); }
  [[noreturn]] void raiseFirst() {
    settle(0);
    platform::Raise(platform::err::BadFileFormat, faults_.front().message);
  }
  [[noreturn]] void raise(const Place& at, const QString& what) const {
    platform::Raise(platform::err::BadFileFormat, QStringLiteral("%1: %2: %3").arg(fileName_, at.text(), what));
  }

 private:
  // A place as the ranks and indexes from the document down: one place comes
  // before another in reading order when its path sorts first.
  using Path = std::vector<int>;
  struct Fault {
    Path path;
    QString message;
  };
  static Path PathOf(const Place& at) {
    Path path;
    for (const Place* p = &at; p && (p->key || p->index >= 0); p = p->parent)
      path.insert(path.begin(), p->key ? p->rank : p->index);
    return path;
  }

  QString fileName_;
  std::vector<Fault> faults_;
};

// A number as the JSON reader takes it: whole when it is a whole number a
// qint64 holds.
struct Number {
  bool whole = false;
  qint64 integer = 0;
  double value = 0;
};

// The JSON text, read as the platform's JSON reader reads it: the same
// values, and a document that is not JSON refused at the same byte for the
// same reason.
class Scanner {
 public:
  explicit Scanner(const QByteArray& bytes)
      : head_(bytes.constData()), p_(bytes.constData()), end_(bytes.constData() + bytes.size()) {
    if (end_ - p_ > 3 && QByteArrayView(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
  }

  [[noreturn]] void fail(QJsonParseError::ParseError error, qsizetype past = 0) const {
    throw NotJson{error, p_ - head_ + past};
  }
  // Passes over white space: false at the end of the bytes.
  bool space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    return p_ < end_;
  }
  // The next character when it is one of JSON's marks (0 otherwise), taken.
  char token() {
    if (!space()) return 0;
    const char c = *p_++;
    return c == '[' || c == '{' || c == ':' || c == ',' || c == ']' || c == '}' || c == '"' ? c : 0;
  }
  // The first character of the value to read (the scanner stands on it),
  // and the step past an object's or a list's opening mark.
  char kind() const { return *p_; }
  void open() { ++p_; }
  bool atEnd() {
    space();
    return p_ == end_;
  }

  // The document's value: true when it is an object (read by member),
  // false for a list (read and passed over).
  template <class Member>
  bool document(Member&& member) {
    const char t = token();
    if (t == '{') object(member);
    else if (t == '[') list([&] { skip(); });
    else fail(QJsonParseError::IllegalValue);
    return t == '{';
  }
  // After its "{": each member is read by member(name), which reads its
  // value and returns false to stop reading the object there.
  template <class Member>
  void object(Member&& member) {
    nest();
    char t = token();
    while (t == '"') {
      const QByteArrayView name = key();
      if (token() != ':') fail(QJsonParseError::MissingNameSeparator);
      if (!space()) fail(QJsonParseError::UnterminatedObject);
      if (!member(name)) return;
      t = token();
      if (t != ',') break;
      t = token();
      if (t == '}') fail(QJsonParseError::MissingObject);
    }
    if (t != '}') fail(QJsonParseError::UnterminatedObject);
    --depth_;
  }
  // After its "[": each item is read by item().
  template <class Item>
  void list(Item&& item) {
    nest();
    if (!space()) fail(QJsonParseError::UnterminatedArray);
    if (*p_ == ']') {
      ++p_;
    } else {
      while (true) {
        if (!space()) fail(QJsonParseError::UnterminatedArray);
        item();
        const char t = token();
        if (t == ']') break;
        if (t != ',') fail(space() ? QJsonParseError::MissingValueSeparator : QJsonParseError::UnterminatedArray);
      }
    }
    --depth_;
  }
  // The value of each kind, the scanner on its first character.
  QString text() {
    ++p_;
    return string();
  }
  bool flag() {
    if (*p_++ == 't') {
      literal("rue", 4);
      return true;
    }
    literal("alse", 5);
    return false;
  }
  Number number() {
    const char* start = p_;
    bool integral = true;
    const auto digits = [&] {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    };
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ < end_ && *p_ == '0') ++p_;
    else digits();
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      for (; p_ < end_ && *p_ >= '0' && *p_ <= '9'; ++p_) integral = integral && *p_ == '0';
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
      digits();
    }
    if (p_ >= end_) fail(QJsonParseError::TerminationByNumber);
    Number n;
    // Plain digits (the most a qint64 always holds) are whole as they stand.
    const char* first = *start == '-' ? start + 1 : start;
    if (p_ > first && p_ - first <= 18 && std::all_of(first, p_, [](char c) { return c >= '0' && c <= '9'; })) {
      for (const char* d = first; d < p_; ++d) n.integer = n.integer * 10 + (*d - '0');
      if (first != start) n.integer = -n.integer;
      n.whole = true;
      n.value = static_cast<double>(n.integer);
      return n;
    }
    const QByteArray written = QByteArray::fromRawData(start, p_ - start);
    bool ok = false;
    if (integral) {
      n.integer = written.toLongLong(&ok);
      if (ok) {
        n.whole = true;
        n.value = static_cast<double>(n.integer);
        return n;
      }
    }
    n.value = written.toDouble(&ok);
    if (!ok) fail(QJsonParseError::IllegalNumber);
    // Whole when it is one exactly (2^63 itself is out of range).
    constexpr double kLimit = 9223372036854775808.0;
    if (n.value >= -kLimit && n.value < kLimit && n.value == std::trunc(n.value)) {
      n.whole = true;
      n.integer = static_cast<qint64>(n.value);
    }
    return n;
  }
  // Any value, checked and passed over.
  void skip() {
    switch (*p_++) {
      case 'n': literal("ull", 4); return;
      case 't': literal("rue", 4); return;
      case 'f': literal("alse", 5); return;
      case '"': (void)string(); return;
      case '[': list([&] { skip(); }); return;
      case '{':
        object([&](QByteArrayView) {
          skip();
          return true;
        });
        return;
      case ',': fail(QJsonParseError::IllegalValue);
      case '}':
      case ']': fail(QJsonParseError::MissingObject);
      default: --p_; (void)number();
    }
  }

 private:
  void nest() {
    if (++depth_ > kMaxNesting) fail(QJsonParseError::DeepNesting);
  }
  // The rest of true, false or null after its first character; the value
  // must leave room for what ends it.
  void literal(const char* rest, qsizetype room) {
    if (end_ - p_ < room) fail(QJsonParseError::IllegalValue);
    for (const char* c = rest; *c; ++c)
      if (*p_++ != *c) fail(QJsonParseError::IllegalValue);
  }
  // A member's name, compared as the UTF-8 written (or, with escapes, as
  // the UTF-8 of what it stands for).
  QByteArrayView key() {
    const char* start = p_;
    if (unescaped()) return QByteArrayView(start, p_ - 1 - start);
    keyScratch_ = escaped(start).toUtf8();
    return keyScratch_;
  }
  // Passes over a text of ASCII without escapes, after its opening quote,
  // to past its closing one; false, the scanner at the first character that
  // is no plain ASCII, for any other text.
  bool plain() {
    while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) < 0x80) ++p_;
    if (p_ + 1 < end_ && *p_ == '"') {
      ++p_;
      return true;
    }
    return false;
  }
  // A text after its opening quote, to past its closing one. The JSON reader
  // reads a text in two passes: for the UTF-8 up to its end or to its first
  // escape, and then, when there is one, for the escapes and the UTF-8 from
  // its start. Each escaped UTF-16 unit stands as written, a lone surrogate
  // too; an escape of any other character stands for that character.
  QString string() {
    const char* start = p_;
    if (plain()) return QString::fromLatin1(start, p_ - 1 - start);
    if (unescaped(false)) return QString::fromUtf8(start, p_ - 1 - start);
    return escaped(start);
  }
  // The first pass: true, past the closing quote, for a text without
  // escapes (its plain start already passed over, or not).
  bool unescaped(bool fromStart = true) {
    if (fromStart && plain()) return true;
    while (p_ < end_ && *p_ != '"' && *p_ != '\\') (void)utf8();
    if (p_ + 1 >= end_) fail(QJsonParseError::UnterminatedString, 1);
    if (*p_ == '\\') return false;
    ++p_;
    return true;
  }
  // The second pass, from the text's start.
  QString escaped(const char* start) {
    p_ = start;
    QString out;
    out.reserve(end_ - p_ < 64 ? end_ - p_ : 64);
    while (p_ < end_ && *p_ != '"') {
      const char32_t c = *p_ == '\\' ? escape() : utf8();
      if (c >= 0x10000) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
      } else {
        out += QChar(static_cast<char16_t>(c));
      }
    }
    if (p_ + 1 >= end_) fail(QJsonParseError::UnterminatedString, 1);
    ++p_;
    return out;
  }
  char32_t escape() {
    if (++p_ >= end_) fail(QJsonParseError::IllegalEscapeSequence);
    const auto e = static_cast<unsigned char>(*p_++);
    switch (e) {
      case 'b': return 0x8;
      case 'f': return 0xC;
      case 'n': return 0xA;
      case 'r': return 0xD;
      case 't': return 0x9;
      case 'u': {
        if (p_ > end_ - 4) fail(QJsonParseError::IllegalEscapeSequence);
        char32_t v = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
          const char c = *p_;
          v <<= 4;
          if (c >= '0' && c <= '9') v |= c - '0';
          else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
          else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
          else fail(QJsonParseError::IllegalEscapeSequence);
        }
        return v;
      }
      default: return e;  // '"', '\\', '/' and any other
    }
  }
  // One character of sound UTF-8 (no overlong form, no surrogate), taken.
  char32_t utf8() {
    const auto u = static_cast<unsigned char>(*p_);
    if (u < 0x80) {
      ++p_;
      return u;
    }
    int n = 0;
    char32_t c = 0;
    if (u >= 0xC2 && u <= 0xDF) n = 1, c = u & 0x1F;
    else if (u >= 0xE0 && u <= 0xEF) n = 2, c = u & 0x0F;
    else if (u >= 0xF0 && u <= 0xF4) n = 3, c = u & 0x07;
    else fail(QJsonParseError::IllegalUTF8String);
    if (end_ - p_ <= n) fail(QJsonParseError::IllegalUTF8String);
    for (int i = 1; i <= n; ++i) {
      const auto next = static_cast<unsigned char>(p_[i]);
      if ((next & 0xC0) != 0x80) fail(QJsonParseError::IllegalUTF8String);
      c = (c << 6) | (next & 0x3F);
    }
    if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      fail(QJsonParseError::IllegalUTF8String);
    p_ += n + 1;
    return c;
  }

  const char* head_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  QByteArray keyScratch_;
};

// The members of each part, in their order (a fault is told in it), each
// with a bit of its own: a member given again is given anew.
class Seen {
 public:
  // True when the member was given before.
  bool again(int bit) {
    const bool before = bits_ & (1ull << bit);
    bits_ |= 1ull << bit;
    return before;
  }

 private:
  quint64 bits_ = 0;
};

// How each member is read: a member of the wrong kind is a fault at its
// place, and the reading goes on past it.
class Reading {
 public:
  Reading(Scanner& s, Faults& faults) : s_(s), faults_(faults) {}

  Scanner& s() { return s_; }
  Faults& faults() { return faults_; }
  // The place of a member of the part at parent. A member given again
  // forgets its faults, and reset() returns a part read from it before to
  // its start.
  template <class Reset>
  Place member(Seen& seen, const Place* parent, const char* key, int rank, Reset&& reset) {
    const Place at = Place::Member(parent, key, rank);
    if (seen.again(rank)) {
      faults_.forget(at);
      reset();
    }
    return at;
  }
  Place member(Seen& seen, const Place* parent, const char* key, int rank) {
    return member(seen, parent, key, rank, [] {});
  }
  template <class Set>
  void text(const Place& at, Set&& set) {
    if (s_.kind() == '"') set(s_.text());
    else wrong(at, QStringLiteral("expected a text"));
  }
  template <class Set>
  void flag(const Place& at, Set&& set) {
    if (s_.kind() == 't' || s_.kind() == 'f') set(s_.flag());
    else wrong(at, QStringLiteral("expected true or false"));
  }
  // A code of the model: any whole number a long holds (the model and its
  // readers decide what a code outside the ones they know means).
  template <class Set>
  void code(const Place& at, Set&& set) {
    static_assert(sizeof(long) == sizeof(qint64));
    if (!IsNumber(s_.kind())) return wrong(at, QStringLiteral("expected a whole number"));
    const Number n = s_.number();
    if (n.whole) set(static_cast<long>(n.integer));
    else faults_.add(at, QStringLiteral("expected a whole number"));
  }
  // An object: member(name) reads the member of that name and returns false
  // for one it does not know, which is passed over.
  template <class Member>
  void object(const Place& at, Member&& member) {
    if (s_.kind() != '{') return wrong(at, QStringLiteral("expected an object"));
    s_.open();
    const std::size_t mark = faults_.mark();
    s_.object([&](QByteArrayView name) {
      if (!member(name)) s_.skip();
      return true;
    });
    faults_.settle(mark);
  }
  // A list: item(index) reads each item.
  template <class Item>
  void list(const Place& at, Item&& item) {
    if (s_.kind() != '[') return wrong(at, QStringLiteral("expected a list"));
    s_.open();
    const std::size_t mark = faults_.mark();
    int index = 0;
    s_.list([&] {
      item(index++);
      faults_.settle(mark);
    });
  }
  void wrong(const Place& at, const QString& what) {
    faults_.add(at, what);
    s_.skip();
  }
  static bool IsNumber(char c) {
    return c != '"' && c != '{' && c != '[' && c != 't' && c != 'f' && c != 'n' && c != ',' && c != '}' && c != ']';
  }

 private:
  Scanner& s_;
  Faults& faults_;
};

// The text members of a part, looked up by their names (no key of the file
// is copied: opening a large job stays close to parsing it).
template <class T>
struct TextMember {
  QByteArrayView name;
  void (T::*set)(const QString&);
};
#define PALIX_TEXT_MEMBER(Name) TextMember<Part>{#Name, &Part::set##Name},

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

// The text members of a part, ranked from first on in their order; the
// names come mostly in that order, so each search starts after the last
// one found.
template <class Part>
class Texts {
 public:
  static constexpr int kCount = static_cast<int>(std::tuple_size_v<std::decay_t<decltype(TextsOf<Part>())>>);

  Texts(Reading& r, const Place& at, Seen& seen, Part& part, int first = 0)
      : r_(r), at_(at), seen_(seen), part_(part), first_(first) {}
  // Reads the member when it is a text member of the part.
  bool operator()(QByteArrayView name) {
    const auto& texts = TextsOf<Part>();
    for (int k = 0; k < kCount; ++k) {
      const int i = (next_ + k) % kCount;
      if (texts[i].name != name) continue;
      next_ = i + 1;
      r_.text(r_.member(seen_, &at_, texts[i].name.data(), first_ + i),
              [&](const QString& v) { (part_.*texts[i].set)(v); });
      return true;
    }
    return false;
  }

 private:
  Reading& r_;
  const Place& at_;
  Seen& seen_;
  Part& part_;
  int first_;
  int next_ = 0;
};

// A part whose members are all texts.
template <class Part>
void ReadTexts(Reading& r, const Place& at, Part& part) {
  Seen seen;
  Texts<Part> texts(r, at, seen, part);
  r.object(at, texts);
}

void ReadHeader(Reading& r, const Place& at, JobHeader& header) {
  Seen seen;
  Texts<JobHeader> texts(r, at, seen, header);
  constexpr int n = Texts<JobHeader>::kCount;
  r.object(at, [&](QByteArrayView name) {
    if (texts(name)) return true;
    if (name == "EnglishUnits") {
      r.flag(r.member(seen, &at, "EnglishUnits", n), [&](bool v) { header.setEnglishUnits(v); });
    } else if (name == "SIUnits") {
      r.flag(r.member(seen, &at, "SIUnits", n + 1), [&](bool v) { header.setSIUnits(v); });
    } else if (name == "SIAirflowUnits") {
      r.code(r.member(seen, &at, "SIAirflowUnits", n + 2), [&](long v) { header.setSIAirflowUnits(v); });
    } else {
      return false;
    }
    return true;
  });
}

// A list of at most kMaxItems objects, each read by item(place, index).
template <class Item>
void ReadItems(Reading& r, const Place& at, const QString& tooMany, Item&& item) {
  r.list(at, [&](int index) {
    if (index == kMaxItems) r.faults().add(at, tooMany);
    if (index >= kMaxItems) return r.s().skip();
    item(Place::Item(&at, index), index);
  });
}

void ReadAirBalance(Reading& r, const Place& at, AirBalanceData& ab) {
  Seen seen;
  Texts<AirBalanceData> texts(r, at, seen, ab, 3);
  constexpr int n = 3 + Texts<AirBalanceData>::kCount;
  r.object(at, [&](QByteArrayView name) {
    if (texts(name)) return true;
    if (name == "ManufacturerID") {
      r.code(r.member(seen, &at, "ManufacturerID", 0), [&](long v) { ab.setManufacturerID(v); });
    } else if (name == "FanConfig") {
      r.code(r.member(seen, &at, "FanConfig", 1), [&](long v) { ab.setFanConfig(v); });
    } else if (name == "InletSize") {
      r.code(r.member(seen, &at, "InletSize", 2), [&](long v) { ab.setInletSize(v); });
    } else if (name == "primaryAir") {
      const Place m = r.member(seen, &at, "primaryAir", n, [&] { *ab.PrimaryAir() = PrimaryAirData(); });
      ReadTexts(r, m, *ab.PrimaryAir());
    } else if (name == "outlets") {
      OutletList& outlets = *ab.Outlets();
      const Place m = r.member(seen, &at, "outlets", n + 1, [&] { outlets.setCount(0); });
      ReadItems(r, m, QStringLiteral("too many outlets"), [&](const Place& item, int index) {
        outlets.setCount(index + 1);
        Outlet& outlet = *outlets.Item(index + 1);
        Seen seenInOutlet;
        Texts<Outlet> outletTexts(r, item, seenInOutlet, outlet, 1);
        r.object(item, [&](QByteArrayView member) {
          if (outletTexts(member)) return true;
          if (member != "OutletType") return false;
          r.code(r.member(seenInOutlet, &item, "OutletType", 0), [&](long v) { outlet.setOutletType(v); });
          return true;
        });
      });
    } else {
      return false;
    }
    return true;
  });
}

// A device as "devices" or a journal record holds it.
struct DeviceRecord {
  QString neuronId, programId, name, group;
  bool isVAV = false, isOnline = false;
  bool neuronIdWrong = false;  // "NeuronID" is no text
  AirBalanceData airBalance;
};

void ReadDevice(Reading& r, const Place& at, DeviceRecord& d) {
  Seen seen;
  r.object(at, [&](QByteArrayView name) {
    const auto text = [&](const char* key, int rank, QString& into) {
      r.text(r.member(seen, &at, key, rank), [&](QString v) { into = std::move(v); });
    };
    const auto flag = [&](const char* key, int rank, bool& into) {
      r.flag(r.member(seen, &at, key, rank), [&](bool v) { into = v; });
    };
    if (name == "NeuronID") {
      d.neuronIdWrong = r.s().kind() != '"';
      text("NeuronID", 0, d.neuronId);
    } else if (name == "GroupName") {
      text("GroupName", 1, d.group);
    } else if (name == "ProgramID") {
      text("ProgramID", 2, d.programId);
    } else if (name == "DeviceName") {
      text("DeviceName", 3, d.name);
    } else if (name == "IsVAV") {
      flag("IsVAV", 4, d.isVAV);
    } else if (name == "IsOnline") {
      flag("IsOnline", 5, d.isOnline);
    } else if (name == "airBalance") {
      const Place m = r.member(seen, &at, "airBalance", 6, [&] { d.airBalance = AirBalanceData(); });
      ReadAirBalance(r, m, d.airBalance);
    } else {
      return false;
    }
    return true;
  });
  if (!d.neuronIdWrong && d.neuronId.isEmpty())
    r.faults().add(Place::Member(&at, "NeuronID", 0), QStringLiteral("missing"));
}

// The members of the document that tell what it is, and its header.
struct Top {
  bool format = false;  // "format" names a job file
  enum class Version { Missing, Wrong, Given } versionState = Version::Missing;
  long version = 0;
  bool header = false;

  // The file is of this format and of a version this program reads.
  bool readable() const { return format && versionState == Version::Given && version <= kJobFileVersion; }
  // Raises the first fault of the document, if any.
  void check(Faults& faults) const {
    if (!format) faults.raise(Place::Member(nullptr, "format", 0), QStringLiteral("not a balancing job file"));
    const Place v = Place::Member(nullptr, "version", 0);
    if (versionState == Version::Missing) faults.raise(v, QStringLiteral("missing"));
    if (versionState == Version::Wrong) faults.raise(v, QStringLiteral("expected a whole number from 1 to 1000000"));
    if (version > kJobFileVersion)
      faults.raise(v, QStringLiteral("written by a later version of the program (%1; this one reads %2)")
                          .arg(version)
                          .arg(kJobFileVersion));
    if (!header) faults.add(Place::Member(nullptr, "header", 0), QStringLiteral("expected an object"));
    if (faults.any()) faults.raiseFirst();
  }
};

// Ranks of the document's parts.
enum TopRank { kHeaderRank, kGroupsRank, kDevicesRank, kWaterRank };

bool ReadTopMember(Reading& r, QByteArrayView name, Top& top, Seen& seen, JobHeader& header) {
  Scanner& s = r.s();
  if (name == "format") {
    top.format = false;
    if (s.kind() == '"') top.format = s.text() == QLatin1String(kJobFileFormat);
    else s.skip();
  } else if (name == "version") {
    top.versionState = Top::Version::Wrong;
    if (!Reading::IsNumber(s.kind())) return s.skip(), true;
    const double v = s.number().value;
    if (v == std::floor(v) && v >= 1 && v <= 1000000) {
      top.versionState = Top::Version::Given;
      top.version = static_cast<long>(v);
    }
  } else if (name == "header") {
    const Place at = r.member(seen, nullptr, "header", kHeaderRank, [&] { header = JobHeader(); });
    top.header = true;
    ReadHeader(r, at, header);
  } else {
    return false;
  }
  return true;
}

[[noreturn]] void RaiseNotJson(const NotJson& e, const QByteArray& bytes, const QString& fileName) {
  QJsonParseError error;
  error.error = e.error;
  int line = 0, column = 0;
  platform::OffsetToLineColumn(bytes, static_cast<int>(e.offset), &line, &column);
  platform::Raise(
      platform::err::BadFileFormat,
      QStringLiteral("%1: line %2, column %3: %4").arg(fileName).arg(line).arg(column).arg(error.errorString()));
}

// Reads a job file's document: "format", "version" and "header" (into
// header), and any other member by other(), which returns false for one it
// does not know (passed over). When stop() says so after a member, the
// reading ends there; else the document is checked whole and its first
// fault raised.
template <class Other, class Stop>
void ReadDocument(const QByteArray& bytes, const QString& fileName, JobHeader& header, Other&& other, Stop&& stop) {
  Scanner s(bytes);
  Faults faults(fileName);
  Reading r(s, faults);
  Top top;
  Seen seen;
  bool isObject = false, stopped = false;
  try {
    isObject = s.document([&](QByteArrayView name) {
      if (!ReadTopMember(r, name, top, seen, header) && !other(r, name, seen)) s.skip();
      stopped = stop(top, faults);
      return !stopped;
    });
    if (!stopped && !s.atEnd()) s.fail(QJsonParseError::GarbageAtEnd);
  } catch (const NotJson& e) {
    RaiseNotJson(e, bytes, fileName);
  }
  if (stopped) return;
  if (!isObject) faults.raise(Place::Member(nullptr, "document", 0), QStringLiteral("expected an object"));
  top.check(faults);
}

// A journal's line: its first names the file, each other one is a record.
struct JournalHead {
  QString format, file;
  bool versionOne = false;
};

bool ReadJournalHead(const QByteArray& line, JournalHead& head) {
  Scanner s(line);
  try {
    // Each member as it is given last; one of another kind counts as none.
    const auto text = [&] {
      if (s.kind() == '"') return s.text();
      s.skip();
      return QString();
    };
    const bool isObject = s.document([&](QByteArrayView name) {
      if (name == "format") head.format = text();
      else if (name == "file") head.file = text();
      else if (name != "version") s.skip();
      else if (Reading::IsNumber(s.kind())) head.versionOne = s.number().value == kJobFileVersion;
      else head.versionOne = (s.skip(), false);
      return true;
    });
    return isObject && s.atEnd();
  } catch (const NotJson&) {
    return false;
  }
}

bool ReadJournalRecord(const QByteArray& line, DeviceRecord& record) {
  Scanner s(line);
  Faults faults{QString()};
  Reading r(s, faults);
  try {
    if (!s.space() || s.kind() != '{') return false;
    ReadDevice(r, Place::Member(nullptr, "record", 0), record);
    return s.atEnd() && !faults.any();
  } catch (const NotJson&) {
    return false;
  }
}

// A record in the job: it replaces the device of its Neuron ID, group and
// air-balance data included.
void TakeRecord(DeviceRecord&& record, Job& job) {
  auto device = job.Devices()->Add(record.neuronId, record.programId, record.name, record.isVAV, record.isOnline);
  if (!record.group.isEmpty()) job.Groups()->Add(record.group)->AddDevice(device);
  else if (auto old = job.Groups()->Item(device->GroupName())) old->RemoveDevice(record.neuronId);
  *device->AirBalanceData() = std::move(record.airBalance);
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

void ReadJobFile(const QByteArray& bytes, const QString& fileName, Job& job) {
  const detail::ReadingJobFile reading;
  QStringList groups;
  std::vector<std::pair<std::shared_ptr<JobDevice>, QString>> grouped;
  ReadDocument(
      bytes, fileName, *job.Header(),
      [&](Reading& r, QByteArrayView name, Seen& seen) {
        if (name == "groups") {
          const Place at = r.member(seen, nullptr, "groups", kGroupsRank, [&] { groups.clear(); });
          r.list(at, [&](int index) { r.text(Place::Item(&at, index), [&](QString group) { groups << group; }); });
        } else if (name == "devices") {
          const Place at = r.member(seen, nullptr, "devices", kDevicesRank, [&] {
            *job.Devices() = JobDeviceList();
            grouped.clear();
          });
          r.list(at, [&](int index) {
            const Place item = Place::Item(&at, index);
            if (r.s().kind() != '{') return r.wrong(item, QStringLiteral("expected an object"));
            DeviceRecord d;
            ReadDevice(r, item, d);
            if (d.neuronIdWrong || d.neuronId.isEmpty()) return;
            if (job.Devices()->Item(d.neuronId))
              return r.faults().add(Place::Member(&item, "NeuronID", 0),
                                    QStringLiteral("the device %1 is listed twice").arg(d.neuronId));
            auto device = job.Devices()->Add(d.neuronId, d.programId, d.name, d.isVAV, d.isOnline);
            *device->AirBalanceData() = std::move(d.airBalance);
            if (!d.group.isEmpty()) grouped.emplace_back(std::move(device), std::move(d.group));
          });
        } else if (name == "water") {
          WaterData& water = *job.WaterData();
          const Place at = r.member(seen, nullptr, "water", kWaterRank, [&] { water.setValveCount(0); });
          ReadItems(r, at, QStringLiteral("too many valves"), [&](const Place& item, int index) {
            water.setValveCount(index + 1);
            ReadTexts(r, item, *water.Item(index + 1));
          });
        } else {
          return false;
        }
        return true;
      },
      [](const Top&, const Faults&) { return false; });
  // The job's own list of groups first, then those only its devices name;
  // an empty name is no group (a device's empty GroupName is none).
  for (const QString& group : groups)
    if (!group.isEmpty()) job.Groups()->Add(group);
  for (auto& [device, group] : grouped) job.Groups()->Add(group)->AddDevice(device);
}

std::shared_ptr<JobHeader> ReadJobFileHeader(const QByteArray& bytes, const QString& fileName, bool whole) {
  const detail::ReadingJobFile reading;
  auto header = std::make_shared<JobHeader>();
  try {
    ReadDocument(
        bytes, fileName, *header, [](Reading&, QByteArrayView, Seen&) { return false; },
        [](const Top& top, const Faults& faults) { return top.readable() && top.header && !faults.any(); });
  } catch (const platform::Error&) {
    if (whole) throw;
    return nullptr;
  }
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

  JournalHead head;
  if (!ReadJournalHead(lines.first(), head) || head.format != QLatin1String(kJournalFormat) || !head.versionOne) {
    fold.damaged << 1;
    return fold;
  }
  // Each line a device record, whole (a line cut short is none).
  const auto record = [&](qsizetype n, DeviceRecord& into) {
    return !(cutShort && n == lines.size() - 1) && ReadJournalRecord(lines[n], into);
  };
  if (head.file.toLatin1() != fileDigest) {
    // A record is in the file only when the file holds its device as the
    // record has it, every value and the group included.
    for (qsizetype n = 1; n < lines.size(); ++n) {
      if (lines[n].trimmed().isEmpty()) continue;
      DeviceRecord d;
      bool inFile = record(n, d);
      if (inFile) {
        const auto held = job.Devices()->Item(d.neuronId);
        Job scratch(job.JobsFolder());
        TakeRecord(std::move(d), scratch);
        inFile = held && WriteJournalRecord(*held) == WriteJournalRecord(**scratch.Devices()->begin());
      }
      if (!inFile) ++fold.notInFile;
    }
    return fold;
  }
  fold.ofThisFile = true;

  for (qsizetype n = 1; n < lines.size(); ++n) {
    if (lines[n].trimmed().isEmpty()) continue;
    DeviceRecord d;
    if (!record(n, d)) {
      fold.damaged << static_cast<int>(n + 1);
      continue;
    }
    TakeRecord(std::move(d), job);
    ++fold.folded;
  }
  return fold;
}

}  // namespace jobs
