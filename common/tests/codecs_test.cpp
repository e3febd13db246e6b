// The value codecs, as tables of text and bytes.
#include "common/MCommonCEAPI.h"
#include "common/product.h"
#include "outside/lonsim/types.h"

#include <gtest/gtest.h>

using namespace MCommonCEAPI;

// The cases cover spaces around the number, zero, a negative id, a missing or leading colon, inner
// spaces and a value beyond int.
TEST(Codecs, ResourceIdOfADesignCaption) {
  struct Case {
    const char* text;
    long id;
  } cases[] = {{"110:OK", 110}, {"112:&Help", 112},   {" 740 :Network Interface Error", 740},
               {"0:zero", 0},   {"OK", -1},           {":OK", -1},
               {"abc:OK", -1},  {"-5:minus", -5},     {"", -1},
               {"1 2:x", -1},   {"99999999999:x", -1}};
  for (const Case& c : cases) EXPECT_EQ(GetResIDFromText(c.text), c.id) << c.text;
}

TEST(Codecs, HexPairsBytesAndText) {
  EXPECT_EQ(FormatHexPairs(""), "");
  EXPECT_EQ(FormatHexPairs("0123456789AB"), "01-23-45-67-89-AB");
  EXPECT_EQ(FormatHexPairs("ABC"), "AB");

  // BytesToHex keeps a zero byte as 00, while in BytesToString a zero byte ends the text.
  EXPECT_EQ(BytesToHex(QByteArray("\x01\xAB\x00", 3)), "01AB00");
  EXPECT_EQ(BytesToHex(QByteArray()), "");
  EXPECT_EQ(BytesToString(QByteArray("AB\0C", 4)), "AB");
  EXPECT_EQ(BytesToString(QByteArray("Room 4", 6)), "Room 4");

  struct Case {
    const char* hex;
    bool ok;
    QByteArray bytes;
  } cases[] = {{"01AB", true, QByteArray("\x01\xAB", 2)},
               {"01A", false, {}},
               {"01ab", false, {}},
               {"01G0", false, {}},
               {"", false, {}},
               {"00FF00", true, QByteArray("\x00\xFF\x00", 3)}};
  for (const Case& c : cases) {
    // ok starts as the opposite of the expected result, so the check proves that HexToBytes sets
    // it.
    bool ok = !c.ok;
    EXPECT_EQ(HexToBytes(c.hex, ok), c.bytes) << c.hex;
    EXPECT_EQ(ok, c.ok) << c.hex;
  }
  // 7 is a marker: a rejected digit must leave it unchanged.
  quint8 b = 7;
  EXPECT_FALSE(HexDigitValue('a', b));
  EXPECT_EQ(b, 7);
  EXPECT_TRUE(HexDigitValue('F', b));
  EXPECT_EQ(b, 15);
}

TEST(Codecs, PercentAtTwoHundredAPercent) {
  struct Decode {
    const char* hex;
    double percent;
  } decodes[] = {{"4E20", 100.0}, {"4E21", 100.005 - 327.68},
                 {"FF38", -1.0},  {"FEDD", -1.455},
                 {"2710", 50.0},  {"0001", 0.005},
                 {"0000", 0.0}};
  for (const Decode& d : decodes) EXPECT_NEAR(TextValue(HexToPercent(d.hex, false)), d.percent, 1e-4) << d.hex;
  EXPECT_EQ(HexToPercent("2710", false), "50");
  // The same "FF38" gives 65336 / 200 = 326.68 when left unwrapped.
  EXPECT_NEAR(TextValue(HexToPercent("FF38", true)), 326.68, 1e-4);  // with the flag, no wrap

  struct Encode {
    const char* percent;
    const char* hex;
  } encodes[] = {{"100", "4E20"}, {"-1", "FF38"}, {"50", "2710"}, {"0", "0000"}, {"12.5 %", "09C4"}, {"x", "0000"}};
  for (const Encode& e : encodes) EXPECT_EQ(PercentToHex(e.percent), e.hex) << e.percent;
  // What is written reads back as it was written, negative percentages too.
  for (const char* percent : {"-1", "-1.455", "-163.84", "99.995"})
    EXPECT_DOUBLE_EQ(TextValue(HexToPercent(PercentToHex(percent), false)), TextValue(percent)) << percent;
}

TEST(Codecs, HundredthsRoundHalvesToEvenAndKeepFourDigits) {
  // 0.125 and 0.375 give 12.5 and 37.5, rounded to the even 12 (000C) and 38 (0026). 700 gives
  // 70000, which is 11170 and is cut to 1170. 212 Fahrenheit is 100 Celsius, giving 10000, which
  // is 2710.
  struct Case {
    const char* value;
    bool fahrenheit;
    const char* hex;
  } cases[] = {{"0.125", false, "000C"}, {"0.375", false, "0026"}, {"700", false, "1170"}, {"-1", false, "FF9C"},
               {"21.5", false, "0866"},  {"212", true, "2710"},    {"32", true, "0000"},   {"", false, "0000"}};
  for (const Case& c : cases) EXPECT_EQ(TempToHex(c.value, c.fahrenheit), c.hex) << c.value;
}

TEST(Codecs, LeadingNumberIgnoresTheLocale) {
  struct Case {
    // "1,5" stops at the comma and gives 1, while "-" and "abc" have no digits and give 0.
    const char* text;
    double value;
  } cases[] = {{"1.5", 1.5}, {"  -2.25abc", -2.25}, {"1,5", 1}, {"abc", 0}, {"3e2", 300}, {".5", 0.5}, {"-", 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(Product, TheSimulatedNetworkKnowsTheMakersIdAsTheProgramsDo) {
  // Ties the programs' constant to the simulated network's, and fixes its length at five digits.
  EXPECT_STREQ(common::kMakerManufacturerId, lonsim::kMakerManufacturerId);
  EXPECT_EQ(QString(common::kMakerManufacturerId).size(), 5);
}
