// PalixAWB, the air and water balancing tool.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_strings.h"
#include "balancing/core/awb_views.h"
#include "balancing/views/awb_pictures.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/fAWBMain.h"
#include "common/startup.h"
#include "common/windows/event_boundary.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The application window leaves the directory while the application still
  // exists, on every way out of main.
  struct EndsMain {
    ~EndsMain() { MMain::EndMain(); }
  } endsMain;
  // Every window of the tool shows the program's icon.
  QApplication::setWindowIcon(awbviews::ProgramIcon());
  platform::widgets::Install();
  platform::SetCommandLine(argc, argv);
  // An error no handler caught: "Error N: description", then every window
  // goes and the program ends with 1.
  platform::boundary::SetUnhandledErrorEnd(common::boundary::ReportHideAndExit());
  try {
    awb::UseAWBStringTable();
    SetAWBViews(awbviews::Views());
    bool runs = false;
    (void)common::boundary::Run([&] { runs = MMain::Main(); });
    // The technician may have quit in the welcome dialog already: the main
    // window then never showed (and goes with the next events), so there is
    // nothing to run.
    if (!runs || !fAWBMain::Current() || !fAWBMain::Current()->isVisible()) return platform::boundary::ExitStatus();
    return platform::boundary::RunEventLoop();
  } catch (const std::exception&) {
    platform::boundary::ReportUnhandledError(platform::CurrentError());
  }
  return 1;
}
