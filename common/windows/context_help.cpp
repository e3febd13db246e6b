/*
 * Keeps a window's help context through the platform's help calls and opens the help file at it.
 * OnF1 hangs a key filter on the window that runs the handler inside the event boundary and then
 * swallows that F1 press.
 */
#include "common/windows/context_help.h"

#include "common/windows/event_boundary.h"
#include "platform/help.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace common::help {

int HelpContextID(const QWidget* frm) { return platform::HelpContextID(frm); }

void SetHelpContextID(QWidget* frm, int context) { platform::SetHelpContextID(frm, context); }

void ShowWindowHelp(const QString& helpFile, const QWidget* frm) { platform::ShowHelp(helpFile, HelpContextID(frm)); }

namespace {

// F1 that no control took reaches the window, whichever control has the
// focus; the window's own key handling never sees it.
class F1Filter : public QObject {
 public:
  F1Filter(QWidget* window, std::function<void()> onF1) : QObject(window), window_(window), onF1_(std::move(onF1)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // F1 with any modifier held, such as Shift+F1, is passed on untouched.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    boundary::Run(onF1_);
    return true;
  }

 private:
  QWidget* window_;
  std::function<void()> onF1_;
};

}  // namespace

// The filter is parented to the window, so it is deleted with it; each call installs one more
// filter.
void OnF1(QWidget* window, std::function<void()> onF1) { new F1Filter(window, std::move(onF1)); }

}  // namespace common::help
