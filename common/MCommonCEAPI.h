#pragma once
// Value codecs of the balancing tool's device model, and the string-table id
// of a design caption ("110:OK"). Pure functions; the caption localiser that
// uses GetResIDFromText works on widgets and lives in common/windows.
//
// Hexadecimal text is two upper-case digits a byte, most significant first.
// Scaled 16-bit values are 4 hexadecimal digits: percent at 200 a percent,
// hundredths at 100 a unit, negative values as 16-bit two's complement.
#include <QByteArray>
#include <QChar>
#include <QString>

namespace MCommonCEAPI {

// The string-table id that a text starts with: the text before its first ":"
// (which must not be the first character), trimmed, read as a whole number;
// -1 when there is none.
long GetResIDFromText(const QString& sText);

// The first two characters, then "-" and each further pair ("0123456789AB"
// gives "01-23-45-67-89-AB"); a last single character is dropped.
QString FormatHexPairs(const QString& sHex);

// Two upper-case hexadecimal digits a byte; "" for no bytes.
QString BytesToHex(const QByteArray& bytes);

// The value of one hexadecimal digit, "0"-"9" or "A"-"F" (lower case is no
// digit); False (bValue left alone) for any other character.
bool HexDigitValue(QChar sChar, quint8& bValue);

// The bytes of a hexadecimal text. bSuccess is False, and the result empty,
// for an empty text, an odd length or a character that is no digit.
QByteArray HexToBytes(const QString& sHex, bool& bSuccess);

// The bytes as characters (Latin-1) up to the first zero byte.
QString BytesToString(const QByteArray& bytes);

// The hexadecimal text read as an unsigned number, divided by 200 in single
// precision, as text. With bFlag False a value above 100 is a negative one
// (its 16 bits in two's complement): "FF38" gives -1, as PercentToHex("-1")
// writes it.
QString HexToPercent(const QString& sHex, bool bFlag);

// 4 hexadecimal digits of the text's leading number x 200 ("." decimal point,
// whatever the locale).
QString PercentToHex(const QString& sPercent);

// 4 hexadecimal digits of the text's leading number x 100, rounded half to
// even in single precision (with bFahrenheit the number is taken as degrees
// Fahrenheit and converted to Celsius first); only the last 4 digits of a
// longer number are kept.
QString TempToHex(const QString& sValue, bool bFahrenheit);

// --- Shared by the codecs and their callers -------------------------------

// The leading number of a text, "." as the decimal point whatever the locale
// (spaces before it skipped; 0 when the text does not start with a number).
double LeadingNumber(const QString& sText);

// TempToHex of a number rather than a text.
QString HundredthsToHex(double dValue, bool bFahrenheit);
// The whole number HundredthsToHex writes, before it keeps its last 4 digits
// (a caller that must not have it wrapped checks it here).
long long HundredthsValue(double dValue, bool bFahrenheit);

// --- Display texts of numbers ---------------------------------------------
//
// A number shown to the technician is written with the decimal and grouping
// characters of the locale the program runs in (QLocale(): the system's,
// unless the program set another), and a display text is read back with that
// same convention only: under a comma-decimal locale "1.235" is a thousand
// two hundred and thirty-five and "0,500" a half. Saved jobs keep numbers in
// one fixed convention of their own (jobs::UnitsHelper::SavedNumberText).

// A single-precision value as a display text: up to 7 significant digits, no grouping.
QString SingleText(float value);
// A double as a display text: up to 15 significant digits, no grouping.
QString DoubleText(double value);

// The one reader of display texts: the text (spaces around it ignored) read
// with the locale's decimal character, its grouping character allowed. False,
// and dValue left alone, for an empty text, one that is no number in that
// convention, and an infinite or undefined value.
bool ReadDisplayNumber(const QString& sText, double& dValue);

// ReadDisplayNumber's value, or 0 when the text is no number.
double TextValue(const QString& sText);

}  // namespace MCommonCEAPI
