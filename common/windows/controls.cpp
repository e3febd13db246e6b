#include "common/windows/controls.h"

#include <QKeyEvent>
#include <QPushButton>

namespace common::windows {

void SetTabOrder(std::initializer_list<QWidget*> chain) {
  QWidget* previous = nullptr;
  for (QWidget* w : chain) {
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

bool PressFocusedButton(QWidget* window, QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  auto* focused = qobject_cast<QPushButton*>(window->focusWidget());
  if (!focused || !focused->isVisible() || focused->window() != window) return false;
  if (focused->isEnabled()) focused->click();
  return true;
}

}  // namespace common::windows
