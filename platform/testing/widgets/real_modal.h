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

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QMessageBox;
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

// The real message box for window tests, while it lives: every MsgBox shows
// a QMessageBox (platform::widgets::ShowRealBox), and the steps run on the
// box that is up, inside its own loop, each as a posted event.
//
//   platform::testing::RealBoxes boxes;
//   boxes.then([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
//   codeUnderTest();  // asks; Escape answers
//
// A step that leaves the box up is followed by the next step on the same
// box. A box that comes when no step is left fails the test and is closed
// with its default button; steps never run fail the test when the RealBoxes
// ends.
class RealBoxes {
 public:
  using Step = std::function<void(QMessageBox* box)>;

  RealBoxes();
  ~RealBoxes();
  RealBoxes(const RealBoxes&) = delete;
  RealBoxes& operator=(const RealBoxes&) = delete;

  RealBoxes& then(Step step);

  // Every box shown so far.
  const QList<MessageBoxRequest>& shown() const { return shown_; }

 private:
  int respond(const MessageBoxRequest& request);
  void post();

  std::deque<Step> steps_;
  std::unique_ptr<QObject> poster_;
  MessageBoxResponder previous_;
  QList<MessageBoxRequest> shown_;
};

// Posts a left-button press and release on the window's button of that
// object name (it fails the test when there is none, or it is hidden or
// disabled), for its loop to deliver.
void PostClick(QWidget* window, const QString& objectName);

}  // namespace platform::testing
