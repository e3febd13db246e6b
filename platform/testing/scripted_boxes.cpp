/*
 * Checks each message box shown during a test against a queue of expectations and answers it. The
 * constructor installs respond() as the responder and keeps what SetMessageBoxResponder returned.
 * The destructor hands that back before reporting expectations never reached, so instances nest.
 * respond() records every request and compares it with the expectation at next_. On a match it
 * advances and returns the scripted answer or the default button's result. Otherwise it fails the
 * test and returns the unanswered answer without advancing. Only fields an expectation set are
 * compared.
 */
#include "platform/testing/scripted_boxes.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace platform::testing {

namespace {

QString Quoted(const QString& s) { return '"' + s + '"'; }

// The result of the n-th button (1-based) of a style; the first where there
// is no such button, as the real box does.
int ResultOfButton(int buttons, int number) {
  // Rows are indexed by the button style: style 3 with button 2 gives mr::No. A style past the
  // table uses row 0, and a button number of 0 or past the row gives the row's first result.
  static const QList<QList<int>> results = {
      {mr::OK},          {mr::OK, mr::Cancel},    {mr::Abort, mr::Retry, mr::Ignore}, {mr::Yes, mr::No, mr::Cancel},
      {mr::Yes, mr::No}, {mr::Retry, mr::Cancel},
  };
  const QList<int>& row = buttons < results.size() ? results[buttons] : results[0];
  return number >= 1 && number <= row.size() ? row[number - 1] : row[0];
}

// Lists only the fields the expectation set, so the message shows what was actually checked.
QString DescribeExpected(const QString& title, const QString& text, const std::optional<int>& buttons,
                         const std::optional<int>& icon, const std::optional<int>& defaultButton,
                         const std::optional<QString>& helpFile, int context) {
  QStringList parts{"title " + Quoted(title), "text " + Quoted(text)};
  if (buttons) parts << "buttons " + QString::number(*buttons);
  if (icon) parts << "icon " + QString::number(*icon);
  if (defaultButton) parts << "default " + QString::number(*defaultButton);
  if (helpFile) parts << "help " + Quoted(*helpFile) + " context " + QString::number(context);
  return parts.join(", ");
}

// Lists every field of the request, including the buttons, icon and default decoded from style,
// for comparison with DescribeExpected.
QString Describe(const MessageBoxRequest& request) {
  return QStringList{"title " + Quoted(request.title), "text " + Quoted(request.text),
                     "style " + QString::number(request.style) + " (buttons " + QString::number(request.buttons()) +
                         ", icon " + QString::number(request.icon()) + ", default " +
                         QString::number(request.defaultButton()) + ")",
                     "help " + Quoted(request.helpFile) + " context " + QString::number(request.context)}
      .join(", ");
}

// What an unexpected box is answered: what a box gone without an answer
// answers.
int UnexpectedAnswer(const MessageBoxRequest& request) { return UnansweredAnswer(request.buttons()); }

}  // namespace

// Installed by RunTests while no ScriptedBoxes lives. Each box fails the running test but still
// gets a non-destructive answer, so the code goes on.
int AnswerUnexpectedBox(const MessageBoxRequest& request) {
  ADD_FAILURE() << "Unexpected message box: " << Describe(request).toStdString()
                << "\n  (no message boxes were expected: the test installs no ScriptedBoxes)";
  return UnexpectedAnswer(request);
}

// ---- ScriptedBoxes

ScriptedBoxes::Expectation& ScriptedBoxes::Expectation::buttons(int buttons) {
  buttons_ = buttons;
  return *this;
}

ScriptedBoxes::Expectation& ScriptedBoxes::Expectation::icon(int icon) {
  icon_ = icon;
  return *this;
}

ScriptedBoxes::Expectation& ScriptedBoxes::Expectation::defaultButton(int number) {
  defaultButton_ = number;
  return *this;
}

ScriptedBoxes::Expectation& ScriptedBoxes::Expectation::help(const QString& helpFile, int context) {
  helpFile_ = helpFile;
  context_ = context;
  return *this;
}

ScriptedBoxes::Expectation& ScriptedBoxes::Expectation::answer(int result) {
  answer_ = result;
  return *this;
}

ScriptedBoxes::ScriptedBoxes()
    : previous_(SetMessageBoxResponder([this](const MessageBoxRequest& request) { return respond(request); })) {}

// The responder is restored first and unconditionally, including when every box was shown. The
// failure is added to whichever test is running as the object ends.
ScriptedBoxes::~ScriptedBoxes() {
  SetMessageBoxResponder(std::move(previous_));
  if (next_ >= expected_.size()) return;
  QStringList missing;
  // Starts at next_: with three expected and one shown, two lines are listed.
  for (std::size_t i = next_; i < expected_.size(); ++i) {
    const Expectation& e = *expected_[i];
    missing << "  " +
                   DescribeExpected(e.title_, e.text_, e.buttons_, e.icon_, e.defaultButton_, e.helpFile_, e.context_);
  }
  ADD_FAILURE() << "Expected message boxes were never shown:\n" << missing.join('\n').toStdString();
}

// Each expectation is held through a unique_ptr, so the returned reference stays valid when later
// expect() calls grow the vector.
ScriptedBoxes::Expectation& ScriptedBoxes::expect(const QString& title, const QString& text) {
  auto expectation = std::make_unique<Expectation>();
  expectation->title_ = title;
  expectation->text_ = text;
  expected_.push_back(std::move(expectation));
  return *expected_.back();
}

// The start of the text is stored in text_; textIsStart_ switches the comparison in respond() to a
// prefix test.
ScriptedBoxes::Expectation& ScriptedBoxes::expectStartingWith(const QString& title, const QString& textStart) {
  Expectation& e = expect(title, textStart);
  e.textIsStart_ = true;
  return e;
}

int ScriptedBoxes::respond(const MessageBoxRequest& request) {
  // Recorded before any check, so shown() also holds boxes that failed.
  shown_.append(request);
  const int fallback = UnexpectedAnswer(request);
  if (next_ >= expected_.size()) {
    ADD_FAILURE() << "Unexpected message box: " << Describe(request).toStdString()
                  << "\n  (no more message boxes were expected)";
    return fallback;
  }

  const Expectation& e = *expected_[next_];
  QStringList differences;
  // An empty title on the box is the program's name, so it matches an expectation naming the
  // application.
  const bool titleMatches = request.title == e.title_ ||
                            (request.title.isEmpty() && e.title_ == QCoreApplication::applicationName());
  if (!titleMatches) differences << "title";
  // With textIsStart_, an empty textStart matches any text.
  if (e.textIsStart_ ? !request.text.startsWith(e.text_) : request.text != e.text_) differences << "text";
  if (e.buttons_ && request.buttons() != *e.buttons_) differences << "buttons";
  if (e.icon_ && request.icon() != *e.icon_) differences << "icon";
  if (e.defaultButton_ && request.defaultButton() != *e.defaultButton_) differences << "default";
  // The file and the context are checked together, since help() always sets both.
  if (e.helpFile_ && (request.helpFile != *e.helpFile_ || request.context != e.context_)) differences << "help";
  if (!differences.isEmpty()) {
    // The expectation stays queued: an extra box then costs one failure, not
    // a failure for every box after it.
    ADD_FAILURE() << "Unexpected message box: " << Describe(request).toStdString() << "\n  expected: "
                  << DescribeExpected(e.title_, e.text_, e.buttons_, e.icon_, e.defaultButton_, e.helpFile_, e.context_)
                         .toStdString()
                  << "\n  differs in: " << differences.join(", ").toStdString();
    return fallback;
  }
  // Advances only on a match; a mismatch leaves the same expectation for the next box.
  ++next_;
  // The request's default button is passed as a button number: YesNo with default 2 gives mr::No,
  // and a default of 0 gives the first button.
  return e.answer_ ? *e.answer_ : ResultOfButton(request.buttons(), request.defaultButton());
}

}  // namespace platform::testing
