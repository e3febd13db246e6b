// What a screen reader is told of a list view or a grid: a row's tick and
// the action it looks for before it speaks it, and where the view is as it
// takes the focus.
#include "platform/controls/flex_grid.h"
#include "platform/controls/list_view.h"
#include "platform/controls/list_view_accessible.h"
#include "platform/testing/widgets/accessible_events.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>
#include <gtest/gtest.h>

namespace {

using platform::testing::AccessibleEvents;

// Lays the button and the views below it out in the window, shows it as the
// active window and gives the button the keys (away from the views).
void ShowWithTheKeysOn(QWidget& window, QWidget* before, std::initializer_list<QWidget*> views) {
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(before);
  for (QWidget* view : views) layout->addWidget(view);
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  before->setFocus();
}

struct Window {
  QWidget window;
  QPushButton* before = new QPushButton("Before", &window);
  controls::ListView* list = new controls::ListView(&window);
  Window() {
    list->setColumns({"Device Name", "Neuron ID", "Status", "DeviceID"});
    list->setColumnHiddenAt(3, true);
    list->setCheckboxes(true);
    for (const char* name : {"VAV-101", "VAV-102", "VAV-103"}) list->setSubItem(list->add(name, name), 2, "Available");
    ShowWithTheKeysOn(window, before, {list});
  }
  QAccessibleInterface* cell(int row, int column) const {
    return QAccessible::queryAccessibleInterface(list)->tableInterface()->cellAt(row, column);
  }
};

TEST(ItemViewAccessible, ATickableRowSaysItsTickAndOffersTheToggleAReaderLooksFor) {
  Window w;
  AccessibleEvents events;
  QSignalSpy checks(w.list, &controls::ListView::itemCheck);
  w.list->setChecked(1, true);
  struct Case {
    int row;
    int column;
    bool checkable;
    bool checked;
    QStringList actions;
  };
  for (const Case& k :
       {Case{0, 0, true, false, {"toggle"}}, Case{1, 0, true, true, {"toggle"}}, Case{1, 2, false, false, {}}}) {
    QAccessibleInterface* cell = w.cell(k.row, k.column);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->state().checkable, k.checkable) << k.row << "," << k.column;
    EXPECT_EQ(cell->state().checked, k.checked) << k.row << "," << k.column;
    QAccessibleActionInterface* actions = cell->actionInterface();
    EXPECT_EQ(actions ? actions->actionNames() : QStringList{}, k.actions) << k.row << "," << k.column;
  }
  EXPECT_EQ(w.cell(1, 2)->text(QAccessible::Name), "Available");
  EXPECT_TRUE(w.cell(0, 3)->state().invisible);
  // The reader's toggle is the technician's tick.
  w.cell(0, 0)->actionInterface()->doAction("toggle");
  EXPECT_TRUE(w.list->checked(0));
  EXPECT_EQ(checks.count(), 1);
  // The children are numbered as the view numbers them in its own events:
  // the header row first, every column counted.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w.list);
  EXPECT_EQ(face->indexOfChild(w.cell(2, 0)), (2 + 1) * 4);
  EXPECT_EQ(face->child((2 + 1) * 4 + 2), w.cell(2, 2));
  EXPECT_EQ(face->child(1)->text(QAccessible::Name), "Neuron ID");
  EXPECT_EQ(face->child(1)->role(), QAccessible::ColumnHeader);
  // Rows gone, the cells made for them are gone too.
  const QAccessible::Id third = QAccessible::uniqueId(w.cell(2, 0));
  w.list->clearRows();
  EXPECT_EQ(QAccessible::accessibleInterface(third), nullptr);
  EXPECT_EQ(face->tableInterface()->cellAt(0, 0), nullptr);
}

// The overrides grid's layout: a hidden id, the tick, the device's name.
struct TickGrid {
  QWidget window;
  QPushButton* before = new QPushButton("Before", &window);
  controls::FlexGrid* grid = new controls::FlexGrid(&window);
  TickGrid() {
    grid->setCols(3);
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setTextMatrix(0, 2, "Override Equipment");
    grid->setColHidden(0, true);
    grid->setColDataType(1, controls::GridDataType::Boolean);
    for (const char* row : {"01\tTrue\tVAV-101", "02\tTrue\tVAV-102"}) grid->AddItem(row);
    ShowWithTheKeysOn(window, before, {grid});
  }
  QAccessibleInterface* face() const { return QAccessible::queryAccessibleInterface(grid); }
  QAccessibleInterface* cell(int row, int column) const { return face()->tableInterface()->cellAt(row, column); }
};

TEST(ItemViewAccessible, AGridsTickIsCheckableGoesByItsRowAndIsToldAsItChanges) {
  TickGrid g;
  AccessibleEvents events;
  QAccessibleInterface* tick = g.cell(1, 1);
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->role(), QAccessible::Cell);
  EXPECT_EQ(tick->text(QAccessible::Name), "VAV-102");
  EXPECT_TRUE(tick->state().checkable);
  EXPECT_TRUE(tick->state().checked);
  ASSERT_NE(tick->actionInterface(), nullptr);
  EXPECT_EQ(tick->actionInterface()->actionNames(), QStringList{"toggle"});
  EXPECT_EQ(g.cell(1, 2)->text(QAccessible::Name), "VAV-102");
  EXPECT_FALSE(g.cell(1, 2)->state().checkable);
  EXPECT_EQ(g.cell(1, 2)->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
            "Override Equipment");
  // Numbered as the table view numbers its own focus and selection events:
  // the header row first, and a row's header before each row's cells.
  EXPECT_EQ(g.face()->indexOfChild(tick), (1 + 1) * (3 + 1) + 1 + 1);
  EXPECT_EQ(g.face()->child((1 + 1) * (3 + 1) + 1 + 1), tick);
  EXPECT_EQ(g.face()->child((1 + 1) * (3 + 1))->role(), QAccessible::RowHeader);

  // Space unticks the current tick and tells it once; the reader's toggle
  // ticks it again; a tick from code that changes nothing tells nothing.
  g.grid->setFocus(Qt::TabFocusReason);
  g.grid->setRow(2);
  g.grid->setCol(1);
  events.clear();
  QTest::keyClick(g.grid, Qt::Key_Space);
  EXPECT_EQ(g.grid->TextMatrix(2, 1), "False");
  auto changes = events.of(QAccessible::StateChanged);
  ASSERT_EQ(changes.size(), 1);
  EXPECT_TRUE(changes[0].changed.checked);
  EXPECT_EQ(changes[0].name, "VAV-102");
  EXPECT_FALSE(changes[0].state.checked);
  EXPECT_TRUE(changes[0].state.checkable);
  tick->actionInterface()->doAction("toggle");
  EXPECT_EQ(g.grid->TextMatrix(2, 1), "True");
  changes = events.of(QAccessible::StateChanged);
  ASSERT_EQ(changes.size(), 2);
  EXPECT_TRUE(changes[1].state.checked);

  // A grid that takes no entries has no tick to set: it says its text.
  g.grid->setEditable(false);
  EXPECT_FALSE(g.cell(1, 1)->state().checkable);
  EXPECT_EQ(g.cell(1, 1)->text(QAccessible::Name), "True");
}

// A grid of readings not yet taken: the blank cell the keys land in says
// its column and row itself (a reader speaks a cell without a name by its
// description), and nothing else is said; a blank cell not current says
// nothing.
TEST(ItemViewAccessible, AGridsBlankRowTakingTheFocusSaysTheColumnOfItsCurrentCell) {
  QWidget window;
  auto* before = new QPushButton("Before", &window);
  auto* grid = new controls::FlexGrid(&window);
  grid->setCols(3);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setColHidden(0, true);
  grid->AddItem("No.\tLocation\tType", 0);
  grid->RemoveItem(1);
  grid->AddItem("1\t\t");
  ShowWithTheKeysOn(window, before, {grid});
  AccessibleEvents events;
  grid->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(events.focused(), QStringList{""});
  QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
  EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Description), "Location, row 1");
  EXPECT_EQ(table->cellAt(0, 2)->text(QAccessible::Description), "");
  EXPECT_EQ(events.announcements(), QStringList{});
  // Once the row holds a text, the text is said, and no column.
  before->setFocus();
  grid->setTextMatrix(1, 2, "Round");
  events.clear();
  grid->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(events.focused(), QStringList{"Round"});
  EXPECT_EQ(events.announcements(), QStringList{});
}

TEST(ItemViewAccessible, AViewTakingTheFocusNamesItsCurrentItem) {
  Window w;
  AccessibleEvents events;
  w.list->setSelectedRow(1);
  w.list->setChecked(1, true);
  w.list->setFocus();
  QCoreApplication::processEvents();
  const auto focus = events.of(QAccessible::Focus);
  ASSERT_FALSE(focus.isEmpty());
  EXPECT_EQ(focus.last().name, "VAV-102");
  EXPECT_TRUE(focus.last().state.checked);

  // A grid whose current cell is blank (a picture column) names the row by its first text.
  QWidget window;
  auto* button = new QPushButton("Before", &window);
  auto* grid = new controls::FlexGrid(&window);
  grid->setCols(3);
  grid->setRows(2);
  grid->setTextMatrix(0, 1, "File Name");
  grid->setTextMatrix(1, 1, "north.pcf");
  grid->setTextMatrix(1, 2, "VAV");
  ShowWithTheKeysOn(window, button, {grid});
  grid->setCurrentIndex(grid->model()->index(1, 0));
  events.clear();
  grid->setFocus();
  QCoreApplication::processEvents();
  const auto gridFocus = events.of(QAccessible::Focus);
  ASSERT_FALSE(gridFocus.isEmpty());
  EXPECT_EQ(gridFocus.last().name, "north.pcf");
}

// A list or a grid that does not have the keys says none of its cells is
// focused, though it has a current one: a reader looking for the focus (as
// a window comes) would land there, on a tab out of sight.
TEST(ItemViewAccessible, AViewWithoutTheKeysSaysNoCellIsFocused) {
  QWidget window;
  auto* before = new QPushButton("Before", &window);
  auto* tabs = new QTabWidget(&window);
  auto* list = new controls::ListView;
  auto* grid = new controls::FlexGrid;
  tabs->addTab(list, "Devices");
  tabs->addTab(grid, "Values");
  list->setColumns({"Device Name", "Status"});
  for (const char* name : {"VAV-101", "VAV-102"}) list->setSubItem(list->add(name, name), 1, "Available");
  grid->setCols(3);
  grid->setRows(3);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setTextMatrix(1, 1, "72.0");
  grid->setTextMatrix(2, 1, "68.5");
  ShowWithTheKeysOn(window, before, {tabs});
  list->setSelectedRow(1);
  grid->setRow(2);
  grid->setCol(1);
  const auto current = [](QAbstractItemView* view) {
    const QModelIndex index = view->currentIndex();
    return QAccessible::queryAccessibleInterface(view)->tableInterface()->cellAt(index.row(), index.column());
  };
  ASSERT_NE(current(list), nullptr);
  ASSERT_NE(current(grid), nullptr);
  ASSERT_EQ(current(list)->text(QAccessible::Name), "VAV-102");
  ASSERT_EQ(current(grid)->text(QAccessible::Name), "68.5");

  // The keys on the button: neither the list nor the grid (out of sight) says its cell is focused.
  EXPECT_FALSE(current(list)->state().focused);
  EXPECT_FALSE(current(grid)->state().focused);
  // The keys in the list: its cell is; the grid's, on the other tab, still is not.
  list->setFocus();
  EXPECT_TRUE(current(list)->state().focused);
  EXPECT_FALSE(current(grid)->state().focused);
  // The other tab brought forward and the keys in the grid.
  tabs->setCurrentIndex(1);
  grid->setFocus();
  EXPECT_TRUE(current(grid)->state().focused);
  EXPECT_FALSE(current(list)->state().focused);
}

// A tree names its current node at any depth; a list whose code left no
// current item gets its first one current (not selected) from the keyboard.
TEST(ItemViewAccessible, ATreeAndAListWithoutACurrentItemNameOneAsTheKeyboardComes) {
  QWidget window;
  auto* before = new QPushButton("Before", &window);
  auto* tree = new QTreeWidget(&window);
  auto* list = new controls::ListView(&window);
  tree->setHeaderHidden(true);
  auto* root = new QTreeWidgetItem(tree, QStringList{"/"});
  new QTreeWidgetItem(root, QStringList{"configs"});
  auto* sites = new QTreeWidgetItem(root, QStringList{"sites"});
  auto* north = new QTreeWidgetItem(sites, QStringList{"north"});
  tree->expandAll();
  tree->setCurrentItem(north);
  controls::AnnounceCurrentOnFocus(tree);
  list->setColumns({"Job Name", "Address"});
  for (const char* job : {"Hospital", "School"}) list->setSubItem(list->add(job, job), 1, "Main Street");
  list->setCurrentItem(nullptr);
  ShowWithTheKeysOn(window, before, {tree, list});
  AccessibleEvents events;
  tree->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(events.focused().value(events.focused().size() - 1), "north");

  list->setFocus(Qt::MouseFocusReason);  // a click makes its own current item
  QCoreApplication::processEvents();
  EXPECT_EQ(list->currentItem(), nullptr);
  before->setFocus();
  events.clear();
  list->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(events.focused(), QStringList{"Hospital"});
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem()->text(0), "Hospital");
  EXPECT_FALSE(list->currentItem()->isSelected());
}

}  // namespace
