/*
 * Tests starting, finding, ending and probing processes, using the peer program built with the
 * tests. StartProgram is checked for the error numbers it throws, and for handing arguments over
 * unchanged to a child that runs in the program's own folder. The child reports these back over a
 * local socket. ProcessesByName and EndProcessesByName are checked against running copies of the
 * peer whose names differ by one character. ProcessAlive is checked against live, ended and
 * invalid pids.
 */
#include "platform/error.h"
#include "platform/process.h"
#include "platform/testing/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// This returns the Error number StartProgram throws for path, or 0 when nothing is thrown.
long StartError(const QString& path) {
  try {
    platform::StartProgram(path);
  } catch (const platform::Error& e) {
    return e.number();
  }
  return 0;
}

// Starts a copy of the peer under a name of its own and waits until it runs.
struct RunningCopy {
  QProcess process;
  // The copy runs under its own file name, which is the name the process lookups see. In the
  // "wait" mode the peer prints "ready", so the first readable output shows that it is running.
  RunningCopy(const QString& folder, const QString& name) {
    const QString path = folder + "/" + name;
    EXPECT_TRUE(QFile::copy(PALIX_PLATFORM_PEER, path));
    process.start(path, {"wait"});
    EXPECT_TRUE(process.waitForReadyRead(10000)) << name.toStdString();
  }
  // This kills any copy still running so that none outlives the test. A copy already ended is left
  // alone.
  ~RunningCopy() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

}  // namespace

TEST(Process, StartProgramRefusesWhatItCannotRun) {
  const QString folder = platform::testing::MakeTempFolder("proc");
  QFile plain(folder + "/not-executable");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  // Content alone does not make the file runnable; only its permissions decide, and it is refused.
  plain.write("#!/bin/sh\n");
  plain.close();
  QDir(folder).mkdir("a-folder");

  struct Case {
    QString path;
    long number;
  };
  // Only explicit paths are run. A bare name or a relative path does not resolve to the peer, so
  // it is reported as missing.
  const Case cases[] = {
      {folder + "/missing", platform::err::FileNotFound},
      {"palix_platform_peer", platform::err::FileNotFound},  // never looked up on the search path
      {"tests/../palix_platform_peer", platform::err::FileNotFound},
      {"", platform::err::FileNotFound},
      {folder + "/not-executable", platform::err::PermissionDenied},
      {folder + "/a-folder", platform::err::PermissionDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(StartError(c.path), c.number) << c.path.toStdString();
}

TEST(Process, StartProgramPassesArgumentsAsGivenInTheProgramsFolder) {
  QLocalServer server;
  server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  // A random name keeps concurrent runs from meeting in the shared abstract socket namespace.
  const QString name = "palix-test-" + QUuid::createUuid().toString(QUuid::Id128);
  ASSERT_TRUE(server.listen(name));

  // A space, a dollar sign, a semicolon and an empty string must all arrive exactly as given.
  const QStringList args = {"two words", "$HOME", "a;b", ""};
  const qint64 pid = platform::StartProgram(PALIX_PLATFORM_PEER, QStringList{"report", name} + args);
  EXPECT_GT(pid, 0);

  ASSERT_TRUE(server.waitForNewConnection(10000));
  QLocalSocket* peer = server.nextPendingConnection();
  QByteArray data;
  while (!data.endsWith('\n') && peer->waitForReadyRead(10000)) data += peer->readAll();
  const QJsonObject report = QJsonDocument::fromJson(data).object();
  EXPECT_EQ(report.value("pid").toInteger(), pid);
  EXPECT_EQ(report.value("cwd").toString(), QFileInfo(PALIX_PLATFORM_PEER).absolutePath());
  QStringList got;
  for (const QJsonValue& v : report.value("args").toArray()) got << v.toString();
  EXPECT_EQ(got, args);
}

TEST(Process, EndProcessesByNameEndsOnlyTheExactNameOfThisUser) {
  const QString folder = platform::testing::MakeTempFolder("proc");
  // A random name keeps stray processes from matching. The copies named one character longer and
  // one shorter show that the match is exact, not by prefix.
  const QString name = "palix-peer-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  RunningCopy target(folder, name);
  RunningCopy longer(folder, name + "x");
  RunningCopy shorter(folder, name.chopped(1));

  const qint64 targetPid = target.process.processId();
  EXPECT_EQ(platform::ProcessesByName(name), QList<qint64>({targetPid}));
  EXPECT_FALSE(platform::ProcessesByName(QCoreApplication::applicationFilePath().section('/', -1))
                   .contains(QCoreApplication::applicationPid()))
      << "this process is never listed";
  EXPECT_EQ(platform::EndProcessesByName(name), 1);
  ASSERT_TRUE(target.process.waitForFinished(10000));
  // QProcess reports an end by signal as CrashExit.
  EXPECT_EQ(target.process.exitStatus(), QProcess::CrashExit);  // ended by SIGTERM
  EXPECT_FALSE(platform::ProcessAlive(targetPid));
  EXPECT_EQ(longer.process.state(), QProcess::Running);
  EXPECT_EQ(shorter.process.state(), QProcess::Running);
  EXPECT_TRUE(platform::ProcessAlive(longer.process.processId()));
  // A second call finds nothing left to end, and an empty name matches nothing.
  EXPECT_EQ(platform::EndProcessesByName(name), 0);
  EXPECT_EQ(platform::EndProcessesByName(""), 0);
}

TEST(Process, ProcessAlive) {
  EXPECT_TRUE(platform::ProcessAlive(QCoreApplication::applicationPid()));
  EXPECT_FALSE(platform::ProcessAlive(0));
  EXPECT_FALSE(platform::ProcessAlive(-1));
  QProcess finished;
  // An unknown mode makes the peer print "unknown mode" and exit at once, which yields a pid that
  // has already ended.
  finished.start(PALIX_PLATFORM_PEER, {"no-such-mode"});
  ASSERT_TRUE(finished.waitForStarted(10000));
  const qint64 pid = finished.processId();
  ASSERT_TRUE(finished.waitForFinished(10000));
  EXPECT_FALSE(platform::ProcessAlive(pid));
}
