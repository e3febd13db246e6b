// Palix, the suite main menu.
#include "mainmenu/MPalixMain.h"
#include "platform/app.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Palix"));
  platform::SetCommandLine(argc, argv);
  return MPalixMain::Main();
}
