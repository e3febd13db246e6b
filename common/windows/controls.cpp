#include "common/windows/controls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringList>
#include <QTextLayout>

namespace common::windows {

void SetTabOrder(std::initializer_list<QWidget*> chain) {
  QWidget* previous = nullptr;
  for (QWidget* w : chain) {
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

QString WrapToWidth(const QString& text, const QFont& font, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    if (paragraph.isEmpty() || QFontMetrics(font).horizontalAdvance(paragraph) <= width) {
      lines << paragraph;
      continue;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      QString piece = paragraph.mid(line.textStart(), line.textLength());
      while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
      lines << piece;
    }
    layout.endLayout();
  }
  return lines.join(QLatin1Char('\n'));
}

bool PressFocusedButton(QWidget* window, QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  auto* focused = qobject_cast<QPushButton*>(window->focusWidget());
  if (!focused || !focused->isVisible() || focused->window() != window) return false;
  if (focused->isEnabled()) focused->click();
  return true;
}

}  // namespace common::windows
