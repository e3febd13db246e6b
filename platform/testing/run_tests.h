#pragma once
// The body of every test executable's main(): a known environment, isolated
// settings, registry and runtime folders, the application object, and the
// tests. After every test the process-wide state is reset
// (platform/process_state.h), and a test that left a network, link or service
// up fails, naming what it left. A message box that no test expected fails the
// running test and is answered as an unexpected box is.
#include <QCoreApplication>
#include <functional>
#include <memory>

namespace platform::testing {

struct RunOptions {
  // Makes the application object (QCoreApplication, QGuiApplication or
  // QApplication) once the environment is set.
  std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> makeApplication;
  // Runs once the application exists, before the first test (the window
  // side installs its real modal windows here).
  std::function<void()> afterApplication;
};

int RunTests(int argc, char** argv, const RunOptions& options);

// Sets the environment the code under test reads to known values: every
// PALIX_* variable a user may have set is cleared (the test switches
// PALIX_SCREENSHOT_DIR and PALIX_WRITE_DEMO_IMAGES stay), the program folder
// is the build's bin/ folder, the locale is C.UTF-8 and the platform offscreen.
// Called by RunTests.
void ResetEnvironment();

// The program folder the tests see when nothing else is set.
QString DefaultProgramFolder();

}  // namespace platform::testing
