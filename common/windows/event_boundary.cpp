#include "common/windows/event_boundary.h"

#include <QApplication>
#include <QWidget>

namespace common::boundary {

platform::boundary::UnhandledErrorEnd ReportHideAndExit() {
  return {platform::boundary::ReportUnhandledError, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
          }};
}

bool Run(const std::function<void()>& fn) {
  if (platform::boundary::ReportingUnhandledError()) return false;
  try {
    fn();
    return true;
  } catch (...) {
    platform::boundary::EndOnUnhandledError();
    return false;
  }
}

}  // namespace common::boundary
