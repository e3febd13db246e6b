#pragma once
// The main window's status bar with two voices: a status text in its first
// panel, and menu help, which shows in the bar's single-text style while a
// menu item is highlighted and leaves the panels as they were.
#include <QString>
#include <memory>

// What cStatusBarCB needs of a status bar.
class StatusBarControl {
 public:
  static constexpr int NormalStyle = 0;  // panels
  static constexpr int SimpleStyle = 1;  // one text
  virtual ~StatusBarControl() = default;
  virtual void setStyle(int style) = 0;
  virtual void setSimpleText(const QString& text) = 0;
  virtual void setPanelText(int panel, const QString& text) = 0;  // panel 1 is the first
};

class cStatusBarCB {
 public:
  // A non-empty text shows as menu help; an empty one brings the panels back.
  void setMenuHelp(const QString& sHelp);
  // The text of the first panel (also while menu help is shown).
  void setStatusMessage(const QString& sStatus);
  void Init(std::shared_ptr<StatusBarControl> sta);

 private:
  void RestoreStatusBar();

  std::shared_ptr<StatusBarControl> sta_;
};
