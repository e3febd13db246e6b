/*
 * LoadPlace points the cWinPos at the global registry store under sPropertyName and loads the
 * window's place through a WindowPlace wrapped around the widget. SavePlace sets neither, so it
 * writes through whatever the same cWinPos was given at load.
 */
#include "configbuilder/windows/dialog_places.h"

#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/place_adapters.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/cWinPos.h"
#include "configbuilder/workspace/modMain.h"

#include <QWidget>

namespace dialogs {

void LoadPlace(cWinPos& oWinPos, QWidget* frm, const QString& sPropertyName) {
  oWinPos.setDataStore(modMain::g_oRegistry);
  oWinPos.setDataPropertyName(sPropertyName);
  WindowPlace place(frm);
  oWinPos.Load(place, -1, -1, -1, -1, 0);
}

void SavePlace(cWinPos& oWinPos, QWidget* frm) {
  try {
    WindowPlace place(frm);
    oWinPos.Save(&place);
  } catch (...) {
    // The place is not kept.
  }
}

}  // namespace dialogs
