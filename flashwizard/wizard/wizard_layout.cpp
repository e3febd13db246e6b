#include "flashwizard/wizard/wizard_layout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <algorithm>
#include <optional>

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

// A word-wrapped label that lays its text out once for each width asked.
// QLabel lays its whole text out three to five times to find its size
// hints (at 80 average characters and narrower, on one line, at no width),
// and again for each height asked, and its page's layouts ask again at each
// show, hide and change of the page's enabled state. Here the hint is the
// height at 80 average characters and the minimum the widest word on one
// line, each height asked is kept for its width, and what they rest on is
// compared at each question: a change of the text, font, margins or
// alignment measures again. A rich text is QLabel's own to measure.
class WrappedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  QSize sizeHint() const override {
    if (!plain()) return QLabel::sizeHint();
    const int width = std::min(fontMetrics().averageCharWidth() * 80, maximumWidth()) + extraWidth();
    return {width, heightForWidth(width)};
  }
  QSize minimumSizeHint() const override {
    if (!plain()) return QLabel::minimumSizeHint();
    if (!minimum_) {
      const QFontMetrics metrics = fontMetrics();
      int widest = 0;
      const QString shown = text();
      for (qsizetype at = 0; at < shown.size();) {
        qsizetype end = at;
        while (end < shown.size() && !shown.at(end).isSpace()) ++end;
        if (end > at) widest = std::max(widest, metrics.horizontalAdvance(shown.mid(at, end - at)));
        at = end + 1;
      }
      const QMargins m = contentsMargins();
      minimum_ = QSize(widest + extraWidth(), metrics.height() + m.top() + m.bottom() + 2 * std::max(margin(), 0));
    }
    return *minimum_;
  }
  int heightForWidth(int width) const override {
    if (!plain()) return QLabel::heightForWidth(width);
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) return *known;
    const int height = QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
  }

 private:
  struct Basis {
    QString text;
    QFont font;
    QMargins margins;
    int margin = 0;
    int indent = 0;
    Qt::Alignment alignment;
    bool wordWrap = false;
    Qt::TextFormat format = Qt::AutoText;
    int maximumWidth = 0;
    bool operator==(const Basis&) const = default;
  };

  // The margins and indent beside the text.
  int extraWidth() const {
    const QMargins m = contentsMargins();
    const int indent = std::max(this->indent(), 0);
    return m.left() + m.right() + 2 * std::max(margin(), 0) + indent;
  }

  // Whether the label shows a plain text; the sizes known were measured for
  // the label as it is now, else they are forgotten first.
  bool plain() const {
    Basis now{text(),      font(),     contentsMargins(), margin(),      indent(),
              alignment(), wordWrap(), textFormat(),      maximumWidth()};
    if (!(now == basis_)) {
      basis_ = std::move(now);
      minimum_.reset();
      heights_.clear();
      // A picture (which leaves no text) is QLabel's own to measure too.
      plain_ = basis_.wordWrap && !basis_.text.isEmpty() &&
               (basis_.format == Qt::PlainText || (basis_.format == Qt::AutoText && !Qt::mightBeRichText(basis_.text)));
    }
    return plain_;
  }

  mutable Basis basis_;
  mutable bool plain_ = false;
  mutable std::optional<QSize> minimum_;
  mutable QHash<int, int> heights_;
};

}  // namespace

void FocusBuddyOnClick(QLabel* caption) { caption->installEventFilter(new BuddyOnClick(caption)); }

QLabel* label(const QString& text, QWidget* parent, bool bold, int pointDelta) {
  auto* l = new WrappedLabel(text, parent);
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
