#include "platform/format.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using platform::Format;
using platform::FormatDate;

TEST(Format, PatternsOfTheProgramsRoundHalfAwayFromZero) {
  struct Case {
    double value;
    const char* pattern;
    const char* expected;
  };
  const Case cases[] = {
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {-0.4, "0", "0"},  // never "-0"
      {7, "00", "07"},
      {5, "000", "005"},
      {35, "0000", "0035"},
      {123, "000000", "000123"},
      {0, "0000000000000000", "0000000000000000"},
      {1e20, "0", "100000000000000000000"},
      {1.25, "0.0", "1.3"},
      {99.96, "0.0", "100.0"},
      {1.005, "0.00", "1.01"},  // the decimal as written, not its binary neighbour
      {0.125, "0.00", "0.13"},
      {-0.0004, "0.000", "0.000"},
      {2.0005, "0.000", "2.001"},
      {5, "##0.0", "5.0"},
      {-0.05, "##0.0", "-0.1"},
      {12.3456, "##0.000", "12.346"},
      {0, "#0.00", "0.00"},
      {1234.5, "#0.00", "1234.50"},
      {1234567, "#,##0", "1,234,567"},
      {999.5, "#,##0", "1,000"},
      {0, "#,##0", "0"},
      {-1234, "#,##0", "-1,234"},
      {1234.56, "#,##0.0", "1,234.6"},
      {0.005, "#,##0.00", "0.01"},
      {1234567.891, "#,##0.000", "1,234,567.891"},
      {1234.56, "#,###.#", "1,234.6"},
      {12, "#,###.#", "12."},
      {0.5, "#,###.#", ".5"},
      {12.25, "#,###.#\" KB\"", "12.3 KB"},
      {1, "0.", "1."},
      {2, "00.", "02."},
      {0, "#", ""},
      // Read to 15 significant digits first: a value exactly halfway there
      // goes up, digits past the 15th are dropped, a carry moves the point.
      {100000000000000.5, "0", "100000000000001"},
      {123456789012345.25, "0.0", "123456789012345.0"},
      {9.9999999999999995, "0.0", "10.0"},
      {0.000012345, "0.000000", "0.000012"},
      {400.0 / 1024, "#,###.#", ".4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.value, c.pattern), QString(c.expected)) << c.value << " as " << c.pattern;
  }
}

TEST(Format, LocaleSeparatorsOnlyWhenAsked) {
  struct Case {
    QLocale locale;
    const char* withLocale;
  };
  const Case cases[] = {{QLocale(QLocale::German, QLocale::Germany), "1.234,50"},
                        {QLocale(QLocale::English, QLocale::UnitedStates), "1,234.50"}};
  const QLocale saved;
  for (const Case& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(Format(1234.5, "#,##0.00", true), c.withLocale) << c.locale.name().toStdString();
    EXPECT_EQ(Format(1234.5, "#,##0.00", false), "1,234.50") << c.locale.name().toStdString();
  }
  QLocale::setDefault(saved);
}

TEST(FormatDate, DateAndTimeLetters) {
  const QDateTime at(QDate(2026, 3, 7), QTime(9, 5, 4));
  struct Case {
    const char* pattern;
    const char* expected;
  };
  const Case cases[] = {
      {"mm-dd-yyyy", "03-07-2026"},
      {"m/d/yy", "3/7/26"},
      {"MM-DD-YYYY", "03-07-2026"},
      {"hh:nn:ss", "09:05:04"},
      {"h:n:s", "9:5:4"},
      {"hh:mm", "09:05"},  // minutes after an hour
      {"mm:ss", "05:04"},  // and before a second
      {"yyyy-mm-dd hh:mm:ss", "2026-03-07 09:05:04"},
      {"dd.mm.yyyy", "07.03.2026"},
      {"\"on\" d", "on 7"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDate(at, c.pattern), QString(c.expected)) << c.pattern;
  EXPECT_EQ(FormatDate(QDateTime(QDate(2005, 12, 31), QTime(23, 59, 58)), "yy hh nn ss"), "05 23 59 58");
  EXPECT_EQ(FormatDate(QDateTime(), "mm-dd-yyyy"), "");
}

// The local date and time of file times, with the time zone read once, are
// those of Qt's own conversion to local time, in every zone and across the
// changes of daylight saving time, and a zone changed while the program runs
// shows in the next object.
TEST(LocalTimes, TheLocalDateAndTimeOfEveryMomentInEveryZone) {
  const QByteArray saved = qgetenv("TZ");
  const bool wasSet = qEnvironmentVariableIsSet("TZ");
  const qint64 moments[] = {
      0,
      -1,                 // the last millisecond before 1970
      -86'400'000 - 1,    // one day and a millisecond before
      1'700'000'000'123,  // a fraction of a second kept
      1'711'846'799'999,
      1'711'846'800'000,  // the step into summer time in Europe (31 March 2024, 01:00 UTC)
      1'729'990'799'999,
      1'729'990'800'000,  // and out of it (27 October 2024)
      1'710'054'000'000,  // the step in North America (10 March 2024, 07:00 UTC)
      4'102'444'800'000,  // 2100
  };
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe",
                           "Pacific/Chatham", "EST5EDT", "XYZ-3:30"}) {
    qputenv("TZ", zone);
    const platform::LocalTimes localTimes;
    for (const qint64 ms : moments) {
      const QDateTime local = localTimes.At(ms);
      const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms);  // Qt's local time
      EXPECT_EQ(local.toMSecsSinceEpoch(), ms) << zone << " " << ms;
      EXPECT_EQ(local.date(), expected.date()) << zone << " " << ms;
      EXPECT_EQ(local.time(), expected.time()) << zone << " " << ms;
      EXPECT_EQ(local.offsetFromUtc(), expected.offsetFromUtc()) << zone << " " << ms;
      EXPECT_EQ(QLocale().toString(local, QLocale::ShortFormat), QLocale().toString(expected, QLocale::ShortFormat))
          << zone << " " << ms;
    }
  }
  qputenv("TZ", "UTC");
  const QDateTime utc = platform::LocalTimes().At(1'700'000'000'000);
  qputenv("TZ", "Asia/Kolkata");
  EXPECT_EQ(platform::LocalTimes().At(1'700'000'000'000).time(), utc.time().addSecs(5 * 3600 + 30 * 60));
  if (wasSet) qputenv("TZ", saved);
  else qunsetenv("TZ");
}
