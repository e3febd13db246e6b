// A program with one button, for the tests that ask it over a real
// accessibility bus. It prints "ready <bus name> <button's path>" once its
// window is shown and the accessibility bridge stands on the bus (started
// "alone": "ready" as its window shows, with no bus at all), then takes
// one command a line on its input:
//   sleep <ms>   prints "sleeping <t>", sleeps on the real clock, prints "slept <t>"
//   steps <n> <ms>  n times: sleeps <ms> and lets the events through, as a
//                download waits for the network; then prints "stepped <t>"
//   grid         shows a window with a text box and a grid, the keys in the
//                box; sets the grid's current cell from code, then brings the
//                keys to the grid and sets it again; prints "grid elsewhere
//                <n> here <m>", the focus events of the grid that reached the
//                reader each time
//   quit         ends
// and prints "pressed <t>" / "clicked <t>" as the button is pressed and
// clicked; <t> is the monotonic clock's milliseconds, which the test shares.
#include "platform/clock.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/flex_grid.h"
#include "platform/testing/peer_commands.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <ctime>
#include <string>

namespace {

using platform::testing::Say;

QString Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return QString::number(static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  controls::AnswerReaderWhileSleeping();  // as the programs have it
  QWidget window;
  window.setWindowTitle("Reader peer");
  auto* button = new QPushButton("Press", &window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(button);
  QObject::connect(button, &QPushButton::pressed, [] { Say("pressed " + Now()); });
  QObject::connect(button, &QPushButton::clicked, [] { Say("clicked " + Now()); });
  window.show();

  // Ready once the bridge's object stands on the reader's bus.
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected() || !bus.objectRegisteredAt(QStringLiteral("/org/a11y/atspi/accessible"))) return;
    ready.stop();
    const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(button));
    Say(QString("ready %1 /org/a11y/atspi/accessible/%2").arg(bus.baseService()).arg(id));
  });
  if (app.arguments().contains("alone")) Say("ready");
  else ready.start(20);

  const platform::testing::PeerCommands commands([&](const std::string& command) {
    const QString line = QString::fromStdString(command).trimmed();
    if (line.startsWith("sleep ")) {
      Say("sleeping " + Now());
      platform::Sleep(line.mid(6).toInt());
      Say("slept " + Now());
    } else if (line.startsWith("steps ")) {
      const QStringList words = line.split(' ');
      for (int i = words.value(1).toInt(); i > 0; --i) {
        platform::Sleep(words.value(2).toInt());
        platform::DoEvents();
      }
      Say("stepped " + Now());
    } else if (line == "grid") {
      auto* grid = new controls::FlexGrid;
      auto* elsewhere = new QLineEdit;
      auto* gridWindow = new QWidget(&window, Qt::Window);
      auto* gridLayout = new QVBoxLayout(gridWindow);
      gridLayout->addWidget(elsewhere);
      gridLayout->addWidget(grid);
      grid->setCols(3);
      grid->setRows(3);
      grid->setFixedRows(1);
      grid->setFixedCols(1);
      gridWindow->show();
      gridWindow->activateWindow();
      QApplication::setActiveWindow(gridWindow);
      elsewhere->setFocus(Qt::OtherFocusReason);
      int news[2] = {0, 0};
      int* counted = &news[0];
      controls::SetQtAccessibleEventListener([&](QAccessibleEvent& event) {
        if (event.type() == QAccessible::Focus && event.object() == grid) ++*counted;
      });
      grid->setRow(2);
      grid->setCol(2);
      counted = &news[1];
      grid->setFocus(Qt::OtherFocusReason);
      grid->setRow(1);
      grid->setCol(1);
      controls::SetQtAccessibleEventListener(nullptr);
      Say(QString("grid elsewhere %1 here %2").arg(news[0]).arg(news[1]));
    } else if (line == "quit") {
      app.quit();
    }
  });
  return app.exec();
}
