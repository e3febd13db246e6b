#pragma once
// Scripted message boxes and modal windows for tests. While a ScriptedBoxes
// lives, every MsgBox must have been expected, in order:
//
//   platform::testing::ScriptedBoxes boxes;
//   boxes.expect("Flash", "Download the file?").buttons(platform::mb::YesNo).answer(platform::mr::Yes);
//   codeUnderTest();
//
// A box that was not expected (none left, or a checked field differs) fails
// the running test with what was shown and what was expected, and is
// answered as a box gone without an answer (platform::UnansweredAnswer: never
// a destructive answer) so the code can go on.
// Expected boxes never shown fail the test when the ScriptedBoxes ends.
#include "platform/msgbox.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace platform::testing {

class ScriptedBoxes {
 public:
  // One expected box. Fields not set are not checked; an expectation whose
  // answer is not set answers with the box's default button.
  class Expectation {
   public:
    Expectation& buttons(int buttons);       // mb::OKOnly ... mb::RetryCancel
    Expectation& icon(int icon);             // mb::Critical ... mb::Information, or 0
    Expectation& defaultButton(int number);  // 1, 2 or 3
    Expectation& help(const QString& helpFile, int context);
    Expectation& answer(int result);  // mr::...

   private:
    friend class ScriptedBoxes;
    QString title_;
    QString text_;
    bool textIsStart_ = false;
    std::optional<int> buttons_;
    std::optional<int> icon_;
    std::optional<int> defaultButton_;
    std::optional<QString> helpFile_;
    int context_ = 0;
    std::optional<int> answer_;
  };

  ScriptedBoxes();
  ~ScriptedBoxes();
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  // Expects the next box. An empty title on the box (the program's name)
  // matches either "" or the application's name.
  Expectation& expect(const QString& title, const QString& text);
  // The same for a box whose text starts with textStart (the rest names
  // something the test cannot know beforehand, such as a time).
  Expectation& expectStartingWith(const QString& title, const QString& textStart);

  // Every box shown so far, expected or not.
  const QList<MessageBoxRequest>& shown() const { return shown_; }
  // Expected boxes not yet shown.
  int remaining() const { return static_cast<int>(expected_.size() - next_); }

 private:
  int respond(const MessageBoxRequest& request);

  std::vector<std::unique_ptr<Expectation>> expected_;  // stable addresses for the builders
  std::size_t next_ = 0;
  QList<MessageBoxRequest> shown_;
  MessageBoxResponder previous_;
};

// What the tests' main answers a box with while no ScriptedBoxes is installed:
// it fails the running test, naming the box's title and text, and answers as
// an unexpected box is answered.
int AnswerUnexpectedBox(const MessageBoxRequest& request);

}  // namespace platform::testing
