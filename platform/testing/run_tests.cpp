// main() of every test executable: an offscreen application, isolated
// settings, registry and runtime folders, then the tests. After every test the
// process-wide state is reset (platform/process_state.h), and a test that left
// a network, link or service up fails, naming what it left.
#include "platform/process_state.h"
#include "platform/testing/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ProcessStateCheck : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    // Listeners hear OnTestEnd in reverse order, so this runs before the
    // result printer, while the failure still counts for this test.
    const QStringList left = platform::state::Leftovers();
    if (!left.isEmpty())
      ADD_FAILURE() << "the test left process-wide state up: " << left.join(", ").toStdString();
    platform::state::ResetAll();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  platform::testing::IsolateEnvironment();
  QApplication app(argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateCheck);
  return RUN_ALL_TESTS();
}
