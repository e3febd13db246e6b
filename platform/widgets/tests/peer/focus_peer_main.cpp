// A program on the focus tests' private desktop, under a real window manager.
// It prints "focus <title>" each time the focus comes to one of its windows
// ("focus -" for one without a title: the focus holder), and takes one
// command a line on its input.
//   focus_peer bystander  another program's window, which a window manager
//                         gives the focus to when it has nowhere else to go
//     count         prints "focused <n>": how often the focus came since
//                   the last count
//   focus_peer program [plain]
//                   a start dialog "A", modal, the only window shown (plain:
//                   without the focus handed over as it hides); prints
//                   "started" once the X server gives it the keys (a window
//                   manager may take the program for active before it does,
//                   and drop the request on a loaded machine: it is asked
//                   again)
//     next dialog   hides the shown window and at once shows a modal dialog "B"
//     next main     hides it and shows a main window "Main"
//     next box      hides it and shows a box "Box"
//     press         answers the box; then the dialog "B" shows
//     dialog over   shows a modal dialog "C" over the shown window (the main
//                   window), which stays shown
//     close over    hides the dialog "C"
//   quit            ends
#include "platform/msgbox.h"
#include "platform/widgets/focus_hand_over.h"
#include "platform/widgets/real_boxes.h"
#include "platform/testing/peer_commands.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <xcb/xcb.h>

namespace {

using platform::testing::Say;

// How often the X server gave a window the focus, from the server's own news
// on a connection of its own: Qt leaves a focus it loses for a moment
// unreported when it comes back at once, and its reader thread may not yet
// have read the news the server has sent. A round trip on this connection
// brings in every event the server sent before it, so a count taken after a
// window of the program has the focus holds every focus the other window got
// before.
class FocusCount {
 public:
  // Starts counting before the window shows.
  explicit FocusCount(xcb_window_t window) : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  ~FocusCount() { xcb_disconnect(connection_); }
  FocusCount(const FocusCount&) = delete;
  FocusCount& operator=(const FocusCount&) = delete;

  // The focus the window got since the last call, -1 when the server is gone.
  int taken() {
    if (xcb_connection_has_error(connection_)) return -1;
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    int count = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
      if ((event->response_type & 0x7f) == XCB_FOCUS_IN) {
        const auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (in->mode == XCB_NOTIFY_MODE_NORMAL && in->detail != XCB_NOTIFY_DETAIL_POINTER &&
            in->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT && in->detail != XCB_NOTIFY_DETAIL_NONE)
          ++count;
      }
      std::free(event);
    }
    return count;
  }

 private:
  xcb_connection_t* connection_;
};

// Whether the X server's keyboard focus is on the window.
bool HasTheKeys(xcb_window_t window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  const bool has = focus && focus->focus == window;
  std::free(focus);
  return has;
}

// Without the hand-over, the program's work before its next window lasts
// until the window manager has given the keys to another program's window,
// one of the windows it manages (20 s at most): one turn of the event loop,
// as the hand-over has it, let the window manager see the first window go
// on an idle machine, but on a loaded one it now and then saw it go only as
// the next one came, and gave the keys to that at once.
void WaitTillTheKeysGoToAnotherProgram(xcb_window_t hidden) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  static const char kClients[] = "_NET_CLIENT_LIST";
  xcb_intern_atom_reply_t* clients =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kClients - 1, kClients), nullptr);
  const xcb_atom_t managed = clients ? clients->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(clients);
  if (managed == XCB_ATOM_NONE) return;  // no window manager
  QElapsedTimer waited;
  waited.start();
  for (bool elsewhere = false; !elsewhere && waited.elapsed() < 20000;) {
    QCoreApplication::processEvents();
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t window = focus ? focus->focus : static_cast<xcb_window_t>(XCB_NONE);
    std::free(focus);
    xcb_get_property_reply_t* list =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, managed, XCB_ATOM_WINDOW, 0, 4096),
                               nullptr);
    if (list && window != hidden) {
      const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
      const int count = xcb_get_property_value_length(list) / static_cast<int>(sizeof(xcb_window_t));
      elsewhere = std::find(ids, ids + count, window) != ids + count;
    }
    std::free(list);
    if (!elsewhere) QThread::msleep(10);
  }
}

std::unique_ptr<QDialog> Dialog(const QString& title, bool plain) {
  std::unique_ptr<QDialog> dialog = plain ? std::make_unique<QDialog>()
                                          : std::make_unique<platform::widgets::HandsFocusOn<QDialog>>();
  dialog->setWindowTitle(title);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->resize(240, 120);
  new QPushButton(QStringLiteral("OK"), dialog.get());
  return dialog;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::widgets::Install();
  const QStringList arguments = app.arguments();
  const bool bystander = arguments.value(1) == QLatin1String("bystander");
  const bool plain = arguments.contains(QStringLiteral("plain"));

  QObject::connect(&app, &QGuiApplication::focusWindowChanged, [&](QWindow* window) {
    if (window) Say("focus " + (window->title().isEmpty() ? QStringLiteral("-") : window->title()));
  });
  std::unique_ptr<QWidget> shown;
  std::unique_ptr<QDialog> over;
  if (bystander) {
    shown = std::make_unique<QWidget>();
    shown->setWindowTitle(QStringLiteral("Bystander"));
    // Under the pointer, as a window left behind another program's usually is.
    shown->setGeometry(0, 0, 700, 500);
  } else {
    shown = Dialog(QStringLiteral("A"), plain);
  }
  if (!bystander) shown->resize(240, 120);
  std::unique_ptr<FocusCount> focused;
  if (bystander) focused = std::make_unique<FocusCount>(static_cast<xcb_window_t>(shown->winId()));
  shown->show();
  // Asked for where no window manager gives it.
  shown->activateWindow();
  QTimer started;
  if (!bystander) {
    QObject::connect(&started, &QTimer::timeout, [&, asked = 0]() mutable {
      if (HasTheKeys(static_cast<xcb_window_t>(shown->winId()))) {
        started.stop();
        Say(QStringLiteral("started"));
      } else if (++asked % 10 == 0) {
        shown->activateWindow();
      }
    });
    started.start(50);
  }

  auto run = [&](const std::string& command) {
    if (command == "quit") {
      app.quit();
    } else if (command == "count" && focused) {
      Say(QString("focused %1").arg(focused->taken()));
    } else if (command == "next dialog" || command == "next main") {
      const auto window = static_cast<xcb_window_t>(shown->winId());
      shown->hide();
      // The program's work before its next window (a file read, the
      // window made) lets the window manager see the first one go.
      QCoreApplication::processEvents();
      if (plain) WaitTillTheKeysGoToAnotherProgram(window);
      if (command == "next dialog") {
        shown = Dialog(QStringLiteral("B"), plain);
      } else {
        shown = std::make_unique<QWidget>();
        shown->setWindowTitle(QStringLiteral("Main"));
        shown->resize(320, 200);
      }
      shown->show();
    } else if (command == "next box") {
      shown->hide();
      (void)platform::MsgBox(QStringLiteral("Box"), platform::mb::OKOnly, QStringLiteral("Box"));
      shown = Dialog(QStringLiteral("B"), plain);
      shown->show();
    } else if (command == "dialog over") {
      over = Dialog(QStringLiteral("C"), plain);
      over->setParent(shown.get(), over->windowFlags());
      over->show();
    } else if (command == "close over") {
      if (over) over->hide();
    } else if (command == "press") {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->defaultButton()->click();
    }
  };

  // Run from the event loop, not inside the input's news, so that a box's
  // own loop still reads the next command.
  const platform::testing::PeerCommands commands(
      [&](const std::string& command) { QTimer::singleShot(0, &app, [&run, command] { run(command); }); });
  return app.exec();
}
