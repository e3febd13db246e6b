#pragma once
// Numbers and dates shown to people, formatted by the patterns the programs
// quote: "0.000", "##0.000", "#,##0", "#,##0.0", "#0.00", "0000", "00", ...
//  - "0" is a digit always shown, "#" a digit shown only when significant,
//    "." the decimal point, "," (between digit places) groups thousands.
//  - Rounding is half away from zero; a negative value gets a leading "-",
//    except when it rounds to zero.
//  - useLocale: decimal and group separators of the system locale; otherwise
//    "." and ",".
#include <QDateTime>
#include <QString>

namespace platform {

QString Format(double value, const QString& pattern, bool useLocale = false);

// Moments (file times) as the local date and time, for many in a row: the
// system's time zone (TZ, else /etc/localtime) is read when the object is
// made and its conversions do not look at it again, where each conversion of
// a QDateTime to local time does. A zone changed while the program runs shows
// in the next object.
class LocalTimes {
 public:
  LocalTimes();
  // The local date and time of the moment msecsSinceEpoch (UTC), with that
  // moment's offset from UTC: the same moment, date and time as
  // QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch) in local time.
  QDateTime At(qint64 msecsSinceEpoch) const;
};

// Dates by the original's date pattern letters: "mm-dd-yyyy", "hh:nn:ss", ...
// (d, dd, m, mm, yy, yyyy for dates; h, hh, n, nn, s, ss for times).
QString FormatDate(const QDateTime& value, const QString& pattern);

}  // namespace platform
