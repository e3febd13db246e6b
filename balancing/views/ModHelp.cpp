/*
 * Opens the tool's help file, found through platform::HelpFilePath, at the given window's help
 * topic, and swallows any exception that call throws.
 */
#include "balancing/views/ModHelp.h"

#include "common/windows/context_help.h"
#include "platform/help.h"

namespace ModHelp {

void ShowFormHelp(const QWidget* frm) {
  try {
    common::help::ShowWindowHelp(platform::HelpFilePath(QString::fromLatin1(kHelpFileName)), frm);
  } catch (...) {
  }
}

}  // namespace ModHelp
