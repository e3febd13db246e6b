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
//   hold <text>  holds the wizard's own timed work (its timers, the link's
//                and the network's steps) from the moment it says a status
//                line that starts with the text; prints "holding", and
//                "held" once the line has come. The keys and a reader's
//                questions are answered meanwhile: the wizard stands as it
//                does while it waits for the network, however long the
//                test's keys take on a loaded machine.
//   release      lets the held work go on, in its order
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
#include "platform/clock.h"
#include "platform/event.h"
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
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using platform::testing::Say;

// The real clock, whose callbacks can be held: one that falls due while held
// waits, in its order, until the hold is let go. Qt's own events (the keys,
// the commands, a reader's questions) go on meanwhile.
class HoldingClock : public platform::Clock {
 public:
  std::int64_t elapsedMs() const override { return real_.elapsedMs(); }
  QDateTime now() const override { return real_.now(); }
  void sleep(int ms) override { real_.sleep(ms); }
  void doEvents() override { real_.doEvents(); }
  platform::CallbackId schedule(int delayMs, std::function<void()> fn) override {
    const platform::CallbackId id = ++nextId_;
    pending_[id] = Pending{std::move(fn), arm(id, delayMs)};
    return id;
  }
  void cancel(platform::CallbackId id) override {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return;
    if (it->second.realId != 0) real_.cancel(it->second.realId);
    pending_.erase(it);
  }

  void hold() { holding_ = true; }
  void release() {
    holding_ = false;
    for (const platform::CallbackId id : std::exchange(held_, {}))
      if (const auto it = pending_.find(id); it != pending_.end()) it->second.realId = arm(id, 0);
  }

 private:
  struct Pending {
    std::function<void()> fn;
    platform::CallbackId realId = 0;  // 0 while held
  };
  platform::CallbackId arm(platform::CallbackId id, int delayMs) {
    return real_.schedule(delayMs, [this, id] { fire(id); });
  }
  void fire(platform::CallbackId id) {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return;
    if (holding_) {
      it->second.realId = 0;
      held_.push_back(id);
      return;
    }
    std::function<void()> fn = std::move(it->second.fn);
    pending_.erase(it);
    fn();
  }

  platform::RealClock real_;
  platform::CallbackId nextId_ = 0;
  std::map<platform::CallbackId, Pending> pending_;
  std::vector<platform::CallbackId> held_;
  bool holding_ = false;
};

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
  HoldingClock clock;
  platform::SetCurrentClock(&clock);
  platform::Subscription holdAt;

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
    } else if (line.startsWith(QLatin1String("hold ")) && MMain::FDStateMgr()) {
      holdAt = MMain::FDStateMgr()->LinkStatus.subscribe([&clock, &holdAt, start = line.mid(5)](QString& status) {
        if (!status.startsWith(start)) return;
        clock.hold();
        Say(QStringLiteral("held"));
        holdAt.reset();
      });
      Say(QStringLiteral("holding"));
    } else if (line == QLatin1String("release")) {
      clock.release();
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
  platform::SetCurrentClock(nullptr);
  return platform::boundary::ExitStatus();
}
