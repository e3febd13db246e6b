// The ".pcf" association as the desktop itself sees it: its compiled
// shared-mime-info database, and its own tools (update-mime-database, gio,
// xdg-mime, xdg-open, desktop-file-validate) run on the files the builder
// writes, in a private XDG tree over the system's shared database.
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/pcf_desktop_association.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstddef>
#include <gtest/gtest.h>

namespace {

const QByteArray kHeader =
    "Palix Configuration File  Version 1.0  Program ID 99F3A75202030410  Created by Palix Configuration Builder      "
    "\nPalixVAV 1\nMinAirflow=150\nMaxAirflow=800\n";

// Bytes of a literal, its NULs included.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) {
  return QByteArray(text, static_cast<qsizetype>(N - 1));
}

// A program that writes each argument it was given on a line of its own.
QString WriteRecordingProgram(const QString& path, const QString& record) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + QFile::encodeName(record) + "'\n");
  f.close();
  f.setPermissions(f.permissions() | QFile::ExeOwner);
  return path;
}

// The compiled database of the user's folder, as update-mime-database writes it.
void WriteDatabase(const QByteArray& globs, const QByteArray& magic, const QByteArray& subclasses) {
  const QString mime = pcfdesktop::DataHome() + "/mime/";
  cbtest::WriteFile(mime + "globs2", "# generated\n" + globs);
  cbtest::WriteFile(mime + "magic", Bytes("MIME-Magic\0\n") + magic);
  cbtest::WriteFile(mime + "subclasses", subclasses);
}

class DesktopDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const QString& path :
         {pcfdesktop::PackageFilePath(), pcfdesktop::DesktopFilePath(), pcfdesktop::MimeAppsListPath()})
      QFile::remove(path);
    QDir(pcfdesktop::DataHome() + "/mime").removeRecursively();
  }
  void TearDown() override { QDir(pcfdesktop::DataHome() + "/mime").removeRecursively(); }
};

// Our own entries are not enough where the desktop has compiled a database
// for the user: it must type the file as ours (glob, header rule, parent).
TEST_F(DesktopDatabase, TheCompiledDatabaseMustTypeAConfigurationFileAsOurs) {
  cbtest::ScopedSystemDesktop system;
  cbtest::WriteFile(system.data() + "/mime/globs2", "50:application/x-cisco-vpn-settings:*.pcf\n");
  const QString app = "/opt/palix/bin/PalixCB";
  pcfdesktop::SetNotifier([] {});
  ASSERT_FALSE(pcfdesktop::Write(app).has_value());
  const QByteArray package = [] {
    QFile f(pcfdesktop::PackageFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_TRUE(package.contains("<sub-class-of type=\"text/plain\"/>"));
  EXPECT_TRUE(package.contains("<match type=\"string\" offset=\"0\" value=\"Palix Configuration File\"/>"));
  // No compiled database in the user's folder: the entries decide.
  EXPECT_EQ(pcfdesktop::Verify(app), pcfdesktop::State::Ours);

  const QByteArray ourGlob = "60:application/x-palix-config:*.pcf\n";
  const QByteArray ourMagic = Bytes("[50:application/x-palix-config]\n>0=\0\x18Palix Configuration File\n");
  const QByteArray ourParent = "application/x-palix-config text/plain\n";
  const struct {
    const char* name;
    QByteArray globs, magic, subclasses;
    pcfdesktop::State state;
  } cases[] = {
      {"a database of the glob alone (the package as it was)", ourGlob, "", "", pcfdesktop::State::Missing},
      {"no glob of ours", "50:text/plain:*.txt\n", ourMagic, ourParent, pcfdesktop::State::Missing},
      {"another type's glob as heavy", "50:application/x-palix-config:*.pcf\n", ourMagic, ourParent,
       pcfdesktop::State::Missing},
      {"no parent type", ourGlob, ourMagic, "", pcfdesktop::State::Missing},
      {"a rule on another signature", ourGlob, Bytes("[50:application/x-palix-config]\n>0=\0\x05Other\n"), ourParent,
       pcfdesktop::State::Missing},
      {"glob, rule and parent", ourGlob, ourMagic, ourParent, pcfdesktop::State::Ours},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDatabase(c.globs, c.magic, c.subclasses);
    EXPECT_EQ(pcfdesktop::Verify(app), c.state);
  }
}

// What a technician's desktop does with a configuration file once the
// builder registered the type: the real tools on the written files.
TEST_F(DesktopDatabase, TheDesktopsToolsTypeAConfigurationFileAsOursAndOpenItWithTheBuilder) {
  const QStringList tools = {"update-mime-database", "gio", "xdg-mime", "xdg-open"};
  for (const QString& tool : tools)
    if (QStandardPaths::findExecutable(tool).isEmpty())
      GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/setup.sh installs it)";
  if (!QFileInfo::exists("/usr/share/mime/globs2")) GTEST_SKIP() << "the system has no shared-mime-info database";

  // The system's shared database underneath (read only), everything else private.
  const QString root = platform::testing::MakeTempFolder("desktop");
  cbtest::ScopedEnv dataDirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  cbtest::ScopedEnv configDirs("XDG_CONFIG_DIRS", root + "/etc-xdg");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", root + "/home");
  env.insert("XDG_CACHE_HOME", root + "/cache");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"})
    env.remove(name);
  QDir().mkpath(root + "/runtime");
  QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const auto run = [&](const QString& program, const QStringList& args, const QStringList& more = {}) {
    QProcess p;
    QProcessEnvironment e = env;
    for (const QString& pair : more) e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(program, args);
    const bool finished = p.waitForFinished(30000);
    EXPECT_TRUE(finished) << program.toStdString() << " did not end";
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
  };
  pcfdesktop::SetNotifier([&] { run("update-mime-database", {pcfdesktop::DataHome() + "/mime"}); });

  const QString record = root + "/arguments";
  const QString app = WriteRecordingProgram(root + "/my programs/PalixCB", record);
  ASSERT_FALSE(app.isEmpty());
  cRegistryCB().AssociatePCF(app);

  const QString file = root + "/Bau Ä/Prüf ö Datei.pcf";
  cbtest::WriteFile(file, kHeader);
  EXPECT_TRUE(run("gio", {"info", "-a", "standard::content-type", file})
                  .contains("standard::content-type: application/x-palix-config"));
  EXPECT_EQ(run("xdg-mime", {"query", "default", "application/x-palix-config"}), "palix-cb.desktop");
  if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    EXPECT_EQ(run("desktop-file-validate", {pcfdesktop::DesktopFilePath()}), "");
  }
  // The builder's own check asks the same database.
  EXPECT_EQ(pcfdesktop::Verify(app), pcfdesktop::State::Ours);

  // Opened by the desktop, the builder gets the file as one argument.
  const struct {
    const char* name;
    QString program;
    QStringList args, env;
  } opens[] = {
      {"gio open", "gio", {"open", file}, {}},
      {"xdg-open on GNOME", "xdg-open", {file}, {"XDG_CURRENT_DESKTOP=GNOME"}},
  };
  for (const auto& o : opens) {
    SCOPED_TRACE(o.name);
    QFile::remove(record);
    run(o.program, o.args, o.env);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, 20000)) << "the builder was not started";
    QFile got(record);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()), file + "\n");
  }
}

}  // namespace
