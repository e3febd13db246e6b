/*
 * Converts device values between hexadecimal text, bytes and numbers, and reads string-table ids
 * from captions. The percent and temperature encoders read their input with LeadingNumber, which
 * ignores the locale. Both encoders go through HundredthsToHex, and a percent is doubled first.
 * Display numbers are written by SingleText and DoubleText and read by ReadDisplayNumber, all
 * through DisplayLocale, so writing and reading agree on the decimal character. No function keeps
 * state between calls.
 */
#include "common/MCommonCEAPI.h"

#include <QLocale>
#include <cmath>
#include <cstdint>

namespace MCommonCEAPI {

namespace {

// Built anew on every call from the current default QLocale, so a later change of the program's
// locale shows in the next text; written numbers carry no grouping character.
QLocale DisplayLocale() {
  QLocale locale;  // the one platform::Format shows numbers with
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

// The hexadecimal text as an unsigned number (0 when it is none).
double UnsignedHex(const QString& sHex) {
  bool ok = false;
  const qulonglong v = sHex.trimmed().toULongLong(&ok, 16);
  // A text that is no hexadecimal number, or too long for 64 bits, reads as 0.
  return ok ? static_cast<double>(v) : 0.0;
}

}  // namespace

long GetResIDFromText(const QString& sText) {
  const qsizetype colon = sText.indexOf(QLatin1Char(':'));
  // Gives -1 both when there is no colon (indexOf gives -1) and when the colon is the first
  // character (0).
  if (colon <= 0) return -1;
  bool ok = false;
  // toInt fails on inner spaces ("1 2") and on values beyond int, and both then give -1.
  const int id = sText.left(colon).trimmed().toInt(&ok);
  return ok ? id : -1;
}

QString FormatHexPairs(const QString& sHex) {
  QString out = sHex.left(2);
  // The test i + 1 < size takes only full pairs, so "ABC" gives "AB", and an empty text gives "".
  for (qsizetype i = 2; i + 1 < sHex.size(); i += 2) out += QLatin1Char('-') + sHex.mid(i, 2);
  return out;
}

QString BytesToHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

bool HexDigitValue(QChar sChar, quint8& bValue) {
  const char16_t c = sChar.unicode();
  if (c >= u'0' && c <= u'9') {
    bValue = static_cast<quint8>(c - u'0');
    return true;
  }
  if (c >= u'A' && c <= u'F') {
    bValue = static_cast<quint8>(c - u'A' + 10);
    return true;
  }
  return false;
}

QByteArray HexToBytes(const QString& sHex, bool& bSuccess) {
  // Set false first so that each early return reports failure.
  bSuccess = false;
  if (sHex.isEmpty() || sHex.size() % 2 != 0) return QByteArray();
  QByteArray bytes(sHex.size() / 2, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    quint8 high = 0, low = 0;
    // Lower-case digits fail here, since HexDigitValue takes only upper case.
    if (!HexDigitValue(sHex[2 * i], high) || !HexDigitValue(sHex[2 * i + 1], low)) return QByteArray();
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  bSuccess = true;
  return bytes;
}

QString BytesToString(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf('\0');
  return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

QString HexToPercent(const QString& sHex, bool bFlag) {
  const double raw = UnsignedHex(sHex);
  // Example: "FF38" is 65336, and / 200 gives 326.68, which is above 100, so the branch below
  // gives (65336 - 65536) / 200 = -1.
  const float value = static_cast<float>(raw) / 200.0f;
  // Above 100 % the 16 bits are a negative value in two's complement.
  if (!bFlag && value > 100.0f) return DoubleText((raw - 65536.0) / 200.0);
  return SingleText(value);
}

// Doubling before HundredthsToHex multiplies by 100 gives 200 a percent: "100" becomes 20000,
// which is 4E20.
QString PercentToHex(const QString& sPercent) { return HundredthsToHex(LeadingNumber(sPercent) * 2.0, false); }

QString TempToHex(const QString& sValue, bool bFahrenheit) {
  return HundredthsToHex(LeadingNumber(sValue), bFahrenheit);
}

long long HundredthsValue(double dValue, bool bFahrenheit) {
  float v = static_cast<float>(dValue);
  // The conversion is done in single precision: 212 gives 100.
  if (bFahrenheit) v = (v - 32.0f) * 5.0f / 9.0f;
  v = v * 100.0f;
  // Halves to even, as the default rounding mode does.
  const double rounded = std::nearbyint(static_cast<double>(v));
  // The range test keeps the cast into long long defined; an infinite or out-of-range value
  // becomes 0.
  return static_cast<long long>(std::isfinite(rounded) && std::fabs(rounded) < 9.2e18 ? rounded : 0);
}

QString HundredthsToHex(double dValue, bool bFahrenheit) {
  // A value beyond 32 bits keeps its low bits.
  const auto whole = static_cast<std::int64_t>(HundredthsValue(dValue, bFahrenheit));
  // Masking a negative value's two's complement keeps its low bits: -200 becomes FFFFFF38, and
  // keeping the last four digits gives FF38.
  const auto bits = static_cast<quint32>(static_cast<std::uint64_t>(whole) & 0xFFFFFFFFu);
  QString hex = QString::number(bits, 16).toUpper();
  if (hex.size() > 4) hex = hex.right(4);
  return hex.rightJustified(4, QLatin1Char('0'));
}

double LeadingNumber(const QString& sText) {
  qsizetype i = 0;
  const qsizetype n = sText.size();
  while (i < n && sText[i].isSpace()) ++i;
  const qsizetype start = i;
  if (i < n && (sText[i] == QLatin1Char('-') || sText[i] == QLatin1Char('+'))) ++i;
  // Only ASCII digits count, because isDigit also accepts digits of other scripts that the C
  // locale does not read.
  const qsizetype digitsFrom = i;
  while (i < n && sText[i].isDigit() && sText[i].unicode() < 128) ++i;
  if (i < n && sText[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && sText[i].isDigit() && sText[i].unicode() < 128) ++i;
  }
  // No digits, or a lone ".", means no number, so "-" and "abc" give 0 while ".5" passes.
  if (i == digitsFrom || (i == digitsFrom + 1 && sText[digitsFrom] == QLatin1Char('.'))) return 0.0;
  qsizetype end = i;
  if (i < n && (sText[i] == QLatin1Char('E') || sText[i] == QLatin1Char('e'))) {
    qsizetype j = i + 1;
    if (j < n && (sText[j] == QLatin1Char('-') || sText[j] == QLatin1Char('+'))) ++j;
    const qsizetype expFrom = j;
    while (j < n && sText[j].isDigit() && sText[j].unicode() < 128) ++j;
    // An exponent is taken only when at least one digit follows it, so "3e" reads as 3.
    if (j > expFrom) end = j;
  }
  bool ok = false;
  // The C locale reads "." whatever the system locale is, so "1,5" stops at the comma and gives 1.
  const double v = QLocale::c().toDouble(sText.mid(start, end - start), &ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

QString SingleText(float value) { return DisplayLocale().toString(static_cast<double>(value), 'g', 7); }

QString DoubleText(double value) { return DisplayLocale().toString(value, 'g', 15); }

bool ReadDisplayNumber(const QString& sText, double& dValue) {
  bool ok = false;
  // Spaces around the text are trimmed, and dValue stays untouched on failure.
  const double v = DisplayLocale().toDouble(sText.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return false;
  dValue = v;
  return true;
}

double TextValue(const QString& sText) {
  double v = 0;
  // A failed read gives 0, so a text that is no number and a true zero look alike.
  return ReadDisplayNumber(sText, v) ? v : 0.0;
}

}  // namespace MCommonCEAPI
