// The wizard as PalixFDW starts it, on the real clock and the demo network,
// for the tests that listen to it over a real accessibility bus as a screen
// reader does. It prints "ready <bus name>" once its window is shown and the
// accessibility bridge stands on the bus, then takes one command a line on
// its input, each run from the event loop (also from the events a discovery
// lets through while it waits for the network):
//   next         clicks Next, once the wizard has enabled it
//   key tab      presses Tab on the control that has the keys (backtab:
//                Shift+Tab); prints "keyed <object name of the control that
//                has the keys then> <the program state, a number> <the
//                discovery list's current row, -1 for none>"
//   ping         prints "pong"
//   quit         ends at once
// and prints "line <row> <text>" as each line comes to the discovery page's
// status list.
#include "flashwizard/engine/CFDStateMgr.h"
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/status_list.h"
#include "flashwizard/wizard/wizard_parts.h"
#include "flashwizard/wizard/wizard_program.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/testing/peer_commands.h"
#include "platform/widgets/real_boxes.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using platform::testing::Say;

QString FocusName() {
  const QWidget* focus = QApplication::focusWidget();
  return focus ? focus->objectName() : QStringLiteral("-");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  platform::SetCommandLine(argc, argv);
  fdw::UseFDWStringTable();
  MMain::SetWizardParts(wizard::WizardParts());
  platform::boundary::SetUnhandledErrorEnd(wizard::UnhandledErrorEnd());

  // Ready once the window shows and the bridge's object stands on the reader's bus.
  QTimer watch;
  bool ready = false;
  bool clickNext = false;
  QPointer<wizard::StatusList> lines;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const std::shared_ptr<frmWizard> window = wizard::WizardWindow();
    if (!window) return;
    if (!ready) {
      QDBusConnection bus(QStringLiteral("a11y"));
      if (!window->isVisible() || !bus.isConnected() ||
          !bus.objectRegisteredAt(QStringLiteral("/org/a11y/atspi/accessible")))
        return;
      ready = true;
      // Where no window manager gives it the keys.
      window->activateWindow();
      QApplication::setActiveWindow(window.get());
      Say("ready " + bus.baseService());
    }
    // Next, once the wizard has enabled it (a moment after its window shows).
    if (clickNext && window->button(WizardCmd::Next)->isEnabled()) {
      clickNext = false;
      window->button(WizardCmd::Next)->click();
    }
    // The discovery page's list, once the wizard has made it (looked for,
    // not reached: reaching it would build its page).
    if (lines) return;
    lines = window->findChild<wizard::StatusList*>(QStringLiteral("lstS1StatusList"));
    if (!lines) return;
    for (int row = 0; row < lines->count(); ++row) Say(QString("line %1 %2").arg(row).arg(lines->item(row)->text()));
    QObject::connect(lines->model(), &QAbstractItemModel::rowsInserted, lines,
                     [list = lines.data()](const QModelIndex&, int first, int last) {
                       for (int row = first; row <= last; ++row)
                         Say(QString("line %1 %2").arg(row).arg(list->item(row)->text()));
                     });
  });
  watch.start(20);

  auto run = [&](const QString& line) {
    const std::shared_ptr<frmWizard> window = wizard::WizardWindow();
    if (line == QLatin1String("quit")) {
      std::fflush(stdout);
      ::_exit(0);
    } else if (line == QLatin1String("ping")) {
      Say(QStringLiteral("pong"));
    } else if (line == QLatin1String("next") && window) {
      clickNext = true;
    } else if (line.startsWith(QLatin1String("key ")) && window) {
      QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
      if (line == QLatin1String("key tab")) QTest::keyClick(keys, Qt::Key_Tab);
      else if (line == QLatin1String("key backtab")) QTest::keyClick(keys, Qt::Key_Backtab, Qt::ShiftModifier);
      const std::shared_ptr<CFDStateMgr> state = MMain::FDStateMgr();
      Say(QString("keyed %1 %2 %3")
              .arg(FocusName())
              .arg(state ? static_cast<int>(state->ProgramState()) : -1)
              .arg(lines ? lines->currentRow() : -1));
    }
  };
  // Run from the event loop, not inside the input's news, so that the loops
  // a discovery runs as it waits still read the next command.
  const platform::testing::PeerCommands commands([&](const std::string& command) {
    const QString line = QString::fromStdString(command).trimmed();
    QTimer::singleShot(0, &app, [&run, line] { run(line); });
  });

  MMain::StartWizard();
  return platform::boundary::ExitStatus();
}
