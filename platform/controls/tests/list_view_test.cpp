// The list view: keys and sub-items, check boxes raised only by a click,
// sorting as its owner decides.
#include "platform/controls/list_view.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

controls::ListView* Filled(controls::ListView& list) {
  list.setColumns({"Name", "Neuron ID", "Status", "DeviceID"});
  list.setColumnHiddenAt(3, true);
  list.setCheckboxes(true);
  for (const auto& [key, name, status] : {std::tuple{"B", "VAV-2", "Available"}, std::tuple{"A", "VAV-1", "Locked"},
                                          std::tuple{"C", "VAV-3", "Available"}}) {
    const int row = list.add(QString(key) + "X", name);
    list.setSubItem(row, 2, status);
  }
  return &list;
}

TEST(ListView, RowsHaveKeysTextsAndSubItems) {
  controls::ListView list;
  Filled(list);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.findKey("AX"), 1);
  EXPECT_EQ(list.findKey("ZX"), -1);
  EXPECT_EQ(list.text(1), "VAV-1");
  EXPECT_EQ(list.subItem(1, 2), "Locked");
  EXPECT_TRUE(list.isColumnHidden(3));
  list.setSelectedRow(2);
  EXPECT_EQ(list.selectedRow(), 2);
  list.clearRows();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.selectedRow(), -1);
}

TEST(ListView, ACheckFromCodeRaisesNothingAClickOnTheBoxRaisesItemCheck) {
  controls::ListView list;
  Filled(list);
  QSignalSpy checks(&list, &controls::ListView::itemCheck);
  list.setChecked(0, true);
  EXPECT_TRUE(list.checked(0));
  EXPECT_EQ(checks.count(), 0);
  // What a click on the box does to the row.
  list.topLevelItem(2)->setCheckState(0, Qt::Checked);
  ASSERT_EQ(checks.count(), 1);
  EXPECT_EQ(checks.at(0).at(0).toInt(), 2);
  // A text change is not a check.
  list.topLevelItem(2)->setText(1, "05C1A2000103");
  EXPECT_EQ(checks.count(), 1);
}

TEST(ListView, SortsByTheColumnItsOwnerChooses) {
  controls::ListView list;
  Filled(list);
  list.sortBy(0, false);
  EXPECT_EQ(list.text(0), "VAV-1");
  EXPECT_EQ(list.sortColumn(), 0);
  list.sortBy(0, true);
  EXPECT_EQ(list.text(0), "VAV-3");
  EXPECT_TRUE(list.sortDescending());
  EXPECT_EQ(list.key(0), "CX");  // keys travel with their rows
}

}  // namespace
