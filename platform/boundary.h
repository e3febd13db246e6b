#pragma once
// The event boundary: the handlers that a signal, an event filter, a timer,
// a key or one of the project's own events starts run inside it (Run,
// Connect, Subscribe), an error nobody caught goes to its one hook, and the
// program ends once. Window code reaches Run, Connect and Subscribe as
// common::boundary's (common/windows/event_boundary.h, which adds the end of
// a program whose windows own its life); the window side below common/, the
// plug-ins' workspace controls, as these.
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
#include "platform/event.h"

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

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

// --- running a handler ----------------------------------------------------------

// Runs fn inside the boundary. Returns false when fn raised an error nobody
// caught: it has been reported and the program ended. While such a report
// is up, no other handler runs (false as well).
bool Run(const std::function<void()>& fn);

// A handler wrapped for a connect: callable with the first arguments of the
// signal that the handler takes, run inside the boundary.
template <typename Fn>
class Handler {
 public:
  explicit Handler(Fn fn) : fn_(std::move(fn)) {}
  template <typename... Args>
  requires std::is_invocable_v<Fn&, Args...>
  void operator()(Args&&... args) {
    Run([&] { std::invoke(fn_, std::forward<Args>(args)...); });
  }

 private:
  Fn fn_;
};

// QObject::connect of a signal to a handler that runs inside the boundary;
// the connection goes with the context object.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection Connect(Sender* sender, Signal signal, const QObject* context, Fn&& fn,
                                Qt::ConnectionType type = Qt::AutoConnection) {
  return QObject::connect(sender, signal, context, Handler<std::decay_t<Fn>>(std::forward<Fn>(fn)), type);
}

// A subscription to one of the project's own events (a core's, the link's,
// a control adapter's, a window timer's Tick) whose handler runs inside the
// boundary; it takes every argument of the event.
template <typename... Args, typename Fn>
[[nodiscard]] Subscription Subscribe(Event<Args...>& event, Fn&& fn) {
  return event.subscribe(Handler<std::decay_t<Fn>>(std::forward<Fn>(fn)));
}

}  // namespace platform::boundary
