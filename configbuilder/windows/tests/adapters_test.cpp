/*
 * Tests the window-place, column-width and status-bar adapters through the settings-backed classes
 * that drive them. Window places go through cWinPos into a fresh settings store and back,
 * including a maximized restore and a fixed-size dialog. Column widths and sort order go through
 * cGridCols from a table and back into a tree. The status-bar test swaps panels and menu help
 * through cStatusBarCB, saving screenshots only when the screenshot folder variable is set.
 */
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/place_adapters.h"
#include "configbuilder/windows/status_bar_panels.h"
#include "configbuilder/workspace/cRegistryCB.h"
#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The settings store of a fresh run, with no window places or grid layouts.
std::shared_ptr<cRegistryCB> FreshSettings() {
  auto settings = std::make_shared<cRegistryCB>();
  for (const char* name : {"MainWindowPos", "OptionsWindowPos", "FileListGrid"}) settings->SetTextProperty(name, "");
  return settings;
}

// Builds a cWinPos that reads and writes the named property of the given store.
cWinPos Placer(const std::shared_ptr<cRegistryCB>& settings, const QString& property) {
  cWinPos p;
  p.setDataStore(settings);
  p.setDataPropertyName(property);
  return p;
}

TEST(WindowPlace, PlaceSavedAndRestoredThroughTheSettings) {
  auto settings = FreshSettings();
  {
    QWidget frm;
    frm.resize(400, 300);
    WindowPlace place(&frm);
    cWinPos pos = Placer(settings, "MainWindowPos");
    // Loads with nothing stored; the next check expects the window centred on its screen.
    pos.Load(place, -1, -1, -1, -1, 0);
    const QRect screen = frm.screen()->geometry();
    EXPECT_EQ(frm.pos(), QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2));
    frm.show();
    frm.move(20, 40);  // the technician moves and sizes the window
    frm.resize(500, 320);
    // Writes left, top, width and height in twips, then state 0, which is checked once the window
    // is gone.
    pos.Save(&place);
  }
  const QString stored = settings->MainWindowPos();
  EXPECT_EQ(stored,
            QStringList({QString::number(twips::FromPixelsX(20)), QString::number(twips::FromPixelsY(40)),
                         QString::number(twips::FromPixelsX(500)), QString::number(twips::FromPixelsY(320)), "0"})
                .join(','));

  // Restored maximised; closed while still maximised, the normal bounds stay.
  settings->setMainWindowPos(stored.section(',', 0, 3) + ",2");
  QWidget frm;
  frm.resize(400, 300);
  WindowPlace place(&frm);
  cWinPos pos = Placer(settings, "MainWindowPos");
  pos.Load(place, -1, -1, -1, -1, 0);
  // The normal bounds are applied before showing, and the maximized state takes effect at show.
  EXPECT_EQ(frm.pos(), QPoint(20, 40));
  EXPECT_EQ(frm.size(), QSize(500, 320));
  frm.show();
  EXPECT_TRUE(frm.isMaximized());
  EXPECT_EQ(place.WindowState(), 2);
  pos.Save(&place);
  // Saving while maximized writes the stored normal bounds again, not the maximized size.
  EXPECT_EQ(settings->MainWindowPos(), stored.section(',', 0, 3) + ",2");
}

TEST(WindowPlace, AFixedSizeDialogKeepsItsSizeAndStoresItsPlaceOnly) {
  auto settings = FreshSettings();
  // The stored size and maximized state must not affect a fixed dialog.
  settings->setOptionsWindowPos("150,300,9000,9000,2");
  QWidget dlg;
  dlg.setFixedSize(300, 200);
  WindowPlace place(&dlg);
  EXPECT_EQ(place.BorderStyle(), WinPosWindow::FixedDialog);
  cWinPos pos = Placer(settings, "OptionsWindowPos");
  pos.Load(place, -1, -1, -1, -1, 0);
  EXPECT_EQ(dlg.pos(), QPoint(twips::ToPixelsX(150), twips::ToPixelsY(300)));
  EXPECT_EQ(dlg.size(), QSize(300, 200));
  dlg.move(30, 60);
  pos.Save(&place);
  // Only left and top are written for a fixed dialog.
  EXPECT_EQ(settings->OptionsWindowPos(), QString("%1,%2").arg(twips::FromPixelsX(30)).arg(twips::FromPixelsY(60)));
}

QStandardItemModel* Columns(QObject* parent, int n) { return new QStandardItemModel(0, n, parent); }

TEST(ItemViewColumns, WidthsAndSortSavedAndRestoredThroughTheSettings) {
  auto settings = FreshSettings();
  // Default widths in twips for the seven columns, used when nothing is stored.
  const QString defaults = "240,1755,1275,630,1740,750,1575";
  auto load = [&](QAbstractItemView& view) {
    cGridCols cols;
    cols.setDataStore(settings);
    cols.setDataPropertyName("FileListGrid");
    ItemViewColumns grid(&view);
    // The check below shows column 0 getting this 600 rather than its default of 240.
    cols.Load(grid, 600, defaults);
    return cols;
  };
  {
    QTableView list;
    list.setModel(Columns(&list, 7));
    // Column 6 is hidden, to show that its width survives save and load.
    list.setColumnHidden(6, true);
    cGridCols cols = load(list);
    EXPECT_EQ(list.horizontalHeader()->sectionSize(0), twips::ToPixelsX(600));
    EXPECT_EQ(list.horizontalHeader()->sectionSize(1), twips::ToPixelsX(1755));
    list.horizontalHeader()->resizeSection(2, 100);  // the technician widens a column
    cols.setSortColumn(2);
    cols.setSortOrder(cGridCols::Descending);
    ItemViewColumns grid(&list);
    cols.Save(&grid);
  }
  const QString px = QString::number(twips::FromPixelsX(100));
  // Sort column and sort order lead the string, followed by the seven widths; column 2 holds the
  // 100 pixels converted to twips.
  EXPECT_EQ(settings->FileListGrid(), "2,2,600,1755," + px + ",630,1740,750,1575");

  QTreeView tree;  // a tree's header serves as well
  tree.setModel(Columns(&tree, 7));
  tree.setColumnHidden(6, true);
  cGridCols cols = load(tree);
  // Comes back exactly 100, because the saved twips were derived from pixels.
  EXPECT_EQ(tree.header()->sectionSize(2), 100);
  EXPECT_EQ(cols.SortColumn(), 2);
  EXPECT_EQ(cols.SortOrder(), cGridCols::Descending);
  // The hidden column reports its kept default width of 1575 rather than 0.
  EXPECT_EQ(ItemViewColumns(&tree).ColWidth(6), 1575);  // hidden, its width kept
  // Column 7 is one past the last column.
  EXPECT_THROW(ItemViewColumns(&tree).setColWidth(7, 600), platform::Error);
  QListView plain;
  // A list view has no column header.
  EXPECT_THROW(ItemViewColumns view(&plain), platform::Error);
}

TEST(StatusBarPanels, MenuHelpCoversThePanelsAndGivesThemBack) {
  QMainWindow frm;
  frm.resize(480, 120);
  QStatusBar* staStatus = frm.statusBar();
  cStatusBarCB bar;
  bar.Init(std::make_shared<StatusBarPanels>(staStatus));
  frm.show();
  auto* panel = staStatus->findChild<QLabel*>("panel1");
  auto* simple = staStatus->findChild<QLabel*>("simpleText");
  ASSERT_TRUE(panel && simple);

  bar.setStatusMessage("12 files");
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(simple->isVisible());
  bar.setMenuHelp("Shows or hides the status bar.");
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(simple->isVisible());
  EXPECT_EQ(simple->text(), "Shows or hides the status bar.");
  if (const QString shots = qEnvironmentVariable("PALIX_SCREENSHOT_DIR"); !shots.isEmpty())
    frm.grab().save(shots + "/status-bar-menu-help.png");
  // Changed while menu help is shown, the panel's text waits unseen.
  bar.setStatusMessage("13 files");  // unseen until the menu closes
  EXPECT_FALSE(panel->isVisible());
  bar.setMenuHelp("");
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->text(), "13 files");
  EXPECT_FALSE(simple->isVisible());
  EXPECT_EQ(simple->text(), "");
  if (const QString shots = qEnvironmentVariable("PALIX_SCREENSHOT_DIR"); !shots.isEmpty())
    frm.grab().save(shots + "/status-bar-normal.png");

  StatusBarPanels direct(staStatus);
  // Built with the default of one panel, so panel 2 raises.
  EXPECT_THROW(direct.setPanelText(2, "x"), platform::Error);
}

}  // namespace
