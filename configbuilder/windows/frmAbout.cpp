#include "configbuilder/windows/frmAbout.h"

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("frmAbout")); }
