#pragma once
// A plain window in the place of the wizard's own window and state manager,
// until they exist: it shows the program's title, lists the engine's status
// lines and closes.
#include "flashwizard/engine/MMain.h"

namespace standin {

MMain::WizardParts WizardParts();

}  // namespace standin
