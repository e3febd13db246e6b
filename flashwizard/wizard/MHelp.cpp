/*
 * Holds the wizard's help file path as process-wide state and turns wizard states into help topic
 * numbers. The path starts as the bare file name; SetHelpFilePath makes it a full path in the
 * flash services' help folder, and a state registration sets it back to the bare name on reset.
 * SetWizardHelpContext reads the current state, and the frame of the targets step, from the state
 * manager and sets the matching context on the wizard window.
 */
#include "flashwizard/wizard/MHelp.h"

#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/flash_services.h"
#include "platform/error.h"
#include "platform/help.h"
#include "platform/process_state.h"

#include <QVariant>
#include <QWidget>

using flashsvc::FSServicesGlobal;

namespace MHelp {

namespace {
QString g_helpFile = QString::fromLatin1(kHelpFileName);
// The first lambda reports whether the path has changed, the second restores the bare name.
const platform::state::Registration kHelpFile(
    "PalixFDW help file", platform::state::Kind::Reset, [] { return g_helpFile != QLatin1String(kHelpFileName); },
    [] { g_helpFile = QString::fromLatin1(kHelpFileName); });

[[noreturn]] void objectNotSet() { platform::Raise(platform::err::ObjectNotSet); }
}  // namespace

QString HelpFile() { return g_helpFile; }

void ShowFormHelp(QWidget* frm) { common::help::ShowWindowHelp(g_helpFile, frm); }

void SetHelpFilePath() {
  auto services = FSServicesGlobal::FSServices();
  // A missing services object or folder provider raises before the path is touched, so it keeps
  // its old value.
  if (!services) objectNotSet();
  auto folders = services->FolderProvider();
  if (!folders) objectNotSet();
  g_helpFile = folders->HelpFolder() + fdw::Res(3120) + QString::fromLatin1(kHelpFileName);
}

int WizardHelpContext(FDWizardState wizardState, int step3Frame) {
  switch (wizardState) {
    case FDWizardState::Intro: return 300;
    case FDWizardState::Discover: return 310;
    case FDWizardState::Image: return 320;
    // The targets step has two topics: 340 for the maker's page (frame 3), 330 for the other
    // makers' page.
    case FDWizardState::Targets: return step3Frame == 3 ? 340 : 330;
    case FDWizardState::Confirm: return 350;
    case FDWizardState::Download: return 360;
    // Any other state gets context 0.
    default: return 0;
  }
}

void SetWizardHelpContext() {
  auto mgr = wizard::WizardStateMgr();
  auto frm = wizard::WizardWindow();
  // Without a state manager or window the context is left as it was.
  if (!mgr || !frm) return;
  const FDWizardState state = mgr->WizardState();
  SetHelpContextID(frm.get(), WizardHelpContext(state, state == FDWizardState::Targets ? mgr->Step3Frame() : 0));
}

}  // namespace MHelp
