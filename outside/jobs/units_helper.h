#pragma once
// The job store's units component: unit labels and conversions between the
// units values are saved in and the units a job shows them in, and the
// display names of outlet types, inlet sizes and box makers.
//
// Value categories: 0 size, 1 water flow, 2 water pressure, 3 area,
// 4 velocity, 5 airflow, 6 air differential pressure.
//
// Saved-job units (what the job file and the devices hold) and display units:
//
// | category            | saved | inch-pound job       | SI job                      |
// |---------------------|-------|----------------------|-----------------------------|
// | 0 size              | cm    | in.  (2.54 cm)       | cm                          |
// | 1 water flow        | L/s   | gpm  (0.0630901964)  | L/s                         |
// | 2 water pressure    | kPa   | ft. H2O (2.98898)    | kPa                         |
// | 3 area              | m2    | sq. ft. (0.09290304) | m2                          |
// | 4 velocity          | m/s   | fpm  (0.00508)       | m/s                         |
// | 5 airflow           | L/s   | cfm  (0.471947443)   | L/s, m3/s (1000), m3/min (16.6666...) by SIAirflowUnits |
// | 6 air diff. pressure| Pa    | in. w.g. (249.082)   | Pa                          |
//
// The figure in brackets is the number of saved-job units in one display
// unit (a US gallon is 3.785411784 L; water columns at 4 degrees C).
//
// Value texts, in both directions, are in the saved jobs' fixed convention,
// whatever the technician's locale: "." as the decimal point, no grouping, no
// exponent, up to 12 significant digits (SavedNumberText). A conversion of an
// empty text, or of one that is no number in that convention, gives the empty
// text. Display texts, written in the technician's locale, are the balancing
// tool's to read and write (cAWBUnits).
#include <QString>
#include <memory>

namespace jobs {

class Job;
class JobHeader;

class UnitsHelper {
 public:
  // The display name of an outlet type 1 to 9 ("" for 0, no type, and any other).
  QString OutletTypeName(long outletType) const;
  // The display name of an inlet size 0 to 10 (10 unknown; "" for any other).
  QString InletSizeName(long inletSize) const;
  // The display name of a box type code: 0 generic, 1 the maker's box line ("" other).
  QString BoxManufacturerName(long code) const;
  // The unit label of a category for the job's units.
  QString UnitLabel(const std::shared_ptr<Job>& job, long category, long reserved = 0) const;
  // The same for a job's header.
  static QString UnitLabelFor(const JobHeader& header, long category);
  // Converts a value between saved-job units and the job's display units:
  // toSavedJob False from saved-job to display units, True back.
  QString ConvertValue(const std::shared_ptr<Job>& job, long category, const QString& value, bool toSavedJob,
                       long reserved = 0) const;

  // The number of saved-job units in one display unit of the job (1 for an
  // unknown category).
  static double SavedUnitsPerDisplayUnit(const Job& job, long category);

  // The fixed convention of numbers in saved jobs: a number as its text, and
  // a text read back (False for an empty text, one that is no number in the
  // convention, and an infinite or undefined value).
  static QString SavedNumberText(double value);
  static bool ReadSavedNumber(const QString& text, double& value);
};

}  // namespace jobs
