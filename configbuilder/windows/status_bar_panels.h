#pragma once
// A status bar with panels and a single-text style, as the status-bar
// wrapper drives it: in the normal style the panels show, in the simple style
// one text takes the whole bar and the panels keep their texts unseen.
#include "configbuilder/workspace/cStatusBarCB.h"

#include <QList>
#include <QPointer>

class QLabel;
class QStatusBar;

class StatusBarPanels : public StatusBarControl {
 public:
  // Adds the panels ("panel1" ...; the first takes the room the others leave)
  // and the simple text ("simpleText") to the bar, in the normal style.
  explicit StatusBarPanels(QStatusBar* sta, int panels = 1);

  // Raises error 5 for a style other than normal or simple.
  void setStyle(int style) override;
  void setSimpleText(const QString& text) override;
  // Raises error 9 for a panel the bar does not have.
  void setPanelText(int panel, const QString& text) override;

 private:
  QStatusBar& bar() const;

  QPointer<QStatusBar> sta_;
  QList<QPointer<QLabel>> panels_;
  QPointer<QLabel> simple_;
};
