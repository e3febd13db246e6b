/*
 * Tests ImageFileCatalog by writing XIF, NXE and IMG fixture files into a temporary folder,
 * pointing a catalog at it and checking what the catalog reports. Files sharing a name before the
 * extension form one set. The first test checks each set's kind, completeness and problem text,
 * plus single-IMG details. The second checks that program lookups are cached per discovery and per
 * folder. The third checks that a set's CheckUnchanged hands back a file's bytes only while none
 * of the set's files has changed.
 */
#include "outside/flash/image_catalog.h"
#include "outside/flash/tests/image_fixture.h"
#include "outside/link/link_service.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace flashsvc;

using flashtest::Img;
using flashtest::Nxe;
using flashtest::Write;
using flashtest::Xif;

namespace {
// kPid is used for the plain sets and kHostPid for the host sets.
const QString kPid = "99F3A75202030410";
const QString kHostPid = "99F3A75205030420";
}  // namespace

TEST(ImageFileCatalog, GroupsFilesIntoSetsAndSaysWhatIsMissingOrWrong) {
  const QString f = platform::testing::MakeTempFolder("cat");
  Write(f, "A.xif", Xif(kPid, "PVC-100", "VAV A", "2.10"));
  // The A set is expected complete despite the upper-case extension, so the catalog pairs A.xif
  // with A.NXE.
  Write(f, "A.NXE", Nxe(kPid, "PVC-100", "VAV A", "2.10", 3000));
  Write(f, "B.xif", Xif(kHostPid, "PVC-200H", "VAV B", "3.20"));
  Write(f, "B.nxe", Nxe(kHostPid, "PVC-200H", "VAV B", "3.20", 3000));
  // The IMG carries an all-zero program ID, yet the B set is expected to report the NXE's program
  // ID.
  Write(f, "B.img", Img("0000000000000000", "PVC-200H", "VAV B", "1.20", 3000));
  // C is an IMG on its own and is still expected to be complete; its last argument shows up in
  // ImageFileType.
  Write(f, "C.img", Img(kHostPid, "PVC-200H", "VAV C", "1.21", 3000, "12", 18, "Resource file"));
  Write(f, "D.nxe", Nxe(kPid, "PVC-100", "VAV", "2.20", 3000));
  Write(f, "E.xif", Xif(kPid, "PVC-100", "VAV", "2.20"));
  // This ID differs from E.xif's only in the last digit, which is enough for a "do not belong
  // together" problem.
  Write(f, "E.nxe", Nxe("99F3A75202030411", "PVC-100", "VAV", "2.20", 3000));
  Write(f, "F.xif", Xif(kPid, "PVC-100", "VAV", "2.20"));
  Write(f, "F.nxe", Nxe(kPid, "PVC-100", "VAV", "2.20", 3000));
  // Cutting F.xif to 40 bytes makes it truncated, so set F reports a damaged file.
  QFile damaged(f + "/F.xif");
  ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
  damaged.resize(40);
  damaged.close();
  Write(f, "G.xif", Xif(kHostPid, "PVC-200H", "VAV", "3.20"));
  // G has no NXE, so the set is incomplete.
  Write(f, "G.img", Img(kHostPid, "PVC-200H", "VAV", "1.20", 3000));
  // H's program ID is unlike the others; its set is expected to report IsMakerImage 0 where set B
  // reports 1.
  Write(f, "H.xif", Xif("8000010A12030401", "RS-20", "Sensor", "1.5"));
  Write(f, "H.nxe", Nxe("8000010A12030401", "RS-20", "Sensor", "1.5", 3000));

  ImageFileCatalog catalog;
  catalog.setImageFolder(f + "/");
  // The folder was given with a trailing slash, but it is read back without it.
  EXPECT_EQ(catalog.ImageFolder(), f);

  struct Expect {
    const char* file;
    int filesKind, imageKind;
    const char* problem;  // "" complete
  };
  const Expect cases[] = {
      {"A.NXE", 1, 1, ""},
      {"B.nxe", 2, 3, ""},
      {"B.img", 2, 3, ""},
      {"C.img", 3, 2, ""},
      {"D.nxe", 1, 1, "the interface file D.xif is missing"},
      {"E.nxe", 1, 1,
       "do not belong together: E.xif is for program ID 99F3A75202030410, but E.nxe is for program ID "
       "99F3A75202030411"},
      {"F.nxe", 1, 1, "one of its files is damaged: F.xif: the file is truncated"},
      {"G.img", 2, 3, "the Neuron image file G.nxe is missing"},
      {"H.nxe", 1, 1, ""},
  };
  for (const Expect& e : cases) {
    auto set = catalog.ImageFilesInfoByName(e.file);
    EXPECT_EQ(set->FilesKind(), e.filesKind) << e.file;
    EXPECT_EQ(set->ImageKind(), e.imageKind) << e.file;
    // QString::contains with an empty string is always true, so for complete cases this line is
    // the real check.
    EXPECT_EQ(set->IsComplete(), QString(e.problem).isEmpty()) << e.file;
    EXPECT_TRUE(set->SetProblem().contains(QLatin1String(e.problem)))
        << e.file << ": " << set->SetProblem().toStdString();
    EXPECT_EQ(set->Folder(), f);
    EXPECT_EQ(set->FileName(), e.file);
  }
  auto b = catalog.ImageFilesInfoByName("B.img");
  EXPECT_EQ(b->ProgramID(), kHostPid) << "an IMG for any program takes the NXE's";
  EXPECT_EQ(b->XifFileName(), "B.xif");
  EXPECT_EQ(b->NxeFileName(), "B.nxe");
  EXPECT_EQ(b->ImgFileName(), "B.img");
  EXPECT_EQ(b->Revision(), "3.20");
  EXPECT_EQ(b->Model(), "PVC-200H");
  EXPECT_EQ(b->DeviceType(), "VAV B");
  EXPECT_EQ(b->IsMakerImage(), 1);
  auto c = catalog.ImageFilesInfoByName("C.img");
  EXPECT_EQ(c->Revision(), "1.21");
  EXPECT_EQ(c->XifFileName(), "");
  EXPECT_EQ(c->ImageFileType(), "Host image (IMG, Resource file)");
  EXPECT_EQ(catalog.ImageFilesInfoByName("H.nxe")->IsMakerImage(), 0);

  // The file asked for must itself be sound.
  EXPECT_THROW(catalog.ImageFilesInfoByName("F.xif"), platform::Error);
  // A file that does not exist raises an Error numbered FileNotFound.
  try {
    catalog.ImageFilesInfoByName("Z.nxe");
    ADD_FAILURE();
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), platform::err::FileNotFound);
  }

  // ImgFileInfoByName reads one IMG file on its own; B.img keeps its all-zero program ID here.
  auto info = catalog.ImgFileInfoByName("B.img");
  int code = 0;
  EXPECT_EQ(info->HostProcessor(code), "Application");
  EXPECT_EQ(code, 18);
  EXPECT_EQ(info->HardwareModel(), "12");
  EXPECT_EQ(info->TransferSize(), 3000);
  EXPECT_EQ(info->TransferStep(), 128);
  EXPECT_EQ(info->ProgramID(), "0000000000000000");
  info->setProgramID(kHostPid);
  // Changing the returned object does not affect later lookups.
  EXPECT_EQ(catalog.ImgFileInfoByName("B.img")->ProgramID(), "0000000000000000") << "a fresh object each time";
  // Asking for a non-IMG file this way throws.
  EXPECT_THROW(catalog.ImgFileInfoByName("B.nxe"), platform::Error);

  // Programs known to the catalogue: those of the folder's sets.
  EXPECT_TRUE(catalog.ProgramIdInfo("99F3A7-5202-0304-10"));
  // The dashed spelling above is accepted, but an ID belonging to no set in the folder is not.
  EXPECT_FALSE(catalog.ProgramIdInfo("99F3A75202030499"));
  // The display name is the matching set's device type, or empty when no set matches.
  EXPECT_EQ(catalog.ProgramDisplayName(kHostPid, ""), "VAV B");
  EXPECT_EQ(catalog.ProgramDisplayName("99F3A75202030499", ""), "");

  // The folder is remembered for the next catalogue.
  EXPECT_EQ(ImageFileCatalog().ImageFolder(), f);
}

// Discovery asks for every device it finds: the setting and the folder are
// read once per discovery and program ID, and again for the next discovery.
TEST(ImageFileCatalog, ProgramInformationIsReadOncePerDiscovery) {
  const QString f = platform::testing::MakeTempFolder("memo");
  const QString pid = "99F3A75202030410";
  ImageFileCatalog catalog;
  catalog.setImageFolder(f);
  linksvc::NoteDiscoveryStarted();
  // The first lookup in this discovery finds nothing, and that result is cached.
  EXPECT_FALSE(catalog.ProgramIdInfo(pid));
  Write(f, "V.xif", Xif(pid, "PVC-100", "PVC-100 VAV", "2.10"));
  Write(f, "V.nxe", Nxe(pid, "PVC-100", "PVC-100 VAV", "2.10", 1024));
  EXPECT_FALSE(catalog.ProgramIdInfo(pid)) << "the same discovery: not read again";
  linksvc::NoteDiscoveryStarted();
  EXPECT_TRUE(catalog.ProgramIdInfo(pid)) << "the next discovery reads it again";
  // Changing the folder drops the cached result, even within the same discovery.
  catalog.setImageFolder(platform::testing::MakeTempFolder("memo-other"));
  EXPECT_FALSE(catalog.ProgramIdInfo(pid)) << "another folder";
}

TEST(ImageFileCatalog, TheCheckOfAConfirmedSetHandsBackTheBytesItReadOfOneOfItsFiles) {
  const QString f = platform::testing::MakeTempFolder("check");
  Write(f, "V.xif", Xif(kPid, "PVC-100", "VAV", "2.10"));
  Write(f, "V.nxe", Nxe(kPid, "PVC-100", "VAV", "2.10", 2048));
  ImageFileCatalog catalog;
  catalog.setImageFolder(f);
  const auto set = catalog.ImageFilesInfoByName("V.nxe");
  ASSERT_TRUE(set);
  QFile nxe(f + "/V.nxe");
  ASSERT_TRUE(nxe.open(QIODevice::ReadOnly));
  const QByteArray bytes = nxe.readAll();
  nxe.close();
  // For a set that has not changed, the check returns the exact bytes of the named file.
  EXPECT_EQ(set->CheckUnchanged(f + "/V.nxe"), bytes);
  EXPECT_EQ(set->CheckUnchanged(f + "/./V.nxe"), bytes) << "the same file by another spelling";
  // A path outside the set, or an empty one, yields an empty result instead of an error.
  EXPECT_FALSE(set->CheckUnchanged(f + "/W.nxe")) << "not one of the set's files";
  EXPECT_FALSE(set->CheckUnchanged(QString()));
  // A file of the set changed: refused, whichever file was asked for.
  Write(f, "V.xif", Xif(kPid, "PVC-100", "VAV", "2.20"));
  // Rewriting V.xif with another revision makes even a check of V.nxe throw, and the message names
  // V.xif.
  try {
    (void)set->CheckUnchanged(f + "/V.nxe");
    ADD_FAILURE() << "a changed set passed the check";
  } catch (const platform::Error& e) {
    EXPECT_TRUE(e.description().startsWith("The image file V.xif")) << e.description().toStdString();
  }
}
