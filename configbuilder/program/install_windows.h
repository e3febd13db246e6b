#pragma once
// The builder's composition root: its windows made ready for its start-up,
// once, before modMain::Main: the string table, the message box, Paste
// Special and the folder dialog as their default instances, and the
// association warning and the main window that Main shows. The program's
// main calls it; nothing in the windows folder includes it.
#include "configbuilder/windows/cfrmMessageBox.h"
#include "configbuilder/windows/cfrmPCFWarning.h"
#include "configbuilder/windows/cfrmPasteN.h"
#include "configbuilder/windows/folder_dialog.h"
#include "configbuilder/windows/frmMain.h"
#include "configbuilder/workspace/modMain.h"

namespace modMain {

inline void InstallWindows() {
  UseCBStringTable();
  cfrmMessageBox::InstallAsDefault();
  cfrmPasteN::InstallAsDefault();
  FolderDialog::Install();
  SetStartupWindows({[] {
                       const auto [hide, associate] = cfrmPCFWarning::Ask();
                       return PCFWarningAnswers{hide, associate};
                     },
                     [] { frmMain::ShowNew(); }});
}

}  // namespace modMain
