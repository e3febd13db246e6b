// The list view: keys and sub-items, check boxes raised only by a click,
// sorting as its owner decides, columns that share a view too narrow.
#include "platform/controls/list_view.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <numeric>
#include <utility>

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

// Where the view is narrower than its columns they share it, the widest
// narrowing first and none narrower than its header's text; with the room
// each takes its own width again. A text its column cuts is its cell's tool
// tip and is heard whole.
TEST(ListView, ColumnsShareAViewNarrowerThanThemTheWidestFirst) {
  controls::ListView list;
  list.setColumns({"Device Name", "Neuron ID", "Program ID", "Rev", "Status", "DeviceID"});
  list.setColumnHiddenAt(5, true);
  list.setCheckboxes(true);
  const QList<int> own = {100, 125, 145, 40, 120};
  for (int column = 0; column < own.size(); ++column) list.setColumnWidth(column, own[column]);
  const int row = list.add("050C1A2000104X", "VAV-104");
  for (const auto& [column, text] :
       {std::pair{1, "05-C1-A2-00-01-04"}, {2, "99F3A7-5202-0304-10"}, {4, "Not communicating"}})
    list.setSubItem(row, column, text);
  list.setSubItem(list.add("050C1A2000101X", "VAV-101"), 4, "Available");
  list.resize(700, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const int frame = list.width() - list.viewport()->width();
  const auto widths = [&list] {
    QList<int> shown;
    for (int column = 0; column < 5; ++column) shown << list.columnWidth(column);
    return shown;
  };
  const auto tipOf = [&list](int at, int column) {
    const QPoint point = list.visualRect(list.model()->index(at, column)).center();
    QToolTip::showText(list.viewport()->mapToGlobal(point), QStringLiteral("standing"), list.viewport());
    QHelpEvent help(QEvent::ToolTip, point, list.viewport()->mapToGlobal(point));
    QApplication::sendEvent(list.viewport(), &help);
    const QString tip = QToolTip::isVisible() && QToolTip::text() != QLatin1String("standing") ? QToolTip::text()
                                                                                               : QString();
    QToolTip::hideText();
    return tip;
  };

  struct Case {
    int room;  // the view's width
    const char* what;
  };
  for (const Case& c : {Case{700, "with room for every column"}, Case{450, "narrower than its columns"},
                        Case{120, "narrower than their headers"}, Case{600, "with the room again"}}) {
    SCOPED_TRACE(c.what);
    list.resize(c.room + frame, 200);
    ASSERT_EQ(list.viewport()->width(), c.room);
    const QList<int> shown = widths();
    const int total = std::accumulate(shown.begin(), shown.end(), 0);
    if (c.room >= std::accumulate(own.begin(), own.end(), 0)) {
      // Each its own width, the last that shows taking the rest of the view.
      EXPECT_EQ(shown.mid(0, 4), own.mid(0, 4));
      EXPECT_EQ(total, c.room);
      EXPECT_EQ(tipOf(0, 4), QString());
      continue;
    }
    for (int column = 0; column < 5; ++column)
      EXPECT_GE(shown[column], std::min(own[column], list.header()->sectionSizeHint(column))) << column;
    if (c.room > 300) {
      // In the view, the narrow ones whole and the wide ones at one share.
      EXPECT_EQ(total, c.room);
      EXPECT_EQ(shown[0], own[0]);
      EXPECT_EQ(shown[3], own[3]);
      EXPECT_EQ(shown[1], shown[2]);
      EXPECT_LT(shown[1], own[1]);
      EXPECT_GE(shown[4], shown[1]);
      EXPECT_LE(list.header()->length(), c.room);
      EXPECT_EQ(tipOf(0, 4), "Not communicating");
      EXPECT_EQ(tipOf(0, 2), "99F3A7-5202-0304-10");
      EXPECT_EQ(tipOf(1, 4), QString());
      const QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(&list)->tableInterface()->cellAt(0, 4);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->text(QAccessible::Name), "Not communicating");
    } else {
      // No narrower than their headers: the columns scroll.
      EXPECT_GT(total, c.room);
    }
  }
  for (int column = 0; column < own.size(); ++column) EXPECT_EQ(list.ownColumnWidth(column), own[column]);
}

// A column the technician sizes by hand keeps that width in a view too
// narrow, and the others theirs.
TEST(ListView, AColumnSizedByHandLeavesTheWidthsToTheTechnician) {
  controls::ListView list;
  list.setColumns({"Device Name", "Neuron ID", "Status"});
  for (int column = 0; column < 3; ++column) list.setColumnWidth(column, 150);
  list.resize(600, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QWidget* header = list.header()->viewport();
  const QPoint edge(list.header()->sectionViewportPosition(1) + 150, header->height() / 2);
  QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, edge);
  list.header()->resizeSection(1, 250);  // as the drag does
  QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, edge);
  list.resize(300, 200);
  EXPECT_EQ(list.columnWidth(0), 150);
  EXPECT_EQ(list.columnWidth(1), 250);
  EXPECT_EQ(list.ownColumnWidth(1), 250);
}

}  // namespace
