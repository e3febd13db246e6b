#pragma once
// The notice shown while the full LonTalk service tool is restarted. Loading
// it asks every running copy of that tool to end.
#include <QWidget>

class QLabel;

class frmRestart : public QWidget {
  Q_OBJECT

 public:
  frmRestart();
  ~frmRestart() override;

  // Loads the window (which stops the tool) and shows it, modeless.
  void Show();

  QLabel* LblRestart = nullptr;

 private:
  void Form_Load();
};
