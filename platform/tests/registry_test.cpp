#include "platform/error.h"
#include "platform/registry.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using platform::Hive;
using platform::RegistryStore;
using platform::RegValue;

namespace {

QString FreshFile() { return platform::testing::MakeTempFolder("reg") + "/registry.json"; }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

}  // namespace

TEST(Registry, NamesIgnoreCaseKeepTheirCaseAndEnumerateInCreationOrder) {
  RegistryStore store(FreshFile());
  EXPECT_TRUE(store.CreateKey(Hive::HKLM, "Software\\Holmak\\Zeta"));
  EXPECT_FALSE(store.CreateKey(Hive::HKLM, "SOFTWARE\\holmak\\zeta"));
  store.SetString(Hive::HKLM, "software\\HOLMAK\\Alpha", "Path", "/opt");
  store.SetString(Hive::HKLM, "Software\\Holmak\\Mid", "x", "1");

  EXPECT_TRUE(store.KeyExists(Hive::HKLM, "SOFTWARE\\HOLMAK"));
  EXPECT_FALSE(store.KeyExists(Hive::HKCU, "Software\\Holmak")) << "hives are separate";
  EXPECT_EQ(store.SubKeys(Hive::HKLM, ""), QStringList({"Software"}));
  EXPECT_EQ(store.SubKeys(Hive::HKLM, "software\\holmak"), QStringList({"Zeta", "Alpha", "Mid"}));

  store.SetDword(Hive::HKLM, "Software\\Holmak\\Alpha", "zCount", 7);
  store.SetString(Hive::HKLM, "Software\\Holmak\\Alpha", "", "default text");
  store.SetString(Hive::HKLM, "Software\\Holmak\\Alpha", "PATH", "/usr");  // replaces, keeps name and place
  EXPECT_EQ(store.ValueNames(Hive::HKLM, "Software\\Holmak\\Alpha"), QStringList({"Path", "zCount", ""}));
  EXPECT_EQ(store.StringValue(Hive::HKLM, "Software\\Holmak\\Alpha", "path"), "/usr");
  EXPECT_EQ(store.StringValue(Hive::HKLM, "Software\\Holmak\\Alpha", ""), "default text");
  EXPECT_EQ(store.StringValue(Hive::HKLM, "Software\\Holmak\\Mid", "", "none"), "none");
  EXPECT_EQ(store.StringValue(Hive::HKLM, "Software\\Nowhere", "x"), "");
  EXPECT_TRUE(store.SubKeys(Hive::HKLM, "Software\\Nowhere").isEmpty());
}

TEST(Registry, TypesSurviveAFreshStore) {
  const QString file = FreshFile();
  {
    RegistryStore store(file);
    store.SetDword(Hive::HKCU, "K", "Big", 4294967295u);
    store.SetDword(Hive::HKCU, "K", "Zero", 0);
    store.SetString(Hive::HKCU, "K", "Digits", "42");
  }
  RegistryStore fresh(file);
  EXPECT_EQ(fresh.Value(Hive::HKCU, "k", "big"), std::optional<RegValue>(quint32{4294967295u}));
  EXPECT_EQ(fresh.DwordValue(Hive::HKCU, "K", "Zero"), std::optional<quint32>(0));
  EXPECT_EQ(fresh.StringValue(Hive::HKCU, "K", "Big"), "4294967295");
  EXPECT_EQ(fresh.Value(Hive::HKCU, "K", "Digits"), std::optional<RegValue>(QString("42")));
  EXPECT_EQ(fresh.DwordValue(Hive::HKCU, "K", "Digits"), std::nullopt);
  EXPECT_EQ(fresh.Value(Hive::HKCU, "K", "Missing"), std::nullopt);
}

TEST(Registry, DeleteKeyTakesEverythingBelowAndDeleteValueOnlyItsValue) {
  RegistryStore store(FreshFile());
  store.SetString(Hive::HKCR, "A\\B\\C", "v", "1");
  store.SetString(Hive::HKCR, "A", "keep", "2");
  store.SetString(Hive::HKCR, "A2", "v", "3");
  EXPECT_TRUE(store.DeleteValue(Hive::HKCR, "a", "KEEP"));
  EXPECT_FALSE(store.DeleteValue(Hive::HKCR, "a", "keep"));
  EXPECT_FALSE(store.DeleteValue(Hive::HKCR, "Nowhere", "keep"));
  EXPECT_FALSE(store.KeyExists(Hive::HKCR, "Nowhere")) << "a failed delete creates nothing";

  EXPECT_TRUE(store.DeleteKey(Hive::HKCR, "a"));
  EXPECT_FALSE(store.KeyExists(Hive::HKCR, "A\\B\\C"));
  EXPECT_FALSE(store.KeyExists(Hive::HKCR, "A"));
  EXPECT_EQ(store.StringValue(Hive::HKCR, "A2", "v"), "3");
  EXPECT_FALSE(store.DeleteKey(Hive::HKCR, "A"));
  EXPECT_FALSE(store.DeleteKey(Hive::HKCR, "")) << "a hive itself stays";
}

TEST(Registry, ADamagedFileIsSetAsideWithItsContentAndReported) {
  struct Case {
    const char* what;
    QByteArray content;
  };
  const Case cases[] = {
      {"bad JSON", "{\"format\": \"palix-registry\", \"hives\": {"},
      {"wrong shape",
       R"({"format": "palix-registry", "hives": {"HKCU": {"name": "HKCU", "values": [{"name": "x", "type": "dword", "data": "seven"}]}}})"},
      {"not a registry", "[1, 2, 3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = FreshFile();
    WriteAll(file, c.content);
    RegistryStore store(file);
    EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x", "empty"), "empty");

    const QStringList aside = QDir(QFileInfo(file).absolutePath()).entryList({"registry.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    const QString asidePath = QFileInfo(file).absolutePath() + "/" + aside[0];
    EXPECT_EQ(ReadAll(asidePath), c.content);
    EXPECT_FALSE(QFile::exists(file));
    const QString notice = RegistryStore::LastRecoveryNotice();
    EXPECT_TRUE(notice.contains(file)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(asidePath)) << notice.toStdString();

    store.SetString(Hive::HKCU, "K", "x", "new");
    EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "x"), "new");
  }
}

TEST(Registry, ASecondDamageInTheSameSecondDoesNotOverwriteTheFirst) {
  const QString file = FreshFile();
  for (const QByteArray& content : {QByteArray("first {"), QByteArray("second {")}) {
    WriteAll(file, content);
    RegistryStore(file).SetString(Hive::HKCU, "K", "x", "v");
  }
  QStringList kept;
  for (const QString& name : QDir(QFileInfo(file).absolutePath()).entryList({"registry.json.damaged-*"}))
    kept << QString::fromLatin1(ReadAll(QFileInfo(file).absolutePath() + "/" + name));
  kept.sort();
  EXPECT_EQ(kept, QStringList({"first {", "second {"}));
}

TEST(Registry, AWriteThatCannotBeSavedRaises75NamingTheFile) {
  const QString folder = platform::testing::MakeTempFolder("reg");
  WriteAll(folder + "/plain-file", "x");
  const QString file = folder + "/plain-file/registry.json";  // below a file: no folder can be made
  RegistryStore store(file);
  try {
    store.SetString(Hive::HKCU, "K", "x", "v");
    FAIL() << "no error";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), 75);
    EXPECT_TRUE(e.description().startsWith("Path/File access error")) << e.what();
    EXPECT_TRUE(e.description().contains(file)) << e.what();
  }
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  const QString file = FreshFile();
  constexpr int kWrites = 100;
  QProcess a, b;
  a.start(PALIX_PLATFORM_PEER, {"registry-writer", file, "a", QString::number(kWrites)});
  b.start(PALIX_PLATFORM_PEER, {"registry-writer", file, "b", QString::number(kWrites)});
  ASSERT_TRUE(a.waitForFinished(90000)) << a.errorString().toStdString();
  ASSERT_TRUE(b.waitForFinished(90000)) << b.errorString().toStdString();
  EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

  RegistryStore store(file);
  const QStringList names = store.ValueNames(Hive::HKCU, "Software\\Peer");
  EXPECT_EQ(names.size(), 2 * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(store.DwordValue(Hive::HKCU, "Software\\Peer", "a" + QString::number(i)), std::optional<quint32>(i));
    EXPECT_EQ(store.DwordValue(Hive::HKCU, "Software\\Peer", "b" + QString::number(i)), std::optional<quint32>(i));
  }
}

// A writer killed while it takes the lock could leave an empty lock file
// behind; neither that file nor a writer killed at any moment may hold up the
// next writer.
TEST(Registry, AWriterStartedAfterADeadWriterSucceedsWithinASecond) {
  const QString file = FreshFile();
  WriteAll(file + ".lock", "");  // what a writer killed while taking the lock leaves
  QElapsedTimer timer;
  timer.start();
  RegistryStore(file).SetString(Hive::HKCU, "K", "after empty lock file", "v");
  EXPECT_LT(timer.elapsed(), 1000);

  QProcess writer;
  writer.start(PALIX_PLATFORM_PEER, {"registry-writer", file, "w", "100000"});
  ASSERT_TRUE(writer.waitForStarted());
  while (RegistryStore(file).ValueNames(Hive::HKCU, "Software\\Peer").size() < 5)
    ASSERT_FALSE(writer.waitForFinished(10)) << "the writer ended early";
  writer.kill();  // SIGKILL, at whatever point of a write it is
  ASSERT_TRUE(writer.waitForFinished());
  timer.restart();
  RegistryStore(file).SetString(Hive::HKCU, "K", "after killed writer", "v");
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "after killed writer"), "v");
}
