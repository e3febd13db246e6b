/*
 * Checks the FlashCommon text helpers case by case: dash formatting of Neuron and program IDs and
 * its reverse, the device class of a program ID, and hexadecimal parsing of strings and single
 * digits, including what each gives on empty or malformed input.
 */
#include "flashwizard/engine/FlashCommon.h"

#include <gtest/gtest.h>

using namespace FlashCommon;

TEST(FlashCommon, FormatNeuronID) {
  struct Case {
    QString in, out;
  };
  // The cases show that digits are taken in pairs with an unpaired last digit dropped ("01234"
  // gives "01-23", "012" gives "01"), while a single digit comes back unchanged.
  for (const Case& c : {Case{"0123456789AB", "01-23-45-67-89-AB"}, Case{"01234", "01-23"}, Case{"", ""}, Case{"0", "0"},
                        Case{"012", "01"}}) {
    EXPECT_EQ(FormatNeuronID(c.in), c.out) << c.in.toStdString();
  }
}

TEST(FlashCommon, FormatProgramIDAndStripDashes) {
  EXPECT_EQ(FormatProgramID("9FFFFF0500040412"), "9FFFFF-0500-0404-12");
  EXPECT_EQ(FormatProgramID("9FFFFF05"), "9FFFFF-05--");  // length is not checked
  EXPECT_EQ(StripDashes("9FFFFF-0500-0404-12"), "9FFFFF0500040412");
  // Stripping the dashes undoes the Neuron ID formatting.
  EXPECT_EQ(StripDashes(FormatNeuronID("0123456789AB")), "0123456789AB");
}

TEST(FlashCommon, ProgramIDDeviceClass) {
  const QString maker = kMakerManufacturerCode;
  struct Case {
    QString pid;
    short cls;
  };
  // The class depends on the digits after the maker code (5202 gives 2, 5205 gives 3, 5203 gives
  // 0). The 000001 code with 5202 gives 1, another code gives 0, and an empty or truncated ID
  // gives 0.
  for (const Case& c :
       {Case{"9" + maker + "5202000000", 2}, Case{"9" + maker + "5205000000", 3}, Case{"9" + maker + "5203000000", 0},
        Case{"9000015202000000", 1}, Case{"9123455202000000", 0}, Case{"", 0}, Case{"9" + maker, 0}}) {
    EXPECT_EQ(ProgramIDDeviceClass(c.pid), c.cls) << c.pid.toStdString();
  }
}

TEST(FlashCommon, HexStringToBytes) {
  bool ok = false;
  EXPECT_EQ(HexStringToBytes("0123456789AB", ok), QByteArray::fromHex("0123456789AB"));
  EXPECT_TRUE(ok);
  EXPECT_EQ(HexStringToBytes("00ff1a", ok), QByteArray::fromHex("00ff1a"));  // lower case is hexadecimal too
  EXPECT_TRUE(ok);
  // An empty text, an odd length or a character that is not a hexadecimal digit fails.
  for (const QString& bad :
       {QString(), QString("01234"), QString("0123456789AG"), QString("01-23"), QString("0 "), QString("Z0")}) {
    // ok is set true before each call so that the test sees the call clear it.
    ok = true;
    EXPECT_TRUE(HexStringToBytes(bad, ok).isEmpty()) << bad.toStdString();
    EXPECT_FALSE(ok) << bad.toStdString();
  }
}

TEST(FlashCommon, HexDigitValue) {
  // v starts at 99, so the first check shows that the call writes it.
  unsigned char v = 99;
  EXPECT_TRUE(HexDigitValue('7', v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(HexDigitValue('C', v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(HexDigitValue('c', v));
  EXPECT_EQ(v, 12);
  EXPECT_FALSE(HexDigitValue('G', v));
  // A character outside ASCII is rejected like 'G', and a failed call leaves v at its last value,
  // 12.
  EXPECT_FALSE(HexDigitValue(QChar(0x00E9), v));
  EXPECT_EQ(v, 12);
}
