#include "platform/widgets/window_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace platform::widgets {

namespace {

// Set on a window whose transient parent was chosen here rather than given
// by the caller: the next show chooses again.
constexpr char kChosenOwner[] = "palixChosenOwner";

QWidget* ShownWindowOf(QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* top = widget->window();
  return top->isVisible() ? top : nullptr;
}

// The candidate is the window, or belongs to it (as its child window or
// through its transient parents).
bool BelongsTo(const QWidget& candidate, const QWidget& window) {
  for (const QWidget* w = &candidate; w; w = w->parentWidget())
    if (w == &window) return true;
  const QWindow* own = window.windowHandle();
  if (!own) return false;
  for (const QWindow* h = candidate.windowHandle(); h; h = h->transientParent())
    if (h == own) return true;
  return false;
}

QWidget* OnlyShownMainWindow(const QWidget& window) {
  QWidget* found = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &window || !top->isVisible() || top->windowType() != Qt::Window) continue;
    if (found) return nullptr;
    found = top;
  }
  return found;
}

bool FrameKnown(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  if (!handle || !handle->handle()) return false;
  // Under a window manager the frame comes with the mapping; a platform that
  // frames windows itself knows it at once.
  return handle->isExposed() || !handle->frameMargins().isNull();
}

// Moves the window, once shown with its own frame, so that the frame lies on
// the screen's free area; first refits it when the frame is not the one it
// was fitted by.
class FrameKeeper : public QObject {
 public:
  explicit FrameKeeper(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("palixFrameKeeper"));
    window.installEventFilter(this);
  }

  // For a window made a keeper as it shows (after its show event): kept as
  // though it had been made before.
  void armShown() {
    if (!window_.isVisible()) return;
    armed_ = true;
    watchHandle();
    keepIfFramed();
  }

  void setRefit(std::function<void()> refit) {
    if (!refit) return;
    refit_ = std::move(refit);
    fittedBy_ = FrameOf(window_);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show) {
      armed_ = true;
      watchHandle();
      keepIfFramed();
    } else if ((watched == handle_ && event->type() == QEvent::Expose) ||
               (watched == &window_ && event->type() == QEvent::Move)) {
      keepIfFramed();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void watchHandle() {
    QWindow* handle = window_.windowHandle();
    if (handle == handle_) return;
    if (handle_) handle_->removeEventFilter(this);
    handle_ = handle;
    if (handle_) handle_->installEventFilter(this);
  }

  void keepIfFramed() {
    if (!armed_ || !handle_ || !handle_->isExposed()) return;
    // Mapped with no frame yet: the window manager's frame may follow.
    const QMargins frame = handle_->frameMargins();
    if (frame.isNull()) return;
    armed_ = false;
    if (refit_ && frame != fittedBy_) {
      fittedBy_ = frame;
      const std::function<void()> refit = refit_;  // the refit may replace its own
      refit();
    }
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QSize outer = window_.size().grownBy(frame);
    const QPoint at = handle_->geometry().topLeft() - QPoint(frame.left(), frame.top());
    const QPoint kept = KeptOn(screen->availableGeometry(), at, outer);
    if (kept != at) window_.setGeometry(QRect(kept + QPoint(frame.left(), frame.top()), window_.size()));
  }

  QWidget& window_;
  QPointer<QWindow> handle_;
  std::function<void()> refit_;
  QMargins fittedBy_;
  bool armed_ = false;
};

}  // namespace

QWidget* OpenerOf(const QWidget& window, QWidget* owner) {
  // A modal window up is where the code that opens another runs, even
  // before the window manager has activated it.
  QWidget* const candidates[] = {ShownWindowOf(owner), ShownWindowOf(QApplication::activeModalWidget()),
                                 ShownWindowOf(QApplication::activeWindow()), OnlyShownMainWindow(window)};
  for (QWidget* candidate : candidates)
    if (candidate && !BelongsTo(*candidate, window)) return candidate;
  return nullptr;
}

void BelongToOpener(QWidget& window, QWidget* owner) {
  if (!window.isWindow() || window.parentWidget()) return;
  QWindow* handle = window.windowHandle();
  if (!handle) {
    (void)window.winId();
    handle = window.windowHandle();
  }
  if (!handle) return;
  const bool given = ShownWindowOf(owner) != nullptr;
  // A shown owner given for this window stays until another is given.
  const QWindow* current = handle->transientParent();
  if (!given && current && current->isVisible() && !window.property(kChosenOwner).toBool()) return;
  QWidget* opener = OpenerOf(window, owner);
  if (!opener) return;
  (void)opener->winId();
  handle->setTransientParent(opener->windowHandle());
  window.setProperty(kChosenOwner, !given);
}

QMargins FrameOf(QWidget& window) {
  // The native window, whose frame a platform that frames windows itself
  // knows at once.
  if (window.isWindow()) (void)window.winId();
  if (FrameKnown(window)) return window.windowHandle()->frameMargins();
  // One window manager frames the program's windows alike: the largest
  // frame of those shown stands in.
  QMargins guess;
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &window || !top->isVisible() || !FrameKnown(*top)) continue;
    const QMargins m = top->windowHandle()->frameMargins();
    guess = QMargins(std::max(guess.left(), m.left()), std::max(guess.top(), m.top()),
                     std::max(guess.right(), m.right()), std::max(guess.bottom(), m.bottom()));
  }
  return guess;
}

QPoint KeptOn(const QRect& area, const QPoint& place, const QSize& frame) {
  return {std::max(area.left(), std::min(place.x(), area.right() - frame.width() + 1)),
          std::max(area.top(), std::min(place.y(), area.bottom() - frame.height() + 1))};
}

void PlaceFrameAt(QWidget& window, const QPoint& place) {
  const QMargins frame = FrameOf(window);
  window.setGeometry(QRect(place + QPoint(frame.left(), frame.top()), window.size()));
}

void CentreOn(QWidget& window, const QWidget* owner) {
  if (!owner || !owner->window()->isVisible()) return;
  const QWidget* over = owner->window();
  const QSize frame = window.size().grownBy(FrameOf(window));
  const QPoint centre = over->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
  if (const QScreen* screen = over->screen()) PlaceFrameAt(window, KeptOn(screen->availableGeometry(), centre, frame));
  KeepFrameOnScreen(window);
}

void KeepFrameOnScreen(QWidget& window, std::function<void()> refit) {
  auto* keeper = window.findChild<FrameKeeper*>(QStringLiteral("palixFrameKeeper"), Qt::FindDirectChildrenOnly);
  if (!keeper) {
    keeper = new FrameKeeper(window);
    keeper->setRefit(std::move(refit));
    keeper->armShown();
    return;
  }
  keeper->setRefit(std::move(refit));
}

}  // namespace platform::widgets
