/*
 * Formats numbers and dates from pattern strings. For a number, ParseNumberPattern splits the
 * pattern into literal prefix and suffix and digit-place rules, RoundedDigits turns the value into
 * rounded decimal digit strings (via SignificantDigits), and Format adds padding, grouping,
 * trimming, sign and separators. For a date, TokenizeDate turns the pattern into literal and field
 * tokens, and FormatDate writes each field zero-padded. LocalTimes reads the time zone once when
 * constructed and gives each instant its local UTC offset.
 */
#include "platform/format.h"

#include <QLocale>
#include <QVector>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace platform {

namespace {

// A number pattern split into its parts: literal text before and after the
// digit places, and what the digit places ask for.
struct NumberPattern {
  QString prefix;
  QString suffix;
  int minIntDigits = 0;   // "0" places before the point
  bool group = false;     // "," among the places before the point
  bool point = false;     // the pattern has a decimal point
  int minFracDigits = 0;  // up to the last "0" after the point
  int maxFracDigits = 0;  // every place after the point
};

bool IsNumberChar(QChar c) { return c == '0' || c == '#' || c == '.' || c == ','; }

// Example: "#,##0.00 \"kg\"" gives prefix "", minIntDigits 1, group, point, minFracDigits 2,
// maxFracDigits 2 and suffix " kg" (the space, then the quoted text).
NumberPattern ParseNumberPattern(const QString& pattern) {
  NumberPattern p;
  enum { Before, Inside, After } where = Before;
  bool afterPoint = false;
  int fracPlaces = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    QString literal;
    // An unclosed quote takes the rest of the pattern as literal text.
    if (c == '"') {  // quoted literal text
      const qsizetype end = pattern.indexOf('"', i + 1);
      const qsizetype stop = end < 0 ? pattern.size() : end;
      literal = pattern.mid(i + 1, stop - i - 1);
      i = stop;
    } else if (c == '\\' && i + 1 < pattern.size()) {
      // A trailing backslash has nothing to escape and falls through to the plain literal case
      // below.
      literal = pattern[++i];
    } else if (where != After && IsNumberChar(c)) {
      where = Inside;
      if (c == '.') {
        // Only the first point counts; a later "." is a digit place that adds nothing.
        if (!afterPoint) {
          afterPoint = true;
          p.point = true;
        }
      } else if (c == ',') {
        if (!afterPoint) p.group = true;
      } else if (afterPoint) {
        ++fracPlaces;
        // "0.0#0" gives fracPlaces 3 and minFracDigits 3, since a "#" before the last "0" is still
        // printed.
        if (c == '0') p.minFracDigits = fracPlaces;
      } else if (c == '0') {
        ++p.minIntDigits;
      }
      continue;
    } else {
      literal = c;
    }
    // Once literal text follows the digit places, where becomes After, and any later "0", "#", "."
    // or "," is copied into the suffix as text.
    if (where == Before) {
      p.prefix += literal;
    } else {
      where = After;
      p.suffix += literal;
    }
  }
  p.maxFracDigits = fracPlaces;
  return p;
}

// The 15 significant digits of a (> 0) as QString::number(a, 'e', 14) gives
// them (correctly rounded, an exact halfway case up), and the decimal
// exponent of the first: std::to_chars gives the same digits wherever the
// value is not exactly halfway between two 15-digit decimals, which a 16th
// digit other than 5 shows; the rare rest goes through QString::number.
void SignificantDigits(double a, char digits[15], int& exponent) {
  char text[40];
  const auto sixteen = std::to_chars(text, text + sizeof text - 1, a, std::chars_format::scientific, 15);
  // With precision 15 the text is "d.<15 digits>e±XX", so text[16] is the 16th significant digit;
  // only a 5 there can mark an exact halfway case.
  if (sixteen.ec == std::errc() && text[16] != '5') {
    const auto fifteen = std::to_chars(text, text + sizeof text - 1, a, std::chars_format::scientific, 14);
    if (fifteen.ec == std::errc()) {
      *fifteen.ptr = '\0';
      digits[0] = text[0];
      std::memcpy(digits + 1, text + 2, 14);
      // With precision 14, index 16 holds 'e' and atoi reads the signed exponent from index 17.
      exponent = std::atoi(text + 17);  // d.dddddddddddddde+XX
      return;
    }
  }
  const QByteArray slow = QString::number(a, 'e', 14).toLatin1();
  digits[0] = slow[0];
  std::memcpy(digits + 1, slow.constData() + 2, 14);
  exponent = std::atoi(slow.constData() + slow.indexOf('e') + 1);
}

// The decimal digits of |value| rounded half away from zero to fracDigits
// places. The value is first read to 15 significant digits, the precision a
// double holds, so that 1.005 counts as the decimal 1.005 it was written as.
void RoundedDigits(double value, int fracDigits, QString& intDigitsOut, QString& fracDigitsOut) {
  std::string intDigits;
  std::string frac;
  const double a = std::fabs(value);
  if (a != 0.0) {
    char mantissa[15];
    int exponent = 0;
    SignificantDigits(a, mantissa, exponent);
    // Example: 1.005 gives mantissa "100500000000000" and exponent 0, so intCount is 1: intDigits
    // "1", frac "00500000000000".
    const int intCount = exponent + 1;
    if (intCount > 0) {
      intDigits.assign(mantissa, static_cast<size_t>(std::min(intCount, 15)));
      // Past 15 places a double holds no more digits, so the rest of the integer part is zeros:
      // 1.5e20 gives "15" and 19 zeros.
      if (intCount > 15) intDigits.append(static_cast<size_t>(intCount - 15), '0');
      if (intCount < 15) frac.assign(mantissa + intCount, static_cast<size_t>(15 - intCount));
    } else {
      // Example: 0.0042 has exponent -3, so frac is "00" then the 15 mantissa digits:
      // "00420000000000000".
      frac.assign(static_cast<size_t>(-intCount), '0');
      frac.append(mantissa, 15);
    }
  }
  const auto places = static_cast<size_t>(std::max(fracDigits, 0));
  bool roundUp = false;
  if (frac.size() > places) {
    // Half away from zero on the decimal digits: 1.005 to 2 places looks at frac[2] = '5' and
    // rounds up to 1.01.
    roundUp = frac[places] >= '5';
    frac.resize(places);
  }
  if (frac.size() < places) frac.append(places - frac.size(), '0');
  // The carry runs through fraction and integer digits together: 9.996 to 2 places gives "999",
  // then "000", then a leading "1": intDigits "10", frac "00".
  if (roundUp) {
    std::string all = intDigits + frac;
    auto i = static_cast<std::ptrdiff_t>(all.size()) - 1;
    for (; i >= 0; --i) {
      if (all[static_cast<size_t>(i)] == '9') {
        all[static_cast<size_t>(i)] = '0';
      } else {
        ++all[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) all.insert(all.begin(), '1');
    intDigits = all.substr(0, all.size() - places);
    frac = all.substr(all.size() - places);
  }
  // Leading zeros are dropped, and an integer part below 1 stays empty, so a pattern's "0" places
  // alone decide how many integer zeros show.
  const size_t lead = std::min(intDigits.find_first_not_of('0'), intDigits.size());
  intDigitsOut = QString::fromLatin1(intDigits.data() + lead, static_cast<qsizetype>(intDigits.size() - lead));
  fracDigitsOut = QString::fromLatin1(frac.data(), static_cast<qsizetype>(frac.size()));
}

// Pads to width but never truncates: Pad(2024, 2) stays "2024".
QString Pad(int value, int width) { return QString::number(value).rightJustified(width, '0'); }

}  // namespace

QString Format(double value, const QString& pattern, bool useLocale) {
  // Infinity and NaN skip the pattern and come out as QString::number writes them.
  if (!std::isfinite(value)) return QString::number(value);
  const NumberPattern p = ParseNumberPattern(pattern);
  QString intDigits;
  QString frac;
  RoundedDigits(value, p.maxFracDigits, intDigits, frac);
  // A value that rounds to all zeros gets no minus sign, so -0.001 with "0.00" gives "0.00".
  const bool zero = intDigits.isEmpty() && std::all_of(frac.begin(), frac.end(), [](QChar c) { return c == '0'; });

  QString decimalPoint = QStringLiteral(".");
  QString groupSeparator = QStringLiteral(",");
  if (useLocale) {
    const QLocale locale;  // the system's, unless a test has set another
    decimalPoint = locale.decimalPoint();
    groupSeparator = locale.groupSeparator();
  }

  if (intDigits.size() < p.minIntDigits) intDigits.prepend(QString(p.minIntDigits - intDigits.size(), '0'));
  if (p.group) {
    // Inserting from the right keeps the earlier positions valid: "1234567" becomes "1234,567",
    // then "1,234,567".
    for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3) intDigits.insert(i, groupSeparator);
  }
  while (frac.size() > p.minFracDigits && frac.endsWith('0')) frac.chop(1);

  // Fraction zeros beyond minFracDigits have been trimmed, so "0.0#" gives "1.5" for 1.50; the
  // point is written whenever the pattern has one, so "0.#" on 2 gives "2.".
  QString out;
  // The sign comes before the prefix: -5 with "\"$\"0" gives "-$5".
  if (value < 0 && !zero) out += '-';
  out += p.prefix;
  out += intDigits;
  if (p.point) out += decimalPoint;
  out += frac;
  out += p.suffix;
  return out;
}

namespace {

enum class DatePart { Literal, Day, Month, Year, Hour, Minute, Second };

struct DateToken {
  DatePart part = DatePart::Literal;
  int width = 0;  // digits (Year: 2 or 4)
  QString text;   // Literal
};

// Letters match in either case and runs are cut to field widths: "dd/mm/yyyy hh:nn" yields Day 2,
// Month 2, Year 4, Hour 2 and Minute 2, with the literals between them merged.
QVector<DateToken> TokenizeDate(const QString& pattern) {
  QVector<DateToken> tokens;
  auto literal = [&](const QString& text) {
    if (!tokens.isEmpty() && tokens.back().part == DatePart::Literal) {
      tokens.back().text += text;
    } else {
      tokens.push_back({DatePart::Literal, 0, text});
    }
  };
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    const QChar lower = c.toLower();
    if (c == '"') {
      const qsizetype end = pattern.indexOf('"', i + 1);
      const qsizetype stop = end < 0 ? pattern.size() : end;
      literal(pattern.mid(i + 1, stop - i - 1));
      // An unclosed quote ends the pattern.
      i = stop + 1;
      continue;
    }
    if (c == '\\' && i + 1 < pattern.size()) {
      literal(pattern.mid(i + 1, 1));
      i += 2;
      continue;
    }
    qsizetype run = 1;
    while (i + run < pattern.size() && pattern[i + run].toLower() == lower) ++run;
    DatePart part = DatePart::Literal;
    switch (lower.unicode()) {
      case 'd': part = DatePart::Day; break;
      case 'm': part = DatePart::Month; break;
      case 'y': part = DatePart::Year; break;
      case 'h': part = DatePart::Hour; break;
      case 'n': part = DatePart::Minute; break;
      case 's': part = DatePart::Second; break;
      default: break;
    }
    if (part == DatePart::Literal) {
      literal(QString(c));
      ++i;
      continue;
    }
    // "yyyy" and longer take four letters and leave the rest to the next token; "yy" and "yyy"
    // take two (a third "y" then is literal); a lone "y" is literal text.
    if (part == DatePart::Year) {
      if (run >= 4) {
        tokens.push_back({part, 4, {}});
        i += 4;
      } else if (run >= 2) {
        tokens.push_back({part, 2, {}});
        i += 2;
      } else {
        literal(QString(c));
        ++i;
      }
      continue;
    }
    // Other fields take at most two letters, so "ddd" becomes a two-digit day followed by a
    // one-digit day.
    const int width = run >= 2 ? 2 : 1;
    tokens.push_back({part, width, {}});
    i += width;
  }
  // "m" right after an hour or right before a second (literal text between
  // allowed) stands for minutes.
  for (qsizetype t = 0; t < tokens.size(); ++t) {
    // "hh:mm" and "mm:ss" make m minutes, while "dd/mm" keeps it the month; only a Day, Month or
    // Year token between them stops the match.
    if (tokens[t].part != DatePart::Month) continue;
    qsizetype before = t - 1;
    while (before >= 0 && tokens[before].part == DatePart::Literal) --before;
    qsizetype after = t + 1;
    while (after < tokens.size() && tokens[after].part == DatePart::Literal) ++after;
    const bool afterHour = before >= 0 && tokens[before].part == DatePart::Hour;
    const bool beforeSecond = after < tokens.size() && tokens[after].part == DatePart::Second;
    if (afterHour || beforeSecond) tokens[t].part = DatePart::Minute;
  }
  return tokens;
}

}  // namespace

// Reads the zone from the environment once, so later localtime_r calls in At use it.
LocalTimes::LocalTimes() { ::tzset(); }

QDateTime LocalTimes::At(qint64 msecsSinceEpoch) const {
  // localtime_r, unlike localtime, keeps the zone tzset read.
  const qint64 seconds = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000 : -((-msecsSinceEpoch + 999) / 1000);
  // The seconds are floored, not truncated toward zero: -1500 ms becomes -2 s, the second that
  // contains the instant.
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (!::localtime_r(&t, &local)) return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
  // tm_gmtoff is the offset in force at that instant, daylight saving included, so the result
  // carries a fixed offset; if localtime_r fails, Qt's own local time is used.
  return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, static_cast<int>(local.tm_gmtoff));
}

QString FormatDate(const QDateTime& value, const QString& pattern) {
  // An invalid date-time formats as an empty string.
  if (!value.isValid()) return QString();
  const QDate date = value.date();
  const QTime time = value.time();
  QString out;
  for (const DateToken& t : TokenizeDate(pattern)) {
    switch (t.part) {
      case DatePart::Literal: out += t.text; break;
      case DatePart::Day: out += Pad(date.day(), t.width); break;
      case DatePart::Month: out += Pad(date.month(), t.width); break;
      // A two-digit year is the year mod 100 padded: 2005 gives "05".
      case DatePart::Year: out += t.width == 4 ? Pad(date.year(), 4) : Pad(date.year() % 100, 2); break;
      case DatePart::Hour: out += Pad(time.hour(), t.width); break;
      case DatePart::Minute: out += Pad(time.minute(), t.width); break;
      case DatePart::Second: out += Pad(time.second(), t.width); break;
    }
  }
  return out;
}

}  // namespace platform
