#include "configbuilder/windows/status_bar_panels.h"

#include "platform/error.h"

#include <QLabel>
#include <QStatusBar>

StatusBarPanels::StatusBarPanels(QStatusBar* sta, int panels) : sta_(sta) {
  QStatusBar& b = bar();
  for (int i = 1; i <= panels; ++i) {
    auto* panel = new QLabel(&b);
    panel->setObjectName(QStringLiteral("panel%1").arg(i));
    b.addWidget(panel, i == 1 ? 1 : 0);
    panels_.append(panel);
  }
  simple_ = new QLabel(&b);
  simple_->setObjectName(QStringLiteral("simpleText"));
  b.addWidget(simple_, 1);
  simple_->hide();
}

QStatusBar& StatusBarPanels::bar() const {
  if (!sta_) platform::Raise(platform::err::ObjectNotSet);
  return *sta_;
}

void StatusBarPanels::setStyle(int style) {
  bar();
  if (style != NormalStyle && style != SimpleStyle) platform::Raise(platform::err::InvalidProcedureCall);
  for (const QPointer<QLabel>& panel : panels_)
    if (panel) panel->setVisible(style == NormalStyle);
  if (simple_) simple_->setVisible(style == SimpleStyle);
}

void StatusBarPanels::setSimpleText(const QString& text) {
  bar();
  if (simple_) simple_->setText(text);
}

void StatusBarPanels::setPanelText(int panel, const QString& text) {
  bar();
  if (panel < 1 || panel > panels_.size()) platform::Raise(platform::err::SubscriptOutOfRange);
  if (const QPointer<QLabel>& label = panels_[panel - 1]) label->setText(text);
}
