// main() of every test executable: an offscreen application, isolated
// settings, registry and runtime folders, then the tests.
#include "platform/testing/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  platform::testing::IsolateEnvironment();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
