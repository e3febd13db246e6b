#include "configbuilder/windows/modHTMLHelp.h"

#include "platform/app.h"
#include "platform/error.h"
#include "platform/help.h"

#include <QDir>
#include <QVariant>
#include <QWidget>

namespace modHTMLHelp {

int HelpContextID(const QWidget* frm) { return platform::HelpContextID(frm); }

void SetHelpContextID(QWidget* frm, int context) { platform::SetHelpContextID(frm, context); }

QString HelpFile() { return QDir(platform::ProgramFolder()).filePath(QString::fromLatin1(kHelpFileName)); }

void ShowFormHelp(QWidget* frm) {
  if (!frm) platform::Raise(platform::err::ObjectNotSet);
  platform::ShowHelp(HelpFile(), HelpContextID(frm));
}

}  // namespace modHTMLHelp
