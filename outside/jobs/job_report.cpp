// The job report: a plain-text page the technician prints, with the job's
// header, every device with its air-balance readings and every water valve,
// all values in the job's own units, as the screen shows them.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"
#include "platform/format.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace jobs {

namespace {

using enum ValueCategory;

// A report line's most characters, and the most a value takes in a table's
// column (the columns are 12 wide and keep a blank between them).
constexpr int kLineWidth = 80;
constexpr int kCellRoom = 11;

// A saved value in the job's display units as the screen shows it: the
// units table's pattern, with the technician's decimal and grouping
// characters; "-" for no value.
class Values {
 public:
  explicit Values(const Job& job) : units_(AirflowUnitsOf(*job.Header())) {}
  QString operator()(const QString& saved, ValueCategory category) const {
    const DisplayUnit& unit = UnitOf(category, units_);
    return Shown(saved, unit.savedPerUnit, unit.format);
  }
  // A valve's size, as the water grid shows it.
  QString valveSize(const QString& saved) const {
    return Shown(saved, UnitOf(Size, units_).savedPerUnit, kValveFormat);
  }
  QString label(ValueCategory category) const { return UnitOf(category, units_).label; }

 private:
  static QString Shown(const QString& saved, double savedPerUnit, QLatin1String format) {
    double v = 0;
    if (saved.isEmpty()) return QStringLiteral("-");
    if (!UnitsHelper::ReadSavedNumber(saved, v)) return saved;
    const QString shown = platform::Format(v / savedPerUnit, format, true);
    if (shown.size() <= kCellRoom) return shown;
    // Too many digits for a column: the same number with an exponent, in the
    // technician's decimal convention.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v / savedPerUnit, 'e', 3);
  }
  AirflowUnits units_;
};

QString Plain(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

// text cut to at most room characters; a cut text ends in "~".
QString Cut(const QString& text, int room) {
  if (text.size() <= room) return text;
  qsizetype keep = room - 1;
  if (keep > 0 && text.at(keep).isLowSurrogate()) --keep;  // never half a character
  return text.left(keep) + QLatin1Char('~');
}

// A row of a small table (80 characters at most): the first cell
// left-aligned in its width, the others right-aligned in theirs, each with at
// least one blank before the next.
QString Row(const QStringList& cells, int first, int width) {
  QString line = QStringLiteral("  ") + Cut(cells.value(0), first - 1).leftJustified(first);
  for (int i = 1; i < cells.size(); ++i) line += Cut(cells.at(i), width - 1).rightJustified(width);
  return line;
}

// line broken at blanks (or, where a word is longer than a line, within it)
// into lines of at most kLineWidth characters; the lines after the first are
// indented by indent blanks.
QStringList Wrapped(const QString& line, int indent) {
  QStringList out;
  QString rest = line;
  while (rest.size() > kLineWidth) {
    qsizetype lead = 0;
    while (lead < rest.size() && rest.at(lead) == QLatin1Char(' ')) ++lead;
    qsizetype at = rest.lastIndexOf(QLatin1Char(' '), kLineWidth);
    qsizetype next = at + 1;
    if (at <= std::max<qsizetype>(lead, indent)) {  // no blank after the text's start
      at = next = rest.at(kLineWidth).isLowSurrogate() ? kLineWidth - 1 : kLineWidth;
    }
    QString head = rest.left(at);
    while (head.endsWith(QLatin1Char(' '))) head.chop(1);
    out << head;
    rest = QString(indent, QLatin1Char(' ')) + rest.mid(next);
  }
  out << rest;
  return out;
}

// Every line within kLineWidth: a longer one goes on in lines indented four
// blanks more than it.
QStringList Fitted(const QStringList& lines) {
  QStringList out;
  for (const QString& line : lines) {
    qsizetype lead = 0;
    while (lead < line.size() && line.at(lead) == QLatin1Char(' ')) ++lead;
    out << Wrapped(line, static_cast<int>(std::min<qsizetype>(lead + 4, 40)));
  }
  return out;
}

void Header(const JobHeader& h, QStringList& lines) {
  const auto field = [&lines](const char* name, const QString& value) {
    const QString label = QString::fromLatin1(name);
    if (value.isEmpty()) lines << label;
    else lines << Wrapped(label.leftJustified(14) + value, 14);
  };
  lines << QStringLiteral("BALANCING JOB REPORT") << QString();
  field("Job:", h.JobName());
  QStringList address;
  for (const QString& line :
       {h.Address1(), h.Address2(), QStringList{h.City(), h.State(), h.ZipCode()}.join(QLatin1Char(' ')).simplified()})
    if (!line.isEmpty()) address << line;
  for (int i = 0; i < address.size(); ++i) field(i == 0 ? "Address:" : "", address.at(i));
  field("Project:", h.ProjectNumber());
  field("Technician:", h.Technician());
  field("Date:", h.JobDate());
  if (!h.Description().isEmpty()) field("Description:", h.Description());
}

void AirBalance(const Values& value, const AirBalanceData& ab, QStringList& lines) {
  static const UnitsHelper names;
  static const char* const fans[] = {"none", "parallel", "series"};
  QString box =
      QStringLiteral("  Box: %1, inlet %2, fan %3")
          .arg(Plain(names.BoxManufacturerName(ab.ManufacturerID())), Plain(names.InletSizeName(ab.InletSize())),
               ab.FanConfig() >= 0 && ab.FanConfig() <= 2 ? QLatin1String(fans[ab.FanConfig()]) : QLatin1String("-"));
  if (ab.FanConfig() != 0 && !(ab.ECMTens() + ab.ECMUnits()).isEmpty())
    box += QStringLiteral(", ECM motor setting %1%2").arg(Plain(ab.ECMTens()), Plain(ab.ECMUnits()));
  lines << box
        << QStringLiteral("  Calibration: flow gain %1, flow offset %2")
               .arg(Plain(ab.FlowGain()), Plain(ab.FlowOffset()));

  const QString flow = value.label(Airflow);
  lines << Row({QStringLiteral("Airflow (%1)").arg(flow), "Design", "Sens. init.", "Hood init.", "Sens. cal.",
                "Hood cal."},
               18, 12);
  lines << Row({"Maximum", value(ab.MaxDesignTotal(), Airflow), value(ab.MaxSensorInitial(), Airflow),
                value(ab.MaxHoodInitial(), Airflow), value(ab.MaxSensorCalibrated(), Airflow),
                value(ab.MaxHoodCalibrated(), Airflow)},
               18, 12);
  lines << Row({"Minimum", value(ab.MinDesignTotal(), Airflow), value(ab.MinSensorInitial(), Airflow),
                value(ab.MinHoodInitial(), Airflow), value(ab.MinSensorCalibrated(), Airflow),
                value(ab.MinHoodCalibrated(), Airflow)},
               18, 12);

  const QStringList columns{QStringLiteral("Design"), QStringLiteral("Initial"), QStringLiteral("Calibrated"),
                            QStringLiteral("Velocity"), QStringLiteral("DP")};
  const QString units = QStringLiteral("(%1; velocity %2, DP %3)").arg(flow, value.label(Velocity), value.label(AirDP));
  if (ab.FanConfig() == 2) {
    const PrimaryAirData& p = *ab.PrimaryAir();
    lines << QStringLiteral("  Primary air %1").arg(units) << Row(QStringList{QString()} + columns, 18, 12);
    lines << Row({"Maximum", value(p.MaxDesign(), Airflow), value(p.MaxInitial(), Airflow),
                  value(p.MaxCalibrated(), Airflow), value(p.MaxVelocity(), Velocity), value(p.MaxDP(), AirDP)},
                 18, 12);
    lines << Row({"Minimum", value(p.MinDesign(), Airflow), value(p.MinInitial(), Airflow),
                  value(p.MinCalibrated(), Airflow), QStringLiteral("-"), value(p.MinDP(), AirDP)},
                 18, 12);
  }
  if (ab.Outlets()->Count() == 0) return;
  lines << QStringLiteral("  Outlets %1").arg(units) << Row(QStringList{QString()} + columns, 18, 12);
  for (const auto& o : *ab.Outlets()) {
    QStringList about{Plain(o->Location())};
    if (!names.OutletTypeName(o->OutletType()).isEmpty()) about << names.OutletTypeName(o->OutletType());
    if (!o->Length().isEmpty() || !o->Width().isEmpty())
      about << QStringLiteral("%1 x %2 %3").arg(value(o->Length(), Size), value(o->Width(), Size), value.label(Size));
    if (!o->Area().isEmpty()) about << QStringLiteral("area %1 %2").arg(value(o->Area(), Area), value.label(Area));
    if (!o->KFactor().isEmpty()) about << QStringLiteral("K factor %1").arg(o->KFactor());
    lines << QStringLiteral("  %1 %2").arg(o->Index()).arg(about.join(QStringLiteral(", ")));
    lines << Row({"  Maximum", value(o->MaxDesign(), Airflow), value(o->MaxInitial(), Airflow),
                  value(o->MaxCalibrated(), Airflow), value(o->MaxVelocity(), Velocity), value(o->MaxDP(), AirDP)},
                 18, 12);
    lines << Row({"  Minimum", value(o->MinDesign(), Airflow), value(o->MinInitial(), Airflow),
                  value(o->MinCalibrated(), Airflow), QStringLiteral("-"), value(o->MinDP(), AirDP)},
                 18, 12);
  }
}

void Device(const JobDevice& d, QStringList& lines) {
  lines << QStringLiteral("%1   Neuron ID %2   Group: %3")
               .arg(Plain(d.DeviceName()), d.NeuronID(),
                    d.GroupName().isEmpty() ? QStringLiteral("none") : d.GroupName());
}

}  // namespace

QString JobReportText(const Job& job) {
  const Values value(job);
  QStringList lines;
  Header(*job.Header(), lines);
  // Each table names the units of its values.
  lines << QStringLiteral("Units:").leftJustified(14) +
               (job.Header()->IsInchPound() ? QStringLiteral("inch-pound") : QStringLiteral("SI"));

  const JobDeviceCollection boxes = job.Devices()->VAVDevices();
  const JobDeviceCollection others = job.Devices()->OtherDevices();
  lines << QString() << QString() << QStringLiteral("VAV BOXES (%1)").arg(boxes.size());
  for (const auto& d : boxes) {
    lines << QString();
    Device(*d, lines);
    AirBalance(value, *d->AirBalanceData(), lines);
  }
  lines << QString() << QString() << QStringLiteral("OTHER EQUIPMENT (%1)").arg(others.size()) << QString();
  for (const auto& d : others) Device(*d, lines);

  lines << QString() << QString() << QStringLiteral("WATER VALVES (%1)").arg(job.WaterData()->ValveCount());
  int n = 0;
  for (const auto& v : *job.WaterData()) {
    lines << QString()
          << QStringLiteral("Valve %1: %2, size %3 %4, setting %5")
                 .arg(++n)
                 .arg(Plain(v->Location()), value.valveSize(v->Size()), value.label(Size), Plain(v->Setting()))
          << QStringLiteral("  flow design %1, actual %2 %3; pressure drop %4 %5")
                 .arg(value(v->DesignFlow(), WaterFlow), value(v->ActualFlow(), WaterFlow), value.label(WaterFlow),
                      value(v->Pressure(), WaterPressure), value.label(WaterPressure));
  }
  return Fitted(lines).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace jobs
