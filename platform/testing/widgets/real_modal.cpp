/*
 * Runs tests inside real loops: each class swaps in its own responder, which posts a first step to
 * a private receiver and then blocks in the real show. Each step runs as a queued call in that
 * loop and posts the next one, until the steps run out or the window goes. The destructor puts the
 * old responder back before it checks the counts.
 */
#include "platform/testing/widgets/real_modal.h"

#include "platform/widgets/real_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace platform::testing {

RealModalLoop::RealModalLoop()
    : poster_(std::make_unique<QObject>()),
      previous_(SetModalResponder([this](QWidget* window) { return respond(window); })) {}

RealModalLoop::~RealModalLoop() {
  // Put back first, so a show after this point no longer reaches this object.
  SetModalResponder(previous_);
  // Steps still queued go with their receiver.
  poster_.reset();
  EXPECT_GT(shows_, 0) << "no modal show came to run its real loop";
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " step(s) of the modal loop never ran";
}

RealModalLoop& RealModalLoop::then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

int RealModalLoop::respond(QWidget* window) {
  ++shows_;
  // Posted before the blocking show, so the step is already queued when the loop of exec starts.
  // The result of the show is returned as the responder's answer.
  post(window);
  return widgets::ShowRealModal(window);
}

void RealModalLoop::post(QWidget* window) {
  QPointer<QWidget> target(window);
  QMetaObject::invokeMethod(
      poster_.get(),
      [this, target] {
        // A window that was deleted (the QPointer is then null) or hidden ends the chain. The
        // steps left over are reported by the destructor.
        if (!target || !target->isVisible()) return;
        if (steps_.empty()) {
          // The steps are done and the window is still up: close it.
          closedAfterSteps_ = true;
          if (auto* dialog = qobject_cast<QDialog*>(target.data())) dialog->reject();
          else target->hide();
          return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(target);
        // The next step comes after what this one posted.
        if (target) post(target);
      },
      Qt::QueuedConnection);
}

RealBoxes::RealBoxes()
    : poster_(std::make_unique<QObject>()),
      previous_(SetMessageBoxResponder([this](const MessageBoxRequest& request) { return respond(request); })) {}

RealBoxes::~RealBoxes() {
  SetMessageBoxResponder(previous_);
  poster_.reset();
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " step(s) on a real message box never ran";
}

RealBoxes& RealBoxes::then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

int RealBoxes::respond(const MessageBoxRequest& request) {
  shown_ << request;
  post();
  return widgets::ShowRealBox(request);
}

void RealBoxes::post() {
  QMetaObject::invokeMethod(
      poster_.get(),
      [this] {
        // The box is the active modal widget when the call runs, not the request. If none is up,
        // or it is not a QMessageBox, nothing runs and the chain stops.
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (steps_.empty()) {
          ADD_FAILURE() << "a message box no step was left for: \"" << box->windowTitle().toStdString() << "\": \""
                        << box->text().toStdString() << "\"";
          // Clicking the default button closes the box so the test moves on. A box without a
          // default button stays up.
          if (QAbstractButton* button = box->defaultButton()) button->click();
          return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(box);
        if (box && box->isVisible()) post();
      },
      Qt::QueuedConnection);
}

void PostClick(QWidget* window, const QString& objectName) {
  auto* button = window->findChild<QAbstractButton*>(objectName);
  ASSERT_NE(button, nullptr) << "no button " << objectName.toStdString();
  ASSERT_TRUE(button->isVisible() && button->isEnabled()) << objectName.toStdString() << " cannot be clicked";
  // The centre of the button in its own coordinates, for example (40, 12) for a button of 80 by
  // 24.
  const QPointF local(button->width() / 2.0, button->height() / 2.0);
  const QPointF global = button->mapToGlobal(local);
  // The events are posted, not sent, so the running loop delivers both. The release carries no
  // buttons still held.
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
}

}  // namespace platform::testing
