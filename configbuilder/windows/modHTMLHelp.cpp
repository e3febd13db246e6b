/*
 * Finds the builder's help file and opens it at a window's help context.
 */
#include "configbuilder/windows/modHTMLHelp.h"

#include "platform/app.h"
#include "platform/error.h"
#include "platform/help.h"

#include <QDir>

namespace modHTMLHelp {

QString HelpFile() { return platform::HelpFilePath(QString::fromLatin1(kHelpFileName)); }

void ShowFormHelp(QWidget* frm) {
  // A null window raises ObjectNotSet before the help file is looked for.
  if (!frm) platform::Raise(platform::err::ObjectNotSet);
  common::help::ShowWindowHelp(HelpFile(), frm);
}

}  // namespace modHTMLHelp
