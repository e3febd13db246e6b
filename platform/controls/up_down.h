#pragma once
// The up-down control beside a number box (its buddy), as the platform's
// up-down control bound to its buddy is: its up and down arrows, and the
// Up and Down keys in the box, step the box's number by the increment;
// Page Up and Page Down step it by ten increments, as a spin box does. A
// step stays within the control's least and greatest values and writes the
// number into the box as its text. A screen reader hears the box as a spin
// button with that number as its value (platform/controls/accessible_text.h),
// and each step as the value it leaves, said once.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace controls {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  // The number a box's text stands for.
  using Reader = std::function<long(const QString& text)>;
  // Without a reader the text's leading whole number is read (the least
  // value for a text without one).
  UpDown(QLineEdit* buddy, long min, long max, QWidget* parent, Reader read = {});
  ~UpDown() override;

  // The up-down control the box is the buddy of (nullptr when none).
  static UpDown* Of(const QLineEdit* box);

  long Value() const;
  // Writes value into the box, within the least and greatest values.
  void SetValue(long value);
  void StepBy(long increments);
  long Min() const { return min_; }
  long Max() const { return max_; }
  long Increment() const { return increment_; }
  static constexpr long kPageIncrements = 10;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QLineEdit> buddy_;  // it may go first, as the window goes
  long min_, max_;
  long increment_ = 1;
  Reader read_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace controls
