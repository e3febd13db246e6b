#include "outside/jobs/job_file.h"

#include "outside/jobs/job_model.h"
#include "platform/error.h"
#include "platform/json.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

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
    const QByteArray utf8 = value.toUtf8();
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
    out_ += '"';
    pending_ = true;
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

std::shared_ptr<JobHeader> ReadJobFileHeader(const QByteArray& bytes, const QString& fileName) {
  const detail::ReadingJobFile reading;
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
  if (head.value(QLatin1String("file")).toString().toLatin1() != fileDigest) return fold;
  fold.ofThisFile = true;

  const Reader r(QStringLiteral("journal"));
  const Place at{nullptr, "record"};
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
