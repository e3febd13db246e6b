#pragma once
// The keyboard focus kept in the program while one of its windows gives way
// to the next.
//
// When the focused window goes, a window manager gives the focus to the
// window that had it before, which may be another program's. Where a window
// of the program closes and its next one opens only after some work (a start
// dialog leading to the next, or to the main window, which is not yet shown),
// the keyboard and a screen reader would be sent to that other program in
// between, and the reader would read it out. Before such a window hides, a
// window of the program's own takes the focus: one pixel out of the screen,
// unknown to the window manager and to screen readers. It gives the focus up
// as soon as another window of the program has it, or the technician takes it
// elsewhere.
class QWidget;

namespace platform::widgets {

// Called by a window about to hide: hands the focus on when the window has it
// and no other window of the program is shown to take it. Does nothing on a
// platform without a window manager (offscreen).
void HandFocusOnBeforeHiding(QWidget& window);

// A window class whose every hide hands the focus on first.
template <class Window>
class HandsFocusOn : public Window {
 public:
  using Window::Window;

  void setVisible(bool visible) override {
    if (!visible) HandFocusOnBeforeHiding(*this);
    Window::setVisible(visible);
  }
};

}  // namespace platform::widgets
