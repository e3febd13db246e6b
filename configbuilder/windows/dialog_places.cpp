#include "configbuilder/windows/dialog_places.h"

#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/place_adapters.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "configbuilder/workspace/cWinPos.h"
#include "configbuilder/workspace/modMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace twips {

void Place(QWidget* w, double left, double top, double width, double height) {
  w->setGeometry(ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height));
}

void MoveTo(QWidget* w, double left, double top) { w->move(ToPixelsX(left), ToPixelsY(top)); }

}  // namespace twips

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

QString PlainCaption(QString caption) { return caption.remove(QLatin1Char('&')); }

void NameButtons(std::initializer_list<QAbstractButton*> buttons) {
  for (QAbstractButton* b : buttons) b->setAccessibleName(PlainCaption(b->text()));
}

void NameByLabel(QWidget* control, const QLabel* label) {
  control->setAccessibleName(PlainCaption(label->text()).remove(QLatin1Char(':')).trimmed());
}

}  // namespace dialogs
