// What a screen reader reads of a text box: the pieces of its text around
// an offset at each boundary, at every offset to the end of the text; the
// boxes' interfaces (a line edit, a spin box, a cell editor) that answer
// with them, their text one run, and a cell editor named by its cell.
#include "platform/controls/accessible_text.h"

#include "platform/controls/flex_grid.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using controls::TextPiece;
using controls::TextSide;

struct Piece {
  QString text;
  int start;
  int end;
};

Piece PieceOf(const QString& text, int offset, QAccessible::TextBoundaryType boundary, TextSide side) {
  Piece piece{};
  piece.text = TextPiece(text, offset, boundary, side, &piece.start, &piece.end);
  return piece;
}

struct Case {
  const char* text;
  int offset;
  QAccessible::TextBoundaryType boundary;
  TextSide side;
  const char* piece;
  int start;
  int end;
};

TEST(TextPiece, GivesThePieceAroundTheOffsetAtEachBoundary) {
  using QA = QAccessible;
  const Case cases[] = {
      // A character: none at the end; the last one before it.
      {"Job 12", 0, QA::CharBoundary, TextSide::At, "J", 0, 1},
      {"Job 12", 6, QA::CharBoundary, TextSide::At, "", 6, 6},
      {"Job 12", 6, QA::CharBoundary, TextSide::Before, "2", 5, 6},
      {"Job 12", 0, QA::CharBoundary, TextSide::Before, "", 0, 0},
      {"Job 12", 5, QA::CharBoundary, TextSide::After, "", 6, 6},
      // A word, the spaces between words apart from it; at the end of the
      // text, none at it and the last word before it.
      {"Job 12", 1, QA::WordBoundary, TextSide::At, "Job", 0, 3},
      {"Job 12", 3, QA::WordBoundary, TextSide::At, " ", 3, 4},
      {"Job 12", 4, QA::WordBoundary, TextSide::At, "12", 4, 6},
      {"Job 12", 6, QA::WordBoundary, TextSide::At, "", 6, 6},
      {"Job 12", 6, QA::WordBoundary, TextSide::Before, "12", 4, 6},
      {"Job 12", 6, QA::WordBoundary, TextSide::After, "", 6, 6},
      {"Job 12", 0, QA::WordBoundary, TextSide::After, " ", 3, 4},
      {"Job 12", 4, QA::WordBoundary, TextSide::Before, " ", 3, 4},
      {"938", 3, QA::WordBoundary, TextSide::Before, "938", 0, 3},
      // A sentence.
      {"One. Two.", 7, QA::SentenceBoundary, TextSide::At, "Two.", 5, 9},
      {"One. Two.", 9, QA::SentenceBoundary, TextSide::Before, "Two.", 5, 9},
      {"One. Two.", 0, QA::SentenceBoundary, TextSide::After, "Two.", 5, 9},
      // A line holds its end; a box of one line is one line at every
      // offset, its end too; after a last line's end stands an empty one.
      {"Job 12", 6, QA::LineBoundary, TextSide::At, "Job 12", 0, 6},
      {"Job 12", 0, QA::ParagraphBoundary, TextSide::At, "Job 12", 0, 6},
      {"Job 12", 6, QA::LineBoundary, TextSide::Before, "", 0, 0},
      {"Job 12", 3, QA::LineBoundary, TextSide::After, "", 6, 6},
      {"ab\ncd", 1, QA::LineBoundary, TextSide::At, "ab\n", 0, 3},
      {"ab\ncd", 5, QA::LineBoundary, TextSide::At, "cd", 3, 5},
      {"ab\ncd", 5, QA::LineBoundary, TextSide::Before, "ab\n", 0, 3},
      {"ab\ncd", 0, QA::LineBoundary, TextSide::After, "cd", 3, 5},
      {"ab\n", 3, QA::LineBoundary, TextSide::At, "", 3, 3},
      {"ab\n", 3, QA::LineBoundary, TextSide::Before, "ab\n", 0, 3},
      // No boundary: the whole text.
      {"Job 12", 6, QA::NoBoundary, TextSide::At, "Job 12", 0, 6},
      {"Job 12", 2, QA::NoBoundary, TextSide::After, "", 6, 6},
      // An empty text, and an offset outside the text.
      {"", 0, QA::WordBoundary, TextSide::At, "", 0, 0},
      {"", 0, QA::LineBoundary, TextSide::At, "", 0, 0},
      {"", 0, QA::CharBoundary, TextSide::Before, "", 0, 0},
      {"Job 12", 7, QA::WordBoundary, TextSide::At, "", -1, -1},
      {"Job 12", -3, QA::LineBoundary, TextSide::At, "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" offset " << c.offset << " boundary " << c.boundary
                                    << " side " << static_cast<int>(c.side));
    const Piece piece = PieceOf(QString::fromUtf8(c.text), c.offset, c.boundary, c.side);
    EXPECT_EQ(piece.text.toStdString(), c.piece);
    EXPECT_EQ(piece.start, c.start);
    EXPECT_EQ(piece.end, c.end);
  }
}

// At every offset from the start to the end, at every boundary and side:
// a piece of the text where it says, the piece at the offset holding it
// (the end of the text aside), and the pieces before and after it beside it.
TEST(TextPiece, EveryOffsetGivesAPieceOfTheTextBesideTheOffset) {
  const QString texts[] = {QStringLiteral("Minimum airflow 938"), QStringLiteral("  two  spaces, and signs!? "),
                           QStringLiteral("First line.\nSecond line\n\nlast"), QStringLiteral("x"),
                           QStringLiteral("caf\u00e9 \U0001F600 ok")};
  const QAccessible::TextBoundaryType boundaries[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                      QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                                      QAccessible::LineBoundary};
  for (const QString& text : texts) {
    const int length = static_cast<int>(text.size());
    for (const QAccessible::TextBoundaryType boundary : boundaries) {
      for (int offset = 0; offset <= length; ++offset) {
        SCOPED_TRACE(testing::Message() << '"' << text.toStdString() << "\" boundary " << boundary << " offset "
                                        << offset);
        const Piece at = PieceOf(text, offset, boundary, TextSide::At);
        const Piece before = PieceOf(text, offset, boundary, TextSide::Before);
        const Piece after = PieceOf(text, offset, boundary, TextSide::After);
        for (const Piece& p : {at, before, after}) {
          ASSERT_TRUE(0 <= p.start && p.start <= p.end && p.end <= length) << p.start << " " << p.end;
          EXPECT_EQ(p.text, text.mid(p.start, p.end - p.start));
        }
        if (offset < length) {
          EXPECT_TRUE(at.start <= offset && offset < at.end) << at.start << " " << at.end;
        }
        EXPECT_LE(before.end, at.start == at.end ? offset : at.start);
        EXPECT_GE(after.start, at.end);
      }
    }
  }
}

// The interface every text box is read through.
QAccessibleTextInterface* TextOf(QObject* box) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
  return face ? face->textInterface() : nullptr;
}

class TextBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_ = new QVBoxLayout(&window_);
    window_.resize(400, 500);
  }
  template <typename W>
  W* add(W* w) {
    layout_->addWidget(w);
    return w;
  }

  QWidget window_;
  QVBoxLayout* layout_ = nullptr;
};

// Each kind of box answers at the end of its text at once, and gives its
// whole text as one run of attributes (a reader reading it run by run
// hears the whole value).
TEST_F(TextBoxes, EachBoxAnswersAtTheEndOfItsTextAndIsOneRun) {
  auto* edit = add(new QLineEdit(QStringLiteral("Job 12")));
  auto* spin = add(new QSpinBox);
  spin->setRange(0, 5000);
  spin->setValue(938);
  auto* combo = add(new QComboBox);
  combo->setEditable(true);
  combo->addItem(QStringLiteral("VAV-101"));
  window_.show();
  struct Box {
    QObject* box;
    QString shown;
    QString lastWord;
  };
  const Box boxes[] = {{edit, QStringLiteral("Job 12"), QStringLiteral("12")},
                       {spin, QStringLiteral("938"), QStringLiteral("938")},
                       {combo->lineEdit(), QStringLiteral("VAV-101"), QStringLiteral("101")}};
  for (const auto& [box, shown, lastWord] : boxes) {
    SCOPED_TRACE(qPrintable(shown));
    QAccessibleTextInterface* text = TextOf(box);
    ASSERT_NE(text, nullptr);
    const int length = static_cast<int>(shown.size());
    ASSERT_EQ(text->characterCount(), length);
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(length, QAccessible::WordBoundary, &start, &end), QString());
    EXPECT_EQ(text->textBeforeOffset(length, QAccessible::WordBoundary, &start, &end), lastWord);
    EXPECT_EQ(text->textAtOffset(length, QAccessible::LineBoundary, &start, &end), shown);
    // -2: at the caret, at the end after the text was set.
    EXPECT_EQ(text->textAtOffset(-2, QAccessible::LineBoundary, &start, &end), shown);
    text->attributes(length - 1, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, length);
  }
  QAccessibleInterface* spinFace = QAccessible::queryAccessibleInterface(spin);
  ASSERT_NE(spinFace->valueInterface(), nullptr);
  EXPECT_EQ(spinFace->valueInterface()->currentValue().toInt(), 938);
  EXPECT_EQ(spinFace->text(QAccessible::Value), QStringLiteral("938"));
}

// A cell editor is named by its cell's column and row; one with a name of
// its own keeps it.
TEST_F(TextBoxes, ACellEditorIsNamedByItsCell) {
  auto* grid = add(new controls::FlexGrid);
  grid->setCols(3);
  grid->setRows(3);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setTextMatrix(0, 2, QStringLiteral("Measured"));
  grid->setTextMatrix(2, 2, QStringLiteral("93"));
  grid->setEditable(true);
  auto* table = add(new QTableWidget(3, 2));
  table->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
  table->setItem(2, 1, new QTableWidgetItem(QStringLiteral("150")));
  window_.show();
  static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(1, 2));
  table->setCurrentCell(2, 1);
  table->edit(table->currentIndex());
  QWidget* gridEditor = grid->indexWidget(grid->model()->index(1, 2));
  QWidget* tableEditor = table->indexWidget(table->currentIndex());
  ASSERT_NE(gridEditor, nullptr);
  ASSERT_NE(tableEditor, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(gridEditor)->text(QAccessible::Name),
            QStringLiteral("Measured, row 2"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(tableEditor)->text(QAccessible::Name),
            QStringLiteral("Value, row 3"));
  int start = -1, end = -1;
  TextOf(gridEditor)->attributes(0, &start, &end);
  EXPECT_EQ(end, 2) << "the value one run";
  // A row with a header of its own goes by it.
  table->setVerticalHeaderLabels({QStringLiteral("Supply"), QStringLiteral("Return"), QStringLiteral("Exhaust")});
  EXPECT_EQ(QAccessible::queryAccessibleInterface(tableEditor)->text(QAccessible::Name),
            QStringLiteral("Value, Exhaust"));
  tableEditor->setAccessibleName(QStringLiteral("Minimum airflow"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(tableEditor)->text(QAccessible::Name),
            QStringLiteral("Minimum airflow"));
}

// A grid's cell editor stands in its cell for a reader, and the cell holds
// it while it is open: a reader that took the editor for a place outside
// the grid read the whole row again (another column's value among it) as
// the keys came back to the cell after the edit.
TEST_F(TextBoxes, AGridsCellEditorStandsInItsCell) {
  auto* grid = add(new controls::FlexGrid);
  grid->setCols(3);
  grid->setRows(3);
  grid->setFixedRows(1);
  grid->setTextMatrix(0, 2, QStringLiteral("Measured"));
  grid->setTextMatrix(2, 1, QStringLiteral("938"));
  grid->setEditable(true);
  window_.show();
  const QModelIndex edited = grid->model()->index(1, 2);
  static_cast<QAbstractItemView*>(grid)->edit(edited);
  QWidget* editor = grid->indexWidget(edited);
  ASSERT_NE(editor, nullptr);
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(editor);
  QAccessibleInterface* cell = box->parent();
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->role(), QAccessible::Cell);
  ASSERT_NE(cell->tableCellInterface(), nullptr);
  EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
  EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 2);
  EXPECT_EQ(cell->childCount(), 1);
  EXPECT_EQ(cell->child(0), box);
  EXPECT_EQ(cell->indexOfChild(box), 0);
  // The table gives the editor at the cell's place, and a reader asking the
  // row and column of that place (as it asks them of every focus, to tell a
  // move within a row from one to another) finds the cell's.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
  const int place = table->indexOfChild(cell);
  ASSERT_GE(place, 0);
  ASSERT_EQ(table->child(place), box);
  ASSERT_NE(box->tableCellInterface(), nullptr);
  EXPECT_EQ(box->tableCellInterface()->rowIndex(), 1);
  EXPECT_EQ(box->tableCellInterface()->columnIndex(), 2);
  EXPECT_EQ(box->tableCellInterface()->table(), table);
  // Another cell holds nothing, and the cell holds nothing once the editor closes.
  QAccessibleTableInterface* cells = QAccessible::queryAccessibleInterface(grid)->tableInterface();
  EXPECT_EQ(cells->cellAt(1, 1)->childCount(), 0);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &escape);
  EXPECT_EQ(grid->indexWidget(edited), nullptr);
  EXPECT_EQ(cells->cellAt(1, 2)->childCount(), 0);
}

}  // namespace
