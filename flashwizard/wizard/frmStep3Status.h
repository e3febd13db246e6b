#pragma once
// The wait window shown while the devices that were not downloaded are added
// back to the link after a download: a single line of text. Its activation
// does the work and then hides it, which ends its modal show.
#include <QDialog>

class QLabel;

class frmStep3Status : public QDialog {
  Q_OBJECT

 public:
  explicit frmStep3Status(QWidget* owner = nullptr);

  QLabel* lblStatus = nullptr;

  // The label's text.
  void Form_Load();
  // Adds the devices back through the wizard's state manager, then hides
  // the window. Runs once, at the first activation.
  void Form_Activate();

 protected:
  void showEvent(QShowEvent* event) override;
  // The window closes only by its own work.
  void reject() override {}

 private:
  bool activated_ = false;
};
