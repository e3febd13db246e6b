#pragma once
// What a screen reader reads of a text box: the pieces of its text around an
// offset (a character, a word, a sentence, a line, a paragraph), the piece
// at it, before it and after it, answered from the text alone for every
// offset from 0 to the text's length. A reader asks them as the caret moves:
// after a word move it asks the word at the old and the new offset, the end
// of the text among them. The layer's own answer walks the text's boundaries
// and, asked at the end of the text, never comes back.
//
// Every line edit and spin box of the programs (a captioned box, a grid's or a table's
// cell editor, a spin box's or an editable combo box's box) is heard through
// the interface here: its whole text is one run of attributes (the layer's
// own gives every offset an empty run, and a reader that reads the box run
// by run, as Orca does, loses characters of it), and a cell editor without a
// name of its own is named by its cell, its column's header and its row
// ("Measured, row 3").
#include <QAccessible>
#include <QString>

namespace controls {

enum class TextSide { Before, At, After };

// The piece of text by the boundary around offset, on the side asked; start
// and end its offsets. An offset outside 0 to the text's length gives an
// empty piece at -1, -1; where there is no such piece (the character at the
// end, the word after the last) it is empty at the end of the text (or at
// its start, before the first).
QString TextPiece(const QString& text, int offset, QAccessible::TextBoundaryType boundary, TextSide side, int* start,
                  int* end);

// A text interface whose boundary calls are answered by TextPiece from the
// text its text() and characterCount() give; -2 is the caret's offset, -1
// the end of the text.
class BoundedText : public QAccessibleTextInterface {
 public:
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;

 private:
  QString piece(int offset, QAccessible::TextBoundaryType boundary, TextSide side, int* start, int* end) const;
};

// Makes the accessibility layer give every line edit and spin box the
// interfaces above,
// before the widgets' own: as the application object is made
// (AnswerReaderWhileSleeping) and again as a reader comes.
void InstallTextAccessibility();

}  // namespace controls
