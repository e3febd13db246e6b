// The up-down control bound to its number box: the arrows and the box's
// keys step the number within the limits, and a screen reader hears the box
// as a spin button with that value, each step as the value it leaves.
#include "platform/controls/accessible_event.h"
#include "platform/controls/accessible_text.h"
#include "platform/controls/up_down.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class UpDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controls::InstallTextAccessibility();
    box_ = new QLineEdit(&window_);
    box_->setObjectName("txtNumber");
    box_->setAccessibleName("Number of copies");
    upDown_ = new controls::UpDown(box_, 1, 99, &window_);
    upDown_->setGeometry(100, 0, 17, 21);
    window_.show();
    box_->setFocus();
    controls::SetAccessibleEventListener([this](QAccessibleEvent& event) {
      // A step is said as a notice; a change of the value told besides would
      // be heard twice.
      if (event.type() == QAccessible::ValueChanged)
        told_ << "value " + static_cast<QAccessibleValueChangeEvent&>(event).value().toString();
      if (event.type() == QAccessible::ObjectShow && event.accessibleInterface() &&
          event.accessibleInterface()->role() == QAccessible::Notification)
        told_ << event.accessibleInterface()->text(QAccessible::Name);
    });
  }
  void TearDown() override { controls::SetAccessibleEventListener(nullptr); }

  QWidget window_;
  QLineEdit* box_ = nullptr;
  controls::UpDown* upDown_ = nullptr;
  QStringList told_;
};

TEST_F(UpDownTest, TheKeysInTheBoxAndTheArrowsStepTheNumberWithinTheLimits) {
  const struct {
    const char* from;
    int key;  // 0: the up arrow clicked, 1: the down arrow
    const char* to;
  } cases[] = {
      {"5", Qt::Key_Up, "6"},
      {"5", Qt::Key_Down, "4"},
      {"5", Qt::Key_PageUp, "15"},
      {"15", Qt::Key_PageDown, "5"},
      {"95", Qt::Key_PageUp, "99"},
      {"99", Qt::Key_Up, "99"},
      {"5", Qt::Key_PageDown, "1"},
      {"1", Qt::Key_Down, "1"},
      {"", Qt::Key_Up, "2"},        // no number: from the least
      {"7 x", Qt::Key_Up, "8"},     // its leading number
      {"500", Qt::Key_Down, "99"},  // beyond the greatest: back within
      {"5", 0, "6"},
      {"5", 1, "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.key));
    box_->setText(c.from);
    if (c.key == 0) upDown_->findChild<QToolButton*>("up")->click();
    else if (c.key == 1) upDown_->findChild<QToolButton*>("down")->click();
    else QTest::keyClick(box_, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(box_->text(), c.to);
  }
  // A key with Ctrl or Alt is the box's own, and a read-only box steps not.
  box_->setText("5");
  QTest::keyClick(box_, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(box_->text(), "5");
  box_->setReadOnly(true);
  QTest::keyClick(box_, Qt::Key_Up);
  EXPECT_EQ(box_->text(), "5");
}

TEST_F(UpDownTest, AReaderHearsASpinButtonAndEachStepAsItsNewValue) {
  box_->setText("5");
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box_);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::SpinBox);
  EXPECT_EQ(face->text(QAccessible::Name), "Number of copies");
  ASSERT_NE(face->textInterface(), nullptr);  // still read and typed as a box
  QAccessibleValueInterface* value = face->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 5);
  EXPECT_EQ(value->minimumValue().toInt(), 1);
  EXPECT_EQ(value->maximumValue().toInt(), 99);
  EXPECT_EQ(value->minimumStepSize().toInt(), 1);
  value->setCurrentValue(120);  // set by the reader: within the limits too
  EXPECT_EQ(box_->text(), "99");

  told_.clear();
  QTest::keyClick(box_, Qt::Key_PageDown);
  QTest::keyClick(box_, Qt::Key_Down);
  QTest::keyClick(box_, Qt::Key_Down);
  box_->setText("1");
  // At the least nothing changes, and the step says the value again; the
  // arrows say their steps as the keys do.
  QTest::keyClick(box_, Qt::Key_Down);
  upDown_->findChild<QToolButton*>("up")->click();
  EXPECT_EQ(told_, (QStringList{"89", "88", "87", "1", "2"}));
  // The caret and selection a step's text moves are not told: a reader told
  // them reads the box again after the value.
  QAccessibleTextCursorEvent caret(box_, 2);
  QAccessibleTextSelectionEvent selection(box_, 0, 0);
  EXPECT_TRUE(controls::ReachesReader(caret));
  EXPECT_TRUE(controls::ReachesReader(selection));
  {
    const controls::StepWritten step(box_);
    EXPECT_FALSE(controls::ReachesReader(caret));
    EXPECT_FALSE(controls::ReachesReader(selection));
  }

  // A box with no up-down is a plain text box.
  QLineEdit plain(&window_);
  QAccessibleInterface* plainFace = QAccessible::queryAccessibleInterface(&plain);
  EXPECT_EQ(plainFace->role(), QAccessible::EditableText);
  EXPECT_EQ(plainFace->valueInterface(), nullptr);
  // Nor is a box whose up-down has gone.
  delete upDown_;
  EXPECT_EQ(face->role(), QAccessible::EditableText);
  EXPECT_EQ(face->valueInterface(), nullptr);
}

}  // namespace
