/*
 * Converts value texts between the units values are saved in and a job's display units, and gives
 * unit labels and fixed display names for outlet types, inlet sizes and box codes. ConvertValue
 * reads the text with ReadSavedNumber, looks up the unit through UnitOf for the header's
 * AirflowUnitsOf, multiplies or divides by its savedPerUnit, and writes the result with
 * SavedNumberText. The job's units are read on each call and nothing is cached.
 */
#include "outside/jobs/units_helper.h"

#include "outside/jobs/job_model.h"

#include <QLocale>
#include <cmath>

namespace jobs {

// Slot 0 is an empty placeholder so codes index the array directly; the range check returns "" for
// 0 and anything above 9.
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

// 'g' with 12 digits gives up to 12 significant digits but switches to an exponent for very small
// or large values; those are rewritten with 12 fixed decimals and trailing zeros and point
// trimmed. Example: 2.1e-20 gives "0.000000000000", then "0". A rounded negative zero "-0" becomes
// "0".
QString UnitsHelper::SavedNumberText(double value) {
  QString s = QString::number(value, 'g', 12);
  if (s.contains(QLatin1Char('e'))) {
    s = QString::number(value, 'f', 12);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// The C locale with RejectGroupSeparator makes "2,119" and "0,5" fail whatever the system locale;
// "1e400" overflows and is rejected. On failure value is left untouched.
bool UnitsHelper::ReadSavedNumber(const QString& text, double& value) {
  QLocale fixed = QLocale::c();
  fixed.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = fixed.toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A null job gives the Cfm row, which is the inch-pound labels; the trailing long is ignored.
QString UnitsHelper::UnitLabel(const std::shared_ptr<Job>& job, ValueCategory category, long) const {
  const AirflowUnits units = job ? AirflowUnitsOf(*job->Header()) : AirflowUnits::Cfm;
  return UnitOf(category, units).label;
}

QString UnitsHelper::ConvertValue(const std::shared_ptr<Job>& job, ValueCategory category, const QString& value,
                                  bool toSavedJob, long) const {
  double v = 0;
  if (!ReadSavedNumber(value, v)) return QString();
  // Without a job the number is only rewritten in the saved convention, unconverted.
  if (!job) return SavedNumberText(v);
  const double factor = UnitOf(category, AirflowUnitsOf(*job->Header())).savedPerUnit;
  // Display to saved multiplies, saved to display divides. Example: 100 in. times 2.54 gives
  // "254", and 254 divided by 2.54 gives "100".
  return SavedNumberText(toSavedJob ? v * factor : v / factor);
}

}  // namespace jobs
