#pragma once
// The event boundary's own half below the windows: the end of the program.
// (The half that wraps the windows' handlers is
// common/windows/event_boundary.h.)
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
namespace platform::boundary {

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
