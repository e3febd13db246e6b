/*
 * Gives a test process one temporary root, created on first need and deleted at exit, and points
 * the user folders and registry file at subfolders of it. It also reruns the test executable
 * itself in a child process with a filter, application arguments and extra settings. The scale-two
 * helper writes a one-screen description for Qt's offscreen platform into a fresh folder. It
 * passes that description to the child along with QT_SCALE_FACTOR=2.
 */
#include "platform/testing/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>

namespace platform::testing {

namespace {
// Created once by IsolateEnvironment() and deleted by the atexit handler it registers.
QTemporaryDir* g_root = nullptr;

void Set(const char* name, const QString& value) { qputenv(name, value.toLocal8Bit()); }
}  // namespace

void IsolateEnvironment() {
  // Repeated calls do nothing, which lets TestRoot() call it freely.
  if (g_root) return;
  g_root = new QTemporaryDir(QDir::tempPath() + "/palix-test-XXXXXX");
  std::atexit([] {
    delete g_root;
    g_root = nullptr;
  });
  const QString root = g_root->path();
  for (const char* sub : {"config", "data", "runtime", "home", "palix-runtime"}) QDir(root).mkpath(sub);
  // The runtime folder is limited to its owner, as the XDG base directory rules ask of a runtime
  // directory.
  QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  Set("XDG_CONFIG_HOME", root + "/config");
  Set("XDG_DATA_HOME", root + "/data");
  Set("XDG_RUNTIME_DIR", root + "/runtime");
  Set("HOME", root + "/home");
  Set("PALIX_RUNTIME_DIR", root + "/palix-runtime");
  Set("PALIX_REGISTRY_FILE", root + "/config/registry.json");
}

QString TestRoot() {
  IsolateEnvironment();
  return g_root->path();
}

QString MakeTempFolder(const QString& hint) {
  // The hint "screen" gives "<root>/screen-" followed by the first 12 hex digits of a fresh UUID.
  const QString path = TestRoot() + "/" + hint + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QDir().mkpath(path);
  return path;
}

ChildRun RunOwnTests(const QString& filter, const QStringList& arguments, const QStringList& environment) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
  for (const QString& setting : environment) {
    // Splits at the first '=', so "A=b=c" sets A to "b=c". Later entries replace earlier ones with
    // the same name.
    const qsizetype equals = setting.indexOf(QLatin1Char('='));
    settings.insert(setting.left(equals), setting.mid(equals + 1));
  }
  child.setProcessEnvironment(settings);
  // The child runs this same executable. Disabled tests are included so that planted-fault tests
  // run only when asked for here.
  child.start(QCoreApplication::applicationFilePath(),
              QStringList{"--gtest_filter=" + filter, QStringLiteral("--gtest_also_run_disabled_tests")} + arguments);
  ChildRun run;
  // False when the child crashed or was still running after 60 seconds.
  run.finished = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit;
  run.exitCode = child.exitCode();
  run.output = QString::fromLocal8Bit(child.readAll()).toStdString();
  return run;
}

ChildRun RunOwnTestsAtScaleTwoOn(const QSize& screen, const QString& filter, const QStringList& environment) {
  QFile config(QDir(MakeTempFolder(QStringLiteral("screen"))).filePath(QStringLiteral("screen.json")));
  // One screen at 96 dpi with a device pixel ratio of 1, so the doubling comes only from
  // QT_SCALE_FACTOR.
  const QByteArray description =
      QStringLiteral(R"({"screens":[{"name":"S","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96,"dpr":1}]})")
          .arg(screen.width())
          .arg(screen.height())
          .toUtf8();
  // A write failure returns a run with finished false and the reason in output, without starting a
  // child.
  if (!config.open(QIODevice::WriteOnly) || config.write(description) < 0 || !config.flush()) {
    ChildRun failed;
    failed.output = "the screen description could not be written: " + config.errorString().toStdString();
    return failed;
  }
  config.close();
  // The caller's settings come after QT_SCALE_FACTOR=2, so one of them can replace it.
  return RunOwnTests(filter, {QStringLiteral("-platform"), "offscreen:configfile=" + config.fileName()},
                     QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} + environment);
}

ChildRun RunOwnTestsAtScaleTwoOnA1280By1024Screen(const QString& filter) {
  return RunOwnTestsAtScaleTwoOn(QSize(1280, 1024), filter);
}

}  // namespace platform::testing

// Declared outside the namespace, next to QString, so gtest finds it by argument-dependent lookup.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
