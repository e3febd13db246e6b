/*
 * Fills a status bar with numbered panel labels and a hidden simple-text label, and switches
 * between them by style. Each setter first checks that the bar still exists. It then calls
 * heightMayChange, which measures with FitToWidth and calls the owner's callback only when the
 * needed height differs from the bar's current one.
 */
#include "configbuilder/windows/status_bar_panels.h"

#include "platform/error.h"

#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <algorithm>

StatusBarPanels::StatusBarPanels(QStatusBar* sta, int panels, std::function<void()> heightChanged)
    : sta_(sta), heightChanged_(std::move(heightChanged)) {
  QStatusBar& b = bar();
  for (int i = 1; i <= panels; ++i) {
    auto* panel = new QLabel(&b);
    panel->setObjectName(QStringLiteral("panel%1").arg(i));
    // Stretch 1 on the first panel gives it the room the others leave.
    b.addWidget(panel, i == 1 ? 1 : 0);
    panels_.append(panel);
  }
  simple_ = new QLabel(&b);
  simple_->setObjectName(QStringLiteral("simpleText"));
  b.addWidget(simple_, 1);
  simple_->hide();
}

int StatusBarPanels::FitToWidth(QStatusBar& bar, int width) {
  // Measured on one line first: the bar's own height and each text's.
  const QList<QLabel*> texts = bar.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  // Wrapping is off first, so that sizeHint gives the one-line heights to compare against.
  for (QLabel* text : texts) text->setWordWrap(false);
  const int oneLine = bar.sizeHint().height();
  QList<int> own;
  for (const QLabel* text : texts) own << text->sizeHint().height();
  // Then laid out at that width, each text free to wrap, so that it has
  // the room the bar gives it; one that fits that room keeps to one line.
  for (QLabel* text : texts) text->setWordWrap(true);
  bar.resize(width, bar.height());
  if (QLayout* layout = bar.layout()) layout->activate();
  int beyond = 0;
  for (qsizetype i = 0; i < texts.size(); ++i) {
    QLabel* text = texts[i];
    const int room = text->contentsRect().width();
    // Hidden labels, and texts that fit their room, go back to one line and add nothing.
    if (text->isHidden() || text->fontMetrics().horizontalAdvance(text->text()) <= room) {
      text->setWordWrap(false);
      continue;
    }
    // Only the tallest overflow counts: a label 16 high on one line that needs 48 when wrapped
    // adds 32 to the bar's one-line height.
    beyond = std::max(beyond, text->heightForWidth(text->width()) - own[i]);
  }
  return oneLine + beyond;
}

void StatusBarPanels::heightMayChange() {
  if (heightChanged_ && FitToWidth(bar(), bar().width()) != bar().height()) heightChanged_();
}

QStatusBar& StatusBarPanels::bar() const {
  if (!sta_) platform::Raise(platform::err::ObjectNotSet);
  return *sta_;
}

void StatusBarPanels::setStyle(int style) {
  // Called only so that a vanished bar raises its error.
  bar();
  if (style != NormalStyle && style != SimpleStyle) platform::Raise(platform::err::InvalidProcedureCall);
  for (const QPointer<QLabel>& panel : panels_)
    if (panel) panel->setVisible(style == NormalStyle);
  if (simple_) simple_->setVisible(style == SimpleStyle);
  heightMayChange();
}

void StatusBarPanels::setSimpleText(const QString& text) {
  bar();
  if (simple_) simple_->setText(text);
  heightMayChange();
}

void StatusBarPanels::setPanelText(int panel, const QString& text) {
  bar();
  // Panels are numbered from 1 to the count given at construction.
  if (panel < 1 || panel > panels_.size()) platform::Raise(platform::err::SubscriptOutOfRange);
  if (const QPointer<QLabel>& label = panels_[panel - 1]) label->setText(text);
  heightMayChange();
}
