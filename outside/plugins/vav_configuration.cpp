/*
 * Reads, checks, edits and writes a VAV controller configuration made of a header recognised by
 * pcf::ParseHeader and a body of name=value lines after a fixed form line. Read checks the path,
 * kind and size of the file and passes its bytes to Parse. Parse builds one Line per value: values
 * the model knows are range-checked and normalised, other lines keep their trimmed bytes, and
 * model values the file lacks get defaults. setValue applies the same range check plus the
 * ordered-pair check and marks the configuration modified. Save writes bytes() and clears that
 * mark.
 */
#include "outside/plugins/vav_configuration.h"

#include "outside/plugins/pcf_header.h"
#include "platform/error.h"
#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace plugins::vav {

namespace {

const QList<ValueDefinition>& CommonValues() {
  static const QList<ValueDefinition> values{
      {"MinAirflow", "Minimum airflow setpoint", "cfm", 0, 5000, 200, 0},
      {"MaxAirflow", "Maximum airflow setpoint", "cfm", 0, 5000, 800, 0},
      {"KFactor", "Flow sensor K-factor", "", 0.1, 10, 1.0, 3},
      {"DuctArea", "Inlet duct area", "sq. ft.", 0.01, 10, 0.785, 3},
      {"OccCoolSetpoint", "Occupied cooling setpoint", "deg F", 55, 90, 74, 1},
      {"OccHeatSetpoint", "Occupied heating setpoint", "deg F", 50, 85, 70, 1},
      {"UnoccCoolSetpoint", "Unoccupied cooling setpoint", "deg F", 55, 99, 85, 1},
      {"UnoccHeatSetpoint", "Unoccupied heating setpoint", "deg F", 40, 85, 60, 1},
      {"DamperDirection", "Damper direction (0 clockwise opens, 1 counter-clockwise opens)", "", 0, 1, 0, 0},
  };
  return values;
}

const QList<Model>& Models() {
  // Built once, on first use. The reheat model copies the nine common values and appends three
  // more, so ReheatStages sits at definition index 9. Find returns pointers into this list, which
  // is never changed afterwards.
  static const QList<Model> models = [] {
    Model cooling{"PVC-100", "VAV controller, cooling only", CommonValues()};
    Model reheat{"PVC-200H", "VAV controller with reheat", CommonValues()};
    reheat.values.append({"ReheatStages", "Reheat stages", "", 0, 3, 1, 0});
    reheat.values.append({"ReheatAirflow", "Airflow setpoint while reheating", "cfm", 0, 5000, 400, 0});
    reheat.values.append({"DischargeAirLimit", "Discharge air temperature limit", "deg F", 70, 140, 95, 1});
    return QList<Model>{cooling, reheat};
  }();
  return models;
}

// Values that must keep their order: the first at most the second (a file
// that holds them otherwise is read as it is, and its summary warns).
struct OrderedPair {
  const char* low;
  const char* high;
};
constexpr OrderedPair kOrderedPairs[] = {{"MinAirflow", "MaxAirflow"}};

// Raises and does not return, so callers need no code after it; the message reads "source: what".
[[noreturn]] void Refuse(const QString& source, const QString& what) {
  platform::Raise(platform::err::BadFileFormat, QStringLiteral("%1: %2").arg(source, what));
}

}  // namespace

// The name is trimmed and compared without case, so " pvc-200h " finds the reheat model. Returns
// nullptr when no model matches.
const Model* Model::Find(const QString& name) {
  for (const Model& m : Models())
    if (m.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &m;
  return nullptr;
}

// Bounds are inclusive, and the range text uses the value's decimals; KFactor reads "0.100 to
// 10.000". On failure *value is left untouched, and why is written only when it is non-null.
bool Configuration::Check(const ValueDefinition& def, const QString& text, double* value, QString* why) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  const QString range =
      QStringLiteral("%1 to %2").arg(def.minimum, 0, 'f', def.decimals).arg(def.maximum, 0, 'f', def.decimals);
  // "nan" and "inf" read as numbers but lie in no range.
  if (!ok || !std::isfinite(v)) {
    if (why) *why = QStringLiteral("%1 must be a number from %2.").arg(def.caption, range);
    return false;
  }
  if (v < def.minimum || v > def.maximum) {
    if (why) *why = QStringLiteral("%1 must lie from %2.").arg(def.caption, range);
    return false;
  }
  *value = v;
  return true;
}

Configuration Configuration::Read(const QString& path, const Model& model, QByteArray* read) {
  const QFileInfo info(path);
  if (!info.exists() || info.isDir())
    platform::Raise(platform::err::FileNotFound,
                    platform::StandardText(platform::err::FileNotFound) + QStringLiteral(": '%1'").arg(path));
  QFile file;
  const pcf::PlainFile opened = pcf::OpenPlainFile(path, file);
  // Saved at once, before later calls can overwrite errno, so the message names the open's own
  // failure.
  const int error = errno;  // the open's, when it failed
  if (opened == pcf::PlainFile::NotPlain)
    Refuse(path, QStringLiteral("the name is not that of a plain file (a pipe, a device or a socket stands there)"));
  if (opened != pcf::PlainFile::Opened)
    platform::Raise(platform::err::PathFileAccess,
                    platform::StandardText(platform::err::PathFileAccess) +
                        QStringLiteral(": '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
  if (file.size() > MaxFileSize) Refuse(path, QStringLiteral("the file is larger than a configuration can be"));
  const QByteArray bytes = file.read(MaxFileSize + 1);
  // The caller gets the raw bytes before Parse runs, so they are set even when Parse raises.
  if (read) *read = bytes;
  return Parse(bytes, model, path);
}

Configuration Configuration::Parse(const QByteArray& bytes, const Model& model, const QString& source) {
  // A version of 0 means the bytes are not a recognised header.
  const pcf::Header header = pcf::ParseHeader(bytes.left(pcf::LongHeaderSize), bytes.size());
  if (header.version == 0) Refuse(source, QStringLiteral("the header is not that of a configuration file"));
  Configuration c;
  c.model_ = &model;
  // The header is kept byte for byte so that it can be written back unchanged.
  c.header_ = bytes.left(header.length());
  const QList<QByteArray> rawLines = bytes.mid(header.length()).split('\n');
  bool formSeen = false;
  for (int n = 0; n < rawLines.size(); ++n) {
    QByteArray raw = rawLines[n];
    if (raw.endsWith('\r')) raw.chop(1);
    // A line that is not UTF-8 (another program's Latin-1, say) is shown as
    // Latin-1 and, kept as a name the model does not know, written back byte
    // for byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = utf8(raw);
    if (utf8.hasError()) line = QString::fromLatin1(raw);
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Counts body lines, blank and comment lines included, so the number is relative to the end of
    // the header, not to the start of the file.
    const QString where = QStringLiteral("body line %1").arg(n + 1);
    if (!formSeen) {
      if (line.trimmed() != QLatin1String(kBodyForm))
        Refuse(source, where + QStringLiteral(": the body is not in the form \"%1\"").arg(kBodyForm));
      formSeen = true;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Refuses a line with no '=' and one that starts with '=', such as "=5".
    if (eq <= 0) Refuse(source, where + QStringLiteral(": not a name=value line"));
    Line l{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), -1, {}};
    // The check ignores case, so "minairflow" after "MinAirflow" counts as a repeat.
    if (c.lineOf(l.name) >= 0) Refuse(source, where + QStringLiteral(": %1 is named twice").arg(l.name));
    for (int d = 0; d < model.values.size(); ++d)
      if (model.values[d].name.compare(l.name, Qt::CaseInsensitive) == 0) l.definition = d;
    if (l.definition >= 0) {
      const ValueDefinition& def = model.values[l.definition];
      double v = 0;
      QString why;
      if (!Check(def, l.text, &v, &why)) Refuse(source, where + QStringLiteral(": ") + why);
      l.name = def.name;
      // Normalises both the name and the text: "kfactor= 1.2" is stored as KFactor=1.200.
      l.text = QString::number(v, 'f', def.decimals);
    } else {
      // '=' is a single ASCII byte in both UTF-8 and Latin-1, so the first '=' in the raw bytes is
      // the same one found in the decoded line.
      const qsizetype rawEq = raw.indexOf('=');
      l.bytes = raw.left(rawEq).trimmed() + '=' + raw.mid(rawEq + 1).trimmed();
    }
    c.lines_.append(l);
  }
  // Defaults are appended after the file's own lines, in model order.
  for (int d = 0; d < model.values.size(); ++d) {
    const ValueDefinition& def = model.values[d];
    if (c.lineOf(def.name) < 0)
      c.lines_.append(Line{def.name, QString::number(def.defaultValue, 'f', def.decimals), d, {}});
  }
  return c;
}

// value is the proposed value for name; the other member of the pair comes from its stored text.
// Names must match exactly, so callers pass def.name. Example: setting MaxAirflow to 150 while
// MinAirflow is 200 yields "Minimum airflow setpoint must be <= Maximum airflow setpoint: 200 is
// above 150 cfm."
bool Configuration::KeepsOrder(const QString& name, double value, QString* why) const {
  for (const OrderedPair& pair : kOrderedPairs) {
    const bool isLow = name == QLatin1String(pair.low);
    if (!isLow && name != QLatin1String(pair.high)) continue;
    const int low = lineOf(QLatin1String(pair.low));
    const int high = lineOf(QLatin1String(pair.high));
    // A pair is skipped when either value is absent or unknown to the model.
    if (low < 0 || high < 0 || lines_[low].definition < 0 || lines_[high].definition < 0) continue;
    const ValueDefinition& lowDef = model_->values[lines_[low].definition];
    const ValueDefinition& highDef = model_->values[lines_[high].definition];
    const double lowValue = isLow ? value : lines_[low].text.toDouble();
    const double highValue = isLow ? lines_[high].text.toDouble() : value;
    if (lowValue <= highValue) continue;
    if (why)
      *why = QStringLiteral("%1 must be <= %2: %3 is above %4 %5.")
                 .arg(lowDef.caption, highDef.caption, QString::number(lowValue, 'f', lowDef.decimals),
                      QString::number(highValue, 'f', highDef.decimals), highDef.unit);
    return false;
  }
  return true;
}

// Linear search ignoring case; returns the first match, or -1.
int Configuration::lineOf(const QString& name) const {
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

double Configuration::value(const QString& name) const { return text(name).toDouble(); }

QString Configuration::text(const QString& name) const {
  const int i = lineOf(name);
  return i < 0 ? QString() : lines_[i].text;
}

bool Configuration::setValue(const QString& name, const QString& text, QString* why) {
  const int i = lineOf(name);
  // Lines the model does not define keep raw bytes only, so they cannot be set.
  if (i < 0 || lines_[i].definition < 0) {
    if (why) *why = QStringLiteral("%1 is not a value of this controller.").arg(name);
    return false;
  }
  const ValueDefinition& def = model_->values[lines_[i].definition];
  double v = 0;
  if (!Check(def, text, &v, why)) return false;
  if (!KeepsOrder(def.name, v, why)) return false;
  const QString written = QString::number(v, 'f', def.decimals);
  // The comparison uses the normalised text. Setting MinAirflow to "200.4" when it is already 200
  // writes "200" and leaves modified_ unchanged.
  if (written != lines_[i].text) {
    lines_[i].text = written;
    modified_ = true;
  }
  return true;
}

QByteArray Configuration::body() const {
  // The form line is always written first. Blank and '#' lines read from the file are not kept, so
  // they are not written back.
  QByteArray out = QByteArray(kBodyForm) + '\n';
  for (const Line& l : lines_)
    out += (l.definition < 0 ? l.bytes : (l.name + QLatin1Char('=') + l.text).toUtf8()) + '\n';
  return out;
}

void Configuration::Save(const QString& path, bool underLock) {
  const QString why = platform::TryWriteWholeFile(path, bytes(), {.underLock = underLock});
  if (!why.isEmpty())
    platform::Raise(platform::err::PathFileAccess, platform::StandardText(platform::err::PathFileAccess) +
                                                       QStringLiteral(": '%1': %2").arg(path, why));
  // Reached only after a successful write; a failed write raises and leaves modified_ set.
  modified_ = false;
}

// Rechecks each pair using the stored low value and returns the first message found, or an empty
// string.
QString Configuration::OrderProblem() const {
  QString why;
  for (const OrderedPair& pair : kOrderedPairs)
    if (!KeepsOrder(QLatin1String(pair.low), value(QLatin1String(pair.low)), &why)) return why;
  return QString();
}

}  // namespace plugins::vav
