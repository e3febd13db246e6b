#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/registry.h"
#include "platform/testing/file_opens.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

using platform::Hive;
using platform::RegistryStore;
using platform::RegValue;

namespace {

using platform::testing::ReadAll;
using platform::testing::WriteAll;

QString FreshFile() { return platform::testing::MakeTempFolder("reg") + "/registry.json"; }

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
    store.SetString(Hive::HKCU, "K", "Lone", QString(QChar(0xd800)) + "x" + QChar(0xdfff));
    store.SetString(Hive::HKCU, "K", "Non-characters",
                    QString(QChar(0xfffe)) + QChar(0xffff) + QChar(0x7f) + QChar(0xfdd0));
    store.SetString(Hive::HKCU, "K\\\"quoted\" \u00e9\u20ac\U0001F600", "\t\x01",
                    "a \"b\" \\c\n\r\b\f\x1f \u00e9\u20ac\U0001F600");
  }
  RegistryStore fresh(file);
  EXPECT_EQ(fresh.Value(Hive::HKCU, "k", "big"), std::optional<RegValue>(quint32{4294967295u}));
  EXPECT_EQ(fresh.DwordValue(Hive::HKCU, "K", "Zero"), std::optional<quint32>(0));
  EXPECT_EQ(fresh.StringValue(Hive::HKCU, "K", "Big"), "4294967295");
  EXPECT_EQ(fresh.Value(Hive::HKCU, "K", "Digits"), std::optional<RegValue>(QString("42")));
  EXPECT_EQ(fresh.DwordValue(Hive::HKCU, "K", "Digits"), std::nullopt);
  EXPECT_EQ(fresh.Value(Hive::HKCU, "K", "Missing"), std::nullopt);
  EXPECT_EQ(fresh.StringValue(Hive::HKCU, "K", "Lone"), QString(QChar(0xd800)) + "x" + QChar(0xdfff))
      << "half of a pair survives";
  EXPECT_EQ(fresh.StringValue(Hive::HKCU, "K", "Non-characters"),
            QString(QChar(0xfffe)) + QChar(0xffff) + QChar(0x7f) + QChar(0xfdd0));
  EXPECT_EQ(fresh.StringValue(Hive::HKCU, "K\\\"quoted\" \u00e9\u20ac\U0001F600", "\t\x01"),
            "a \"b\" \\c\n\r\b\f\x1f \u00e9\u20ac\U0001F600");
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

// The call that meets a damaged file raises the notice for its caller to show;
// the store then starts empty.
TEST(Registry, ADamagedFileIsSetAsideWithItsContentAndTheCallerTold) {
  struct Case {
    const char* what;
    QByteArray content;
    bool byWrite;
    const char* where;  // how the notice ends
  };
  const Case cases[] = {
      {"bad JSON, met by a read", "{\"format\": \"palix-registry\",\n \"hives\": {", false,
       "It is damaged at line 2, column 12 (unterminated object)."},
      {"wrong shape, met by a write",
       R"({"format": "palix-registry", "hives": {"HKCU": {"name": "HKCU", "values": [{"name": "x", "type": "dword", "data": "seven"}]}}})",
       true, "It is damaged in its shape: a hive, key or value in it is not of the kind a settings document holds."},
      {"not a registry, met by a read", "[1, 2, 3]", false,
       "It is damaged in its shape: it is not a settings document."},
      {"a version that is no number", R"({"format": "palix-registry", "version": "2"})", false,
       "It is damaged in its shape: its version is not a whole number."},
      {"a version that is no whole number, met by a write", R"({"format": "palix-registry", "version": 1.5})", true,
       "It is damaged in its shape: its version is not a whole number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = FreshFile();
    WriteAll(file, c.content);
    RegistryStore store(file);
    try {
      if (c.byWrite) store.SetString(Hive::HKCU, "K", "x", "lost");
      else store.StringValue(Hive::HKCU, "K", "x");
      FAIL() << "no error";
    } catch (const platform::Error& e) {
      const QStringList aside = QDir(QFileInfo(file).absolutePath()).entryList({"registry.json.damaged-*"});
      ASSERT_EQ(aside.size(), 1);
      const QString asidePath = QFileInfo(file).absolutePath() + "/" + aside[0];
      EXPECT_EQ(ReadAll(asidePath), c.content);
      EXPECT_EQ(e.number(), platform::err::BadFileFormat);
      EXPECT_TRUE(e.description().contains(file)) << e.what();
      EXPECT_TRUE(e.description().contains(asidePath)) << e.what();
      EXPECT_EQ(RegistryStore::LastRecoveryNotice(), e.description());
      EXPECT_TRUE(e.description().endsWith(c.where)) << e.what();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x", "empty"), "empty")
        << "the change that met the damage is not made";
    store.SetString(Hive::HKCU, "K", "x", "new");
    EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "x"), "new");
  }
}

TEST(Registry, ASecondDamageInTheSameSecondDoesNotOverwriteTheFirst) {
  const QString file = FreshFile();
  for (const QByteArray& content : {QByteArray("first {"), QByteArray("second {")}) {
    WriteAll(file, content);
    EXPECT_THROW(RegistryStore(file).SetString(Hive::HKCU, "K", "x", "v"), platform::Error);
  }
  QStringList kept;
  for (const QString& name : QDir(QFileInfo(file).absolutePath()).entryList({"registry.json.damaged-*"}))
    kept << QString::fromLatin1(ReadAll(QFileInfo(file).absolutePath() + "/" + name));
  kept.sort();
  EXPECT_EQ(kept, QStringList({"first {", "second {"}));
}

// Another program's edit is seen on the next read, even one of the same size
// made at once, in place, within the same tick of the file system's clock.
TEST(Registry, AnEditByAnotherProgramIsSeenHoweverSoonAndSmall) {
  const QString file = FreshFile();
  RegistryStore store(file);
  store.SetString(Hive::HKCU, "K", "x", "first");
  EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "first");
  QByteArray data = ReadAll(file);
  data.replace("\"first\"", "\"other\"");
  {
    QFile f(file);  // the same file, rewritten in place
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(data);
  }
  EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "other");
  store.SetString(Hive::HKCU, "K", "y", "mine");
  EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "x"), "other") << "a change keeps the edit";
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

TEST(Registry, AWriteTheDiskCutsShortRaises75AndKeepsTheStoreAsItWas) {
  const QString file = FreshFile();
  RegistryStore store(file);
  store.SetString(Hive::HKCU, "K", "x", "kept");
  const QByteArray before = ReadAll(file);
  {
    platform::testing::ScopedFileSizeLimit limit(before.size());
    ASSERT_TRUE(limit.ok()) << limit.why().toStdString();
    try {
      store.SetString(Hive::HKCU, "K", "y", QString(8 * 1024, 'y'));
      ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 75);
      EXPECT_EQ(e.description(), "Path/File access error: " + file + ": File too large");
    }
  }
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "x"), "kept");
  EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "y", "none"), "none");
  EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"registry.json", "registry.json.lock"}));
}

// A write of the store cut off (the program killed) leaves its temporary
// beside the file: the next change, under the store's lock, removes it.
TEST(Registry, ATemporaryLeftByAWriteCutOffGoesWithTheNextChange) {
  const QString file = FreshFile();
  RegistryStore store(file);
  store.SetString(Hive::HKCU, "K", "x", "one");
  WriteAll(file + ".saving-000000", "cut off");
  WriteAll(file + ".saving-oEIXkX", "cut off");
  store.SetString(Hive::HKCU, "K", "x", "two");
  EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"registry.json", "registry.json.lock"}));
}

// Another holder keeps the lock: a change waits for it once, and while it is
// still held the next changes fail after a moment, naming the lock file,
// instead of each waiting the whole time again; let go, it is taken.
TEST(Registry, ALockHeldByAnotherFailsTheWaitOnceAndThenAtOnceUntilItIsLetGo) {
  const QString file = FreshFile();
  RegistryStore store(file);
  store.SetString(Hive::HKCU, "K", "x", "before");
  auto holder = std::make_unique<platform::FileLock>(file, 0);
  ASSERT_TRUE(holder->locked());
  QElapsedTimer waited;
  waited.start();
  try {
    bool heldElsewhere = false;
    store.CheckWritable(300, &heldElsewhere);
    FAIL() << "the lock was taken";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), 75);
    EXPECT_TRUE(e.description().endsWith(file + ".lock cannot be taken")) << e.what();
  }
  EXPECT_GE(waited.elapsed(), 250);
  for (int i = 0; i < 3; ++i) {
    waited.restart();
    EXPECT_THROW(store.SetString(Hive::HKCU, "K", "x", "meanwhile"), platform::Error);
    EXPECT_LT(waited.elapsed(), 2000) << "a change waited again";
  }
  EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "before") << "reads go on";
  holder.reset();
  store.SetString(Hive::HKCU, "K", "x", "after");
  EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "x"), "after");
}

namespace {

// What the writers of a contention test printed, once each has ended.
struct WritersEnded {
  bool all = false;
  QString why;               // what went wrong when not all ended
  std::vector<QString> out;  // each writer's whole output
};

// Waits for the peer writers ("registry-writer") to end, however slow the
// machine, as long as writes keep landing: it gives up only when no writer
// finished a write for three lock time-outs, longer than any one write may
// wait for the lock before it fails.
WritersEnded WaitWhileWritesLand(const std::vector<QProcess*>& writers) {
  constexpr qint64 kStandstillMs = 3 * 20000;
  WritersEnded ended;
  ended.out.resize(writers.size());
  QElapsedTimer sinceLastWrite;
  sinceLastWrite.start();
  for (;;) {
    bool running = false;
    for (std::size_t w = 0; w < writers.size(); ++w) {
      QProcess& writer = *writers[w];
      if (writer.state() != QProcess::NotRunning) {
        running = true;
        writer.waitForReadyRead(50);
      }
      const QByteArray more = writer.readAllStandardOutput();
      if (!more.isEmpty()) {
        ended.out[w] += QString::fromLocal8Bit(more);
        sinceLastWrite.restart();
      }
    }
    if (!running) {
      ended.all = true;
      return ended;
    }
    if (sinceLastWrite.elapsed() > kStandstillMs) {
      ended.why = QStringLiteral("no writer landed a write for %1 ms").arg(sinceLastWrite.elapsed());
      for (QProcess* writer : writers) writer->kill();
      for (QProcess* writer : writers) writer->waitForFinished();
      return ended;
    }
  }
}

}  // namespace

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  const QString file = FreshFile();
  constexpr int kWrites = 100;
  QProcess a, b;
  a.start(PALIX_PLATFORM_PEER, {"registry-writer", file, "a", QString::number(kWrites)});
  b.start(PALIX_PLATFORM_PEER, {"registry-writer", file, "b", QString::number(kWrites)});
  const WritersEnded ended = WaitWhileWritesLand({&a, &b});
  ASSERT_TRUE(ended.all) << ended.why.toStdString();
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

namespace {

// A store of `keys` keys under HKLM "Software\Fill", each with one value,
// as the store saves it.
QByteArray FilledStore(int keys) {
  QByteArray text = R"({"format": "palix-registry", "version": 1, "hives": {"HKLM": {"name": "HKLM", "keys": [)"
                    R"({"name": "Software", "keys": [{"name": "Fill", "keys": [)";
  for (int i = 0; i < keys; ++i)
    text +=
        (i ? "," : "") +
        QStringLiteral(R"({"name": "Key %1", "values": [{"name": "v", "type": "dword", "data": %1}]})").arg(i).toUtf8();
  return text + "]}]}]}}}";
}

QString RunPeer(const QStringList& args, int* exitCode = nullptr) {
  QProcess peer;
  peer.start(PALIX_PLATFORM_PEER, args);
  if (!peer.waitForFinished(60000)) return "did not end: " + peer.errorString();
  if (exitCode) *exitCode = peer.exitCode();
  return QString::fromLocal8Bit(peer.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(Registry, EightWritersAtOnceIntoAThousandKeyStoreAllLandAndNoneFailsForTheLock) {
  const QString file = FreshFile();
  WriteAll(file, FilledStore(1000));
  constexpr int kWriters = 8;
  constexpr int kWrites = 100;
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<QProcess>());
    writers.back()->start(PALIX_PLATFORM_PEER,
                          {"registry-writer", file, QStringLiteral("w%1-").arg(w), QString::number(kWrites)});
  }
  std::vector<QProcess*> running;
  for (auto& writer : writers) running.push_back(writer.get());
  const WritersEnded ended = WaitWhileWritesLand(running);
  ASSERT_TRUE(ended.all) << ended.why.toStdString();
  // A write whose lock wait ran out (no one took the lock for the whole
  // time-out) raises, and its writer fails: none may.
  for (std::size_t w = 0; w < writers.size(); ++w) {
    const QString out = ended.out[w].trimmed();
    ASSERT_EQ(writers[w]->exitCode(), 0) << out.toStdString() << writers[w]->readAllStandardError().toStdString();
    ASSERT_TRUE(out.section('\n', -1).startsWith("longest ")) << out.toStdString();
  }
  RegistryStore store(file);
  EXPECT_EQ(store.ValueNames(Hive::HKCU, "Software\\Peer").size(), kWriters * kWrites);
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kWrites; i += 33)
      EXPECT_EQ(store.DwordValue(Hive::HKCU, "Software\\Peer", QStringLiteral("w%1-%2").arg(w).arg(i)),
                std::optional<quint32>(i));
  EXPECT_EQ(store.SubKeys(Hive::HKLM, "Software\\Fill").size(), 1000);
  EXPECT_EQ(store.DwordValue(Hive::HKLM, "Software\\Fill\\Key 999", "v"), std::optional<quint32>(999));
}

// A reader that finds the file damaged looks again under the lock: a good
// file that a writer put there meanwhile is read, never set aside.
TEST(Registry, AReaderThatSawADamagedFileKeepsTheGoodFileAWriterPutThereMeanwhile) {
  const QString file = FreshFile();
  const QString other = FreshFile();
  RegistryStore(other).SetString(Hive::HKCU, "K", "x", "good");
  const QByteArray good = ReadAll(other);
  WriteAll(file, "damaged {");

  QProcess reader;
  {
    platform::FileLock writer(file);  // the writer holds the lock while the reader reads
    ASSERT_TRUE(writer.locked());
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_CLOSE_NOWRITE), 0);
    reader.start(PALIX_PLATFORM_PEER, {"registry-read", file, "K", "x"});
    pollfd pending{watch, POLLIN, 0};
    ASSERT_EQ(poll(&pending, 1, 30000), 1) << "the reader never read the file";  // it read the damaged file
    close(watch);
    QSaveFile replace(file);  // the writer's whole new file
    ASSERT_TRUE(replace.open(QIODevice::WriteOnly));
    replace.write(good);
    ASSERT_TRUE(replace.commit());
  }
  ASSERT_TRUE(reader.waitForFinished(60000));
  EXPECT_EQ(QString::fromLocal8Bit(reader.readAllStandardOutput()).trimmed(), "value good");
  EXPECT_EQ(ReadAll(file), good);
  EXPECT_TRUE(QDir(QFileInfo(file).absolutePath()).entryList({"registry.json.damaged-*"}).isEmpty());
}

// A file that exists but cannot be read is left as it is: no read gives an
// empty store in its place and no change writes over it; both say why.
TEST(Registry, AFileThatCannotBeReadButCanBeWrittenIsLeftAsItIsAndTheFailureRaised) {
  // A folder a user other than root may use: the writer below runs as one.
  QTemporaryDir dir(QDir::tempPath() + "/palix-registry-XXXXXX");
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("registry.json");
  RegistryStore(file).SetString(Hive::HKCU, "K", "x", "kept");
  const QByteArray before = ReadAll(file);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(file + ".lock").constData(), 65534, 65534), 0);
  }
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));

  for (const QStringList& call :
       {QStringList{"registry-set", file, "K", "y", "new"}, QStringList{"registry-read", file, "K", "x"}}) {
    SCOPED_TRACE(call.join(' ').toStdString());
    int exitCode = 0;
    const QString out = RunPeer(QStringList{"unprivileged"} + call, &exitCode);
    EXPECT_EQ(exitCode, 3) << out.toStdString();
    EXPECT_TRUE(out.startsWith("Error 75: Path/File access error: the registry file " + file + " cannot be read"))
        << out.toStdString();
  }
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_EQ(ReadAll(file), before);
}

// Inside a read scope the file is looked at once: the reads after the first
// take that version and this process's own changes. Another program's change
// shows after the scope, and a change made inside the scope keeps it.
TEST(Registry, AReadScopeLooksAtTheFileOnceAndLosesNoOtherProgramsChange) {
  const QString file = FreshFile();
  RegistryStore(file).SetString(Hive::HKCU, "K", "x", "first");
  // Another program's change: a whole new file renamed over the store's.
  const auto otherProgramSets = [&](const char* value) {
    const QString copy = file + ".other.json";
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(file, copy));
    RegistryStore(copy).SetString(Hive::HKCU, "K", "x", value);
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);
  };
  RegistryStore store(file);
  platform::testing::FileOpens opens(file);
  ASSERT_TRUE(opens.ok());
  {
    const platform::RegistryReadScope scope;
    EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "first");
    EXPECT_EQ(opens.Take(), 1);
    otherProgramSets("other");
    opens.Take();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "first");
    EXPECT_TRUE(store.KeyExists(Hive::HKCU, "K"));
    EXPECT_EQ(RegistryStore(file).ValueNames(Hive::HKCU, "K"), QStringList{"x"});
    EXPECT_EQ(opens.Take(), 0);
  }
  EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "other");
  {
    const platform::RegistryReadScope scope;
    EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "other");
    otherProgramSets("third");
    store.SetString(Hive::HKCU, "K", "y", "mine");  // a change looks at the file as it is now
    EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "y"), "mine");
    EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "third");
  }
  EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "x"), "third");
  EXPECT_EQ(RegistryStore(file).StringValue(Hive::HKCU, "K", "y"), "mine");

  // A damaged file is reported inside a scope as outside one.
  WriteAll(file, "{ not a registry");
  const platform::RegistryReadScope scope;
  EXPECT_THROW(store.StringValue(Hive::HKCU, "K", "x"), platform::Error);
  EXPECT_EQ(store.StringValue(Hive::HKCU, "K", "x"), "");
}

// A file of a later version is read as far as its shape is this one's, and
// never saved over: every change raises 75 and the file stays byte for byte.
TEST(Registry, AFileOfALaterVersionIsReadAndNeverWrittenOver) {
  const QString file = FreshFile();
  const QByteArray later =
      R"({"format": "palix-registry", "version": 99, "added": {"kept": true},
          "hives": {"HKCU": {"name": "HKCU", "values": [{"name": "x", "type": "sz", "data": "later"}]}}})";
  WriteAll(file, later);
  RegistryStore store(file);
  EXPECT_EQ(store.StringValue(Hive::HKCU, "", "x"), "later");
  const QString refusal = "Path/File access error: the registry file " + file +
                          " is of a later version (99) than this program writes (1). It is read as it is, and no "
                          "setting is saved into it.";
  for (const auto& change :
       std::vector<std::function<void()>>{[&] { store.SetString(Hive::HKCU, "", "x", "cut down"); },
                                          [&] { store.CreateKey(Hive::HKLM, "New"); },
                                          [&] { store.CheckWritable(0); }}) {
    try {
      change();
      ADD_FAILURE() << "the change was made";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), 75);
      EXPECT_EQ(e.description(), refusal);
    }
  }
  EXPECT_EQ(ReadAll(file), later);
  // A later shape this version cannot read is still not damage: nothing is
  // set aside, and nothing written.
  const QByteArray reshaped = R"({"format": "palix-registry", "version": 2, "hives": [1, 2]})";
  WriteAll(file, reshaped);
  EXPECT_EQ(store.StringValue(Hive::HKCU, "", "x", "none"), "none");
  EXPECT_THROW(store.SetDword(Hive::HKCU, "", "y", 1), platform::Error);
  EXPECT_EQ(ReadAll(file), reshaped);
  EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList({"registry.json.damaged-*"}), QStringList());
}

// A lock file that cannot be made is no other program's lock: the failure
// gives the system's reason.
TEST(Registry, ALockThatCannotBeMadeSaysWhy) {
  const QString file = FreshFile();
  const QString folder = QFileInfo(file).absolutePath();
  WriteAll(file, "");
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  bool heldElsewhere = true;
  QString why;
  {
    platform::testing::PermissionsChecked rights;
    try {
      RegistryStore(file).CheckWritable(1000, &heldElsewhere);
    } catch (const platform::Error& e) {
      why = e.description();
    }
  }
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_FALSE(heldElsewhere);
  EXPECT_EQ(why, "Path/File access error: " + file + ": the lock file " + file +
                     ".lock cannot be taken (Permission denied)");
}
