#pragma once
// The event boundary's own half below the windows: an error nobody caught,
// and the end of the program. (The half that wraps the windows' handlers and
// subscriptions is common/windows/event_boundary.h.)
//
// An error nobody caught, wherever it left code that the message loop ran,
// goes to the one hook here, from the catch block of what ran it: the
// windows' handlers (common::boundary::Run), the callbacks and window timers
// of both clocks, the real one and the tests' virtual one, and the link's
// event delivery, which runs on them:
//
//   try { fn(); } catch (...) { platform::boundary::EndOnUnhandledError(); }
//
// The hook reports the error, runs the program's own end as its main set it
// (SetUnhandledErrorEnd), and ends the program with 1.
//
// A program ends once, whatever the phase: on its own way out (the wizard's
// exit) or on an error nobody caught (status 1). From then on:
//   - every event loop that runs is left, the main loop and every modal
//     show's, and none starts again: ShowModal returns 0 at once and a
//     message box answers as a box gone without a button;
//   - main returns ExitStatus(), through RunEventLoop where it runs its loop:
//
//     int main(int argc, char** argv) {
//       QApplication app(argc, argv);
//       ...                                      // may end the program already
//       return platform::boundary::RunEventLoop();
//     }
//
// Process-wide state, reset after each test.
#include <functional>

namespace platform {
class Error;
}

namespace platform::boundary {

struct UnhandledErrorEnd {
  // Shows the report of the error.
  std::function<void(const Error&)> report;
  // The program's own end (its windows hidden or unloaded), before the
  // program ends with 1.
  std::function<void()> end;
};

// Sets how an unhandled error is reported and what the program's own end
// does; a part left empty keeps the default (ReportUnhandledError; no end of
// its own).
void SetUnhandledErrorEnd(UnhandledErrorEnd end);

// Inside a catch block: the error being handled was caught by nobody. It is
// reported, the program's own end runs, and the program ends with 1. An error
// that comes while a report is up is only logged: its end is on the way.
void EndOnUnhandledError();

// True while the report of an unhandled error is up.
bool ReportingUnhandledError();

// The standard report: "Error N: description" in a critical box with an OK
// button, under the program's name.
void ReportUnhandledError(const Error& error);

// Ends the program with status. A status other than 0 stands: a later end
// does not take it back.
void EndProgram(int status);

// True once the program has ended.
bool ProgramEnded();

// What the program ends with: 0 until an end gave another status.
int ExitStatus();

// Runs the program's main event loop unless the program has ended already;
// returns the exit status.
int RunEventLoop();

}  // namespace platform::boundary
