#pragma once
// Keeps every test away from the user's real settings, registry, windows and
// network description: each test process gets its own temporary folders.
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>
#include <string>

namespace platform::testing {

// Points PALIX_REGISTRY_FILE, PALIX_RUNTIME_DIR, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR and HOME at a fresh temporary folder
// (removed when the process ends). Called by the tests' main().
void IsolateEnvironment();

// The temporary folder of this test process.
QString TestRoot();

// A fresh empty folder below TestRoot() for one test.
QString MakeTempFolder(const QString& hint = QStringLiteral("t"));

// What a run of this test executable in a child process gave.
struct ChildRun {
  bool finished = false;  // false: it crashed or did not end within a minute
  int exitCode = -1;
  std::string output;  // standard output and error, merged
};

// Runs the tests that filter names (a --gtest_filter pattern; disabled tests
// included) in a child process of this test executable: for planted faults
// that must fail a test, or the whole run, without failing this one, or for
// tests that need a process of their own (arguments for its application,
// "NAME=value" settings added to its environment).
ChildRun RunOwnTests(const QString& filter, const QStringList& arguments = {}, const QStringList& environment = {});

// RunOwnTests at Qt's scale factor 2 on one offscreen screen of that size in
// device pixels (96 dpi): what a technician with twice the font size sees
// ("NAME=value" settings added to the child's environment).
ChildRun RunOwnTestsAtScaleTwoOn(const QSize& screen, const QString& filter, const QStringList& environment = {});
// The same on 1280 x 1024.
ChildRun RunOwnTestsAtScaleTwoOnA1280By1024Screen(const QString& filter);

}  // namespace platform::testing

// Readable QString values in gtest messages.
void PrintTo(const QString& s, std::ostream* os);
