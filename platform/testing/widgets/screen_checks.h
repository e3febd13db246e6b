#pragma once
// Whether a window keeps to its screen and the keyboard reaches its
// controls, for window tests at a large scale factor on a small screen:
//
//   EXPECT_EQ(platform::testing::OffScreen(dialog), QString());
//   EXPECT_EQ(platform::testing::OutOfReach(dialog), QStringList());
//   EXPECT_EQ(platform::testing::OutOfView(closeButton), QString());
//   EXPECT_EQ(platform::testing::OutOfSight(statusValue), QString());
//
// Each gives what breaks the rule, named, or nothing. Where
// PALIX_SCREENSHOT_DIR names a folder, SaveShot leaves a picture there.
// RunOwnTestsAtScaleTwoOn runs window tests in a child process at that scale
// on a screen of the size asked (a laptop's 1366 x 768, an old 1024 x 768);
// EveryWindowShownOnALaptop runs a program's walk of its windows so (and at
// the normal scale), with every window it shows checked as it shows:
//
//   EXPECT_EQ(platform::testing::EveryWindowShownOnALaptop("Walk.*"), QStringList());
#include "platform/testing/test_env.h"
#include "platform/widgets/screen_fit.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::testing {

namespace detail {

inline QString Where(const QRect& r) {
  return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The scroll area whose body holds the control, inside its window.
inline QScrollArea* ScrollingHolder(const QWidget& control) {
  for (QWidget* p = control.parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(&control))
      return area;
  return nullptr;
}

}  // namespace detail

// The window, frame and all, where it passes its screen's free area.
inline QString OffScreen(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return window.objectName() + QStringLiteral(": on no screen");
  const QRect area = screen->availableGeometry();
  if (area.contains(window.frameGeometry())) return QString();
  return QStringLiteral("%1: %2 on a screen of %3")
      .arg(window.objectName(), detail::Where(window.frameGeometry()), detail::Where(area));
}

// Each control shown that the keyboard reaches and that lies outside its
// window, and outside the body of a scroll area of the window.
inline QStringList OutOfReach(const QWidget& window) {
  QStringList out;
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (control->window() != &window || !control->isVisibleTo(&window) || !(control->focusPolicy() & Qt::TabFocus))
      continue;
    const QScrollArea* scroll = detail::ScrollingHolder(*control);
    const QWidget* holder = scroll ? scroll->widget() : &window;
    const QRect at(control->mapTo(holder, QPoint(0, 0)), control->size());
    if (!holder->rect().contains(at))
      out << QStringLiteral("%1: %2 in %3")
                 .arg(control->objectName(), detail::Where(at), detail::Where(holder->rect()));
  }
  return out;
}

// The control, in a body that scrolls, where it is not wholly in view.
inline QString OutOfView(const QWidget& control) {
  const QScrollArea* scroll = detail::ScrollingHolder(control);
  const QWidget* shownIn = scroll ? scroll->viewport() : control.window();
  const QRect shown(control.mapTo(shownIn, QPoint(0, 0)), control.size());
  if (shownIn->rect().contains(shown)) return QString();
  return QStringLiteral("%1: %2 in a view of %3")
      .arg(control.objectName(), detail::Where(shown), detail::Where(shownIn->rect()));
}

// The control where it is not wholly in sight: cut by a scroll area or
// another part of its window that holds it, or off its screen (a control
// larger than the part that shows it, where it does not fill that part).
inline QString OutOfSight(const QWidget& control) {
  QRect shown = control.rect();
  const QWidget* w = &control;
  for (; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    shown.translate(w->pos());
    // A control larger than the part that shows it is in sight where it
    // fills that part.
    const QRect holder = w->parentWidget()->rect();
    const bool across = shown.width() > holder.width()
                            ? shown.left() <= holder.left() && shown.right() >= holder.right()
                            : shown.left() >= holder.left() && shown.right() <= holder.right();
    const bool down = shown.height() > holder.height()
                          ? shown.top() <= holder.top() && shown.bottom() >= holder.bottom()
                          : shown.top() >= holder.top() && shown.bottom() <= holder.bottom();
    shown = shown.intersected(holder);
    if (!across || !down)
      return QStringLiteral("%1: %2 in %3 of %4")
          .arg(control.objectName(), detail::Where(shown), w->parentWidget()->objectName(), detail::Where(holder));
  }
  const QScreen* screen = w->screen();
  const QRect onScreen(w->mapToGlobal(shown.topLeft()), shown.size());
  if (screen && screen->geometry().contains(onScreen)) return QString();
  return QStringLiteral("%1: %2 on the screen").arg(control.objectName(), detail::Where(onScreen));
}

// The control where it is not in view whole in a scroll area that holds it
// or in its window (a control larger than the view where it does not fill
// the view): brought into view, a control shows its lower right corner as
// well as its top left.
inline QString NotWhollyInView(const QWidget& control) {
  const QWidget* window = control.window();
  // From the innermost view out, what each shows of the control.
  const QWidget* from = &control;
  QRect part = control.rect();
  for (const QWidget* p = control.parentWidget(); p; p = p->parentWidget()) {
    const QWidget* view = p == window ? window : nullptr;
    if (const auto* area = qobject_cast<const QScrollArea*>(p);
        area && area->widget() && area->widget()->isAncestorOf(&control))
      view = area->viewport();
    if (!view) continue;
    const QRect shown(from->mapTo(view, part.topLeft()), part.size());
    const QRect in = view->rect();
    const bool across = shown.width() > in.width() ? shown.left() <= in.left() && shown.right() >= in.right()
                                                   : shown.left() >= in.left() && shown.right() <= in.right();
    const bool down = shown.height() > in.height() ? shown.top() <= in.top() && shown.bottom() >= in.bottom()
                                                   : shown.top() >= in.top() && shown.bottom() <= in.bottom();
    if (!across || !down)
      return QStringLiteral("%1: %2 in %3 of %4")
          .arg(control.objectName(), detail::Where(shown), p->objectName(), detail::Where(in));
    if (p == window) break;
    part = shown.intersected(in);
    from = view;
  }
  return QString();
}

// Every window or dialog the program shows while it lives, checked as it
// shows: with its frame it fits its screen's free area (and lies on it once
// shown with that frame), every control the keys reach is on it or on a
// body that scrolls (OutOfReach), and each is in view whole once brought
// into view as the keys reach it. Each window checked and each fault is a
// line on the standard error ("window checked: NAME", "window fault: ...").
// The window tests' main makes one where PALIX_CHECK_EVERY_WINDOW is set.
class EveryWindowChecked : public QObject {
 public:
  explicit EveryWindowChecked(QObject* parent) : QObject(parent) { QApplication::instance()->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShowToParent && watched->isWidgetType()) {
      auto* window = static_cast<QWidget*>(watched);
      if (OneToCheck(*window)) {
        check(*window);
        placed_.push_back(window);
      }
    } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
      // Its place once shown with its frame.
      for (auto it = placed_.begin(); it != placed_.end();) {
        QWidget* window = *it;
        if (!window || !window->isVisible()) {
          it = placed_.erase(it);
        } else if (window->windowHandle() == watched && window->windowHandle()->isExposed()) {
          if (const QString off = OffScreen(*window); !off.isEmpty()) Say("window fault: " + off);
          it = placed_.erase(it);
        } else {
          ++it;
        }
      }
    }
    return false;
  }

 private:
  static bool OneToCheck(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return window.isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !window.testAttribute(Qt::WA_DontShowOnScreen);
  }

  static void Say(const QString& line) {
    const std::string text = line.toStdString() + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }

  static void check(QWidget& window) {
    const QString name = window.objectName().isEmpty() ? QString::fromLatin1(window.metaObject()->className())
                                                       : window.objectName();
    Say(QStringLiteral("window checked: %1 %2x%3").arg(name).arg(window.width()).arg(window.height()));
    if (const QScreen* screen = window.screen()) {
      const QSize outer = window.frameGeometry().size();
      const QSize room = screen->availableGeometry().size();
      if (outer.width() > room.width() || outer.height() > room.height())
        Say(QStringLiteral("window fault: %1: %2x%3 with its frame on a screen of %4x%5")
                .arg(name)
                .arg(outer.width())
                .arg(outer.height())
                .arg(room.width())
                .arg(room.height()));
    }
    for (const QString& out : OutOfReach(window))
      Say(QStringLiteral("window fault: %1: out of reach: %2").arg(name, out));
    // Each control the keys reach, brought into view as they reach it; the
    // views then as they were.
    std::vector<std::pair<QScrollArea*, QPoint>> views;
    for (QScrollArea* area : window.findChildren<QScrollArea*>())
      views.emplace_back(area, QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()));
    for (QWidget* control : window.findChildren<QWidget*>()) {
      if (control->window() != &window || !control->isVisibleTo(&window) || !(control->focusPolicy() & Qt::TabFocus))
        continue;
      platform::widgets::BringIntoView(*control);
      if (const QString cut = NotWhollyInView(*control); !cut.isEmpty())
        Say(QStringLiteral("window fault: %1: brought into view, not in view whole: %2").arg(name, cut));
    }
    for (const auto& [area, at] : views) {
      area->horizontalScrollBar()->setValue(at.x());
      area->verticalScrollBar()->setValue(at.y());
    }
  }

  std::vector<QPointer<QWidget>> placed_;
};

// Runs the tests that filter names (a program's walk of every window it
// has) in a child process, every window they show checked as it shows
// (EveryWindowChecked): at the normal scale, where the walk must pass, and
// then at a scale factor of 2 on each of a laptop's screens, 1366 x 768 and
// 1024 x 768, where only the windows are judged (the walk's own checks are
// for the normal scale: a tab bar that scrolls there cuts its last tab) and
// each window shown at the normal scale must be shown again. Gives what
// failed, screen by screen, and the windows checked.
inline QStringList EveryWindowShownOnALaptop(const QString& filter, QStringList* checked = nullptr) {
  const QString setting = QStringLiteral("PALIX_CHECK_EVERY_WINDOW=1");
  QStringList failed;
  QStringList atNormalScale;
  // The windows the child checked, and what it found.
  const auto read = [&failed](const ChildRun& child, const QString& on, QStringList& windows) {
    for (const QString& line : QString::fromStdString(child.output).split(QLatin1Char('\n'))) {
      if (line.startsWith(QLatin1String("window fault: "))) failed << on + line.mid(14);
      if (!line.startsWith(QLatin1String("window checked: "))) continue;
      const QString name = line.mid(16).section(QLatin1Char(' '), 0, 0);
      if (!windows.contains(name)) windows << name;
    }
    if (!child.finished)
      failed << on + QStringLiteral("the walk did not end:\n") + QString::fromStdString(child.output);
  };
  const ChildRun normal = RunOwnTests(filter, {}, {setting});
  read(normal, QStringLiteral("at the normal scale: "), atNormalScale);
  if (normal.exitCode != 0 || normal.output.find("[  PASSED  ]") == std::string::npos)
    failed << QStringLiteral("at the normal scale: the walk failed:\n") + QString::fromStdString(normal.output);
  if (atNormalScale.isEmpty()) failed << QStringLiteral("the walk showed no window");
  for (const QSize screen : {QSize(1366, 768), QSize(1024, 768)}) {
    const QString on = QStringLiteral("%1 x %2: ").arg(screen.width()).arg(screen.height());
    QStringList shown;
    read(RunOwnTestsAtScaleTwoOn(screen, filter, {setting}), on, shown);
    for (const QString& name : atNormalScale)
      if (!shown.contains(name)) failed << on + name + QStringLiteral(": not shown at twice the size");
  }
  if (checked) *checked = atNormalScale;
  return failed;
}

// A picture of the window as it shows, "<name>.png" in the folder
// PALIX_SCREENSHOT_DIR names; nothing without one.
inline void SaveShot(QWidget& window, const QString& name) {
  const QString dir = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The screen's size in device pixels, as RunOwnTestsAtScaleTwoOn gave it to this child.
inline QSize DeviceScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() * screen->devicePixelRatio() : QSize();
}

}  // namespace platform::testing
