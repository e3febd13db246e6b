#include "platform/boundary.h"

#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace platform::boundary {

namespace {

UnhandledErrorEnd g_end;
bool g_reporting = false;

const state::Registration kUnhandledErrorEndState(
    "unhandled error end", state::Kind::Reset,
    [] { return g_end.report != nullptr || g_end.end != nullptr || g_reporting; },
    [] {
      g_end = {};
      g_reporting = false;
    });

bool g_ended = false;
int g_status = 0;

// Once QCoreApplication::exit has run, Qt starts no event loop until the
// application's own loop runs again: the next test gets it back by running
// that loop once, left at once.
void LetEventLoopsRunAgain() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  (void)QCoreApplication::exec();
}

const state::Registration kEndState(
    "program end", state::Kind::Reset, [] { return g_ended || g_status != 0; },
    [] {
      const bool ended = g_ended;
      g_ended = false;
      g_status = 0;
      if (ended) LetEventLoopsRunAgain();
    });

// The boxes and modal shows ask this end whether the program has ended.
const bool kBoxesAskTheEnd = (SetProgramEndedCheck(&ProgramEnded), true);

}  // namespace

void SetUnhandledErrorEnd(UnhandledErrorEnd end) { g_end = std::move(end); }

void EndOnUnhandledError() {
  const Error error = CurrentError();
  if (g_reporting) {
    qCritical("An error nobody caught while another is being reported: %s", qPrintable(ErrorText(error)));
    return;
  }
  g_reporting = true;
  try {
    if (g_end.report) g_end.report(error);
    else ReportUnhandledError(error);
  } catch (...) {
    // The report could not be shown: the program ends all the same.
  }
  g_reporting = false;
  try {
    if (g_end.end) g_end.end();
  } catch (...) {
  }
  EndProgram(1);
}

bool ReportingUnhandledError() { return g_reporting; }

void ReportUnhandledError(const Error& error) { MsgBox(ErrorText(error), mb::OKOnly + mb::Critical); }

void EndProgram(int status) {
  g_ended = true;
  if (g_status == 0) g_status = status;
  // Leaves every loop that runs, and keeps Qt from starting another.
  QCoreApplication::exit(g_status);
}

bool ProgramEnded() { return g_ended; }

int ExitStatus() { return g_status; }

bool Run(const std::function<void()>& fn) {
  if (ReportingUnhandledError()) return false;
  try {
    fn();
    return true;
  } catch (...) {
    EndOnUnhandledError();
    return false;
  }
}

int RunEventLoop() {
  if (!g_ended && QCoreApplication::instance()) {
    const int result = QCoreApplication::exec();
    if (!g_ended) return result;
  }
  return g_status;
}

}  // namespace platform::boundary
