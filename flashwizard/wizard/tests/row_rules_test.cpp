// The target lists' row rules kept by the window: blocked rows are never
// checked, Select All and Clear All, and sorting by a column.
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "platform/controls/list_view.h"

namespace wizardtest {
namespace {

// Own() tells a button disabled by its own state apart from one that only looks disabled because
// its page is hidden, so these tests can check Clear All whichever page is in front.
class RowRules : public WizardTest {
 public:
  // A page's own buttons: enabled by themselves (the page out of sight is disabled as a whole).
  bool Own(WizardCmd index) const { return !window->button(index)->testAttribute(Qt::WA_ForceDisabled); }
  // Fill() adds one row per status to the host target list, with the status in column 4. Row n
  // gets key "05C1A200010nX" and name "VAV-10n", so three statuses give VAV-100, VAV-101 and
  // VAV-102.
  controls::ListView* Fill(const QStringList& statuses) {
    controls::ListView* list = window->lvwS3HTargetDevicesList;
    int n = 0;
    for (const QString& status : statuses) {
      const int row = list->add(QString("05C1A200010%1X").arg(n), QString("VAV-10%1").arg(n));
      list->setSubItem(row, 4, status);
      ++n;
    }
    return list;
  }
};

// Rows 1 (Locked) and 3 (Hard Offline) are blocked. A tick on row 1 is undone and the selection
// moves to row 2. A tick on the last row, 3, wraps the selection back to row 0. Row 2 is
// available, so its tick holds.
TEST_F(RowRules, CheckingABlockedRowUnchecksItAndSelectsTheNextRowWrappingAtTheEnd) {
  controls::ListView* list = Fill({"Available", "Locked", "Available", "Hard Offline"});
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);  // the technician ticks it
  EXPECT_FALSE(list->checked(1));
  EXPECT_EQ(list->selectedRow(), 2);
  list->topLevelItem(3)->setCheckState(0, Qt::Checked);
  EXPECT_FALSE(list->checked(3));
  EXPECT_EQ(list->selectedRow(), 0);
  list->topLevelItem(2)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(list->checked(2));
  EXPECT_EQ(list->selectedRow(), 2);
  // One available row is ticked, so Next turns on and Clear All is enabled on its own.
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  EXPECT_TRUE(Own(WizardCmd::S3HClearAll));
}

// All three statuses are blocked, so Select All ticks nothing and Next stays off. Clear All is
// still enabled by itself.
TEST_F(RowRules, SelectAllSkipsBlockedRowsAndClearAllLeavesNextOff) {
  controls::ListView* list = Fill({"Unconfigured", "Not communicating", "Download error B"});
  window->SetAllTargetsChecked(true);
  for (int row = 0; row < list->count(); ++row) EXPECT_FALSE(list->checked(row));
  EXPECT_FALSE(Enabled(WizardCmd::Next));
  EXPECT_TRUE(Own(WizardCmd::S3HClearAll));

  // Making row 1 available gives the second Select All exactly one row it may tick.
  list->setSubItem(1, 4, "Available");
  window->SetAllTargetsChecked(true);
  EXPECT_TRUE(list->checked(1));
  EXPECT_TRUE(Enabled(WizardCmd::Next));
  window->SetAllTargetsChecked(false);
  EXPECT_FALSE(list->checked(1));
  EXPECT_FALSE(Enabled(WizardCmd::Next));
  EXPECT_FALSE(Own(WizardCmd::S3HClearAll));
  EXPECT_TRUE(window->button(WizardCmd::S3HSelectAll)->isDefault());
}

// Column 0 holds the names. The first sort is ascending (VAV-100 first), a second sort on column 0
// reverses it (VAV-102 first), and switching to column 4 starts ascending again, so "Available"
// comes before "Locked".
TEST_F(RowRules, ASecondClickOnTheSortColumnReversesAnotherColumnStartsAscending) {
  controls::ListView* list = Fill({"Available", "Locked", "Available"});
  window->SortListByColumn(list, 0);
  EXPECT_EQ(list->text(0), "VAV-100");
  window->SortListByColumn(list, 0);
  EXPECT_EQ(list->text(0), "VAV-102");
  window->SortListByColumn(list, 4);
  EXPECT_FALSE(list->sortDescending());
  EXPECT_EQ(list->subItem(0, 4), "Available");
}

}  // namespace
}  // namespace wizardtest
