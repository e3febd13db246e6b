#include "flashwizard/wizard/wizard_layout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace wizard::layout {

namespace {

class BuddyOnClick : public QObject {
 public:
  explicit BuddyOnClick(QLabel* caption) : QObject(caption), caption_(caption) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == caption_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && caption_->buddy())
      caption_->buddy()->setFocus(Qt::MouseFocusReason);
    return false;
  }

 private:
  QLabel* caption_;
};

}  // namespace

void FocusBuddyOnClick(QLabel* caption) { caption->installEventFilter(new BuddyOnClick(caption)); }

QLabel* label(const QString& text, QWidget* parent, bool bold, int pointDelta) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  if (bold || pointDelta) {
    QFont f = l->font();
    f.setBold(bold);
    if (pointDelta) f.setPointSize(f.pointSize() + pointDelta);
    l->setFont(f);
  }
  return l;
}

QFrame* line(QWidget* parent) {
  auto* l = new QFrame(parent);
  l->setObjectName(QStringLiteral("Line1"));
  l->setFrameShape(QFrame::HLine);
  l->setFrameShadow(QFrame::Sunken);
  return l;
}

QPixmap wizardIcon() {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  for (int i = 0; i < 4; ++i) {
    p.drawLine(10 + i * 9, 6, 10 + i * 9, 12);
    p.drawLine(10 + i * 9, 36, 10 + i * 9, 42);
  }
  p.setBrush(QColor(32, 80, 150));
  p.drawRoundedRect(QRectF(6, 11, 36, 26), 3, 3);
  p.setBrush(QColor(250, 200, 40));
  p.setPen(Qt::NoPen);
  QPainterPath arrow;
  arrow.moveTo(20, 14);
  arrow.lineTo(28, 14);
  arrow.lineTo(28, 23);
  arrow.lineTo(33, 23);
  arrow.lineTo(24, 33);
  arrow.lineTo(15, 23);
  arrow.lineTo(20, 23);
  arrow.closeSubpath();
  p.drawPath(arrow);
  return pm;
}

QGridLayout* labelPairs(QWidget* parent, std::initializer_list<LabelPair> pairs) {
  auto* grid = new QGridLayout;
  int r = 0;
  for (const LabelPair& pair : pairs) {
    auto* captionLabel = new QLabel(pair.caption, parent);
    auto* valueLabel = new QLabel(QString(), parent);
    name(captionLabel, QStringLiteral("%1%2").arg(pair.control).arg(0));
    name(valueLabel, QStringLiteral("%1%2").arg(pair.control).arg(1));
    grid->addWidget(captionLabel, r, 0);
    grid->addWidget(valueLabel, r, 1);
    ++r;
  }
  grid->setColumnStretch(1, 1);
  return grid;
}

}  // namespace wizard::layout
