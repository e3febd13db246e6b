#pragma once
// What the configuration builder's dialogs share: their controls placed at
// design places given in twips, the size of their command buttons, the place
// of the window kept in the settings store, and accessible names taken from
// the captions.
#include <QString>
#include <initializer_list>

class QAbstractButton;
class QLabel;
class QWidget;
class cWinPos;

namespace twips {

// The design size of a dialog's command buttons.
inline constexpr double kButtonWidth = 1095;
inline constexpr double kButtonHeight = 375;

// Sets w's place (left, top, inside its parent) and size in twips.
void Place(QWidget* w, double left, double top, double width, double height);
// Moves w to (left, top) in twips, keeping its size.
void MoveTo(QWidget* w, double left, double top);

}  // namespace twips

namespace dialogs {

// Places the window where the settings property sPropertyName keeps it
// (centred on the screen the first time).
void LoadPlace(cWinPos& oWinPos, QWidget* frm, const QString& sPropertyName);
// Stores the window's place; a failure is lost.
void SavePlace(cWinPos& oWinPos, QWidget* frm);

// A caption as a screen reader says it: without its "&" marks.
QString PlainCaption(QString caption);
// Each button's accessible name is its caption without "&".
void NameButtons(std::initializer_list<QAbstractButton*> buttons);
// The control's accessible name is the label's caption without "&", ":"
// and surrounding blanks.
void NameByLabel(QWidget* control, const QLabel* label);

}  // namespace dialogs
