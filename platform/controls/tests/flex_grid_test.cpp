// The flex grid: header rows with merged cells above the data, raw texts
// shown through column formats, colours, the edit events in their order with
// the cell editors, keyboard navigation and what a screen reader is told.
#include "platform/controls/flex_grid.h"

#include "platform/controls/ole_color.h"
#include "platform/error.h"

#include <QAccessible>
#include <QAccessibleTableCellInterface>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using controls::FlexGrid;
using Range = FlexGrid::CellRange;

// What the accessibility layer is told has the focus while it lives: the
// role of each, in order. Only where a bridge to a screen reader runs (an X
// display with one; offscreen there is none) is anything told.
class FocusEvents {
 public:
  FocusEvents() {
    roles().clear();
    previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
      if (e->type() != QAccessible::Focus) return;
      if (QAccessibleInterface* a = e->accessibleInterface()) roles().push_back(a->role());
    });
    QAccessible::setActive(true);
  }
  ~FocusEvents() {
    QAccessible::setActive(false);
    QAccessible::installUpdateHandler(previous_);
  }
  FocusEvents(const FocusEvents&) = delete;
  FocusEvents& operator=(const FocusEvents&) = delete;
  static bool live() { return QAccessible::isActive(); }
  // True when a cell was told focused since the last call.
  bool cellFocused() {
    const bool seen = std::find(roles().begin(), roles().end(), QAccessible::Cell) != roles().end();
    roles().clear();
    return seen;
  }

 private:
  QAccessible::UpdateHandler previous_ = nullptr;
  static std::vector<QAccessible::Role>& roles() {
    static std::vector<QAccessible::Role> seen;
    return seen;
  }
};

const QStringList kRow0 = {"No.",
                           "Location",
                           "Type",
                           "Size",
                           "Size",
                           "Size",
                           "K-Factor",
                           "Maximum Airflow",
                           "Maximum Airflow",
                           "Maximum Airflow",
                           "Maximum Airflow",
                           "Maximum Airflow",
                           "Minimum Airflow",
                           "Minimum Airflow",
                           "Minimum Airflow",
                           "Minimum Airflow"};
const QStringList kRow1 = {"No.", "Location", "Type",    "Length",     "Width", "Area",   "K-Factor", "Velocity",
                           "DP",  "Design",   "Initial", "Calibrated", "DP",    "Design", "Initial",  "Calibrated"};
const QStringList kRow2 = {"No.", "Location", "Type", "in.", "in.", "Sq. Ft.", "K-Factor", "fpm",
                           "psi", "cfm",      "cfm",  "cfm", "psi", "cfm",     "cfm",      "cfm"};

// An air-balance grid built the way its manager builds it: the design's 16
// columns (0 fixed and hidden), then each header row replaced by a row
// inserted above it, merging, three fixed rows and the column formats.
void BuildAirBalanceGrid(FlexGrid& grid) {
  grid.setCols(16);
  grid.setRows(3);
  grid.setFixedRows(3);
  grid.setFixedCols(1);
  grid.setColHidden(0, true);
  grid.setMergeCells(5);
  for (long c : {0, 1, 2, 6}) grid.setMergeCol(c, true);
  grid.setRows(3);
  const QStringList* rows[] = {&kRow0, &kRow1, &kRow2};
  for (long r = 0; r < 3; ++r) {
    grid.AddItem(rows[r]->join('\t'), r);
    grid.RemoveItem(r + 1);
  }
  grid.setMergeRow(0, true);
  grid.setFixedRows(3);
  for (long c = 3; c <= 15; ++c) grid.setColFormat(c, c == 6 ? "0.00" : c >= 9 && c != 12 ? "#,##0" : "#0.00");
  grid.setColComboList(2, "Oval|Round|Square|");
  grid.setColEditMask(1, QString(32, 'a'));
}

TEST(FlexGrid, HeaderRowsStandAboveTheDataAndMergeWhereTheirTextsRepeat) {
  FlexGrid grid;
  BuildAirBalanceGrid(grid);
  EXPECT_EQ(grid.Rows(), 3);
  EXPECT_EQ(grid.FixedRows(), 3);
  EXPECT_EQ(grid.model()->rowCount(), 0);
  for (long c = 0; c < 16; ++c) {
    EXPECT_EQ(grid.TextMatrix(0, c), kRow0[c]) << c;
    EXPECT_EQ(grid.TextMatrix(2, c), kRow2[c]) << c;
  }
  // The header shows one band per header row; without header rows it goes.
  const int band = grid.verticalHeader()->defaultSectionSize();
  EXPECT_EQ(grid.horizontalHeader()->sizeHint().height(), 3 * band);
  EXPECT_FALSE(grid.horizontalHeader()->isHidden());
  // Row 0 merges along the row; columns 1, 2 and 6 down the three rows.
  EXPECT_EQ(grid.MergedRange(0, 4), (Range{0, 3, 0, 5}));
  EXPECT_EQ(grid.MergedRange(0, 9), (Range{0, 7, 0, 11}));
  EXPECT_EQ(grid.MergedRange(0, 12), (Range{0, 12, 0, 15}));
  EXPECT_EQ(grid.MergedRange(2, 1), (Range{0, 1, 2, 1}));
  EXPECT_EQ(grid.MergedRange(1, 6), (Range{0, 6, 2, 6}));
  // Row 1 does not merge along ("DP" twice apart, "Initial" beside "Design").
  EXPECT_EQ(grid.MergedRange(1, 10), (Range{1, 10, 1, 10}));
  // Equal texts below one another merge only in a column that merges.
  EXPECT_EQ(grid.MergedRange(2, 9), (Range{2, 9, 2, 9}));
  // Without MergeCells nothing merges.
  grid.setMergeCells(0);
  EXPECT_EQ(grid.MergedRange(0, 4), (Range{0, 4, 0, 4}));
  grid.setMergeCells(5);

  // Data rows come and go below the headers, which keep their texts.
  grid.setRows(8);
  EXPECT_EQ(grid.model()->rowCount(), 5);
  grid.setTextMatrix(3, 1, "Office");
  EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "Office");
  EXPECT_EQ(grid.MergedRange(3, 1), (Range{3, 1, 3, 1}));
  grid.setRows(3);
  EXPECT_EQ(grid.TextMatrix(1, 3), "Length");
  EXPECT_THROW(grid.TextMatrix(3, 0), platform::Error);
  EXPECT_THROW(grid.TextMatrix(0, 16), platform::Error);
  FlexGrid plain;  // a list without headers
  plain.setCols(2);
  plain.AddItem("VAV-1\t01");
  EXPECT_TRUE(plain.horizontalHeader()->isHidden());
  EXPECT_EQ(plain.model()->rowCount(), 1);
}

TEST(FlexGrid, RowsAddedAndRemovedKeepTheirCellsAndColumnsKeepTheirSettings) {
  FlexGrid grid;
  BuildAirBalanceGrid(grid);
  grid.setColHidden(10, true);
  grid.setColWidth(1, 2025);
  grid.AddItem("1\tNorth\tRound");
  grid.AddItem("2\tSouth\tSquare\t12");
  grid.AddItem("3\tEast", 4);  // between the two
  EXPECT_EQ(grid.Rows(), 6);
  EXPECT_EQ(grid.TextMatrix(4, 1), "East");
  EXPECT_EQ(grid.TextMatrix(5, 3), "12");
  grid.setCellBackColor(5, 2, 0x80FF80);
  grid.RemoveItem(4);
  EXPECT_EQ(grid.TextMatrix(4, 1), "South");
  EXPECT_EQ(grid.CellBackColor(4, 2), 0x80FF80);

  // A new layout drops every data row with its colours; the columns stay as set.
  grid.setRows(3);
  grid.setRows(5);
  EXPECT_EQ(grid.TextMatrix(4, 1), "");
  EXPECT_EQ(grid.CellBackColor(4, 2), controls::color::WindowBackground);
  grid.AddItem(kRow0.join('\t'), 0);  // rebuilding a header row
  grid.RemoveItem(1);
  EXPECT_TRUE(grid.ColHidden(10));
  EXPECT_TRUE(grid.isColumnHidden(10));
  EXPECT_TRUE(grid.isColumnHidden(0));
  EXPECT_EQ(grid.ColWidth(1), 2025);
  EXPECT_EQ(grid.columnWidth(1), 2025 * grid.logicalDpiX() / 1440);
}

TEST(FlexGrid, ColumnFormatsShowNumbersWhileTheCellKeepsItsRawText) {
  FlexGrid grid;
  BuildAirBalanceGrid(grid);
  grid.setRows(4);
  struct Case {
    long col;
    QString raw;
    QString shown;
  };
  for (const Case& k :
       {Case{5, "0.785398", "0.79"}, Case{9, "21186", "21,186"}, Case{6, "2", "2.00"}, Case{5, "abc", "abc"},
        Case{5, "", ""}, Case{5, "1,5", "1,5"}, Case{1, "0.785398", "0.785398"}}) {
    grid.setTextMatrix(3, k.col, k.raw);
    EXPECT_EQ(grid.TextMatrix(3, k.col), k.raw);
    EXPECT_EQ(grid.DisplayText(3, k.col), k.shown) << k.raw.toStdString();
    EXPECT_EQ(grid.model()->index(0, static_cast<int>(k.col)).data().toString(), k.shown);
  }
  // Under a comma-decimal locale a cell holds the text as the technician sees
  // and types it, and its column's format shows it in the same convention.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  for (const Case& k : {Case{9, "1.200", "1.200"}, Case{9, "21186", "21.186"}, Case{5, "10,5", "10,50"},
                        Case{6, "2", "2,00"}, Case{5, "abc", "abc"}}) {
    grid.setTextMatrix(3, k.col, k.raw);
    EXPECT_EQ(grid.TextMatrix(3, k.col), k.raw);
    EXPECT_EQ(grid.DisplayText(3, k.col), k.shown) << k.raw.toStdString();
  }
  QLocale::setDefault(previous);
  // Numbers stand right, other texts left, unless the column says otherwise.
  grid.setTextMatrix(3, 5, "0.5");
  EXPECT_TRUE(grid.model()->index(0, 5).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
  grid.setColAlignment(5, Qt::AlignCenter);
  EXPECT_EQ(grid.model()->index(0, 5).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
}

TEST(FlexGrid, CellColoursAreTheNumbersGivenPaintedInTheirColours) {
  FlexGrid grid;
  grid.setCols(3);
  grid.setRows(2);
  grid.setFixedRows(1);
  grid.setCellBackColor(1, 2, 0x80FF80);  // light green, blue-green-red
  grid.setCellForeColor(1, 1, controls::color::GrayText);
  EXPECT_EQ(grid.CellBackColor(1, 2), 0x80FF80);
  EXPECT_EQ(grid.CellForeColor(1, 1), controls::color::GrayText);
  EXPECT_EQ(grid.CellForeColor(1, 2), controls::color::WindowText);
  const QModelIndex green = grid.model()->index(0, 2);
  EXPECT_EQ(green.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x80, 0xFF, 0x80));
  EXPECT_EQ(grid.model()->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(),
            grid.palette().color(QPalette::Disabled, QPalette::Text));
}

// A grid on a shown window beside a text box, focused, with every event it
// raises written down in order.
class GridEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    grid_ = new FlexGrid;
    next_ = new QLineEdit;
    layout->addWidget(grid_);
    layout->addWidget(next_);
    BuildAirBalanceGrid(*grid_);
    grid_->setRows(6);
    for (long r = 3; r < 6; ++r) grid_->setTextMatrix(r, 0, QString::number(r - 2));
    grid_->setTextMatrix(3, 5, "0.5");
    subs_.push_back(grid_->BeforeEdit.subscribe([this](long r, long c, bool& cancel) {
      log_ << QStringLiteral("Before %1,%2").arg(r).arg(c);
      cancel = refuseBefore_;
    }));
    subs_.push_back(grid_->ValidateEdit.subscribe([this](long r, long c, bool& cancel) {
      log_ << QStringLiteral("Validate %1,%2 \"%3\"").arg(r).arg(c).arg(grid_->EditText());
      cancel = grid_->EditText() == refuse_;
    }));
    subs_.push_back(grid_->AfterEdit.subscribe([this](long r, long c) {
      log_
          << QStringLiteral("After %1,%2 \"%3\" %4").arg(r).arg(c).arg(grid_->TextMatrix(r, c)).arg(grid_->isEditing());
    }));
    subs_.push_back(grid_->CellChanged.subscribe(
        [this](long r, long c) { log_ << QStringLiteral("Changed %1,%2").arg(r).arg(c); }));
    window_.show();
    window_.activateWindow();
    QApplication::setActiveWindow(&window_);
    grid_->setFocus(Qt::OtherFocusReason);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // Each key goes where the focus is then, as the technician's keys do.
  void Type(const QString& text) {
    for (QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
  }
  // Enter ends an edit once the editor has seen the key.
  void Enter() {
    Key(Qt::Key_Return);
    QApplication::processEvents();
  }
  QStringList Log() { return std::exchange(log_, {}); }

  QWidget window_;
  FlexGrid* grid_ = nullptr;
  QLineEdit* next_ = nullptr;
  QStringList log_;
  QString refuse_ = "refused";
  bool refuseBefore_ = false;
  std::vector<platform::Subscription> subs_;
};

TEST_F(GridEdit, F2OrTypingOpensTheEditorAndTheEventsComeInTheirOrder) {
  grid_->setRow(3);
  grid_->setCol(5);
  Key(Qt::Key_F2);
  EXPECT_TRUE(grid_->isEditing());
  EXPECT_EQ(grid_->EditText(), "0.5");
  Type("0.785398");  // the editor starts with its text selected
  Enter();
  EXPECT_EQ(Log(), QStringList({"Before 3,5", "Validate 3,5 \"0.785398\"", "Changed 3,5", "After 3,5 \"0.785398\" 0"}));
  EXPECT_EQ(grid_->DisplayText(3, 5), "0.79");

  // Typing on a cell starts the edit with the key typed.
  Key(Qt::Key_Down);
  Type("12");
  EXPECT_EQ(grid_->EditText(), "12");
  Enter();
  EXPECT_EQ(Log(), QStringList({"Before 4,5", "Validate 4,5 \"12\"", "Changed 4,5", "After 4,5 \"12\" 0"}));

  // A double click edits too.
  const QRect cell = grid_->visualRect(grid_->model()->index(2, 3));
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(grid_->Row(), 5);
  QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(grid_->isEditing());
  Key(Qt::Key_Escape);
  EXPECT_EQ(Log(), QStringList({"Before 5,3"}));  // Escape: no validation, no AfterEdit
}

TEST_F(GridEdit, ARefusedEntryKeepsTheOldTextAndTheEditorOpen) {
  grid_->setRow(3);
  grid_->setCol(5);
  Key(Qt::Key_F2);
  Type("refused");
  Enter();
  EXPECT_EQ(Log(), QStringList({"Before 3,5", "Validate 3,5 \"refused\""}));
  EXPECT_TRUE(grid_->isEditing());
  EXPECT_EQ(grid_->TextMatrix(3, 5), "0.5");
  EXPECT_EQ(grid_->EditText(), "refused");
  // Leaving the cell is refused the same way.
  next_->setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(grid_->isEditing());
  EXPECT_EQ(grid_->Row(), 3);
  Log();
  // Escape gives up the entry.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(grid_->isEditing());
  EXPECT_EQ(grid_->TextMatrix(3, 5), "0.5");
  EXPECT_TRUE(Log().isEmpty());

  // A cancelled BeforeEdit opens no editor.
  refuseBefore_ = true;
  Key(Qt::Key_F2);
  Type("7");
  EXPECT_FALSE(grid_->isEditing());
  EXPECT_EQ(grid_->TextMatrix(3, 5), "0.5");
  EXPECT_EQ(Log(), QStringList({"Before 3,5", "Before 3,5"}));
}

TEST_F(GridEdit, ALayoutFromCodeEndsAnOpenEdit) {
  grid_->setRow(4);
  grid_->setCol(1);
  Key(Qt::Key_F2);
  Type("Hall");
  ASSERT_TRUE(grid_->isEditing());
  grid_->setRows(3);  // the row goes, and its editor with it
  QApplication::processEvents();
  EXPECT_FALSE(grid_->isEditing());
  EXPECT_EQ(grid_->EditText(), "");
  EXPECT_EQ(QApplication::focusWidget(), grid_);  // the focus stays in the grid
  grid_->setRows(6);
  grid_->setRow(4);
  Key(Qt::Key_F2);  // the next edit opens as usual
  Type("Hall");
  Enter();
  EXPECT_EQ(grid_->TextMatrix(4, 1), "Hall");
  EXPECT_EQ(Log().last(), "After 4,1 \"Hall\" 0");
}

TEST(FlexGrid, TheEnterThatEndsAnEditPressesNoDefaultButton) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new FlexGrid;
  auto* ok = new QPushButton("OK");
  layout->addWidget(grid);
  layout->addWidget(ok);
  ok->setDefault(true);
  int pressed = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
  grid->setCols(2);
  grid->AddItem("a\tb");
  dialog.show();
  dialog.activateWindow();
  QApplication::setActiveWindow(&dialog);
  grid->setFocus(Qt::OtherFocusReason);
  grid->setRow(0);
  grid->setCol(1);
  QTest::keyClick(grid, Qt::Key_F2);
  QTest::keyClicks(QApplication::focusWidget(), "c");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid->TextMatrix(0, 1), "c");
  EXPECT_EQ(pressed, 0);
  QTest::keyClick(grid, Qt::Key_Return);  // outside an edit Enter is the dialog's
  EXPECT_EQ(pressed, 1);
}

TEST_F(GridEdit, ComboAndMaskedCellsOfferTheirChoicesAndTakeTheirLength) {
  grid_->setRow(3);
  grid_->setCol(2);
  Key(Qt::Key_F2);
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(3), "");  // the list ends with an empty choice
  combo->setCurrentIndex(1);
  Enter();
  EXPECT_EQ(grid_->TextMatrix(3, 2), "Round");
  EXPECT_EQ(Log().last(), "After 3,2 \"Round\" 0");

  grid_->setCol(1);
  Key(Qt::Key_F2);
  Type(QString(40, 'x'));
  EXPECT_EQ(grid_->EditText(), QString(32, 'x'));
  Enter();
  EXPECT_EQ(grid_->TextMatrix(3, 1), QString(32, 'x'));
}

TEST_F(GridEdit, ATickColumnTogglesWithSpaceThroughTheSameEvents) {
  grid_->setColDataType(7, controls::GridDataType::Boolean);
  grid_->setTextMatrix(3, 7, "True");
  Log();
  grid_->setRow(3);
  grid_->setCol(7);
  EXPECT_EQ(grid_->model()->index(0, 7).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  Key(Qt::Key_Space);
  EXPECT_EQ(grid_->TextMatrix(3, 7), "False");
  EXPECT_EQ(Log(), QStringList({"Before 3,7", "Validate 3,7 \"False\"", "Changed 3,7", "After 3,7 \"False\" 0"}));
  refuseBefore_ = true;
  Key(Qt::Key_Space);
  EXPECT_EQ(grid_->TextMatrix(3, 7), "False");
  grid_->setEditable(false);
  refuseBefore_ = false;
  Key(Qt::Key_Space);
  EXPECT_EQ(grid_->TextMatrix(3, 7), "False");
}

TEST_F(GridEdit, ArrowsMoveBetweenCellsAndTabMovesOnToTheNextControl) {
  grid_->setColHidden(4, true);
  grid_->setRow(3);
  grid_->setCol(3);
  Key(Qt::Key_Right);  // over the hidden column
  EXPECT_EQ(grid_->Col(), 5);
  Key(Qt::Key_Down);
  EXPECT_EQ(grid_->Row(), 4);
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);  // the header rows are not cells to move to
  EXPECT_EQ(grid_->Row(), 3);
  grid_->setCol(1);
  Key(Qt::Key_Left);  // nor is the fixed column
  EXPECT_EQ(grid_->Col(), 1);
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), next_);

  // Tab in an edit ends it and moves on as well.
  grid_->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_F2);
  Type("Lobby");
  Key(Qt::Key_Tab);
  EXPECT_FALSE(grid_->isEditing());
  EXPECT_EQ(grid_->TextMatrix(3, 1), "Lobby");
  EXPECT_EQ(Log().last(), "After 3,1 \"Lobby\" 0");
  EXPECT_EQ(QApplication::focusWidget(), next_);
}

// Tabbing into a grid that takes entries makes its first editable cell
// current (past the fixed column and hidden columns), and the keys work at
// once: typing edits there, the arrows and Home move, Space ticks.
TEST(FlexGrid, TheKeyboardFindsACurrentCellWhenItBringsTheFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* before = new QLineEdit;
  auto* grid = new FlexGrid;
  layout->addWidget(before);
  layout->addWidget(grid);
  grid->setCols(5);
  grid->setRows(3);
  grid->setFixedRows(2);
  grid->setFixedCols(1);
  grid->setColHidden(1, true);
  grid->setColDataType(4, controls::GridDataType::Boolean);
  grid->setTextMatrix(2, 0, "1");
  FocusEvents told;
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  before->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), grid);
  EXPECT_TRUE(!told.live() || told.cellFocused());
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(grid->Col(), 2);
  QTest::keyClicks(grid, "R");
  QTest::keyClicks(QApplication::focusWidget(), "9");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid->TextMatrix(2, 2), "R9");
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->Col(), 3);
  QTest::keyClick(grid, Qt::Key_Home);
  EXPECT_EQ(grid->Col(), 2);
  QTest::keyClick(grid, Qt::Key_End);
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(grid->TextMatrix(2, 4), "True");
  EXPECT_TRUE(!told.live() || told.cellFocused());

  // Elsewhere, a current cell set from code is not told as the focus: the
  // keyboard is not there.
  before->setFocus(Qt::TabFocusReason);
  told.cellFocused();
  grid->setRow(2);
  grid->setCol(3);
  EXPECT_FALSE(told.cellFocused());  // offscreen: nothing is told at all
  EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST(FlexGrid, AScreenReaderReadsACellsShownTextWithItsColumnsHeader) {
  FlexGrid grid;
  BuildAirBalanceGrid(grid);
  grid.setRows(5);
  grid.setTextMatrix(3, 5, "0.785398");
  grid.setTextMatrix(4, 10, "950");
  grid.show();
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->tableInterface(), nullptr);
  struct Case {
    int row;
    int col;
    QString text;
    QString header;
  };
  for (const Case& k : {Case{0, 5, "0.79", "Size Area Sq. Ft."}, Case{1, 10, "950", "Maximum Airflow Initial cfm"},
                        Case{0, 1, "", "Location"}}) {
    QAccessibleInterface* cell = table->tableInterface()->cellAt(k.row, k.col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), k.text);
    const auto headers = cell->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    QAccessible::uniqueId(headers.first());  // as the bus does: the registry owns it now
    EXPECT_EQ(headers.first()->text(QAccessible::Name), k.header);
  }
}

TEST(FlexGrid, RowsSelectedByTheTechnicianAreCountedInRowOrder) {
  FlexGrid grid;
  grid.setCols(2);
  grid.setSelectBy(controls::GridSelection::Rows);
  for (const char* name : {"VAV-1\t01", "VAV-2\t02", "VAV-3\t03"}) grid.AddItem(name);
  grid.show();
  int changes = 0;
  auto sub = grid.SelChange.subscribe([&] { ++changes; });
  grid.setIsSelected(2, true);
  EXPECT_EQ(changes, 0);  // code selects without telling
  const auto click = [&](int row, Qt::KeyboardModifiers mods) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, grid.visualRect(grid.model()->index(row, 0)).center());
  };
  click(0, Qt::ControlModifier);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(grid.SelectedRows(), 2);
  EXPECT_EQ(grid.SelectedRow(0), 0);
  EXPECT_EQ(grid.SelectedRow(1), 2);
  EXPECT_FALSE(grid.IsSelected(1));
  grid.RemoveItem(grid.SelectedRow(0));
  EXPECT_EQ(grid.SelectedRows(), 1);
  EXPECT_EQ(grid.TextMatrix(grid.SelectedRow(0), 0), "VAV-3");
  const int seen = changes;
  grid.SelectAllRows();
  EXPECT_EQ(grid.SelectedRows(), 2);
  EXPECT_EQ(changes, seen);
  grid.setIsSelected(1, false);
  QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);  // the technician's select-all is told
  EXPECT_EQ(grid.SelectedRows(), 2);
  EXPECT_GT(changes, seen);
}

// The air-balance grid of a series box with three outlets and the overrides
// grid with its ticks, to look at: PALIX_SCREENSHOT_DIR names the folder.
TEST(FlexGrid, Pictures) {
  const QString dir = qEnvironmentVariable("PALIX_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "PALIX_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  FlexGrid grid;
  BuildAirBalanceGrid(grid);
  const long widths[] = {600, 1695, 900, 600, 600, 600, 795, 795, 795, 795, 795, 795, 795, 795, 795, 795};
  for (long c = 0; c < 16; ++c) grid.setColWidth(c, widths[c]);
  grid.setRows(9);
  grid.setTextMatrix(3, 1, "Primary");
  grid.setTextMatrix(4, 1, "Sensor");
  grid.setTextMatrix(8, 1, "Total");
  for (long c = 2; c <= 6; ++c) grid.setCellBackColor(3, c, controls::color::GrayText);
  for (long c = 2; c <= 15; ++c) grid.setCellBackColor(4, c, 0x80FF80);
  for (long r = 5; r <= 7; ++r) {
    grid.AddItem(QStringLiteral("%1\tOffice %2\tRound\t12\t\t0.785398\t\t\t\t1234.4\t1100").arg(r - 4).arg(r), r);
    grid.RemoveItem(r + 1);
  }
  grid.setTextMatrix(8, 9, "3703.2");
  grid.resize(1000, 260);
  grid.show();
  grid.setRow(5);
  grid.setCol(3);
  EXPECT_TRUE(grid.grab().save(dir + "/grid-air-balance.png"));

  FlexGrid ticks;
  ticks.setCols(6);
  ticks.setRows(1);
  ticks.setFixedRows(1);
  const QStringList headers = {"", "", "Override Equipment", "Air Valve / Damper", "Water Valve", "Fan Control"};
  const long tickWidths[] = {960, 330, 2235, 1455, 1455, 1455};
  for (long c = 0; c < 6; ++c) {
    ticks.setTextMatrix(0, c, headers[c]);
    ticks.setColWidth(c, tickWidths[c]);
  }
  ticks.setColHidden(0, true);
  ticks.setColDataType(1, controls::GridDataType::Boolean);
  ticks.AddItem("01\tTrue\tVAV-1\tAuto\tAuto\tNA");
  ticks.AddItem("02\tFalse\tVAV-2\tDrive to 50 %\tAuto\tNA");
  ticks.resize(520, 110);
  ticks.show();
  EXPECT_TRUE(ticks.grab().save(dir + "/grid-overrides.png"));
}

}  // namespace
