// PalixCB, the configuration builder.
#include "configbuilder/program/install_windows.h"
#include "configbuilder/workspace/modMain.h"
#include "common/startup.h"
#include "common/windows/event_boundary.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  platform::SetCommandLine(argc, argv);
  // An error no handler caught: "Error N: description", then every window
  // goes and the program ends with 1.
  platform::boundary::SetUnhandledErrorEnd(common::boundary::ReportHideAndExit());
  try {
    modMain::InstallWindows();
    if (!modMain::Main()) return platform::boundary::ExitStatus();
    return platform::boundary::RunEventLoop();
  } catch (const std::exception&) {
    platform::boundary::ReportUnhandledError(platform::CurrentError());
  }
  return 1;
}
