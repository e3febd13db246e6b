// A program on the focus tests' private desktop, under a real window manager.
// It prints "focus <title>" each time the focus comes to one of its windows,
// and takes one command a line on its input.
//   focus_peer bystander  another program's window, which a window manager
//                         gives the focus to when it has nowhere else to go
//     count         prints "focused <n>": how often the focus came since
//                   the last count
//   focus_peer program [plain]
//                   a start dialog "A", modal, the only window shown (plain:
//                   without the focus handed over as it hides)
//     next dialog   hides the shown window and at once shows a modal dialog "B"
//     next main     hides it and shows a main window "Main"
//     next box      hides it and shows a box "Box"
//     press         answers the box; then the dialog "B" shows
//   quit            ends
#include "platform/msgbox.h"
#include "platform/widgets/focus_hand_over.h"
#include "platform/widgets/real_boxes.h"
#include "platform/testing/peer_commands.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <utility>
#include <xcb/xcb.h>

namespace {

using platform::testing::Say;

// How often the X server gave the program's windows the focus.
class FocusCount : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN) return false;
    const auto* in = static_cast<const xcb_focus_in_event_t*>(message);
    if (in->mode == XCB_NOTIFY_MODE_NORMAL && in->detail != XCB_NOTIFY_DETAIL_POINTER &&
        in->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT && in->detail != XCB_NOTIFY_DETAIL_NONE)
      ++count_;
    return false;
  }
  int taken() { return std::exchange(count_, 0); }

 private:
  int count_ = 0;
};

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
    if (window && !window->title().isEmpty()) Say("focus " + window->title());
  });
  // Counted from the X server's own news: Qt leaves a focus it loses for a
  // moment unreported when it comes back at once.
  FocusCount focused;
  app.installNativeEventFilter(&focused);

  std::unique_ptr<QWidget> shown;
  if (bystander) {
    shown = std::make_unique<QWidget>();
    shown->setWindowTitle(QStringLiteral("Bystander"));
    // Under the pointer, as a window left behind another program's usually is.
    shown->setGeometry(0, 0, 700, 500);
  } else {
    shown = Dialog(QStringLiteral("A"), plain);
  }
  if (!bystander) shown->resize(240, 120);
  shown->show();
  // Asked for where no window manager gives it.
  shown->activateWindow();

  auto run = [&](const std::string& command) {
    if (command == "quit") {
      app.quit();
    } else if (command == "count") {
      // The window system's news that came before the question first.
      QCoreApplication::processEvents();
      Say(QString("focused %1").arg(focused.taken()));
    } else if (command == "next dialog" || command == "next main") {
      shown->hide();
      // The program's work before its next window (a file read, the
      // window made) lets the window manager see the first one go.
      QCoreApplication::processEvents();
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
