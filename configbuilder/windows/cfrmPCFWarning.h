#pragma once
// The warning start-up shows when ".pcf" files open with another program:
// Associate registers this program again, Close keeps the registration, and
// a check box hides the warning from now on. The dialog only records the two
// answers; start-up reads them after the modal show.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class cfrmPCFWarning : public QDialog {
  Q_OBJECT

 public:
  // Design lengths in twips.
  static constexpr int Gap = 120;  // top of picWarning
  static constexpr int BoxLeft = 720;

  explicit cfrmPCFWarning(QWidget* parent = nullptr);

  bool HideWarning() const { return m_bHideWarning; }
  bool AssociatePCF() const { return m_bAssociate; }

  // Shows the warning modally and gives its answers.
  static std::pair<bool, bool> Ask();

  QLabel* Image2;
  QFrame* picWarning;
  QLabel* lblWarning;
  QCheckBox* chkHideWarning;
  QPushButton* cmdAssociate;
  QPushButton* cmdClose;
  QLabel* lblCaption;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Form_Load();
  void ArrangeControls();
  void chkHideWarning_Click();
  void cmdAssociate_Click();
  void cmdClose_Click();

  bool m_bHideWarning = false;
  bool m_bAssociate = false;
  bool loaded_ = false;
};
