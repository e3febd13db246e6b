#include "common/windows/controls.h"

#include "common/windows/event_boundary.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringList>
#include <QTextLayout>

namespace common::windows {

namespace {

// The window's Enter key handler: the keys its controls leave to it.
class EnterKey : public QObject {
 public:
  explicit EnterKey(QWidget* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    bool pressed = false;
    const bool ran = boundary::Run([&] { pressed = PressFocusedButton(window_, static_cast<QKeyEvent*>(event)); });
    // A program that has ended takes no key further.
    return pressed || !ran;
  }

 private:
  QWidget* window_;
};

}  // namespace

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

void ApplyEnterRule(QWidget* window) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) button->setAutoDefault(false);
  window->installEventFilter(new EnterKey(window));
}

DialogOpening::DialogOpening(QWidget* dialog, const char* objectName, const QString& caption, DialogFrame frame)
    : dialog_(dialog) {
  dialog->setObjectName(QLatin1String(objectName));
  if (!caption.isEmpty()) dialog->setWindowTitle(caption);
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint;
  if (!frame.resizable) flags |= Qt::MSWindowsFixedSizeDialogHint;
  if (frame.closeBox) flags |= Qt::WindowCloseButtonHint;
  if (frame.onTop) flags |= Qt::WindowStaysOnTopHint;
  dialog->setWindowFlags(flags);
  if (frame.modal) dialog->setWindowModality(Qt::ApplicationModal);
}

DialogOpening::~DialogOpening() { ApplyEnterRule(dialog_); }

}  // namespace common::windows
