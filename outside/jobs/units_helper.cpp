#include "outside/jobs/units_helper.h"

#include "outside/jobs/job_model.h"

#include <QLocale>
#include <cmath>

namespace jobs {

namespace {

enum Category { Size = 0, WaterFlow, WaterPressure, Area, Velocity, Airflow, AirDP };

// Saved-job units in one inch-pound display unit, by category.
constexpr double kInchPound[] = {
    2.54,          // cm in an inch
    0.0630901964,  // L/s in a US gallon per minute
    2.98898,       // kPa in a foot of water
    0.09290304,    // m2 in a square foot
    0.00508,       // m/s in a foot per minute
    0.471947443,   // L/s in a cubic foot per minute
    249.082,       // Pa in an inch of water
};

// L/s in one SI airflow display unit, by JobHeader::SIAirflowUnits.
double SIAirflow(long code) {
  if (code == 1) return 1000.0;         // m3/s
  if (code == 2) return 1000.0 / 60.0;  // m3/min
  return 1.0;                           // L/s
}

}  // namespace

QString UnitsHelper::OutletTypeName(long outletType) const {
  static const char* const names[] = {
      "",      "Ceiling Diffuser", "Slot Diffuser", "Sidewall Register", "Floor Register", "Oval",
      "Round", "Rectangular",      "Linear Grille", "Other Outlet"};
  return outletType >= 1 && outletType <= 9 ? QString::fromLatin1(names[outletType]) : QString();
}

QString UnitsHelper::InletSizeName(long inletSize) const {
  static const char* const names[] = {"6 in.",  "7 in.",  "8 in.",      "10 in.",      "12 in.", "14 in.",
                                      "16 in.", "18 in.", "14 x 8 in.", "24 x 16 in.", "Unknown"};
  return inletSize >= 0 && inletSize <= 10 ? QString::fromLatin1(names[inletSize]) : QString();
}

QString UnitsHelper::BoxManufacturerName(long code) const {
  if (code == 0) return QStringLiteral("Generic");
  if (code == 1) return QStringLiteral("Holmak Corrand");
  return QString();
}

QString UnitsHelper::SavedNumberText(double value) {
  QString s = QString::number(value, 'g', 12);
  if (s.contains(QLatin1Char('e'))) {
    s = QString::number(value, 'f', 12);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

bool UnitsHelper::ReadSavedNumber(const QString& text, double& value) {
  QLocale fixed = QLocale::c();
  fixed.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = fixed.toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double UnitsHelper::SavedUnitsPerDisplayUnit(const Job& job, long category) {
  if (category < Size || category > AirDP) return 1.0;
  const JobHeader& h = *job.Header();
  if (h.IsInchPound()) return kInchPound[category];
  return category == Airflow ? SIAirflow(h.SIAirflowUnits()) : 1.0;
}

QString UnitsHelper::UnitLabel(const std::shared_ptr<Job>& job, long category, long) const {
  if (job) return UnitLabelFor(*job->Header(), category);
  return UnitLabelFor(JobHeader(), category);  // a new header is inch-pound
}

QString UnitsHelper::UnitLabelFor(const JobHeader& header, long category) {
  const bool ip = header.IsInchPound();
  switch (category) {
    case Size: return ip ? QStringLiteral("in.") : QStringLiteral("cm");
    case WaterFlow: return ip ? QStringLiteral("gpm") : QStringLiteral("L/s");
    case WaterPressure: return ip ? QStringLiteral("ft. H2O") : QStringLiteral("kPa");
    case Area: return ip ? QStringLiteral("sq. ft.") : QStringLiteral("m2");
    case Velocity: return ip ? QStringLiteral("fpm") : QStringLiteral("m/s");
    case Airflow:
      if (ip) return QStringLiteral("cfm");
      switch (header.SIAirflowUnits()) {
        case 1: return QStringLiteral("m3/s");
        case 2: return QStringLiteral("m3/min");
        default: return QStringLiteral("L/s");
      }
    case AirDP: return ip ? QStringLiteral("in. w.g.") : QStringLiteral("Pa");
    default: return QString();
  }
}

QString UnitsHelper::ConvertValue(const std::shared_ptr<Job>& job, long category, const QString& value, bool toSavedJob,
                                  long) const {
  double v = 0;
  if (!ReadSavedNumber(value, v)) return QString();
  if (!job) return SavedNumberText(v);
  const double factor = SavedUnitsPerDisplayUnit(*job, category);
  return SavedNumberText(toSavedJob ? v * factor : v / factor);
}

}  // namespace jobs
