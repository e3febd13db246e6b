#pragma once
// The new-file dialog: lists the device configuration templates of the
// shared templates folder, lets the technician pick one and name the new
// file, and creates the file in the owner's current folder as a copy of the
// template. The owner answers two signals (connected directly before the
// dialog is shown), shows the dialog modally, then reads Filename (empty when
// nothing was created) and ShowConfig. The dialog loads when it is first
// shown and stores its place, its list layout and the check box's state when
// it is destroyed.
#include "configbuilder/workspace/cGridCols.h"
#include "configbuilder/workspace/cWinPos.h"
#include "configbuilder/workspace/new_pcf_data.h"

#include <QDialog>
#include <QMap>
#include <QPixmap>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class cPIManagerCB;

class cfrmNewPCFDlg : public QDialog {
  Q_OBJECT

 public:
  // The help context of the dialog.
  static constexpr int HelpContext = 1;
  // Design client size and control places, in twips.
  static constexpr int DesignWidth = 7380;
  static constexpr int DesignHeight = 5850;

  explicit cfrmNewPCFDlg(QWidget* owner = nullptr);
  ~cfrmNewPCFDlg() override;

  QString Filename() const;  // full path of the file created; empty when none
  bool ShowConfig() const;   // open the new file in the plug-in's editor afterwards

  // The program ID of the selected template as the list shows it; empty
  // without a selection.
  QString SelectedProgramID() const;
  // The grid row of the selected template (data rows from 1); 0 for none.
  long SelectedRow() const { return m_lSelRow; }

  QLabel* Label1;
  QTableWidget* fgNewList;
  QLabel* lblFilename;
  QLineEdit* txtFilename;
  QCheckBox* chkLaunchConfig;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
  QLabel* lblCaption;
  QMap<QString, QPixmap> imlSort;  // "SortUp", "SortDn"

 signals:
  void GetCurrentFolder(QString& sCurrFolder);
  void GetPIManager(cPIManagerCB*& oPIManager);

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void Form_Unload();
  void InitDialog();
  void Form_Resize();
  void LoadTemplateList();
  void SortList();
  void ShowSortArrows();
  void EnableOK();
  void fgNewList_SelChange(int row);
  void fgNewList_BeforeSort(int col);
  void txtFilename_Change();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  bool CreateFromTemplate();
  void ShowCreateError(const QString& sPath, const platform::Error& error);

  long m_lSelRow = 0;
  bool m_bNameTyped = false;
  QString m_sFilename;
  int m_lPIDCol = 0;
  QList<newpcf::ColumnDef> m_aColumns;
  QList<newpcf::TemplateRow> m_aTemplates;  // by the key each row keeps
  cWinPos m_oWinPos;
  cGridCols m_oGridCols;
  bool loaded_ = false;
  bool arranging_ = false;
};
