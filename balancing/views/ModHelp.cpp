#include "balancing/views/ModHelp.h"

#include "common/windows/context_help.h"

namespace ModHelp {

void ShowFormHelp(const QWidget* frm) {
  try {
    common::help::ShowWindowHelp(QString::fromLatin1(kHelpFileName), frm);
  } catch (...) {
  }
}

}  // namespace ModHelp
