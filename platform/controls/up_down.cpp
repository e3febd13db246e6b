#include "platform/controls/up_down.h"

#include "platform/boundary.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/announcement.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>

namespace controls {

namespace {

constexpr const char* kUpDownProperty = "palixUpDown";

long LeadingNumber(const QString& text, long otherwise) {
  static const QRegularExpression kLeading(QStringLiteral("^\\s*[+-]?\\d+"));
  const QRegularExpressionMatch m = kLeading.match(text);
  bool ok = false;
  const long value = m.hasMatch() ? m.captured(0).trimmed().toLong(&ok) : 0;
  return ok ? value : otherwise;
}

}  // namespace

UpDown::UpDown(QLineEdit* buddy, long min, long max, QWidget* parent, Reader read)
    : QWidget(parent), buddy_(buddy), min_(min), max_(max), read_(std::move(read)) {
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setObjectName(QStringLiteral("up"));
  up_->setAccessibleName(QStringLiteral("Up"));
  up_->setAutoRepeat(true);
  up_->setFocusPolicy(Qt::NoFocus);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setObjectName(QStringLiteral("down"));
  down_->setAccessibleName(QStringLiteral("Down"));
  down_->setAutoRepeat(true);
  down_->setFocusPolicy(Qt::NoFocus);
  platform::boundary::Connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
  platform::boundary::Connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
  buddy_->setProperty(kUpDownProperty, QVariant::fromValue(QPointer<QObject>(this)));
  buddy_->installEventFilter(this);
}

UpDown::~UpDown() {
  if (buddy_ && Of(buddy_) == this) buddy_->setProperty(kUpDownProperty, QVariant());
}

UpDown* UpDown::Of(const QLineEdit* box) {
  if (!box) return nullptr;
  const QVariant held = box->property(kUpDownProperty);
  return held.isValid() ? qobject_cast<UpDown*>(held.value<QPointer<QObject>>().data()) : nullptr;
}

long UpDown::Value() const {
  if (!buddy_) return min_;
  const QString text = buddy_->text();
  return read_ ? read_(text) : LeadingNumber(text, min_);
}

void UpDown::SetValue(long value) {
  if (!buddy_) return;
  value = std::clamp(value, min_, max_);
  const QString text = QString::number(value);
  if (buddy_->text() == text) return;
  const StepWritten step(buddy_);
  buddy_->setText(text);
}

void UpDown::StepBy(long increments) {
  SetValue(Value() + increments * increment_);
  // Each step is heard as the value it leaves, a step at a limit too (the
  // value again). A reader told of a change of the value speaks only a value
  // other than the last it spoke, of whichever box: the first step of a box
  // that reached the last box's value, and a step at a limit, said nothing.
  if (buddy_) speech::Announce(buddy_, QString::number(Value()));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the box's last events come as it goes, when it is a
  // line edit no more.
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  if (!buddy_ || watched != buddy_.data() || buddy_->isReadOnly() || !buddy_->isEnabled()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  long increments = 0;
  switch (key->key()) {
    case Qt::Key_Up: increments = 1; break;
    case Qt::Key_Down: increments = -1; break;
    case Qt::Key_PageUp: increments = kPageIncrements; break;
    case Qt::Key_PageDown: increments = -kPageIncrements; break;
    default: return false;
  }
  (void)platform::boundary::Run([&] { StepBy(increments); });
  return true;
}

void UpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace controls
