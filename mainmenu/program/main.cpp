// Palix, the suite main menu.
#include "mainmenu/MPalixMain.h"
#include "platform/app.h"
#include "platform/widgets/real_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  QApplication::setApplicationName(QStringLiteral("Palix"));
  platform::SetCommandLine(argc, argv);
  return MPalixMain::Main();
}
