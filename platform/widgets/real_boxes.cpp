#include "platform/widgets/real_boxes.h"

#include "platform/app.h"
#include "platform/help.h"
#include "platform/widgets/focus_hand_over.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/window_frame.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <utility>
#include <vector>

namespace platform::widgets {

namespace {

struct ButtonSpec {
  QMessageBox::StandardButton button;
  int result;
};

// The buttons of a style, in the order the default-button numbers count them.
std::vector<ButtonSpec> ButtonsOf(int buttons) {
  switch (buttons) {
    case mb::OKCancel: return {{QMessageBox::Ok, mr::OK}, {QMessageBox::Cancel, mr::Cancel}};
    case mb::AbortRetryIgnore:
      return {{QMessageBox::Abort, mr::Abort}, {QMessageBox::Retry, mr::Retry}, {QMessageBox::Ignore, mr::Ignore}};
    case mb::YesNoCancel:
      return {{QMessageBox::Yes, mr::Yes}, {QMessageBox::No, mr::No}, {QMessageBox::Cancel, mr::Cancel}};
    case mb::YesNo: return {{QMessageBox::Yes, mr::Yes}, {QMessageBox::No, mr::No}};
    case mb::RetryCancel: return {{QMessageBox::Retry, mr::Retry}, {QMessageBox::Cancel, mr::Cancel}};
    default: return {{QMessageBox::Ok, mr::OK}};
  }
}

QMessageBox::Icon IconOf(int icon) {
  switch (icon) {
    case mb::Critical: return QMessageBox::Critical;
    case mb::Question: return QMessageBox::Question;
    case mb::Exclamation: return QMessageBox::Warning;
    case mb::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// Ends a local event loop once the watched widget is hidden or destroyed.
class HideWatcher : public QObject {
 public:
  HideWatcher(QWidget* widget, QEventLoop* loop) : loop_(loop) {
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, loop, &QEventLoop::quit);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) loop_->quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop* loop_;
};

// Keeps a box up on Escape and on its window's close button.
class StaysUp : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int ShowRealBox(const MessageBoxRequest& request) {
  // Transient for its owner's window, or without one for the window it
  // opens over.
  HandsFocusOn<QMessageBox> box(request.owner);
  BelongToOpener(box);
  KeepFrameOnScreen(box);
  box.setWindowTitle(request.title.isEmpty() ? QCoreApplication::applicationName() : request.title);
  // The texts are the programs' own plain messages, often with names and
  // values from files or devices in them: never interpret them as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(request.text);
  box.setIcon(IconOf(request.icon()));

  const std::vector<ButtonSpec> specs = ButtonsOf(request.buttons());
  std::vector<std::pair<QAbstractButton*, int>> results;
  const int escapeAnswer = EscapeAnswer(request.buttons());
  QAbstractButton* escape = nullptr;
  for (const ButtonSpec& spec : specs) {
    QPushButton* button = box.addButton(spec.button);
    results.emplace_back(button, spec.result);
    if (spec.result == escapeAnswer) escape = button;
  }
  // Without an escape button the box would pick one itself (Abort, as the
  // one rejecting button): there Escape and the close button do nothing.
  StaysUp staysUp;
  if (escape) box.setEscapeButton(escape);
  else box.installEventFilter(&staysUp);
  const std::size_t defaultIndex = static_cast<std::size_t>(request.defaultButton() - 1);
  box.setDefaultButton(
      static_cast<QPushButton*>(defaultIndex < results.size() ? results[defaultIndex].first : results.front().first));

  if (!request.helpFile.isEmpty()) {
    // The help button opens the help and leaves the box up: take it away
    // from the button box, whose click would otherwise close the box.
    QPushButton* help = box.addButton(QMessageBox::Help);
    if (QObject* buttonBox = help->parent()) QObject::disconnect(help, SIGNAL(clicked(bool)), buttonBox, nullptr);
    const QString file = request.helpFile;
    const int context = request.context;
    QObject::connect(help, &QAbstractButton::clicked, &box, [file, context] { ShowHelp(file, context); });
  }

  box.exec();
  for (const auto& [button, result] : results)
    if (button == box.clickedButton()) return result;
  // Gone without a button (the program ended while it was up).
  return UnansweredAnswer(request.buttons());
}

int ShowRealModal(QWidget* window) {
  if (!window) return 0;
  BelongToOpener(*window);
  KeepFrameOnScreen(*window);
  if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();

  QPointer<QWidget> guard(window);
  const Qt::WindowModality previous = window->windowModality();
  window->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  HideWatcher watcher(window, &loop);
  window->show();
  if (guard && guard->isVisible()) loop.exec(QEventLoop::DialogExec);
  if (guard) {
    guard->removeEventFilter(&watcher);
    if (!guard->isVisible()) guard->setWindowModality(previous);
  }
  return 0;
}

void Install() {
  SetRealBoxes(ShowRealBox, ShowRealModal);
  FitEveryWindowAsShown();
  FailWritesPastFileSizeLimit();
}

}  // namespace platform::widgets
