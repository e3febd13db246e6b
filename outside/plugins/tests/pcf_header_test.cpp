// The ".pcf" header reader at the edges of each header version: the file
// sizes that make a header, and where in it a program ID still counts.
#include "outside/plugins/pcf_header.h"
#include "outside/plugins/tests/pcf_files.h"

#include <gtest/gtest.h>

namespace {

using namespace pluginstest;

// A file of size bytes: the signature, blanks, and the program ID at byte at.
QByteArray File(const char* signature, qint64 size, qsizetype at, const QByteArray& progID = kCooling) {
  QByteArray bytes = QByteArray(signature).leftJustified(size, ' ', true);
  if (at >= 0) bytes.replace(at, std::min<qsizetype>(progID.size(), size - at), progID.left(size - at));
  return bytes;
}

TEST(PcfHeader, SizesAndProgramIdPlacesAtTheEdgesOfEachVersion) {
  struct Case {
    const char* what;
    const char* signature;
    qint64 size;
    qsizetype at;
    short version;
    const char* progID;
  };
  const Case cases[] = {
      // Version 1: more than 112 bytes; the ID within the first 112.
      {"v1 of 112 bytes", "Palix", 112, 40, 0, ""},
      {"v1 of 113 bytes", "Palix", 113, 40, 1, "99F3A75202030410"},
      {"v1, ID ends at byte 111", "Palix", 200, 96, 1, "99F3A75202030410"},
      {"v1, ID cut at byte 112 after its usage and channel", "Palix", 200, 97, 1, "99F3A7520203041"},
      {"v1, usage and channel past byte 111", "Palix", 200, 99, 0, ""},
      {"v1, ID right after the header", "Palix", 200, 112, 0, ""},
      // Version 2: more than 175 bytes; the ID within the first 175.
      {"v2 of 175 bytes", "Brind", 175, 40, 0, ""},
      {"v2 of 176 bytes", "Brind", 176, 40, 2, "99F3A75202030410"},
      {"v2 between the two sizes is no v1", "Brind", 150, 40, 0, ""},
      {"v2, ID in the longer part", "Brind", 176, 140, 2, "99F3A75202030410"},
      {"v2, ID ends at byte 174", "Brind", 300, 159, 2, "99F3A75202030410"},
      {"v2, ID cut at byte 175", "Brind", 300, 160, 2, "99F3A7520203041"},
      {"v2, usage and channel past byte 174", "Brind", 300, 162, 0, ""},
      // Version 3: a numeric signature, sizes as version 1.
      {"v3 of 112 bytes", "00003", 112, 40, 0, ""},
      {"v3 of 113 bytes", "00003", 113, 40, 3, "99F3A75202030410"},
      {"v3 with blanks, a sign and a point", " -1.5", 113, 40, 3, "99F3A75202030410"},
      {"v3, ID ends at byte 111", "12345", 113, 96, 3, "99F3A75202030410"},
      {"v3, ID in bytes a v2 header would read", "12345", 300, 140, 0, ""},
      {"not a number", "12a45", 200, 40, 0, ""},
      {"signature in another case", "PALIX", 200, 40, 0, ""},
  };
  const QString folder = platform::testing::MakeTempFolder("headers");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bytes = File(c.signature, c.size, c.at);
    ASSERT_EQ(bytes.size(), c.size);
    const plugins::pcf::Header h = plugins::pcf::ReadHeader(WritePcf(folder + "/box.pcf", bytes));
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.progID, QString::fromLatin1(c.progID));
    EXPECT_EQ(h.length(), c.version == 0 ? 0 : c.version == 2 ? 175 : 112);
  }
  // No file, an empty one.
  EXPECT_EQ(plugins::pcf::ReadHeader(folder + "/none.pcf").version, 0);
  EXPECT_EQ(plugins::pcf::ReadHeader(WritePcf(folder + "/empty.pcf", QByteArray())).version, 0);
}

}  // namespace
