// A program with the shared windows' combo boxes, for the tests that ask it
// over a real accessibility bus. It prints "ready <bus name> <window's path>"
// once its window is shown and the accessibility bridge stands on the bus,
// then takes one command a line on its input:
//   focus <what>  brings the keys to the captioned list of files ("file": a
//                 caption "File name:", the box holding "PVC100-210", a
//                 button "Browse...") or to the editable box of network
//                 interfaces ("interface", holding "LON1", named as the
//                 network-interface error box names it); prints "focus <what>"
//   quit          ends
#include "common/windows/accessible_names.h"
#include "platform/controls/accessible_event.h"
#include "platform/testing/peer_commands.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <string>

namespace {

using platform::testing::Say;

QString PathOf(QObject* object) {
  return QString("/org/a11y/atspi/accessible/%1")
      .arg(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  controls::AnswerReaderWhileSleeping();  // as the programs have it
  QWidget window;
  window.setWindowTitle("Combo review");
  window.setFixedSize(460, 120);
  auto* caption = new QLabel("&File name:", &window);
  caption->setGeometry(10, 10, 80, 24);
  auto* files = new QComboBox(&window);
  files->setGeometry(100, 10, 220, 24);
  files->addItems({"PVC100-210", "PVC100-211"});
  common::names::Name(files, "cboS2Files", caption->text());
  caption->setBuddy(files);
  auto* browse = new QPushButton("Bro&wse...", &window);
  browse->setGeometry(330, 10, 110, 24);
  common::names::Name(browse, "cmdS2Browse", browse->text());
  auto* interfaces = new QComboBox(&window);
  interfaces->setGeometry(10, 70, 430, 24);
  interfaces->setEditable(true);
  interfaces->addItems({"LON1", "LON2"});
  common::names::Name(interfaces, "cboNetworkInterface", "Network interface");
  window.show();

  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected() || !bus.objectRegisteredAt(QStringLiteral("/org/a11y/atspi/accessible"))) return;
    ready.stop();
    Say(QString("ready %1 %2").arg(bus.baseService(), PathOf(&window)));
  });
  ready.start(20);

  const platform::testing::PeerCommands commands([&](const std::string& command) {
    const QString line = QString::fromStdString(command).trimmed();
    if (line.startsWith("focus ")) {
      window.activateWindow();
      QApplication::setActiveWindow(&window);
      (line.mid(6) == "file" ? files : interfaces)->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      Say(line);
    } else if (line == "quit") {
      app.quit();
    }
  });
  return app.exec();
}
