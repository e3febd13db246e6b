#include "outside/plugins/pcf_header.h"
#include "outside/plugins/plugin_server.h"
#include "outside/plugins/tests/pcf_files.h"
#include "outside/plugins/vav_plugin.h"
#include "platform/error.h"
#include "platform/testing/file_system_cases.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plugins;
using namespace pluginstest;
using platform::testing::WriteAll;

namespace {

const vav::Model& Cooling() { return *vav::Model::Find("pvc-100"); }

TEST(VavConfiguration, AHeaderAloneHoldsTheDefaultsAndTheBodyIsWrittenBackWithTheHeader) {
  const QByteArray header = Header(kCooling);
  auto c = vav::Configuration::Parse(header + "\n", Cooling(), "f");
  ASSERT_EQ(c.lines().size(), Cooling().values.size());
  EXPECT_EQ(c.text("MinAirflow"), "200");
  EXPECT_EQ(c.text("kfactor"), "1.000");
  EXPECT_FALSE(c.modified());

  // Values written in their own form, other names kept in place, comments
  // and blank lines dropped; a version-2 header is kept whole.
  const QByteArray longHeader = Header(kReheat, "Brind", 175);
  auto d = vav::Configuration::Parse(longHeader + "PalixVAV 1\r\n# mine\r\n\r\nmaxairflow = 950.4\r\nFuture=abc\r\n",
                                     Cooling(), "f");
  EXPECT_EQ(d.text("MaxAirflow"), "950");
  EXPECT_EQ(d.lines()[0].name, "MaxAirflow");
  EXPECT_EQ(d.lines()[1].name, "Future");
  EXPECT_EQ(d.lines()[1].definition, -1);
  EXPECT_TRUE(d.body().startsWith("PalixVAV 1\nMaxAirflow=950\nFuture=abc\nMinAirflow=200\n"));

  const QString path = platform::testing::MakeTempFolder("vav") + "/a.pcf";
  ASSERT_FALSE(WritePcf(path, longHeader).isEmpty());
  ASSERT_TRUE(d.setValue("MinAirflow", "150"));
  EXPECT_TRUE(d.modified());
  d.Save(path);
  EXPECT_FALSE(d.modified());
  const QByteArray saved = ReadAll(path);
  EXPECT_TRUE(saved.startsWith(longHeader + "PalixVAV 1\nMaxAirflow=950\nFuture=abc\nMinAirflow=150\n"));
  EXPECT_EQ(vav::Configuration::Read(path, Cooling()).text("MinAirflow"), "150");
}

TEST(VavConfiguration, BadBodiesAreRefusedNamingTheLine) {
  const std::pair<QByteArray, const char*> cases[] = {
      {"Other 1\nMinAirflow=1\n", "line 1"},
      {"PalixVAV 2\n", "line 1"},
      {"PalixVAV 1\nMinAirflow\n", "line 2"},
      {"PalixVAV 1\n=5\n", "line 2"},
      {"PalixVAV 1\nMinAirflow=1\nminairflow=2\n", "line 3"},
      {"PalixVAV 1\n\nMaxAirflow=lots\n", "line 3"},
      {"PalixVAV 1\nMaxAirflow=5001\n", "line 2"},
      {"PalixVAV 1\nDamperDirection=-1\n", "line 2"},
  };
  for (const auto& [body, line] : cases) {
    try {
      vav::Configuration::Parse(Header(kCooling) + body, Cooling(), "the-file");
      ADD_FAILURE() << body.constData() << ": accepted";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 321) << body.constData();
      EXPECT_TRUE(e.description().contains("the-file")) << e.description().toStdString();
      EXPECT_TRUE(e.description().contains(line)) << e.description().toStdString();
    }
  }
  // Not a configuration file at all.
  EXPECT_THROW(vav::Configuration::Parse(QByteArray(200, 'x'), Cooling(), "f"), platform::Error);
}

TEST(VavConfiguration, ARefusedChangeKeepsTheValueAndAFailedSaveKeepsTheOldFile) {
  auto c = vav::Configuration::Parse(Header(kCooling) + "\n", Cooling(), "f");
  QString why;
  EXPECT_FALSE(c.setValue("MinAirflow", "-5", &why));
  EXPECT_TRUE(why.contains("Minimum airflow setpoint")) << why.toStdString();
  EXPECT_FALSE(c.setValue("MinAirflow", "many", &why));
  EXPECT_FALSE(c.setValue("Nothing", "1", &why));
  EXPECT_EQ(c.text("MinAirflow"), "200");
  EXPECT_FALSE(c.modified());
  // The minimum airflow stays at most the maximum, from either side.
  EXPECT_FALSE(c.setValue("MinAirflow", "900", &why));
  EXPECT_EQ(why, "Minimum airflow setpoint must be <= Maximum airflow setpoint: 900 is above 800 cfm.");
  EXPECT_FALSE(c.setValue("maxairflow", "150.2", &why));
  EXPECT_EQ(why, "Minimum airflow setpoint must be <= Maximum airflow setpoint: 200 is above 150 cfm.");
  EXPECT_EQ(c.text("MinAirflow"), "200");
  EXPECT_EQ(c.text("MaxAirflow"), "800");
  EXPECT_FALSE(c.modified());
  ASSERT_TRUE(c.setValue("MinAirflow", "800", &why));
  ASSERT_TRUE(c.setValue("MinAirflow", "200", &why));

  const QString folder = platform::testing::MakeTempFolder("vav");
  const QString path = WritePcf(folder + "/a.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=100\n");
  ASSERT_TRUE(c.setValue("MinAirflow", "300"));
  const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  // The new file cannot be made beside the old one (root too is held to the
  // folder's permission bits here).
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    platform::testing::PermissionsChecked checked;
    ASSERT_FALSE(QFile(folder + "/probe").open(QIODevice::WriteOnly));
    try {
      c.Save(path);
      ADD_FAILURE() << "saved";
    } catch (const platform::Error& e) {
      // The system's reason stands after the file's name.
      const QString start = "Path/File access error: '" + path + "': ";
      EXPECT_TRUE(e.description().startsWith(start)) << e.description().toStdString();
      EXPECT_GT(e.description().size(), start.size() + 3) << e.description().toStdString();
    }
  }
  QFile::setPermissions(folder, writable);
  EXPECT_TRUE(ReadAll(path).endsWith("MinAirflow=100\n"));
  EXPECT_TRUE(c.modified());
}

TEST(VavConfiguration, WhatWasReadIsWhatIsSaved) {
  const QString folder = platform::testing::MakeTempFolder("vav");
  // Names the model does not know, with their values, as another program
  // may have written them; each goes back byte for byte.
  const QByteArray kept[] = {
      "Caf\xE9=1",               // a Latin-1 name
      "Zone=Salle \xE0 manger",  // a Latin-1 value
      "Caf\xE8=2",               // another Latin-1 name, not the same name
      "Ort=K\xC3\xBC"
      "che",                 // UTF-8
      "Bytes=\x80\xFF\xC3",  // no text in any encoding
      "Future=nan",          // not one of the model's numbers: kept as text
  };
  QByteArray body = "PalixVAV 1\n";
  for (const QByteArray& line : kept) body += line + "\r\n";
  const QString path = WritePcf(folder + "/a.pcf", Header(kCooling) + body);
  auto c = vav::Configuration::Read(path, Cooling());
  EXPECT_EQ(c.lines()[0].name, QString::fromLatin1("Caf\xE9"));
  EXPECT_EQ(c.lines()[3].text, QString::fromUtf8("K\xC3\xBC"
                                                 "che"));
  ASSERT_TRUE(c.setValue("MinAirflow", "150"));
  c.Save(path);
  QByteArray expected = Header(kCooling) + "PalixVAV 1\n";
  for (const QByteArray& line : kept) expected += line + "\n";
  EXPECT_TRUE(ReadAll(path).startsWith(expected + "MinAirflow=150\n")) << ReadAll(path).toStdString();
  EXPECT_EQ(vav::Configuration::Read(path, Cooling()).body(), c.body());
}

TEST(VavConfiguration, NoNumberIsTakenForAValue) {
  const QStringList notNumbers{"nan", "NaN", "-nan", "inf", "-inf", "+Infinity", "1e999"};
  for (const vav::ValueDefinition& def : Cooling().values) {
    for (const QString& text : notNumbers) {
      SCOPED_TRACE((def.name + "=" + text).toStdString());
      auto c = vav::Configuration::Parse(Header(kCooling) + "\n", Cooling(), "f");
      const QString before = c.text(def.name);
      QString why;
      EXPECT_FALSE(c.setValue(def.name, text, &why));
      EXPECT_TRUE(why.startsWith(def.caption + " must ")) << why.toStdString();
      EXPECT_TRUE(why.contains(QString::number(def.maximum, 'f', def.decimals))) << why.toStdString();
      EXPECT_EQ(c.text(def.name), before);
      EXPECT_FALSE(c.modified());
      try {
        vav::Configuration::Parse(Header(kCooling) + "PalixVAV 1\n" + (def.name + "=" + text).toLatin1() + "\n",
                                  Cooling(), "the-file");
        ADD_FAILURE() << "read";
      } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().startsWith("the-file: body line 2: " + def.caption))
            << e.description().toStdString();
      }
    }
  }
}

TEST(VavConfiguration, APipeOrADeviceNamedAsAFileIsNeverWaitedOn) {
  const QString folder = platform::testing::MakeTempFolder("vav");
  const QString pipe = folder + "/box.pcf";
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  for (const QString& path : {pipe, QString("/dev/zero")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(pcf::ReadHeader(path).version, 0);
    try {
      vav::Configuration::Read(path, Cooling());
      ADD_FAILURE() << "read";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 321);
      EXPECT_TRUE(e.description().startsWith(path + ": the name is not that of a plain file"))
          << e.description().toStdString();
    }
  }
}

// A catalogue of the demo programs, one whose plug-in is listed but not
// built in, and one whose model the VAV plug-in does not know.
class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::testing::MakeTempFolder("server");
    WritePcf(folder_ + "/catalog.json", R"({"format": 1,
      "plugIns": [{"id": "PalixVAV", "helpFile": "vav.chm"}, {"id": "Retired"}],
      "programs": [
        {"programId": "99F3A75202030410", "displayName": "PVC-100", "plugIn": "PalixVAV", "items": {"Model": "PVC-100"}},
        {"programId": "99F3A75205030420", "displayName": "PVC-200H", "plugIn": "PalixVAV", "items": {"Model": "PVC-200H"}},
        {"programId": "99F3A75209030499", "plugIn": "Retired"},
        {"programId": "99F3A75209030498", "plugIn": "PalixVAV", "items": {"Model": "PVC-900"}}]})");
    UseCatalogFile(folder_ + "/catalog.json");
    sub_ = server_.WorkspaceAvailable.subscribe([this](const QString& c) { offered_ << c; });
  }
  std::shared_ptr<const PlugInInfo> infoOf(const char* id) {
    return PIDInfoGlobal::GetPlugInInfo(PIDInfoGlobal::GetProgramIdInfo(id));
  }
  QString folder_;
  PlugInServer server_;
  QStringList offered_;
  platform::Subscription sub_;
};

TEST_F(Server, LoadsTheVavPlugInOffersItsWorkspaceAndRunsAFeatureOnTheFileItCanOpen) {
  const auto info = infoOf("99F3A75205030420");
  ASSERT_TRUE(server_.LoadPlugIn(info, nullptr, true));
  EXPECT_EQ(offered_, QStringList{"PalixVAV.Workspace"});
  EXPECT_EQ(server_.CurrentPlugIn(), info);
  const auto device = server_.CurrentDevicePlugIn();  // kept past the clearing below
  auto* vavPlugIn = dynamic_cast<vav::VavPlugIn*>(device.get());
  ASSERT_NE(vavPlugIn, nullptr);
  EXPECT_TRUE(vavPlugIn->IsReady());
  EXPECT_EQ(vavPlugIn->HelpFile(), "vav.chm");
  const auto features = server_.Features();
  ASSERT_NE(features, nullptr);
  ASSERT_EQ(features->Count(), 2);
  EXPECT_EQ(features->Item(1).Caption(), "Edit &Configuration Values");
  EXPECT_EQ(features->Item(2).Index(), vav::VavPlugIn::Summary);

  // Without a file it can open, a feature does nothing.
  server_.RunFeature(vav::VavPlugIn::EditValues, 0);
  EXPECT_EQ(vavPlugIn->currentFeature(), vav::VavPlugIn::None);
  const QString other = WritePcf(folder_ + "/other.pcf", Header("99F3A75209030499") + "\n");
  const QString notPcf = WritePcf(folder_ + "/text.pcf", QByteArray(300, 'x'));
  EXPECT_FALSE(info->CanOpenFile(other));
  EXPECT_FALSE(info->CanOpenFile(notPcf));
  EXPECT_FALSE(info->CanOpenFile(folder_ + "/missing.pcf"));

  // Any VAV program's file is the plug-in's to open.
  const QString file = WritePcf(folder_ + "/box.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=123\n");
  ASSERT_TRUE(info->CanOpenFile(file));
  server_.SetWorkspaceCaption("Builder - PVC-200H", 1);
  server_.RunFeature(vav::VavPlugIn::Summary, 0);
  EXPECT_EQ(vavPlugIn->currentFeature(), vav::VavPlugIn::Summary);
  EXPECT_EQ(vavPlugIn->caption(), "Builder - PVC-200H");
  EXPECT_TRUE(vavPlugIn->SummaryText().contains("File: box.pcf"));
  EXPECT_TRUE(vavPlugIn->problem().isEmpty()) << vavPlugIn->problem().toStdString();

  // A change is written to the file at once; a refused one is explained.
  EXPECT_TRUE(vavPlugIn->setValue("MinAirflow", "140"));
  EXPECT_TRUE(ReadAll(file).contains("\nMinAirflow=140\n"));
  EXPECT_FALSE(vavPlugIn->setValue("MinAirflow", "-1"));
  EXPECT_FALSE(vavPlugIn->problem().isEmpty());

  server_.ClearWorkspace();
  EXPECT_EQ(vavPlugIn->configuration(), nullptr);
  EXPECT_EQ(server_.CurrentDevicePlugIn(), nullptr);
  EXPECT_EQ(server_.Features(), nullptr);
  ASSERT_TRUE(server_.LoadPlugIn(info, nullptr, true));
  server_.Shutdown();
  EXPECT_EQ(server_.CurrentPlugIn(), nullptr);
  EXPECT_EQ(server_.Features(), nullptr);
  EXPECT_FALSE(server_.LoadPlugIn(info, nullptr, true));
}

TEST_F(Server, APlugInThatIsNotBuiltInFailsToLoadAndAnUnknownModelIsNotReady) {
  ASSERT_TRUE(server_.LoadPlugIn(infoOf("99F3A75202030410"), nullptr, false));
  EXPECT_TRUE(offered_.isEmpty());  // not asked to offer

  const auto retired = infoOf("99F3A75209030499");
  ASSERT_NE(retired, nullptr);
  EXPECT_FALSE(server_.LoadPlugIn(retired, nullptr, true));
  EXPECT_EQ(server_.CurrentPlugIn(), nullptr);  // the one loaded before is gone too
  EXPECT_EQ(server_.CurrentDevicePlugIn(), nullptr);
  EXPECT_FALSE(server_.LoadPlugIn(nullptr, nullptr, true));

  ASSERT_TRUE(server_.LoadPlugIn(infoOf("99F3A75209030498"), nullptr, true));
  auto* status = dynamic_cast<PlugInStatus*>(server_.CurrentDevicePlugIn().get());
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->IsReady());
}

TEST_F(Server, AMinimumAboveItsMaximumIsToldWhenTheFileIsOpened) {
  const auto info = infoOf("99F3A75202030410");
  ASSERT_TRUE(server_.LoadPlugIn(info, nullptr, true));
  auto* vavPlugIn = dynamic_cast<vav::VavPlugIn*>(server_.CurrentDevicePlugIn().get());
  const QString order = "Minimum airflow setpoint must be <= Maximum airflow setpoint: 900 is above 800 cfm.";
  const QString file =
      WritePcf(folder_ + "/box.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=900\nMaxAirflow=800\n");
  ASSERT_TRUE(info->CanOpenFile(file));
  server_.RunFeature(vav::VavPlugIn::EditValues, 0);
  ASSERT_NE(vavPlugIn->configuration(), nullptr);
  EXPECT_EQ(vavPlugIn->problem(), order);
  // A change that leaves the order broken still says so; one that mends it clears it.
  EXPECT_TRUE(vavPlugIn->setValue("KFactor", "2"));
  EXPECT_EQ(vavPlugIn->problem(), order);
  EXPECT_TRUE(vavPlugIn->setValue("MinAirflow", "700"));
  EXPECT_TRUE(vavPlugIn->problem().isEmpty()) << vavPlugIn->problem().toStdString();
}

TEST_F(Server, AFileTheFeatureCannotReadIsReportedInTheWorkspace) {
  const auto info = infoOf("99F3A75202030410");
  ASSERT_TRUE(server_.LoadPlugIn(info, nullptr, true));
  const QString file = WritePcf(folder_ + "/bad.pcf", Header(kCooling) + "\nPalixVAV 1\nMaxAirflow=9999\n");
  ASSERT_TRUE(info->CanOpenFile(file));
  server_.RunFeature(vav::VavPlugIn::EditValues, 0);
  auto* vavPlugIn = dynamic_cast<vav::VavPlugIn*>(server_.CurrentDevicePlugIn().get());
  EXPECT_EQ(vavPlugIn->configuration(), nullptr);
  EXPECT_TRUE(vavPlugIn->problem().startsWith("Error 321")) << vavPlugIn->problem().toStdString();
  EXPECT_FALSE(vavPlugIn->setValue("MaxAirflow", "900"));
  EXPECT_TRUE(ReadAll(file).endsWith("MaxAirflow=9999\n"));
}

// Two copies of the builder on one file: each change is made on the file as
// the other left it, and what was found there is told.
TEST_F(Server, TwoCopiesOnOneFileLoseNeitherChangeAndTellWhatTheOtherSet) {
  const auto info = infoOf("99F3A75202030410");
  const QString file = WritePcf(folder_ + "/box.pcf", Header(kCooling) + "\nPalixVAV 1\nMinAirflow=200\n");
  vav::VavPlugIn first(*info);
  vav::VavPlugIn second(*info);
  first.RunFeature(vav::VavPlugIn::EditValues, file);
  second.RunFeature(vav::VavPlugIn::EditValues, file);

  ASSERT_TRUE(first.setValue("KFactor", "2.5"));
  EXPECT_TRUE(first.problem().isEmpty()) << first.problem().toStdString();
  ASSERT_TRUE(second.setValue("MinAirflow", "300"));
  const QByteArray both = ReadAll(file);
  EXPECT_TRUE(both.contains("\nKFactor=2.500\n")) << both.constData();
  EXPECT_TRUE(both.contains("\nMinAirflow=300\n")) << both.constData();
  EXPECT_EQ(second.configuration()->text("KFactor"), "2.500");
  EXPECT_EQ(second.problem(),
            "box.pcf had been changed by another program since it was read here: it was read again, and the changes "
            "made here were made on it. Taken from the file: Flow sensor K-factor 2.500.");

  // The same value set in both: the later one is written, and told over what.
  ASSERT_TRUE(first.setValue("KFactor", "3"));
  ASSERT_TRUE(second.setValue("KFactor", "4"));
  EXPECT_TRUE(ReadAll(file).contains("\nKFactor=4.000\n"));
  EXPECT_TRUE(
      second.problem().endsWith("Set here over the other program's value: Flow sensor K-factor (3.000 there, "
                                "4.000 now)."))
      << second.problem().toStdString();

  // A change that no longer fits the file as the other left it is not made.
  ASSERT_TRUE(first.setValue("MaxAirflow", "350"));
  EXPECT_FALSE(second.setValue("MinAirflow", "400"));
  EXPECT_TRUE(
      second.problem().contains("Taken from the file: Maximum airflow setpoint 350 cfm. Not made: Minimum "
                                "airflow setpoint must be <= Maximum airflow setpoint"))
      << second.problem().toStdString();
  const QByteArray last = ReadAll(file);
  EXPECT_TRUE(last.contains("\nMinAirflow=300\n") && last.contains("\nMaxAirflow=350\n")) << last.constData();
  EXPECT_EQ(second.configuration()->text("MinAirflow"), "300");

  // A value both set alike was set over nothing.
  ASSERT_TRUE(first.setValue("KFactor", "5"));
  ASSERT_TRUE(second.setValue("KFactor", "5"));
  EXPECT_EQ(second.problem(),
            "box.pcf had been changed by another program since it was read here: it was read again, and the changes "
            "made here were made on it.");
  EXPECT_TRUE(ReadAll(file).contains("\nKFactor=5.000\n"));
}

// Another copy's change comes between this copy's read of the file and its
// write: it waits for the lock and, not had, is kept in that copy and told,
// then written on this copy's version with the next change. A copy that
// opened the file through a link in another folder takes the same lock.
TEST_F(Server, AChangeOfAnotherCopyWhileOneIsWrittenIsMadeOnItNeverLost) {
  const auto info = infoOf("99F3A75202030410");
  const QString file = WritePcf(folder_ + "/box.pcf", Header(kCooling) + "\n");
  const QString link = platform::testing::MakeTempFolder("elsewhere") + "/box.pcf";
  ASSERT_TRUE(QFile::link(file, link));
  vav::VavPlugIn first(*info);
  vav::VavPlugIn second(*info);
  first.RunFeature(vav::VavPlugIn::EditValues, link);
  second.RunFeature(vav::VavPlugIn::EditValues, file);
  bool secondWrote = false;
  platform::Subscription between =
      first.ReadAgain.subscribe([&] { secondWrote = second.setValue("MinAirflow", "300"); });
  ASSERT_TRUE(first.setValue("KFactor", "2.5"));
  between.reset();
  EXPECT_FALSE(secondWrote);
  EXPECT_TRUE(second.problem().startsWith(
      "box.pcf could not be locked before the change was written over it, so it was not written (it is kept here and "
      "written with the next change): " +
      QFileInfo(file).canonicalFilePath() + ".lock is held by another"))
      << second.problem().toStdString();
  EXPECT_EQ(second.configuration()->text("MinAirflow"), "300");

  ASSERT_TRUE(second.setValue("DuctArea", "1.5"));
  const auto there = vav::Configuration::Read(file, Cooling());
  for (const char* name : {"KFactor", "MinAirflow", "DuctArea"})
    EXPECT_EQ(there.text(name), second.configuration()->text(name)) << name;
  EXPECT_EQ(there.text("KFactor"), "2.500");
  EXPECT_EQ(there.text("MinAirflow"), "300");
  EXPECT_FALSE(QFileInfo::exists(file + ".lock")) << "the lock file goes with the write";
  EXPECT_FALSE(QFileInfo::exists(link + ".lock"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A lock that cannot be made writes nothing; the change is kept and written
// once the lock can be had.
TEST_F(Server, AFolderThatTakesNoLockFileWritesNothingAndKeepsTheChange) {
  const auto info = infoOf("99F3A75202030410");
  const QString folder = platform::testing::MakeTempFolder("vav");
  const QString file = WritePcf(folder + "/box.pcf", Header(kCooling) + "\n");
  vav::VavPlugIn plugIn(*info);
  plugIn.RunFeature(vav::VavPlugIn::EditValues, file);
  const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    platform::testing::PermissionsChecked checked;
    EXPECT_FALSE(plugIn.setValue("KFactor", "2"));
  }
  QFile::setPermissions(folder, writable);
  EXPECT_TRUE(
      plugIn.problem().startsWith("box.pcf could not be locked before the change was written over it, so it "
                                  "was not written (it is kept here and written with the next change): "))
      << plugIn.problem().toStdString();
  EXPECT_TRUE(plugIn.problem().contains(QString::fromLocal8Bit(std::strerror(EACCES))))
      << plugIn.problem().toStdString();
  EXPECT_EQ(ReadAll(file), Header(kCooling) + "\n");
  EXPECT_EQ(plugIn.configuration()->text("KFactor"), "2.000");

  // Writes cut off earlier (the program killed) left their temporaries, one
  // under the writer's first name, one under a name drawn when the first
  // ones were taken: the next write, under the lock, removes them, and
  // nothing else.
  WriteAll(folder + "/box.pcf.saving-000000", "cut off");
  WriteAll(folder + "/box.pcf.saving-LPzPD3", "cut off");
  WriteAll(folder + "/box.pcf.LPzPD3", "another program's");
  ASSERT_TRUE(plugIn.setValue("DuctArea", "1.5"));
  const auto there = vav::Configuration::Read(file, Cooling());
  EXPECT_EQ(there.text("KFactor"), "2.000");
  EXPECT_EQ(there.text("DuctArea"), "1.500");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"box.pcf", "box.pcf.LPzPD3"}));
}

// A folder whose file system gives no locks (a share without lock service):
// each change is written once the file has been read again, another copy's
// change made meanwhile stays, the technician is told once, and nothing but
// the file is left in the folder (no lock file made for the lock not had).
// A lock file that was there before (another computer's holder) stays, and
// so does a temporary of the file's that another copy is writing meanwhile,
// whose place over the file then goes through: without the lock no write can
// tell it from one cut off. With no refusal the same changes are written
// under the lock, untold, and a temporary found then was cut off and goes.
TEST_F(Server, AFolderThatGivesNoLocksHasEachChangeWrittenAndNothingLeftBeside) {
  const auto info = infoOf("99F3A75202030410");
  // EINVAL too: some file systems refuse the lock call so.
  for (const int refusal : {ENOLCK, EIO, EINVAL, 0}) {
    SCOPED_TRACE(refusal);
    const QString folder = platform::testing::MakeTempFolder("nolocks");
    const QString file = WritePcf(folder + "/box.pcf", Header(kCooling) + "\n");
    std::optional<platform::testing::ScopedKernelLockRefusal> refused;
    if (refusal != 0) refused.emplace(refusal);
    vav::VavPlugIn plugIn(*info);
    vav::VavPlugIn other(*info);
    plugIn.RunFeature(vav::VavPlugIn::EditValues, file);
    other.RunFeature(vav::VavPlugIn::EditValues, file);
    ASSERT_TRUE(plugIn.setValue("KFactor", "2")) << plugIn.problem().toStdString();
    const QString note = refusal == 0 ? QString()
                                      : "The folder of box.pcf gives no locks (" +
                                            QString::fromLocal8Bit(std::strerror(refusal)) +
                                            "): each change is written once the file has been read again, but one "
                                            "another copy writes at the same moment may be lost.";
    EXPECT_EQ(plugIn.problem(), note);
    EXPECT_EQ(vav::Configuration::Read(file, Cooling()).text("KFactor"), "2.000");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"box.pcf"});

    // Told once: the next change of the file is written untold; the other
    // copy's change is made on this one's.
    ASSERT_TRUE(plugIn.setValue("DuctArea", "1.5"));
    EXPECT_EQ(plugIn.problem(), "");
    ASSERT_TRUE(other.setValue("MinAirflow", "300"));
    EXPECT_TRUE(other.problem().startsWith("box.pcf had been changed by another program"))
        << other.problem().toStdString();
    EXPECT_TRUE(other.problem().endsWith(note)) << other.problem().toStdString();
    const QByteArray count("\x05\0\0\0\0\0\0\0", 8);
    WriteAll(folder + "/box.pcf.lock", count);
    const QString writing = folder + "/box.pcf.saving-000000";
    const QByteArray theirs = Header(kCooling) + "\nKFactor=9.000\n";
    WriteAll(writing, theirs);
    ASSERT_TRUE(plugIn.setValue("KFactor", "3"));
    const auto there = vav::Configuration::Read(file, Cooling());
    EXPECT_EQ(there.text("KFactor"), "3.000");
    EXPECT_EQ(there.text("DuctArea"), "1.500");
    EXPECT_EQ(there.text("MinAirflow"), "300");
    const QStringList left = refusal != 0 ? QStringList{"box.pcf", "box.pcf.lock", "box.pcf.saving-000000"}
                                          : QStringList{"box.pcf"};
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
    if (refusal != 0) {
      EXPECT_EQ(ReadAll(folder + "/box.pcf.lock"), count) << "another's lock file stays";
      ASSERT_EQ(std::rename(QFile::encodeName(writing).constData(), QFile::encodeName(file).constData()), 0)
          << "the other copy's write lost its temporary: " << std::strerror(errno);
      EXPECT_EQ(ReadAll(file), theirs);
    }
  }
}

// Two copies in two processes, each changing a value of its own as fast as
// it can: every change of both ends in the file. A change lost under the
// other's write would come back with its copy's next change as set over
// the other program's value.
TEST_F(Server, TwoCopiesInTwoProcessesChangingValuesAtOnceLoseNoChange) {
  const auto info = infoOf("99F3A75202030410");
  const QString file = WritePcf(folder_ + "/box.pcf", Header(kCooling) + "\n");
  constexpr int kChanges = 50;
  // What went wrong in one copy; "" when nothing did.
  const auto changeAgainAndAgain = [&](const QString& name, double from) -> QString {
    vav::VavPlugIn copy(*info);
    copy.RunFeature(vav::VavPlugIn::EditValues, file);
    for (int i = 1; i <= kChanges; ++i) {
      const QString text = QString::number(from + i * 0.001, 'f', 3);
      // A lock held past the wait (a write slowed by a busy disk) keeps the
      // change, which is then written again as a technician would.
      bool written = copy.setValue(name, text);
      for (int again = 0; !written && again < 5 && copy.problem().startsWith("box.pcf could not be locked"); ++again)
        written = copy.setValue(name, text);
      if (!written) return name + " " + text + " not written: " + copy.problem();
      if (copy.problem().contains("Set here over")) return name + " " + text + ": " + copy.problem();
      if (copy.configuration()->text(name) != text)
        return name + " " + text + " shown as " + copy.configuration()->text(name);
    }
    return QString();
  };
  int go[2];
  int told[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(told), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char c = 0;
    if (read(go[0], &c, 1) != 1) _exit(1);
    const QByteArray wrong = changeAgainAndAgain("DuctArea", 0.1).toUtf8();
    (void)!write(told[1], wrong.constData(), size_t(wrong.size()));
    _exit(0);
  }
  // Ended however the checks go.
  struct Ender {
    pid_t pid;
    int* pipes[2];
    int status = -1;
    ~Ender() {
      if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      for (int* p : pipes) {
        close(p[0]);
        close(p[1]);
      }
    }
  } ender{pid, {go, told}};
  close(told[1]);
  told[1] = -1;
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_EQ(changeAgainAndAgain("KFactor", 1.0), "");
  QByteArray childWrong;
  char buffer[512];
  for (ssize_t n; (n = read(told[0], buffer, sizeof buffer)) > 0;) childWrong.append(buffer, n);
  ASSERT_EQ(waitpid(pid, &ender.status, 0), pid);
  EXPECT_TRUE(WIFEXITED(ender.status) && WEXITSTATUS(ender.status) == 0) << ender.status;
  EXPECT_EQ(childWrong, "");
  const auto there = vav::Configuration::Read(file, Cooling());
  EXPECT_EQ(there.text("KFactor"), QString::number(1.0 + kChanges * 0.001, 'f', 3));
  EXPECT_EQ(there.text("DuctArea"), QString::number(0.1 + kChanges * 0.001, 'f', 3));
}

// A file unreadable a moment, gone or no longer a configuration file is
// not written over, and the technician is told that nothing was written.
TEST_F(Server, AFileThatCannotBeReadAgainIsNotWrittenOver) {
  const auto info = infoOf("99F3A75202030410");
  const QString file = WritePcf(folder_ + "/box.pcf", Header(kCooling) + "\n");
  vav::VavPlugIn plugIn(*info);
  plugIn.RunFeature(vav::VavPlugIn::EditValues, file);
  ASSERT_NE(plugIn.configuration(), nullptr);
  const auto notWritten = [](const QString& why) {
    return "box.pcf could not be read again before the change was written over it (" + why +
           "), so nothing was written: the change is kept here and written with the next change.";
  };
  {
    const platform::testing::ScopedKernelLockRefusal refused(ENOLCK);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    platform::testing::PermissionsChecked checked;
    EXPECT_FALSE(plugIn.setValue("KFactor", "2"));
  }
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_EQ(plugIn.problem(),
            notWritten("Path/File access error: '" + file + "': " + QString::fromLocal8Bit(std::strerror(EACCES))));
  EXPECT_EQ(ReadAll(file), Header(kCooling) + "\n");
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(plugIn.setValue("KFactor", "2"));
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(plugIn.problem(), notWritten("File not found: '" + file + "'"));

  WritePcf(file, "another program's notes");
  EXPECT_FALSE(plugIn.setValue("KFactor", "3"));
  EXPECT_EQ(ReadAll(file), "another program's notes");
  EXPECT_EQ(plugIn.configuration()->text("KFactor"), "3.000") << "kept in the workspace";
}

}  // namespace
