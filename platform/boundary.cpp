#include "platform/boundary.h"

#include "platform/process_state.h"

#include <QCoreApplication>

namespace platform::boundary {

namespace {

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

}  // namespace

void EndProgram(int status) {
  g_ended = true;
  if (g_status == 0) g_status = status;
  // Leaves every loop that runs, and keeps Qt from starting another.
  QCoreApplication::exit(g_status);
}

bool ProgramEnded() { return g_ended; }

int ExitStatus() { return g_status; }

int RunEventLoop() {
  if (!g_ended && QCoreApplication::instance()) {
    const int result = QCoreApplication::exec();
    if (!g_ended) return result;
  }
  return g_status;
}

}  // namespace platform::boundary
