// main() of the test executables of the platform core, outside/ and the
// program cores: no widgets.
#include "platform/testing/run_tests.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
  platform::testing::RunOptions options;
  options.makeApplication = [](int& c, char** v) { return std::make_unique<QGuiApplication>(c, v); };
  return platform::testing::RunTests(argc, argv, options);
}
