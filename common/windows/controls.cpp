#include "common/windows/controls.h"

#include "common/windows/event_boundary.h"
#include "platform/widgets/window_frame.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>

#include <QFontMetrics>
#include <QMap>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTextLayout>
#include <QVariant>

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

// The radio buttons of one parent, one choice: Tab reaches the group at its
// checked button only (the first enabled one while none is checked), and the
// arrows move the focus within the group and check as they move.
class RadioGroup : public QObject {
 public:
  RadioGroup(QWidget* parent, QList<QRadioButton*> buttons) : QObject(parent) {
    // Top to bottom, then left to right: the order the arrows go.
    std::stable_sort(buttons.begin(), buttons.end(), [](const QRadioButton* a, const QRadioButton* b) {
      return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    for (QRadioButton* b : buttons) {
      buttons_.push_back(b);
      b->installEventFilter(this);
      boundary::Connect(b, &QAbstractButton::toggled, this, [this] { keepTabStop(); });
    }
    keepTabStop();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::EnabledChange ||
        event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
      // The button's own focus handling gives the tab stop to the focused
      // button: put it back where the choice is.
      QMetaObject::invokeMethod(
          this, [this] { keepTabStop(); }, Qt::QueuedConnection);
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    int step = 0;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
    if (step == 0) return false;
    bool moved = false;
    const bool ran = boundary::Run([&] { moved = move(qobject_cast<QRadioButton*>(watched), step); });
    return moved || !ran;
  }

 private:
  static bool takes(const QRadioButton* b) { return b && b->isEnabled() && !b->isHidden(); }

  bool move(QRadioButton* from, int step) {
    const auto at = std::find(buttons_.begin(), buttons_.end(), from);
    if (at == buttons_.end()) return false;
    const auto n = static_cast<long>(buttons_.size());
    long i = at - buttons_.begin();
    for (long tried = 1; tried < n; ++tried) {
      i = (i + step + n) % n;
      QRadioButton* next = buttons_[static_cast<std::size_t>(i)];
      if (!takes(next)) continue;
      next->setFocus(Qt::TabFocusReason);
      if (!next->isChecked()) next->click();
      return true;
    }
    return true;  // the only button that takes the focus: the key goes nowhere else
  }

  void keepTabStop() {
    QRadioButton* stop = nullptr;
    for (const auto& b : buttons_)
      if (takes(b) && b->isChecked()) stop = b;
    for (const auto& b : buttons_)
      if (!stop && takes(b)) stop = b;
    if (!stop) return;  // none takes the focus now: Tab passes the group by anyway
    for (const auto& b : buttons_) {
      if (!b) continue;
      const Qt::FocusPolicy policy = b->focusPolicy();
      b->setFocusPolicy(b == stop ? Qt::FocusPolicy(policy | Qt::TabFocus) : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
  }

  std::vector<QPointer<QRadioButton>> buttons_;
};

constexpr const char* kRadioGroupKept = "palixRadioGroupKept";

// Each parent's exclusive radio buttons become one group, once.
void KeepRadioGroups(QWidget* window) {
  QMap<QWidget*, QList<QRadioButton*>> groups;
  for (QRadioButton* b : window->findChildren<QRadioButton*>())
    if (b->autoExclusive() && b->parentWidget()) groups[b->parentWidget()].push_back(b);
  for (auto it = groups.begin(); it != groups.end(); ++it) {
    if (it.key()->property(kRadioGroupKept).toBool()) continue;
    it.key()->setProperty(kRadioGroupKept, true);
    new RadioGroup(it.key(), it.value());
  }
}

// Each time the dialog is shown (before the window manager sees it): it
// belongs to the window it opens over.
class OpensOver : public QObject {
 public:
  explicit OpensOver(QWidget* dialog) : QObject(dialog), dialog_(dialog) { dialog->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Show) platform::widgets::BelongToOpener(*dialog_);
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* dialog_;
};

// The plain area the controls of a frame stand on says nothing of its own:
// left to Qt, it would be named by the frame's caption, a second time.
constexpr const char* kPlainAreaProperty = "palixPlainArea";

class PlainArea : public QAccessibleWidget {
 public:
  explicit PlainArea(QWidget* area) : QAccessibleWidget(area, QAccessible::Client) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* PlainAreaFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && widget->property(kPlainAreaProperty).toBool() ? new PlainArea(widget) : nullptr;
}

// Keeps the area the size of its frame.
class FillFrame : public QObject {
 public:
  FillFrame(QGroupBox* frame, QWidget* area) : QObject(area), area_(area) { frame->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) area_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QWidget* area_;
};

}  // namespace

QWidget* PlainAreaOf(QGroupBox* frame) {
  for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->property(kPlainAreaProperty).toBool()) return child;
  [[maybe_unused]] static const bool installed = [] {
    QAccessible::installFactory(&PlainAreaFactory);
    return true;
  }();
  auto* area = new QWidget(frame);
  area->setObjectName(frame->objectName() + QStringLiteral("Area"));
  area->setProperty(kPlainAreaProperty, true);
  area->setGeometry(frame->rect());
  // Beneath the frame's other controls, made before it or after: they take
  // their own clicks.
  area->lower();
  new FillFrame(frame, area);
  return area;
}

QWidget* OptionParent(QWidget* parent) {
  auto* frame = qobject_cast<QGroupBox*>(parent);
  return frame ? PlainAreaOf(frame) : parent;
}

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
  KeepRadioGroups(window);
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
  new OpensOver(dialog);
  platform::widgets::KeepFrameOnScreen(*dialog);
}

DialogOpening::~DialogOpening() { ApplyEnterRule(dialog_); }

}  // namespace common::windows
