#pragma once
// The wizard's window, state manager and network-interface error dialog, as
// PalixFDW's start-up creates them.
#include "flashwizard/engine/MMain.h"

namespace wizard {

MMain::WizardParts WizardParts();

}  // namespace wizard
