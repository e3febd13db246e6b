#pragma once
// The new-file dialog: makes a new configuration file in the current folder.
#include <QDialog>
#include <QString>

class cPIManagerCB;

class cfrmNewPCFDlg : public QDialog {
  Q_OBJECT

 public:
  explicit cfrmNewPCFDlg(QWidget* owner = nullptr);
  // Full path of the file created; empty when none.
  QString Filename() const;
  // Open the new file in the plug-in's editor afterwards.
  bool ShowConfig() const;

 signals:
  void GetCurrentFolder(QString& sCurrFolder);
  void GetPIManager(cPIManagerCB*& oPIManager);
};
