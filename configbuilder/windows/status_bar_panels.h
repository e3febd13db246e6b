#pragma once
// A status bar with panels and a single-text style, as the status-bar
// wrapper drives it: in the normal style the panels show, in the simple style
// one text takes the whole bar and the panels keep their texts unseen.
#include "configbuilder/workspace/cStatusBarCB.h"

#include <QList>
#include <QPointer>
#include <functional>

class QLabel;
class QStatusBar;

class StatusBarPanels : public StatusBarControl {
 public:
  // Adds the panels ("panel1" ...; the first takes the room the others leave)
  // and the simple text ("simpleText") to the bar, in the normal style. A
  // text wider than the bar wraps onto the lines it needs (FitToWidth);
  // heightChanged, where given, runs when a text set makes the bar need
  // another height at its width (the window arranges it again).
  explicit StatusBarPanels(QStatusBar* sta, int panels = 1, std::function<void()> heightChanged = {});

  // Sets each text the bar shows to wrap where it is wider than a bar of
  // that width holds on one line, and gives the height the bar then needs:
  // its own on one line, and the lines a wrapped text takes beyond it.
  static int FitToWidth(QStatusBar& bar, int width);

  // Raises error 5 for a style other than normal or simple.
  void setStyle(int style) override;
  void setSimpleText(const QString& text) override;
  // Raises error 9 for a panel the bar does not have.
  void setPanelText(int panel, const QString& text) override;

 private:
  QStatusBar& bar() const;
  // After a text or style change: the window arranges the bar again where
  // it needs another height.
  void heightMayChange();

  QPointer<QStatusBar> sta_;
  QList<QPointer<QLabel>> panels_;
  QPointer<QLabel> simple_;
  std::function<void()> heightChanged_;
};
