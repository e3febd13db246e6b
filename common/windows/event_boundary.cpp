#include "common/windows/event_boundary.h"

#include "common/startup.h"
#include "platform/boundary.h"
#include "platform/error.h"
#include "platform/process_state.h"

#include <QApplication>
#include <QWidget>

namespace common::boundary {

namespace {

UnhandledErrorEnd g_end;
bool g_reporting = false;

const platform::state::Registration kEndState(
    "unhandled error end", platform::state::Kind::Reset,
    [] { return g_end.report != nullptr || g_end.end != nullptr || g_reporting; },
    [] {
      g_end = {};
      g_reporting = false;
    });

}  // namespace

void SetUnhandledErrorEnd(UnhandledErrorEnd end) { g_end = std::move(end); }

UnhandledErrorEnd ReportHideAndExit() {
  return {ReportUnhandledError, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
          }};
}

bool Run(const std::function<void()>& fn) {
  if (g_reporting) return false;
  try {
    fn();
    return true;
  } catch (...) {
    const platform::Error error = platform::CurrentError();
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
      // The program ends all the same.
    }
    platform::boundary::EndProgram(1);
    return false;
  }
}

}  // namespace common::boundary
