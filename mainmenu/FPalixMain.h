#pragma once
// The tool menu window: one row per tool (name, description, picture button)
// and an Exit button. A tool button starts that tool's program from the
// menu's own program folder with the tool's switch and closes the menu; a tool
// that uses the LonTalk network interface is refused while the application
// window of such a tool is registered.
#include "platform/windowdir.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <array>
#include <memory>

class QLabel;
class QPushButton;

class FPalixMain : public QDialog {
  Q_OBJECT

 public:
  // Rows 0 to 6; row 3 has no controls.
  static constexpr int RowCount = 7;
  // The rows from the top of the window.
  static constexpr std::array<int, 6> DisplayOrder{0, 1, 2, 6, 4, 5};

  explicit FPalixMain(QWidget* parent = nullptr);
  ~FPalixMain() override;

  // Prepares the program folder path and clears the chosen row.
  void InitMainMenu();
  // One step of the window enumeration: -1 to go on, 0 to stop. A null
  // entry returns the state reached so far.
  long NextEnumWindows(const platform::WindowEntry* lhWnd);
  // The text up to its first NUL character.
  static QString TrimAtNull(const QString& text);

  // The row of the last pressed tool button, -1 before any.
  long SelectedTool() const { return m_lSelectedTool; }
  // Brings the window to the front (a second start of the menu asks for it),
  // restoring it from minimised when restore is True.
  void BringToFront(bool restore);

  QLabel* lblIntro = nullptr;
  std::array<QLabel*, RowCount> lblAppName{};
  std::array<QLabel*, RowCount> lblSelect{};
  std::array<QPushButton*, RowCount> cmdSelect{};
  QPushButton* cmdExit = nullptr;
  QLabel* picPanel = nullptr;

 public slots:
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void cmdSelect_Click(int Index);
  void cmdExit_Click();
  void cmdExit_GotFocus();
  void cmdSelect_GotFocus(int Index);
  void picPanel_Click();
  void picPanel_GotFocus();
  bool LaunchTool(int row);
  bool CheckLonTalkToolRunning(int row);

  QString m_sAppPath;
  long m_lSelectedTool = -1;
  QStringList m_asToolTitles;  // index k - 1 holds title k
  long m_lToolTitleCount = 0;
  bool m_bLaunchAllowed = false;
  bool m_bExitHasFocus = false;

  std::array<QIcon, RowCount> normalIcon_;
  std::array<QIcon, RowCount> pressedIcon_;
  std::unique_ptr<platform::WindowRegistration> registration_;
};
