#include "configbuilder/windows/frmOptions.h"

frmOptions::frmOptions(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("frmOptions")); }

bool frmOptions::UpdatedEngUnits() const { return false; }
