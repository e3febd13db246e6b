#pragma once
// Building a window's controls: one declaration creates a control, names it
// (objectName), places it at its design place in twips and gives it its
// design caption ("NNN:text", which the localiser replaces on load), and one
// call sets a chain of tab stops. Accessible names follow the captions
// (common/windows/accessible_names.h) once the window is localised.
//
//   cmdOkay = windows::Create<QPushButton>(this, "cmdOkay", {5055, 5310, 1095, 375}, "1509:OK");
//   windows::SetTabOrder({txtStartupFolder, cmdBrowse, cmdOkay, cmdCancel});
#include "common/windows/twips.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <type_traits>

class QFont;
class QKeyEvent;

namespace common::windows {

template <typename T>
T* Create(QWidget* parent, const char* objectName, const twips::Rect& place, const QString& caption = QString()) {
  auto* control = new T(parent);
  control->setObjectName(QLatin1String(objectName));
  twips::Place(control, place);
  if (!caption.isEmpty()) {
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_base_of_v<QLabel, T>) control->setText(caption);
    else if constexpr (std::is_base_of_v<QGroupBox, T>) control->setTitle(caption);
  }
  return control;
}

// Tab goes from each control to the next, in the order given.
void SetTabOrder(std::initializer_list<QWidget*> chain);

// The text broken into lines no wider than width pixels at the font: at
// spaces where it can, anywhere in a word longer than a line; lines that
// fit stay.
QString WrapToWidth(const QString& text, const QFont& font, int width);

// Enter on a window: a button of the window that has the focus takes it
// (True: handled); otherwise the window's default button does.
bool PressFocusedButton(QWidget* window, QKeyEvent* event);

}  // namespace common::windows
