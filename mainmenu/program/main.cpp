// Palix, the suite main menu.
#include "mainmenu/MPalixMain.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  QApplication::setApplicationName(QStringLiteral("Palix"));
  platform::SetCommandLine(argc, argv);
  // An error no handler caught: "Error N: description", then the menu's
  // loop ends and the program with 1 (the boundary's own end).
  const int result = MPalixMain::Main();
  return platform::boundary::ProgramEnded() ? platform::boundary::ExitStatus() : result;
}
