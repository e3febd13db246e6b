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
// on a screen of the size asked (a laptop's 1366 x 768, an old 1024 x 768).
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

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
