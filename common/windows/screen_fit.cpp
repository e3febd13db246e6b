#include "common/windows/screen_fit.h"

#include "platform/widgets/window_frame.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

namespace common::windows {

namespace {

class CutCellTips : public QObject {
 public:
  explicit CutCellTips(QAbstractItemView& view) : QObject(&view), view_(view) {
    setObjectName(QStringLiteral("palixCutCellTips"));
    view.viewport()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || watched != view_.viewport()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_.indexAt(help->pos());
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty()) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return false;
    const QRect cell = view_.visualRect(index);
    const int margin = view_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view_) + 1;
    const int icon = index.data(Qt::DecorationRole).isValid() ? view_.iconSize().width() + 2 * margin : 0;
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view_.font());
    const int width = cell.width() - 2 * margin - icon;
    // A view that wraps its texts cuts one only where its lines pass the cell.
    const bool cut = view_.property("wordWrap").toBool()
                         ? metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height() >
                               cell.height()
                         : metrics.horizontalAdvance(text) > width;
    if (!cut) return false;
    QToolTip::showText(help->globalPos(), text, view_.viewport(), cell);
    return true;
  }

 private:
  QAbstractItemView& view_;
};

// A tab's page that scrolls: the page itself until the holder is first
// shown, then the page in a scroll area (made only for a page that shows).
class ScrollingPageHolder : public QWidget {
 public:
  ScrollingPageHolder(QWidget& page, const QString& areaName) : page_(page), areaName_(areaName) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&page);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    if (!area_) Wrap();
    QWidget::showEvent(event);
  }

 private:
  void Wrap() {
    area_ = ScrollingArea(this);
    area_->setObjectName(areaName_);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus);  // the keyboard reaches the page's controls, not the area
    area_->setWidgetResizable(true);
    delete layout()->replaceWidget(&page_, area_);
    area_->setWidget(&page_);
    // The holder's own background shows through, as under a plain page.
    area_->viewport()->setAutoFillBackground(false);
    page_.setAutoFillBackground(false);
    area_->show();
  }

  QWidget& page_;
  const QString areaName_;
  QScrollArea* area_ = nullptr;
};

}  // namespace

QWidget* ScrollingPage(QWidget& page, const QString& areaName) { return new ScrollingPageHolder(page, areaName); }

QMargins FrameOf(QWidget& window) { return platform::widgets::FrameOf(window); }

void TipCutCells(QAbstractItemView& view) {
  if (!view.findChild<CutCellTips*>(QStringLiteral("palixCutCellTips"), Qt::FindDirectChildrenOnly))
    new CutCellTips(view);
}

}  // namespace common::windows
