#include "flashwizard/wizard/wizard_program.h"

#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"

namespace wizard {

namespace {
std::function<void(int)> g_endHandler;

const platform::state::Registration kEndHandlerState(
    "wizard program end handler", platform::state::Kind::Reset, [] { return g_endHandler != nullptr; },
    [] { g_endHandler = nullptr; });
}  // namespace

std::shared_ptr<frmWizard> WizardWindow() { return std::dynamic_pointer_cast<frmWizard>(MMain::FDWizard()); }

std::shared_ptr<frmWizard> RequireWizardWindow() {
  auto frm = WizardWindow();
  if (!frm) platform::Raise(platform::err::ObjectRequired, "Object required");
  return frm;
}

std::shared_ptr<CFDWizardStateMgr> WizardStateMgr() {
  return std::dynamic_pointer_cast<CFDWizardStateMgr>(MMain::FDWizardStateMgr());
}

QPixmap ProgramIcon() { return layout::wizardIcon(); }

void SetEndProgramHandler(std::function<void(int)> handler) { g_endHandler = std::move(handler); }

void EndProgram(int status) {
  if (g_endHandler) g_endHandler(status);
  else platform::boundary::EndProgram(status);
}

platform::boundary::UnhandledErrorEnd UnhandledErrorEnd() {
  platform::boundary::UnhandledErrorEnd end;
  end.report = [](const platform::Error& e) {
    platform::MsgBox(platform::ErrorText(e) + " " + fdw::Res(3301), platform::mb::OKOnly + platform::mb::Critical,
                     fdw::Res(101));
  };
  end.end = [] {
    if (auto frm = WizardWindow()) frm->Unload();
    EndProgram(1);
  };
  return end;
}

}  // namespace wizard
