// main() of the window test executables: a QApplication, and real modal
// windows where a test scripts none (message boxes are always scripted).
#include "platform/msgbox.h"
#include "platform/testing/run_tests.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  platform::testing::RunOptions options;
  options.makeApplication = [](int& c, char** v) { return std::make_unique<QApplication>(c, v); };
  options.afterApplication = [] {
    platform::SetRealBoxes(platform::testing::AnswerUnexpectedBox, platform::widgets::ShowRealModal);
  };
  return platform::testing::RunTests(argc, argv, options);
}
