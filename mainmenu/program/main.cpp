// Palix, the suite main menu.
#include "common/startup.h"
#include "common/windows/event_boundary.h"
#include "mainmenu/MPalixMain.h"
#include "platform/app.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  QApplication::setApplicationName(QStringLiteral("Palix"));
  platform::SetCommandLine(argc, argv);
  // An error no handler caught: "Error N: description", then the menu's
  // loop ends and the program with 1.
  bool ended = false;
  common::boundary::SetUnhandledErrorEnd({common::ReportUnhandledError, [&ended] {
                                            ended = true;
                                            QCoreApplication::exit(1);
                                          }});
  const int result = MPalixMain::Main();
  return ended ? 1 : result;
}
