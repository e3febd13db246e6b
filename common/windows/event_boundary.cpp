/*
 * Builds the program end that reports an unhandled error through the platform's reporter, then
 * hides every top-level window.
 */
#include "common/windows/event_boundary.h"

#include <QApplication>
#include <QWidget>

namespace common::boundary {

platform::boundary::UnhandledErrorEnd ReportHideAndExit() {
  return {platform::boundary::ReportUnhandledError, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
          }};
}

}  // namespace common::boundary
