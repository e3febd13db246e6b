/*
 * Tests the helpers for the program folder, command line, runtime folder and single instance. The
 * single-instance checks start a separate peer executable with QProcess. It prints one line such
 * as "prev 0" or "prev 1" for a name. AskPeer starts it once and returns that line, while a
 * long-lived holder process keeps a name taken until it is killed. Tests that change environment
 * variables read them first and set them back near their end.
 */
#include "platform/app.h"
#include "platform/testing/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString UniqueName() { return "PalixTest" + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// Waits until a whole line is buffered; ten seconds with no data returns an empty array, which
// fails the callers' equality checks instead of hanging.
QByteArray ReadLine(QProcess& p) {
  while (!p.canReadLine())
    if (!p.waitForReadyRead(10000)) return QByteArray();
  return p.readLine().trimmed();
}

QByteArray AskPeer(const QString& name, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess peer;
  peer.setProcessEnvironment(env);
  // PALIX_PLATFORM_PEER is the program started; the answer line is read before waiting for the
  // peer to exit.
  peer.start(PALIX_PLATFORM_PEER, {"instance", name});
  const QByteArray answer = ReadLine(peer);
  peer.waitForFinished(10000);
  return answer;
}

}  // namespace

TEST(App, ProgramFolderAndPath) {
  const QByteArray saved = qgetenv("PALIX_PROGRAM_DIR");
  qputenv("PALIX_PROGRAM_DIR", "/opt/palix/bin/");
  // The trailing slash is dropped from the folder, and ProgramPath joins with a single slash.
  EXPECT_EQ(platform::ProgramFolder(), "/opt/palix/bin");
  EXPECT_EQ(platform::ProgramPath("Palix"), "/opt/palix/bin/Palix");
  qunsetenv("PALIX_PROGRAM_DIR");
  EXPECT_EQ(platform::ProgramFolder(), QCoreApplication::applicationDirPath());
  qputenv("PALIX_PROGRAM_DIR", saved);
}

TEST(App, CommandLineJoinsTheArgumentsAfterTheProgramName) {
  char program[] = "PalixFDW", a[] = "/auto", b[] = "1234", c[] = "";
  char* argv[] = {program, a, b, c};
  platform::SetCommandLine(4, argv);
  // The arguments after argv[0] are joined by single spaces, so the empty last one leaves a
  // trailing space: "/auto" + " " + "1234" + " " + "".
  EXPECT_EQ(platform::CommandLine(), "/auto 1234 ");
  platform::SetCommandLine(1, argv);
  EXPECT_EQ(platform::CommandLine(), "");
  platform::SetCommandLine("x  y");
  EXPECT_EQ(platform::CommandLine(), "x  y");
}

TEST(App, RuntimeFolderFollowsTheEnvironment) {
  const QByteArray palix = qgetenv("PALIX_RUNTIME_DIR"), xdg = qgetenv("XDG_RUNTIME_DIR");
  // Order of choice: PALIX_RUNTIME_DIR, cleaned of redundant separators; then XDG_RUNTIME_DIR plus
  // "/palix"; with neither set, a folder under TMPDIR.
  EXPECT_EQ(platform::RuntimeFolder(), QDir::cleanPath(QString::fromLocal8Bit(palix)));
  qunsetenv("PALIX_RUNTIME_DIR");
  EXPECT_EQ(platform::RuntimeFolder(), QString::fromLocal8Bit(xdg) + "/palix");
  qunsetenv("XDG_RUNTIME_DIR");
  const QByteArray tmpdir = qgetenv("TMPDIR");
  const QString tmp = platform::testing::MakeTempFolder("tmp");
  qputenv("TMPDIR", tmp.toLocal8Bit());
  // A link put where the private folder goes is passed over, never followed.
  const QString expected = tmp + "/palix-" + QString::number(getuid());
  // The decoy link takes the name palix-<uid>, so RuntimeFolder must choose palix-<uid>-1. That
  // must be a real directory with no group or other permission bits, and a second call must return
  // the same path.
  ASSERT_TRUE(QFile::link(platform::testing::MakeTempFolder("decoy"), expected));
  const QString temp = platform::RuntimeFolder();
  const QFileInfo fi(temp);
  EXPECT_TRUE(fi.isDir() && !fi.isSymLink());
  EXPECT_EQ(fi.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup |
                                QFile::WriteGroup | QFile::ExeGroup),
            QFile::Permissions());
  EXPECT_EQ(temp, expected + "-1");
  EXPECT_EQ(platform::RuntimeFolder(), temp);
  qputenv("PALIX_RUNTIME_DIR", palix);
  qputenv("XDG_RUNTIME_DIR", xdg);
  if (tmpdir.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", tmpdir);
}

TEST(App, PrevInstanceSeesACopyHoldingTheName) {
  const QString name = UniqueName();
  // UniqueName gives a fresh name each run, so no earlier process can be holding it.
  EXPECT_EQ(AskPeer(name), "prev 0");

  QProcess holder;
  holder.start(PALIX_PLATFORM_PEER, {"hold-instance", name});
  // Waiting for the holder's own first line ensures it has taken the name before any peer is
  // asked.
  ASSERT_EQ(ReadLine(holder), "prev 0");
  EXPECT_EQ(AskPeer(name), "prev 1");
  EXPECT_EQ(AskPeer(name + "2"), "prev 0");

  QProcessEnvironment elsewhere = QProcessEnvironment::systemEnvironment();
  elsewhere.insert("PALIX_RUNTIME_DIR", platform::testing::MakeTempFolder("elsewhere"));
  EXPECT_EQ(AskPeer(name, elsewhere), "prev 0") << "another runtime folder is another set-up";

  holder.kill();
  ASSERT_TRUE(holder.waitForFinished(5000));
  EXPECT_EQ(AskPeer(name), "prev 0") << "the name goes with the process";
}

TEST(App, PrevInstanceAnswerIsFixedByTheFirstCall) {
  const QString name = UniqueName();
  // This first call takes the name for the test process itself, so the peer then sees it held.
  // Later calls here still answer false.
  EXPECT_FALSE(platform::PrevInstance(name));
  EXPECT_EQ(AskPeer(name), "prev 1");
  EXPECT_FALSE(platform::PrevInstance(name));
  EXPECT_FALSE(platform::PrevInstance(UniqueName()));
}
