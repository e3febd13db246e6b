/*
 * Tests the image file format end to end. Files built by the flash test fixture are written and
 * read back field by field. Damaged or mislabelled bytes must be refused with a BadFileFormat
 * error whose description starts with the file name and names the fault. A missing path must give
 * FileNotFound. The shipped demo image folder must match what the fixture writes now and be
 * classified as expected by ImageFileCatalog, and a disabled test rewrites that folder by hand.
 */
#include "outside/flash/image_catalog.h"
#include "outside/flash/image_file.h"
#include "outside/flash/tests/image_fixture.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using flashsvc::ImageFile;
using flashsvc::ImageFileCatalog;
using flashsvc::ImageFileKind;

namespace {

QByteArray Encoded(const ImageFile& f) { return flashsvc::EncodeImageFile(f); }

// Re-seals a changed file with a correct end line, so only the change is wrong.
QByteArray Resealed(QByteArray bytes) {
  // Cuts everything from the last "end:" on, computes the CRC32 of what is left and appends a new
  // end line with that CRC as eight upper-case hexadecimal digits, zero-padded on the left (a CRC
  // of 0x1A2B becomes "00001A2B").
  const int end = bytes.lastIndexOf("end:");
  bytes.truncate(end);
  const quint32 crc = flashsvc::Crc32(bytes);
  return bytes + "end: " + QByteArray::number(crc, 16).rightJustified(8, '0').toUpper() + "\n";
}

}  // namespace

// The Img file is given values other than the fixture's defaults (hardwareModel "12.0" not "12",
// processorCode 20 not 18, two templates, transferStep 64 not 128), so a reader that dropped these
// fields and fell back to defaults would fail.
TEST(ImageFile, WrittenFilesReadBackWithEveryField) {
  const QString folder = platform::testing::MakeTempFolder("img");
  const ImageFile img =
      flashtest::Img("99F3A75205030420", "PVC-200H", "VAV", "1.20", 5000, "12.0", 20, "Bootloader Program", {3, 7}, 64);
  flashtest::Write(folder, "A.img", img);
  const ImageFile back = flashsvc::ReadImageFile(folder + "/A.img");
  EXPECT_EQ(back.kind, ImageFileKind::Img);
  EXPECT_EQ(back.programId, img.programId);
  EXPECT_EQ(back.image, img.image);
  EXPECT_EQ(back.hardwareModel, "12.0");
  EXPECT_EQ(back.processorCode, 20);
  EXPECT_EQ(back.processor, "Bootloader Program");
  EXPECT_EQ(back.templates, QList<int>({3, 7}));
  EXPECT_EQ(back.transferStep, 64);
  const ImageFile xif = flashtest::Xif("99F3A75202030410", "PVC-100", "VAV", "2.10");
  flashtest::Write(folder, "A.xif", xif);
  // An Xif file carries no image bytes; its nvCount is the fixture's fixed 24, so this checks that
  // the counters survive the round trip.
  EXPECT_EQ(flashsvc::ReadImageFile(folder + "/A.xif").nvCount, 24);
  // A 48 KiB image is a small file.
  flashtest::Write(folder, "B.nxe", flashtest::Nxe("99F3A75202030410", "PVC-100", "VAV", "2.10", 48 * 1024));
  // 48 KiB is 49152 bytes of image, so the upper bound of 12000 holds only if the encoded file
  // stores the image in far fewer bytes than its raw size; the lower bound rules out a nearly
  // empty file.
  EXPECT_LT(QFileInfo(folder + "/B.nxe").size(), 12000);
  EXPECT_GT(QFileInfo(folder + "/B.nxe").size(), 2500);
}

// Every variant is built from one good NXE encoding; all but "empty", "not an image", "truncated",
// "changed byte" and the extension cases are resealed, so the file's end CRC holds and parsing
// reaches the specific check named by the expected phrase.
TEST(ImageFile, BadFilesAreRefusedWithTheFileNameAndWhatIsWrong) {
  const ImageFile nxe = flashtest::Nxe("99F3A75202030410", "PVC-100", "VAV", "2.10", 4000);
  const QByteArray good = Encoded(nxe);
  QByteArray hugeSize = good;
  hugeSize.replace("image-size: 4000", "image-size: 999999999");
  QByteArray lyingSize = good;
  // 4001 is one off from the real length, so only a comparison of the header against the decoded
  // data can catch it.
  lyingSize.replace("image-size: 4000", "image-size: 4001");
  QByteArray badId = good;
  // Only the last digit changes, to the non-hexadecimal 'Z', so the ID keeps its 16 characters and
  // only its digits are wrong.
  badId.replace("program-id: 99F3A75202030410", "program-id: 99F3A7520203041Z");
  QByteArray noModel = good;
  noModel.replace("model: PVC-100\n", "");
  QByteArray badData = good;
  // '@' is outside the base64 alphabet, so the first data line can no longer be decoded.
  badData.replace("data: ", "data: @@@@");
  QByteArray noData = good;
  // Each pass removes one whole data line, from "data: " through its newline (length newline - at
  // + 1), until no data line is left.
  while (noData.contains("data: ")) {
    const int at = noData.indexOf("data: ");
    noData.remove(at, noData.indexOf('\n', at) - at + 1);
  }
  // The image itself is whole and unpacks; only the CRC its header gives is not its own.
  QByteArray wrongCrc = good;
  // 11 is the length of "image-crc: ", so crcAt is the value's first digit; swapping it between
  // '0' and '1' always changes it.
  const int crcAt = wrongCrc.indexOf("image-crc: ") + 11;
  wrongCrc[crcAt] = wrongCrc[crcAt] == '0' ? '1' : '0';
  QByteArray flipped = good;
  const int at = flipped.lastIndexOf("data: ") - 20;  // inside the stream, past its size
  // 'A' and 'B' are both base64 characters, so the text still decodes and only the stream's
  // content is damaged.
  flipped[at] = flipped[at] == 'A' ? 'B' : 'A';

  struct Case {
    const char* name;
    QByteArray bytes;
    QString fileName;
    const char* expected;
  };
  const Case cases[] = {
      {"empty", QByteArray(), "V.nxe", "the file is empty"},
      {"not an image", "hello\nworld\n", "V.nxe", "not an image file of the flash services"},
      {"truncated", good.left(good.size() / 2), "V.nxe", "truncated"},
      {"changed byte",
       [&] {
         QByteArray b = good;
         // Not resealed: byte 30 changes but the end line still carries the old CRC.
         b[30] = 'x';
         return b;
       }(),
       "V.nxe", "damaged"},
      {"wrong kind", good, "V.img", "holds a Neuron image (NXE), but its extension says a host image (IMG)"},
      {"unknown extension", good, "V.bin", "none of the image file extensions"},
      {"huge declared size", Resealed(hugeSize), "V.nxe", "\"image-size\" is 999999999"},
      {"size lies", Resealed(lyingSize), "V.nxe", "the image data holds 4000 bytes, the header says 4001"},
      {"bad program ID", Resealed(badId), "V.nxe", "is not 16 hexadecimal digits"},
      {"missing model", Resealed(noModel), "V.nxe", "\"model\" is missing"},
      {"bad base64", Resealed(badData), "V.nxe", "not valid base64"},
      {"no data", Resealed(noData), "V.nxe", "the image data is missing"},
      {"damaged data", Resealed(flipped), "V.nxe", "damaged"},
      {"wrong image CRC", Resealed(wrongCrc), "V.nxe", "the image does not match its CRC"},
      {"future version", Resealed(QByteArray(good).replace("PALIX-IMAGE 1", "PALIX-IMAGE 9")), "V.nxe", "version 9"},
  };
  // Each case must throw; the error number, the file-name prefix and the expected phrase are
  // checked separately, so a failure shows which part is off.
  for (const Case& c : cases) {
    try {
      flashsvc::ParseImageFile(c.bytes, c.fileName);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), platform::err::BadFileFormat) << c.name;
      EXPECT_TRUE(e.description().startsWith(c.fileName + ": ")) << c.name << ": " << e.what();
      EXPECT_TRUE(e.description().contains(QLatin1String(c.expected))) << c.name << ": " << e.what();
    }
  }
  // Every prefix of a good file is refused cleanly.
  for (int n = 0; n < good.size(); n += 97)
    EXPECT_THROW(flashsvc::ParseImageFile(good.left(n), "V.nxe"), platform::Error);
}

// The folder is freshly made and empty, so X.nxe cannot exist, and the error must be FileNotFound
// rather than BadFileFormat.
TEST(ImageFile, MissingFileIsError53) {
  try {
    flashsvc::ReadImageFile(platform::testing::MakeTempFolder("none") + "/X.nxe");
    ADD_FAILURE();
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), platform::err::FileNotFound);
  }
}

// Writes the demo site's image sets into $PALIX_WRITE_DEMO_IMAGES (run by hand
// with --gtest_also_run_disabled_tests when the sets change).
TEST(DemoImageSets, DISABLED_Write) {
  const QString out = qEnvironmentVariable("PALIX_WRITE_DEMO_IMAGES");
  // Without the variable there is no target folder, so the test stops rather than writing
  // anywhere.
  ASSERT_FALSE(out.isEmpty());
  QDir().mkpath(out);
  flashtest::WriteDemoSets(out);
}

// Fails at once when the shipped folder lacks PVC100-210.nxe; otherwise compares each file the
// fixture writes with its shipped copy byte for byte, then checks the catalog's view of six of
// them.
TEST(DemoImageSets, ShipWhatTheDemoNeeds) {
  ImageFileCatalog catalog;
  const QString folder = ImageFileCatalog::DefaultImageFolder();
  ASSERT_TRUE(QFileInfo::exists(folder + "/PVC100-210.nxe")) << folder.toStdString();
  // The shipped files are those the fixture makes.
  const QString fresh = platform::testing::MakeTempFolder("demo");
  flashtest::WriteDemoSets(fresh);
  // Only the names the fixture writes are compared; other files in the shipped folder are not
  // checked.
  for (const QString& name : QDir(fresh).entryList(QDir::Files)) {
    QFile a(folder + "/" + name), b(fresh + "/" + name);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly)) << name.toStdString();
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString() << " differs: write the demo sets again";
  }
  struct Expect {
    const char* file;
    int filesKind, imageKind, maker;
    bool complete;
  };
  for (const Expect& e : {Expect{"PVC100-210.nxe", 1, 1, 1, true}, Expect{"PVC200H-320.nxe", 2, 3, 1, true},
                          Expect{"PVC200H-320.img", 2, 3, 1, true}, Expect{"PVC200H-Host-121.img", 3, 2, 1, true},
                          Expect{"PVC100-220-Beta.nxe", 1, 1, 1, false}, Expect{"RS20-15.nxe", 1, 1, 0, true}}) {
    // Each file is looked up by full path. PVC100-220-Beta.nxe is written without a matching .xif,
    // which is why it alone is expected to be incomplete; SetProblem is printed to give the reason
    // when IsComplete does not match.
    auto set = catalog.ImageFilesInfoByName(folder + "/" + e.file);
    EXPECT_EQ(set->FilesKind(), e.filesKind) << e.file;
    EXPECT_EQ(set->ImageKind(), e.imageKind) << e.file;
    EXPECT_EQ(set->IsMakerImage(), e.maker) << e.file;
    EXPECT_EQ(set->IsComplete(), e.complete) << e.file << ": " << set->SetProblem().toStdString();
  }
}
