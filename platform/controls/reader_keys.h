#pragma once
// A key the technician presses while a screen reader listens is the
// reader's first: the program gets it only once the reader has said it does
// not take it.
//
// The accessibility layer asks the reader of each key as well (over the
// accessibility bus, through the registry that passes it on to the reader),
// but waits 100 ms for the answer and, without one, gives the key to the
// program too: a reader's own command, Enter on the keypad pressed twice for
// where the focus is, pressed the button with the focus whenever the reader
// was slow to answer, as a reader busy speaking is. Here every key the
// window system sends goes to the reader first, before any filter of the
// layer's or the program's sees it, and waits for the reader's answer as long
// as a reader takes (kReaderKeyAnswerMs; the registry answers for a reader
// that keeps it waiting 3 s):
//   - a key the reader takes is the reader's alone, and so is one it has
//     not answered in that time or whose question failed on its way (the
//     reader may have acted on it);
//   - a key the reader leaves goes to the program, to the window that has
//     the focus by then (the one it was pressed in where none has), as a key
//     the program reads late goes;
//   - a key whose question reached no reader (no registry on the bus) goes
//     to the program.
// Keys keep their order: one pressed while an earlier one waits for its
// answer waits behind it, whenever its own answer comes; a press and its
// release, and every repeat of a key held down, in the order they came.
// A key the program gets so reaches it as the layer's did (sent, not from
// the window system), in whatever modal loop runs by then.
//
// Where no reader listens (no accessibility bridge stands: offscreen, in the
// tests) a key goes on untouched, as it came.
#include <functional>

class QKeyEvent;

namespace controls {

// From the application object's making on (the layer's reader set-up,
// AnswerReaderWhileSleeping, installs it); again after a test's reset.
void KeysGoToTheReaderFirst();

// How long a key waits for the reader's answer.
constexpr int kReaderKeyAnswerMs = 10000;

enum class ReaderAnswer {
  Takes,     // the reader takes the key
  Leaves,    // the key is the program's
  NoAnswer,  // none in time, or the question failed on its way
};

// For the tests: every key from the window system is asked of ask, as if a
// reader listened, instead of the reader over the bus. ask calls answer once,
// at once or later; nullptr: the reader over the bus again.
using ReaderKeyQuestion = std::function<void(const QKeyEvent& key, std::function<void(ReaderAnswer)> answer)>;
void SetReaderKeyQuestion(ReaderKeyQuestion ask);

}  // namespace controls
