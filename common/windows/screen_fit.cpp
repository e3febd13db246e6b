#include "common/windows/screen_fit.h"

#include "platform/widgets/window_frame.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace common::windows {

namespace {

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

}  // namespace common::windows
