#pragma once
// The dialog in which the technician names a new group (at most 80
// characters, kept as typed: spaces too).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class fDlgCreateNewGroup : public QDialog {
 public:
  fDlgCreateNewGroup();

  // The name typed; True when OK closed the dialog.
  bool OKClicked(QString& sNewName) const;

  QLabel* lblIntro;
  QLineEdit* txtNewName;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 protected:
  // Escape and the close box: as Cancel.
  void reject() override { CancelButton_Click(); }

 private:
  void OKButton_Click();
  void CancelButton_Click();

  bool m_bOK = false;
};
