// main() of the window test executables: a QApplication, real modal windows
// where a test scripts none (message boxes are always scripted), and every
// window fitted to its screen as it is shown, as in the programs.
#include "platform/msgbox.h"
#include "platform/testing/run_tests.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/screen_checks.h"
#include "platform/widgets/real_boxes.h"
#include "platform/widgets/screen_fit.h"

#include <QApplication>

int main(int argc, char** argv) {
  platform::testing::RunOptions options;
  options.makeApplication = [](int& c, char** v) { return std::make_unique<QApplication>(c, v); };
  options.afterApplication = [] {
    platform::SetRealBoxes(platform::testing::AnswerUnexpectedBox, platform::widgets::ShowRealModal);
    platform::widgets::FitEveryWindowAsShown();
    // A walk of a program's windows run to check each as it shows.
    if (qEnvironmentVariableIsSet("PALIX_CHECK_EVERY_WINDOW"))
      new platform::testing::EveryWindowChecked(QApplication::instance());
  };
  return platform::testing::RunTests(argc, argv, options);
}
