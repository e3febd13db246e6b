/*
 * Tests program lookup and plug-in lookup through PlugInServer and PIDInfoGlobal: the default demo
 * catalogue, a small written catalogue, malformed catalogues, and reading again after a change.
 * Every test after the first sets its own file through UseCatalogFile before asking anything.
 * Failures are checked both ways: GetPlugIn must give nullptr while GetProgramIdInfo must raise
 * error 321 naming the file.
 */
#include "outside/plugins/plugin_server.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace plugins;

namespace {

QString writeCatalog(const QByteArray& text) {
  const QString path = platform::testing::MakeTempFolder("plugins") + "/catalog.json";
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  return path;
}

// Three programs: one whose lower-case ID and "vav" still reach plug-in "Vav", one naming an
// unlisted plug-in, and one naming none.
const QByteArray kSmall = R"({"format": 1,
  "plugIns": [{"id": "Vav", "name": "VAV plug-in", "helpFile": "vav.chm"}],
  "programs": [
    {"programId": "99f3a75202030410", "deviceType": "PVC-100 VAV Controller", "firmwareRev": "2.10",
     "displayName": "PVC-100", "plugIn": "vav", "items": {"Model": "PVC-100"}},
    {"programId": "99F3A75209090990", "deviceType": "Retired box", "plugIn": "Gone"},
    {"programId": "99F3A75209090991", "deviceType": "No plug-in"}]})";

}  // namespace

TEST(PlugInServer, TheDemoCatalogueServesTheMakersDemoProgramsOnly) {
  PlugInServer server;
  EXPECT_NE(server.GetPlugIn("99F3A75202030410"), nullptr);
  EXPECT_NE(server.GetPlugIn("99F3A75205030420"), nullptr);
  // Not in the demo catalogue, so no plug-in.
  EXPECT_EQ(server.GetPlugIn("8000010A12030401"), nullptr);  // another maker's room sensor
}

TEST(PlugInServer, ProgramInformationAndPlugInsFollowTheCatalogue) {
  UseCatalogFile(writeCatalog(kSmall));
  // Asked in upper case though the catalogue wrote it in lower case.
  auto info = PIDInfoGlobal::GetProgramIdInfo("99F3A75202030410", "");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->DeviceType(), "PVC-100 VAV Controller");
  EXPECT_EQ(info->FirmwareRev(), "2.10");
  EXPECT_EQ(info->DisplayName(), "PVC-100");
  EXPECT_TRUE(info->HasPlugIn());
  EXPECT_EQ(info->Item("model").Value(), "PVC-100");
  EXPECT_EQ(info->Item("DeviceType").Value(), "PVC-100 VAV Controller");
  // An alias of DeviceType.
  EXPECT_EQ(info->Item("DeviceTypeEx").Value(), "PVC-100 VAV Controller");  // the new-file dialog's default columns
  EXPECT_EQ(info->Item("FirmRev").Value(), "2.10");
  EXPECT_EQ(info->Item("nothing").Value(), "");
  auto plugIn = PIDInfoGlobal::GetPlugInInfo(info);
  ASSERT_NE(plugIn, nullptr);
  EXPECT_EQ(plugIn->Id(), "Vav");
  EXPECT_EQ(plugIn->HelpFile(), "vav.chm");
  EXPECT_EQ(plugIn->ProgramIdInfo()->DisplayName(), "PVC-100");

  // Known programs without a plug-in (none named, or one that is not listed).
  for (const char* id : {"99F3A75209090990", "99F3A75209090991"}) {
    auto known = PIDInfoGlobal::GetProgramIdInfo(id);
    ASSERT_NE(known, nullptr) << id;
    EXPECT_FALSE(known->HasPlugIn()) << id;
    EXPECT_EQ(PIDInfoGlobal::GetPlugInInfo(known), nullptr) << id;
    EXPECT_EQ(PlugInServer().GetPlugIn(id), nullptr) << id;
  }
  EXPECT_EQ(PIDInfoGlobal::GetProgramIdInfo("0000000000000000"), nullptr);
  EXPECT_EQ(PIDInfoGlobal::GetProgramIdInfo(""), nullptr);
}

TEST(PlugInServer, AnyFailureCountsAsNoPlugIn) {
  // Each case breaks one rule: bad JSON, a format other than 1, a non-hex digit, the same ID in
  // two cases, and a non-text item.
  const std::pair<const char*, QByteArray> cases[] = {
      {"not JSON", "{\"format\": 1, \"programs\": ["},
      {"wrong format", R"({"format": 2, "programs": []})"},
      {"bad program id", R"({"format": 1, "programs": [{"programId": "99F3A7520203041G"}]})"},
      {"twice", R"({"format": 1, "programs": [{"programId": "99F3A75202030410"}, {"programId": "99f3a75202030410"}]})"},
      {"item not text", R"({"format": 1, "programs": [{"programId": "99F3A75202030410", "items": {"a": 1}}]})"},
  };
  for (const auto& [what, text] : cases) {
    const QString path = writeCatalog(text);
    UseCatalogFile(path);
    // GetPlugIn swallows the error; GetProgramIdInfo below must raise it.
    EXPECT_EQ(PlugInServer().GetPlugIn("99F3A75202030410"), nullptr) << what;
    try {
      PIDInfoGlobal::GetProgramIdInfo("99F3A75202030410");
      ADD_FAILURE() << what << ": no error";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 321) << what;
      EXPECT_TRUE(e.description().contains(path)) << what << ": " << e.description().toStdString();
    }
  }
  // A missing file also gives no plug-in rather than an error.
  UseCatalogFile(platform::testing::MakeTempFolder("none") + "/missing.json");
  EXPECT_EQ(PlugInServer().GetPlugIn("99F3A75202030410"), nullptr);
}

TEST(PlugInServer, AChangedCatalogueIsReadAgain) {
  const QString path = writeCatalog(kSmall);
  UseCatalogFile(path);
  ASSERT_NE(PlugInServer().GetPlugIn("99F3A75202030410"), nullptr);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The new text is a different length, so the size check sees the change even if the timestamp
  // does not move.
  f.write(R"({"format": 1, "programs": [{"programId": "99F3A75202030410", "deviceType": "changed and longer"}]})");
  f.close();
  // The program now names no plug-in, so nullptr shows the new catalogue was read.
  EXPECT_EQ(PlugInServer().GetPlugIn("99F3A75202030410"), nullptr);
  EXPECT_EQ(PIDInfoGlobal::GetProgramIdInfo("99F3A75202030410")->DeviceType(), "changed and longer");
}
