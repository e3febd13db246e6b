#include "flashwizard/wizard/MHelp.h"

#include "flashwizard/engine/StringTable.h"
#include "flashwizard/wizard/CFDWizardStateMgr.h"
#include "flashwizard/wizard/frmWizard.h"
#include "outside/flash/flash_services.h"
#include "platform/error.h"
#include "platform/help.h"

#include <QVariant>
#include <QWidget>

namespace MHelp {

namespace {
QString g_helpFile = QString::fromLatin1(HelpFileName);
constexpr const char* ContextProperty = "HelpContextID";

[[noreturn]] void objectNotSet() { platform::Raise(91, "Object variable or With block variable not set"); }
}  // namespace

int HelpContextID(const QWidget* frm) { return frm ? frm->property(ContextProperty).toInt() : 0; }
void SetHelpContextID(QWidget* frm, int context) {
  if (frm) frm->setProperty(ContextProperty, context);
}

QString HelpFile() { return g_helpFile; }
void ResetHelpFile() { g_helpFile = QString::fromLatin1(HelpFileName); }

void ShowFormHelp(QWidget* frm) { platform::ShowHelp(g_helpFile, HelpContextID(frm)); }

void SetHelpFilePath() {
  auto services = FSServicesGlobal::FSServices();
  if (!services) objectNotSet();
  auto folders = services->FolderProvider();
  if (!folders) objectNotSet();
  g_helpFile = folders->HelpFolder() + fdw::Res(3120) + QString::fromLatin1(HelpFileName);
}

int WizardHelpContext(int wizardState, int step3Frame) {
  switch (wizardState) {
    case 0: return 300;
    case 1: return 310;
    case 2: return 320;
    case 3: return step3Frame == 3 ? 340 : 330;
    case 4: return 350;
    case 5: return 360;
    default: return 0;
  }
}

void SetWizardHelpContext() {
  auto mgr = wizard::WizardStateMgr();
  auto frm = wizard::WizardWindow();
  if (!mgr || !frm) return;
  const int state = mgr->WizardState();
  SetHelpContextID(frm.get(), WizardHelpContext(state, state == 3 ? mgr->Step3Frame() : 0));
}

}  // namespace MHelp
