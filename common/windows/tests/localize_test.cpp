// The caption localiser on real widgets, offscreen.
#include "common/windows/MCommonCEAPI_localize.h"
#include "platform/controls/flex_grid.h"
#include "platform/strings.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Loads the test string table before each test, so every numeric id in a design text below is
// looked up in it.
class LocalizeTest : public ::testing::Test {
 protected:
  // The platform's test table: 1 "One", 2 "Two", 110 "OK", 112 "Help".
  void SetUp() override { platform::UseStringTable(":/strings/localize_test.txt"); }
};

}  // namespace

// A design text of the form number, colon, text is replaced by the table's entry for that number;
// texts with no leading number, such as No id or abc:text, are left as they are.
TEST_F(LocalizeTest, EachKindOfControl) {
  QWidget form;
  form.setWindowTitle("2:Design title");
  auto* ok = new QPushButton("110:OK", &form);
  // The table entry replaces the whole caption, so the ampersand of the design text does not
  // survive: 112:&Help becomes Help.
  auto* help = new QLabel("112:&Help", &form);
  auto* plain = new QLabel("No id", &form);
  auto* letters = new QLabel("abc:text", &form);
  auto* frame = new QGroupBox("1:Frame", &form);
  auto* tabs = new QTabWidget(&form);
  tabs->addTab(new QWidget, "1:Tab one");
  tabs->addTab(new QWidget, "Tab two");
  auto* list = new QTreeWidget(&form);
  list->setHeaderLabels({"1:Name", "no id", "2:Size"});
  auto* grid = new QTableWidget(1, 2, &form);
  grid->setHorizontalHeaderLabels({"2:Col", "1:Col"});
  auto* bar = new QStatusBar(&form);
  auto* panel = new QLabel("panel text", bar);
  // On a status bar panel only the tooltip carries an id; the panel's own text has none and stays.
  panel->setToolTip("110:tip");
  auto* other = new QWidget(&form);
  // A Description property set on a plain widget is localised as well: 112:desc becomes Help.
  other->setProperty("Description", "112:desc");
  auto* missing = new QPushButton("999:Missing", &form);

  MMain::LocalizeFormCaption(&form);
  MMain::LocalizeForm(&form);
  EXPECT_EQ(form.windowTitle(), "Two");
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(help->text(), "Help");
  EXPECT_EQ(plain->text(), "No id");
  EXPECT_EQ(letters->text(), "abc:text");
  EXPECT_EQ(frame->title(), "One");
  EXPECT_EQ(tabs->tabText(0), "One");
  EXPECT_EQ(tabs->tabText(1), "Tab two");
  EXPECT_EQ(list->headerItem()->text(0), "One");
  EXPECT_EQ(list->headerItem()->text(1), "no id");
  EXPECT_EQ(list->headerItem()->text(2), "Two");
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Two");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "One");
  EXPECT_EQ(panel->toolTip(), "OK");
  EXPECT_EQ(panel->text(), "panel text");
  EXPECT_EQ(other->property("Description").toString(), "Help");
  EXPECT_EQ(missing->text(), "999:Missing");  // a missing entry keeps the design text
  // The form-wide pass left 999 in place without an exception escaping, whereas localising that
  // one control directly throws.
  EXPECT_THROW(MCommonCEAPI::LocalizeControl(missing), std::exception);

  MMain::ClearToolTips(&form);
  EXPECT_EQ(panel->toolTip(), "");
}

TEST_F(LocalizeTest, GridSelectionIsCleared) {
  QTableWidget grid(3, 2);
  grid.setSelectionMode(QAbstractItemView::MultiSelection);
  grid.selectRow(1);
  grid.selectRow(2);
  ASSERT_FALSE(grid.selectionModel()->selectedRows().isEmpty());
  MMain::ClearGridSelection(&grid);
  EXPECT_TRUE(grid.selectionModel()->selectedIndexes().isEmpty());
  // With rows 1 and 2 selected, clearing empties the selection and leaves row 0 current.
  EXPECT_EQ(grid.currentRow(), 0);
}

TEST_F(LocalizeTest, FlexGridHasEveryCellOfItsFixedRowsLocalised) {
  controls::FlexGrid grid;
  grid.setCols(3);
  grid.setRows(5);
  // All three columns of the three fixed rows are localised, not only the fixed column; row 3 is a
  // data row and keeps its ids.
  grid.setFixedRows(3);
  grid.setFixedCols(1);
  const QString design[5][3] = {
      {"1:Outlet", "2:Size", "no id"},
      {"1:Outlet", "110:x", ""},
      {"abc:text", "112:&Help", "2:Size"},
      {"1:data", "2:data", "110:data"},  // data rows keep their texts
      {"", "", ""},
  };
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) grid.setTextMatrix(r, c, design[r][c]);
  MCommonCEAPI::LocalizeControl(&grid);
  const QString expected[4][3] = {
      {"One", "Two", "no id"},
      {"One", "OK", ""},
      {"abc:text", "Help", "Two"},
      {"1:data", "2:data", "110:data"},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(grid.TextMatrix(r, c), expected[r][c]) << r << "," << c;

  // A missing entry ends the call; the cells before it stay replaced.
  controls::FlexGrid missing;
  missing.setCols(3);
  missing.setRows(1);
  missing.setFixedRows(1);
  missing.setTextMatrix(0, 0, "1:a");
  missing.setTextMatrix(0, 1, "999:b");
  missing.setTextMatrix(0, 2, "2:c");
  // Cells are done left to right: cell 0 becomes One before 999 throws, and cell 2 is never
  // reached.
  EXPECT_THROW(MCommonCEAPI::LocalizeControl(&missing), std::exception);
  EXPECT_EQ(missing.TextMatrix(0, 0), "One");
  EXPECT_EQ(missing.TextMatrix(0, 2), "2:c");

  // No fixed rows: left alone.
  controls::FlexGrid plain;
  plain.setCols(1);
  plain.setRows(1);
  // With no fixed rows nothing is localised, so 1:a stays.
  plain.setFixedRows(0);
  plain.setTextMatrix(0, 0, "1:a");
  MCommonCEAPI::LocalizeControl(&plain);
  EXPECT_EQ(plain.TextMatrix(0, 0), "1:a");
}
