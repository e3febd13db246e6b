// One program's start as its main makes it, for the start-up benchmark
// (startup_bench.cpp), built once for each program (PALIX_STARTUP_PROGRAM:
// 1 the main menu, 2 the flash wizard, 3 the balancing tool, 4 the
// configuration builder): it ends as soon as the program's first window has
// shown.
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/widgets/real_boxes.h"
#if PALIX_STARTUP_PROGRAM == 1
#include "mainmenu/MPalixMain.h"
#elif PALIX_STARTUP_PROGRAM == 2
#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/wizard_parts.h"
#include "flashwizard/wizard/wizard_program.h"
#elif PALIX_STARTUP_PROGRAM == 3
#include "balancing/core/MMain.h"
#include "balancing/core/awb_strings.h"
#include "balancing/core/awb_views.h"
#include "balancing/views/awb_pictures.h"
#include "balancing/views/awb_views_parts.h"
#include "common/windows/event_boundary.h"
#else
#include "common/windows/event_boundary.h"
#include "configbuilder/program/install_windows.h"
#include "configbuilder/workspace/modMain.h"
#endif

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {

// Ends the process as soon as the first window (a top-level widget) of the
// program has shown and the events of its showing have run.
class EndAtFirstWindow : public QObject {
 public:
  EndAtFirstWindow() { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow() && widget->windowType() != Qt::ToolTip && widget->windowType() != Qt::Popup)
        QTimer::singleShot(0, [] { std::_Exit(0); });
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const EndAtFirstWindow end;
  platform::widgets::Install();
#if PALIX_STARTUP_PROGRAM == 1
  QApplication::setApplicationName(QStringLiteral("Palix"));
  platform::SetCommandLine(QString());
  (void)MPalixMain::Main();
#elif PALIX_STARTUP_PROGRAM == 2
  platform::SetCommandLine(QStringLiteral("/FULL"));
  fdw::UseFDWStringTable();
  MMain::SetWizardParts(wizard::WizardParts());
  platform::boundary::SetUnhandledErrorEnd(wizard::UnhandledErrorEnd());
  MMain::Main();
#elif PALIX_STARTUP_PROGRAM == 3
  QApplication::setWindowIcon(awbviews::ProgramIcon());
  platform::SetCommandLine(QStringLiteral("/FULL"));
  platform::boundary::SetUnhandledErrorEnd(common::boundary::ReportHideAndExit());
  awb::UseAWBStringTable();
  SetAWBViews(awbviews::Views());
  (void)common::boundary::Run([] { (void)MMain::Main(); });
#else
  platform::SetCommandLine(QStringLiteral("/FULL"));
  platform::boundary::SetUnhandledErrorEnd(common::boundary::ReportHideAndExit());
  modMain::InstallWindows();
  if (modMain::Main()) app.exec();
#endif
  return 1;  // it ended before a window showed
}
