// Keys from the window system go to a screen reader first: a key the reader
// takes, or leaves unanswered, never reaches the program; one it leaves does
// once every key before it is answered, in the order they came, to the
// window with the focus by then and in whatever modal loop runs; where no
// reader listens a key goes on untouched. The reader here is the test,
// answering each key when and as it likes (the real one over the bus:
// reader_bus_test.cpp).
#include "platform/controls/reader_keys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

using controls::ReaderAnswer;

// Notes every key it is sent: "press Enter", "release X"; a key that came
// straight from the window system with a "!".
class KeyLog : public QWidget {
 public:
  explicit KeyLog(QStringList& log, const QString& name = QString()) : log_(log), name_(name) {
    setFocusPolicy(Qt::StrongFocus);
  }
  std::function<void(QKeyEvent*)> onPress;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    note("press", event);
    if (onPress) onPress(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override { note("release", event); }

 private:
  void note(const char* what, const QKeyEvent* event) {
    log_ << (name_.isEmpty() ? QString() : name_ + ' ') + what + ' ' + QKeySequence(event->key()).toString() +
                (event->spontaneous() ? "!" : "");
  }
  QStringList& log_;
  const QString name_;
};

struct Asked {
  QString key;  // "press Enter"
  std::function<void(ReaderAnswer)> answer;
};

class ReaderKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controls::KeysGoToTheReaderFirst();
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    keys_ = new KeyLog(log_);
    layout->addWidget(keys_);
    show(*window_, keys_);
  }
  void TearDown() override { controls::SetReaderKeyQuestion(nullptr); }

  void readerListens() {
    controls::SetReaderKeyQuestion([this](const QKeyEvent& key, std::function<void(ReaderAnswer)> answer) {
      asked_.push_back(
          {QString(key.type() == QEvent::KeyPress ? "press " : "release ") + QKeySequence(key.key()).toString(),
           std::move(answer)});
    });
  }

  static void show(QWidget& window, QWidget* focus) {
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    focus->setFocus();
    ASSERT_EQ(QGuiApplication::focusWindow(), window.windowHandle());
  }

  // A key pressed and let go, as the window system sends it.
  static void type(QWidget& window, Qt::Key key) { QTest::keyClick(window.windowHandle(), key); }

  // Answers the key asked at that place of the questions.
  void answer(size_t asked, ReaderAnswer said) {
    ASSERT_LT(asked, asked_.size());
    asked_[asked].answer(said);
  }

  QStringList askedKeys() const {
    QStringList keys;
    for (const Asked& one : asked_) keys << one.key;
    return keys;
  }

  QStringList log_;
  std::unique_ptr<QWidget> window_;
  KeyLog* keys_ = nullptr;
  std::vector<Asked> asked_;
};

TEST_F(ReaderKeysTest, WhereNoReaderListensAKeyGoesOnUntouched) {
  type(*window_, Qt::Key_Enter);
  EXPECT_EQ(log_, QStringList({"press Enter!", "release Enter!"}));
}

// The reader's where-am-I (Enter on the keypad twice) among the
// technician's keys, the reader's answers coming in every order a busy
// reader gives them.
TEST_F(ReaderKeysTest, AKeyTheReaderTakesNeverReachesTheProgramAndTheOthersComeInOrder) {
  readerListens();
  type(*window_, Qt::Key_Enter);
  type(*window_, Qt::Key_Enter);
  type(*window_, Qt::Key_X);
  type(*window_, Qt::Key_Y);
  type(*window_, Qt::Key_Z);
  ASSERT_EQ(askedKeys(), QStringList({"press Enter", "release Enter", "press Enter", "release Enter", "press X",
                                      "release X", "press Y", "release Y", "press Z", "release Z"}));
  EXPECT_EQ(log_, QStringList()) << "nothing goes on before the reader has answered";

  // The keys after the where-am-I answered first wait behind it.
  answer(4, ReaderAnswer::Leaves);
  answer(5, ReaderAnswer::Leaves);
  EXPECT_EQ(log_, QStringList());
  answer(0, ReaderAnswer::Takes);
  answer(1, ReaderAnswer::Takes);
  answer(2, ReaderAnswer::Takes);
  EXPECT_EQ(log_, QStringList());
  // Unanswered in time: the reader's.
  answer(3, ReaderAnswer::NoAnswer);
  EXPECT_EQ(log_, QStringList({"press X", "release X"}));
  answer(6, ReaderAnswer::NoAnswer);
  answer(7, ReaderAnswer::Takes);
  answer(8, ReaderAnswer::Leaves);
  answer(9, ReaderAnswer::Leaves);
  EXPECT_EQ(log_, QStringList({"press X", "release X", "press Z", "release Z"}));
  // A second answer to a key changes nothing.
  answer(0, ReaderAnswer::Leaves);
  answer(8, ReaderAnswer::Leaves);
  EXPECT_EQ(log_, QStringList({"press X", "release X", "press Z", "release Z"}));

  // Once the reader has gone, a key still waits behind those asked of it.
  type(*window_, Qt::Key_A);
  controls::SetReaderKeyQuestion(nullptr);
  type(*window_, Qt::Key_B);
  EXPECT_EQ(log_.size(), 4);
  answer(10, ReaderAnswer::Leaves);
  answer(11, ReaderAnswer::Leaves);
  EXPECT_EQ(log_.mid(4), QStringList({"press A", "release A", "press B", "release B"}));
  type(*window_, Qt::Key_C);
  EXPECT_EQ(log_.mid(8), QStringList({"press C!", "release C!"}));
}

// A key the reader leaves goes to the window that has the focus once it is
// answered, as a key the program reads late does, and nowhere when none has
// and the one it was pressed in has gone.
TEST_F(ReaderKeysTest, AKeyAnsweredAfterItsWindowWentGoesToTheWindowWithTheFocus) {
  readerListens();
  type(*window_, Qt::Key_Enter);
  QStringList otherLog;
  auto other = std::make_unique<QWidget>();
  auto* otherKeys = new KeyLog(otherLog, "other");
  (new QVBoxLayout(other.get()))->addWidget(otherKeys);
  window_.reset();
  show(*other, otherKeys);
  answer(0, ReaderAnswer::Leaves);
  answer(1, ReaderAnswer::Leaves);
  EXPECT_EQ(otherLog, QStringList({"other press Enter", "other release Enter"}));

  type(*other, Qt::Key_X);
  other.reset();
  ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
  answer(2, ReaderAnswer::Leaves);
  answer(3, ReaderAnswer::Leaves);
  EXPECT_EQ(otherLog.size(), 2);
}

// Runs fn in the event loop once window has the focus.
void WhenFocused(QWidget& window, const std::function<void()>& fn, int turns = 1000) {
  QTimer::singleShot(0, &window, [&window, fn, turns] {
    if (QGuiApplication::focusWindow() == window.windowHandle()) fn();
    else if (turns > 0) WhenFocused(window, fn, turns - 1);
    else ADD_FAILURE() << "the window never had the focus";
  });
}

// A key that opens a modal dialog: the keys answered while the dialog's loop
// runs go to the dialog, and one the reader takes there does not close it.
TEST_F(ReaderKeysTest, KeysAnsweredInAModalLoopAKeyOpenedReachItsDialog) {
  readerListens();
  QStringList dialogLog;
  QPointer<QDialog> dialog;
  int result = -1;
  keys_->onPress = [&](QKeyEvent* event) {
    if (event->key() != Qt::Key_Enter) return;
    QDialog opened(window_.get());
    dialog = &opened;
    auto* dialogKeys = new KeyLog(dialogLog, "dialog");
    (new QVBoxLayout(&opened))->addWidget(dialogKeys);
    dialogKeys->onPress = [&opened](QKeyEvent* key) {
      if (key->key() == Qt::Key_Escape) opened.reject();
    };
    // In the dialog's loop: the reader takes the first Escape, leaves the second.
    WhenFocused(opened, [&, dialogKeys] {
      dialogKeys->setFocus();
      type(opened, Qt::Key_Escape);
      type(opened, Qt::Key_Escape);
      answer(1, ReaderAnswer::Leaves);
      answer(2, ReaderAnswer::Takes);
      answer(3, ReaderAnswer::Takes);
      EXPECT_TRUE(opened.isVisible());
      answer(4, ReaderAnswer::Leaves);
      if (opened.isVisible()) opened.reject();
    });
    result = opened.exec();
  };
  type(*window_, Qt::Key_Enter);
  answer(0, ReaderAnswer::Leaves);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(dialog, nullptr);
  ASSERT_EQ(asked_.size(), 6u);
  answer(5, ReaderAnswer::Takes);
  EXPECT_EQ(log_, QStringList({"press Enter"}));
  EXPECT_EQ(dialogLog, QStringList({"dialog release Enter", "dialog press Esc"}));
}

}  // namespace
