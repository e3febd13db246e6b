#pragma once
// The options dialog.
#include <QDialog>

class frmOptions : public QDialog {
  Q_OBJECT

 public:
  explicit frmOptions(QWidget* owner = nullptr);
  // Always false.
  bool UpdatedEngUnits() const;
};
