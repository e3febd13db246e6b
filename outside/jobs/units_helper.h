#pragma once
// The job store's units component: unit labels and conversions between the
// units values are saved in and the units a job shows them in, and the
// display names of outlet types, inlet sizes and box makers.
//
// Values are saved in fixed saved-job units and shown in the display units
// of the job's airflow units; the units table (units_table.h) gives both and
// the value categories.
//
// Value texts, in both directions, are in the saved jobs' fixed convention,
// whatever the technician's locale: "." as the decimal point, no grouping, no
// exponent, up to 12 significant digits (SavedNumberText). A conversion of an
// empty text, or of one that is no number in that convention, gives the empty
// text. Display texts, written in the technician's locale, are the balancing
// tool's to read and write (cAWBUnits).
#include "outside/jobs/units_table.h"

#include <QString>
#include <memory>

namespace jobs {

class Job;

class UnitsHelper {
 public:
  // The display name of an outlet type 1 to 9 ("" for 0, no type, and any other).
  QString OutletTypeName(long outletType) const;
  // The display name of an inlet size 0 to 10 (10 unknown; "" for any other).
  QString InletSizeName(long inletSize) const;
  // The display name of a box type code: 0 generic, 1 the maker's box line ("" other).
  QString BoxManufacturerName(long code) const;
  // The unit label of a category for the job's units (a missing job: a new
  // one's, inch-pound).
  QString UnitLabel(const std::shared_ptr<Job>& job, ValueCategory category, long reserved = 0) const;
  // Converts a value between saved-job units and the job's display units:
  // toSavedJob False from saved-job to display units, True back.
  QString ConvertValue(const std::shared_ptr<Job>& job, ValueCategory category, const QString& value, bool toSavedJob,
                       long reserved = 0) const;

  // The fixed convention of numbers in saved jobs: a number as its text, and
  // a text read back (False for an empty text, one that is no number in the
  // convention, and an infinite or undefined value).
  static QString SavedNumberText(double value);
  static bool ReadSavedNumber(const QString& text, double& value);
};

}  // namespace jobs
