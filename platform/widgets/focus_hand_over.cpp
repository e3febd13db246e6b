#include "platform/widgets/focus_hand_over.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform::widgets {

namespace {

// How long the holder may take to get the focus (a round trip to the X
// server, which a busy machine stretches well past half a second); past
// that the window hides as it would have.
constexpr int kTakeFocusMs = 2000;

// Another window of the program that a window manager may give the focus to.
bool AnotherWindowShown(const QWidget& window) {
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &window || !top->isVisible() || top->isMinimized()) continue;
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool) return true;
  }
  return false;
}

// Holds the focus from the moment it has it until another window of the
// program is focused or the focus leaves the program; then goes.
class FocusHolder : public QWindow {
 public:
  explicit FocusHolder(QScreen* screen) : QWindow(screen) {
    // Never blocked by the modal window it stands in for, and mapped by the
    // X server at once, with no window manager's frame or placing.
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    // Beyond the top left of the whole desktop, on no screen.
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    setGeometry(desktop.x() - 8, desktop.y() - 8, 1, 1);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
      if (focused == this) held_ = true;
      else if (held_) letGo();
    });
    qApp->installEventFilter(this);
  }

  bool held() const { return held_; }

  void letGo() {
    if (gone_) return;
    gone_ = true;
    qApp->removeEventFilter(this);
    hide();
    deleteLater();
  }

 protected:
  // A window of the program shown while the focus is held here is given it,
  // where the window manager does not give it on its own.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && held_ && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      const Qt::WindowType type = widget->windowType();
      if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) {
        const QPointer<QWidget> shown(widget);
        QTimer::singleShot(0, this, [this, shown] {
          if (shown && shown->isVisible() && QGuiApplication::focusWindow() == this) shown->activateWindow();
        });
      }
    }
    return QWindow::eventFilter(watched, event);
  }

 private:
  bool held_ = false;
  bool gone_ = false;
};

// The one holder at a time, which goes before the program's windows do when
// the program ends holding the focus.
QPointer<FocusHolder>& Current() {
  static QPointer<FocusHolder> current;
  return current;
}

void LetGoAtTheEnd() {
  if (FocusHolder* holder = Current()) {
    holder->letGo();
    delete holder;
  }
}

}  // namespace

void HandFocusOnBeforeHiding(QWidget& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || QCoreApplication::closingDown()) return;
  if (!window.isWindow() || !window.isVisible()) return;
  QWindow* handle = window.windowHandle();
  if (!handle || QGuiApplication::focusWindow() != handle || AnotherWindowShown(window)) return;

  static const bool endRegistered = [] {
    qAddPostRoutine(LetGoAtTheEnd);
    return true;
  }();
  (void)endRegistered;
  if (FocusHolder* previous = Current()) previous->letGo();
  auto* holder = new FocusHolder(handle->screen());
  Current() = holder;
  // Not blocked by the window it stands in for when that is modal.
  holder->setTransientParent(handle);
  holder->show();
  holder->requestActivate();
  // The focus comes once the X server has mapped the holder; nothing the
  // technician does is taken meanwhile.
  if (!holder->held()) {
    QEventLoop wait;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &wait, [&wait, holder](QWindow* focused) {
      if (focused == holder) wait.quit();
    });
    QTimer::singleShot(kTakeFocusMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!holder->held()) holder->letGo();
}

}  // namespace platform::widgets
