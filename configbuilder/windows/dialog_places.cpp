#include "configbuilder/windows/dialog_places.h"

#include "configbuilder/windows/form_helpers.h"

#include <QWidget>

namespace twips {

void Place(QWidget* w, double left, double top, double width, double height) {
  w->setGeometry(ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height));
}

void MoveTo(QWidget* w, double left, double top) { w->move(ToPixelsX(left), ToPixelsY(top)); }

}  // namespace twips
