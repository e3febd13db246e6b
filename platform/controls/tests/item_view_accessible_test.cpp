// What a screen reader is told of a list view or a grid: a row's tick and
// the action it looks for before it speaks it, and where the view is as it
// takes the focus.
#include "platform/controls/flex_grid.h"
#include "platform/controls/list_view.h"
#include "platform/testing/widgets/accessible_events.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using platform::testing::AccessibleEvents;

struct Window {
  QWidget window;
  QPushButton* before = new QPushButton("Before", &window);
  controls::ListView* list = new controls::ListView(&window);
  Window() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(list);
    list->setColumns({"Device Name", "Neuron ID", "Status", "DeviceID"});
    list->setColumnHiddenAt(3, true);
    list->setCheckboxes(true);
    for (const char* name : {"VAV-101", "VAV-102", "VAV-103"}) list->setSubItem(list->add(name, name), 2, "Available");
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    before->setFocus();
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
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(button);
  layout->addWidget(grid);
  grid->setCols(3);
  grid->setRows(2);
  grid->setTextMatrix(0, 1, "File Name");
  grid->setTextMatrix(1, 1, "north.pcf");
  grid->setTextMatrix(1, 2, "VAV");
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  button->setFocus();
  grid->setCurrentIndex(grid->model()->index(1, 0));
  events.clear();
  grid->setFocus();
  QCoreApplication::processEvents();
  const auto gridFocus = events.of(QAccessible::Focus);
  ASSERT_FALSE(gridFocus.isEmpty());
  EXPECT_EQ(gridFocus.last().name, "north.pcf");
}

}  // namespace
