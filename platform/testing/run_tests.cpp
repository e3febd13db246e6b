#include "platform/testing/run_tests.h"

#include "platform/msgbox.h"
#include "platform/process_state.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"

#include "lsan_suppressions.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

#ifndef PALIX_PROGRAM_DIR_DEFAULT
#error "PALIX_PROGRAM_DIR_DEFAULT (the build's bin/ folder) must be defined"
#endif

// LeakSanitizer asks for its built-in suppressions here (this object is in
// every test executable: main() calls RunTests).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return platform::testing::kLsanSuppressions; }

namespace platform::testing {

namespace {

// Switches a developer sets for the tests themselves, not read by the code
// under test.
const QStringList kTestSwitches = {QStringLiteral("PALIX_SCREENSHOT_DIR"), QStringLiteral("PALIX_WRITE_DEMO_IMAGES"),
                                   QStringLiteral("PALIX_CHECK_EVERY_WINDOW")};

class ProcessStateCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    // Listeners hear OnTestEnd in reverse order, so this runs before the
    // result printer, while the failure still counts for this test.
    const QStringList left = state::Leftovers();
    if (!left.isEmpty()) ADD_FAILURE() << "the test left process-wide state up: " << left.join(", ").toStdString();
    state::ResetAll();
  }
};

}  // namespace

QString DefaultProgramFolder() { return QStringLiteral(PALIX_PROGRAM_DIR_DEFAULT); }

void ResetEnvironment() {
  const QStringList names = QProcessEnvironment::systemEnvironment().keys();
  for (const QString& name : names) {
    const bool ours = name.startsWith(QLatin1String("PALIX_")) && !kTestSwitches.contains(name);
    const bool locale = name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE");
    if (ours || locale) qunsetenv(name.toLocal8Bit().constData());
  }
  qputenv("LANG", "C.UTF-8");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("PALIX_PROGRAM_DIR", DefaultProgramFolder().toLocal8Bit());
}

int RunTests(int argc, char** argv, const RunOptions& options) {
  ResetEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  IsolateEnvironment();
  std::unique_ptr<QCoreApplication> app = options.makeApplication(argc, argv);
  // No test expects a box it did not script; one that comes anyway fails the
  // running test and is answered, so the code goes on and nothing blocks.
  SetRealBoxes(AnswerUnexpectedBox, nullptr);
  if (options.afterApplication) options.afterApplication();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateCheck);
  const int result = RUN_ALL_TESTS();
  SetRealBoxes(nullptr, nullptr);
  return result;
}

}  // namespace platform::testing
