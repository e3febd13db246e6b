#pragma once
// A dialog's real modal loop for window tests: the next modal show runs
// QDialog::exec (platform::widgets::ShowRealModal), and the steps run inside
// that loop, each as a posted event, so a handler runs under Qt's own event
// dispatch exactly as it does for the technician.
//
//   platform::testing::RealModalLoop loop;
//   loop.then([](QWidget* dialog) { platform::testing::PostClick(dialog, "cmdOK"); });
//   codeUnderTest();  // shows the dialog; the click arrives through its loop
//
// A dialog still up after the last step is closed (closedAfterSteps() says
// so), so a test whose program ended never hangs in the loop. Steps never
// run, or a show that never came, fail the test when the RealModalLoop ends.
#include "platform/msgbox.h"

#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace platform::testing {

class RealModalLoop {
 public:
  using Step = std::function<void(QWidget* window)>;

  RealModalLoop();
  ~RealModalLoop();
  RealModalLoop(const RealModalLoop&) = delete;
  RealModalLoop& operator=(const RealModalLoop&) = delete;

  RealModalLoop& then(Step step);

  int shows() const { return shows_; }
  bool closedAfterSteps() const { return closedAfterSteps_; }

 private:
  int respond(QWidget* window);
  void post(QWidget* window);

  std::deque<Step> steps_;
  std::unique_ptr<QObject> poster_;  // the receiver of the posted steps
  ModalResponder previous_;
  int shows_ = 0;
  bool closedAfterSteps_ = false;
};

// Posts a left-button press and release on the window's button of that
// object name (it fails the test when there is none, or it is hidden or
// disabled), for its loop to deliver.
void PostClick(QWidget* window, const QString& objectName);

}  // namespace platform::testing
