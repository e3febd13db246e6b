#include "configbuilder/windows/cfrmNewPCFDlg.h"

cfrmNewPCFDlg::cfrmNewPCFDlg(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("cfrmNewPCFDlg")); }

QString cfrmNewPCFDlg::Filename() const { return QString(); }

bool cfrmNewPCFDlg::ShowConfig() const { return false; }
