/*
 * Sends each message box and modal window to a test responder when one is set, else to the real
 * widget code installed at start-up, else logs it and answers as if it went unanswered. A
 * program-ended check, handed in from outside, is asked before any of them. Only the test
 * responders are registered as reset state; the real ones in Installed are not, so a reset goes
 * back to the real boxes.
 */
#include "platform/msgbox.h"

#include "platform/process_state.h"

#include <utility>

namespace platform {

namespace {

MessageBoxResponder& BoxResponder() {
  static MessageBoxResponder responder;
  return responder;
}

ModalResponder& WindowResponder() {
  static ModalResponder responder;
  return responder;
}

struct RealBoxes {
  MessageBoxResponder box;
  ModalResponder modal;
};

RealBoxes& Installed() {
  static RealBoxes real;
  return real;
}

const state::Registration kResponderState(
    "message box and modal responders", state::Kind::Reset,
    [] { return BoxResponder() != nullptr || WindowResponder() != nullptr; },
    [] {
      BoxResponder() = nullptr;
      WindowResponder() = nullptr;
    });

// Null until SetProgramEndedCheck is called, and while it is null ProgramEnded is false.
bool (*g_programEnded)() = nullptr;

bool ProgramEnded() { return g_programEnded && g_programEnded(); }

}  // namespace

void SetProgramEndedCheck(bool (*ended)()) { g_programEnded = ended; }

int EscapeAnswer(int buttons) {
  switch (buttons) {
    case mb::OKCancel:
    case mb::YesNoCancel:
    case mb::RetryCancel: return mr::Cancel;
    case mb::YesNo: return mr::No;
    // Abort, Retry and Ignore have no harmless answer for Escape, so 0 means nothing happens;
    // UnansweredAnswer turns it into Abort.
    case mb::AbortRetryIgnore: return 0;
    default: return mr::OK;
  }
}

int UnansweredAnswer(int buttons) {
  const int answer = EscapeAnswer(buttons);
  return answer != 0 ? answer : mr::Abort;
}

int MsgBox(const QString& text, int style, const QString& title, const QString& helpFile, int context, QWidget* owner) {
  MessageBoxRequest request;
  request.text = text;
  request.title = title;
  request.style = style;
  request.helpFile = helpFile;
  request.context = context;
  request.owner = owner;
  // Asked before the responders, so not even a test responder sees a box once the program has
  // ended.
  if (ProgramEnded()) {
    qWarning("A message box after the program ended goes unshown: \"%s\": \"%s\"", qPrintable(title), qPrintable(text));
    return UnansweredAnswer(request.buttons());
  }
  // A copy: the responder may replace itself while it answers.
  if (MessageBoxResponder responder = BoxResponder()) return responder(request);
  if (MessageBoxResponder real = Installed().box) return real(request);
  qWarning("A message box was asked for with no message boxes installed: \"%s\": \"%s\"", qPrintable(title),
           qPrintable(text));
  return UnansweredAnswer(request.buttons());
}

int ShowModal(QWidget* window) {
  // A null window is not shown and answers 0, the same as any window after the program's end.
  if (!window || ProgramEnded()) return 0;
  if (ModalResponder responder = WindowResponder()) return responder(window);
  if (ModalResponder real = Installed().modal) return real(window);
  qWarning("A modal window was asked for with no modal windows installed");
  return 0;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  // The previous responder is handed back so that the caller can put it back when done.
  return std::exchange(BoxResponder(), std::move(responder));
}

ModalResponder SetModalResponder(ModalResponder responder) {
  return std::exchange(WindowResponder(), std::move(responder));
}

void SetRealBoxes(MessageBoxResponder box, ModalResponder modal) {
  Installed() = RealBoxes{std::move(box), std::move(modal)};
}

}  // namespace platform
