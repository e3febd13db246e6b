#pragma once
// Every message box of every program goes through MsgBox, and every modal
// window through ShowModal. What really shows them is widget code, which this
// layer does not link: each program's main installs it
// (platform/widgets/real_boxes.h). Tests install a responder (see
// platform/testing/scripted_boxes.h) that checks what is shown and answers.
#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Buttons, icons and default button, combined by addition as in the original.
namespace mb {
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton1 = 0;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
constexpr int ButtonsMask = 0x7;
constexpr int IconMask = 0x70;
constexpr int DefaultMask = 0x300;
}  // namespace mb

// Results.
namespace mr {
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace mr

struct MessageBoxRequest {
  QString text;
  QString title;
  int style = 0;  // buttons + icon + default button
  QString helpFile;
  int context = 0;
  QWidget* owner = nullptr;

  int buttons() const { return style & mb::ButtonsMask; }
  int icon() const { return style & mb::IconMask; }
  int defaultButton() const { return (style & mb::DefaultMask) / 256 + 1; }  // 1, 2 or 3
};

// Shows a message box and returns the button chosen (mr::...). An empty title
// shows the program's name. Escape and the window's close button answer as
// EscapeAnswer says. Once the program has ended (platform/boundary.h) no box
// shows: it is logged and answers UnansweredAnswer.
int MsgBox(const QString& text, int style = mb::OKOnly, const QString& title = QString(),
           const QString& helpFile = QString(), int context = 0, QWidget* owner = nullptr);

// What Escape and the window's close button answer on a box of these buttons
// (mb::OKOnly ... mb::RetryCancel), never a destructive answer: Cancel where
// there is one, No on Yes and No, OK on OK alone. On Abort, Retry and Ignore
// they do nothing (0): the box stays up until a button is chosen.
int EscapeAnswer(int buttons);

// What a box answers when it goes without a button being chosen (no boxes
// installed, or the program ended while it was up): EscapeAnswer, and Abort
// on Abort, Retry and Ignore.
int UnansweredAnswer(int buttons);

// Shows window modally and returns its result (QDialog::exec's for a dialog;
// for another widget, 0 once it is hidden). Once the program has ended, shows
// nothing and returns 0.
int ShowModal(QWidget* window);

using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
using ModalResponder = std::function<int(QWidget* window)>;

// Installs responders in place of the real boxes (nullptr restores them).
// Returns the previous one.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);
ModalResponder SetModalResponder(ModalResponder responder);

// How the boxes learn that the program has ended: the program's end
// (platform/boundary.h, which owns that state and shows its report through
// MsgBox) hands its own check in once, as the process starts. Until one is
// handed in, the program runs.
void SetProgramEndedCheck(bool (*ended)());

// Installs what really shows a box and a modal window (the widget side does,
// once, at start-up). Until it is installed, a box is only logged and answers
// UnansweredAnswer, and a modal show returns 0.
void SetRealBoxes(MessageBoxResponder box, ModalResponder modal);

}  // namespace platform
