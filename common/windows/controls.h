#pragma once
// Building a window: one declaration opens a dialog (its name, caption,
// frame and modality, and the Enter rule); one declaration creates a
// control, names it (objectName), places it at its design place in twips and
// gives it its design caption ("NNN:text", which the localiser replaces on
// load), and one call sets a chain of tab stops. Accessible names follow the
// captions (common/windows/accessible_names.h) once the window is localised.
//
//   fDlgAirFlowUnits::fDlgAirFlowUnits(QWidget* parent) : QDialog(parent) {
//     const windows::DialogOpening opening(this, "fDlgAirFlowUnits", "335:Select Airflow Units");
//     OKButton = windows::Create<QPushButton>(this, "OKButton", {4080, 240, 1095, 375}, "110:OK");
//     ...
//     windows::SetTabOrder({optAirFlowUnits[0], OKButton, CancelButton});
//     OKButton->setDefault(true);
//   }
#include "common/windows/twips.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <type_traits>

class QFont;
class QKeyEvent;

namespace common::windows {

// The plain area that fills a frame, made the first time it is asked for:
// a control on it is not labelled by the frame. An option placed in a frame
// itself would be, and a screen reader says the frame's caption once as the
// focus enters the frame and again as the option's group.
QWidget* PlainAreaOf(QGroupBox* frame);
// Where an option made in parent stands: a frame's plain area, else parent.
QWidget* OptionParent(QWidget* parent);

template <typename T>
T* Create(QWidget* parent, const char* objectName, const twips::Rect& place, const QString& caption = QString()) {
  QWidget* owner = parent;
  if constexpr (std::is_base_of_v<QRadioButton, T>) owner = OptionParent(parent);
  auto* control = new T(owner);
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

// The Enter rule on a window whose buttons are made: none of them is
// auto-default, and Enter goes to PressFocusedButton from a key handler
// installed on the window, so the button that has the focus takes it and,
// when no button has it, a dialog's default button does. A dialog gets it
// from its DialogOpening; a main window calls it at the end of its
// constructor.
// The same call keeps the window's radio groups (the exclusive radio buttons
// of one parent): Tab and Shift+Tab reach a group at its checked button (the
// first enabled one while none is checked), and the arrows move within the
// group, checking the button they move to (clicked, as a click would).
void ApplyEnterRule(QWidget* window);

// How a dialog of the design is framed. The suite's usual dialog is a
// fixed-size dialog with a title and a close box, shown application-modal;
// a dialog whose design differs says only what differs:
//   {.closeBox = false, .modal = false}   a wait notice the program closes
struct DialogFrame {
  bool closeBox = true;    // the title bar's close box
  bool modal = true;       // false: shown modeless
  bool onTop = false;      // stays above the other windows
  bool resizable = false;  // the border the technician may drag
};

// A dialog's opening lines, as the first declaration of its constructor:
// the objectName, the design caption ("NNN:text", localised on load; none
// for a dialog that sets its caption as it loads), the frame and the
// modality. Each time the dialog shows, it is transient for the window it
// opens over (unless its caller gave it an owner) and its frame is kept on
// the screen's free area (platform/widgets/window_frame.h). When the constructor ends (the opening goes out of scope)
// the Enter rule is applied to the buttons the constructor made (an opening made as a temporary would apply it at once:
// the compiler warns of one).
class DialogOpening {
 public:
  [[nodiscard]] DialogOpening(QWidget* dialog, const char* objectName, const QString& caption = QString(),
                              DialogFrame frame = {});
  ~DialogOpening();
  DialogOpening(const DialogOpening&) = delete;
  DialogOpening& operator=(const DialogOpening&) = delete;

 private:
  QWidget* dialog_;
};

}  // namespace common::windows
