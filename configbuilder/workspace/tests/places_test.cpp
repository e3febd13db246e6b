/*
 * Tests for saving and restoring window placement, grid column layouts and the status bar's
 * menu-help switching, each driven through small in-memory fakes. cWinPos and cGridCols read and
 * write a comma-separated list in a shared Store, under a property name that is set before Load.
 * Window and Grid record what the loaders apply, so each case compares the result as text. The
 * Store's write counter lets tests check that Save skips unchanged values. cStatusBarCB is checked
 * by the order of the calls it makes on a logging Bar.
 */
#include "configbuilder/workspace/cGridCols.h"
#include "configbuilder/workspace/cStatusBarCB.h"
#include "configbuilder/workspace/cWinPos.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

// In-memory property store. A missing name reads back as an empty QString through QMap::value, and
// writes counts every SetTextProperty call so tests can tell whether Save wrote anything.
class Store : public TextPropertyStore {
 public:
  QString GetTextProperty(const QString& sName) override { return values.value(sName); }
  void SetTextProperty(const QString& sName, const QString& sValue) override {
    values[sName] = sValue;
    ++writes;
  }
  QMap<QString, QString> values;
  int writes = 0;
};

// A window on a 15360 x 11520 twips screen.
class Window : public WinPosWindow {
 public:
  // Position starts at 0,0 and state at 0. The border decides how Load treats the window: in the
  // cases below, 2 lets the stored size and state apply, while 3 keeps only the stored place.
  Window(double w, double h, int border = 2) : width(w), height(h), border(border) {}
  double Left() const override { return left; }
  double Top() const override { return top; }
  double Width() const override { return width; }
  double Height() const override { return height; }
  int BorderStyle() const override { return border; }
  int WindowState() const override { return state; }
  void setWindowState(int s) override { state = s; }
  void Move(double l, double t, double w, double h) override { left = l, top = t, width = w, height = h; }
  double ScreenWidth() const override { return 15360; }
  double ScreenHeight() const override { return 11520; }
  // Prints the result as left,top,width,height,state. QString::number prints whole doubles without
  // a decimal part, so 4680.0 compares as "4680".
  QString place() const {
    return QStringList{QString::number(left), QString::number(top), QString::number(width), QString::number(height),
                       QString::number(state)}
        .join(',');
  }
  double left = 0, top = 0, width, height;
  int border;
  int state = 0;
};

class Places : public ::testing::Test {
 protected:
  // A null stored value leaves the store untouched, while an empty string writes an empty entry.
  // The data store and property name are set here, before any Load or Save.
  cWinPos Placer(const QString& stored) {
    if (!stored.isNull()) store->values["MainWindowPos"] = stored;
    cWinPos p;
    p.setDataStore(store);
    p.setDataPropertyName("MainWindowPos");
    return p;
  }
  std::shared_ptr<Store> store = std::make_shared<Store>();
};

TEST_F(Places, WindowPlaceFromTheStoredList) {
  // Centred values: the screen is 15360 x 11520 and the window 6000 x 4000, so left = (15360 -
  // 6000) / 2 = 4680 and top = (11520 - 4000) / 2 = 3760. For the off-screen fixes, 14000 + 3000
  // exceeds 15360, so left becomes 15360 - 3000 = 12360, and 12000 + 2000 exceeds 11520, so top
  // becomes 9520. Fractional bounds are rounded: 100.6 to 101 and 199.5 to 200.
  struct Case {
    const char* stored;
    int border;
    long argWidth;
    const char* placed;  // left,top,width,height,state
  } cases[] = {
      {"", 2, -1, "4680,3760,6000,4000,0"},  // first run: centred
      {"100,200,3000,2000,2", 2, -1, "100,200,3000,2000,2"},
      {"100,200,3000,2000,5", 2, -1, "100,200,3000,2000,0"},  // bad state
      {"100,200,3000,2000,x", 2, -1, "100,200,3000,2000,0"},
      {"100,200,3000,2000", 2, -1, "100,200,3000,2000,0"},
      {"100,200", 2, -1, "100,200,6000,4000,0"},                  // own size
      {"100,200", 2, 7000, "100,200,7000,4000,0"},                // given width
      {"100,200,3000,2000,2", 3, -1, "100,200,6000,4000,0"},      // fixed: place only
      {"14000,-50,3000,2000,0", 2, -1, "12360,-50,3000,2000,0"},  // kept on screen; a negative top stays
      {"-10,20,3000,2000,0", 2, -1, "0,20,3000,2000,0"},
      {"100,12000,3000,2000,0", 2, -1, "100,9520,3000,2000,0"},
      {"x,200,3000,2000,0", 2, -1, "4680,3760,6000,4000,0"},  // no place: centred
      {"100,200,3000", 2, -1, "4680,3760,6000,4000,0"},
      {"100.6,199.5,3000,2000,1", 2, -1, "101,200,3000,2000,1"},
  };
  for (const Case& c : cases) {
    Window w(6000, 4000, c.border);
    // Each case uses a fresh window, so no bounds carry over. An argWidth of -1 leaves the width
    // to the stored list or the window; 7000 replaces the width when the list gives none.
    Placer(c.stored).Load(w, -1, -1, c.argWidth, -1, 0);
    EXPECT_EQ(w.place(), c.placed) << c.stored;
  }
}

TEST_F(Places, SaveKeepsTheNormalBoundsOfAMaximisedWindow) {
  Window w(6000, 4000);
  cWinPos p = Placer("100,200,3000,2000,2");
  p.Load(w, -1, -1, -1, -1, 0);
  // The state still reads 2 from the stored list, so Save is expected to keep the normal bounds
  // loaded earlier rather than these full-screen ones.
  w.Move(0, 0, 15360, 11520);  // maximised
  p.Save(&w);
  EXPECT_EQ(store->values["MainWindowPos"], "100,200,3000,2000,2");
  w.state = 0;
  w.Move(300, 400, 5000, 3000);
  p.Save(&w);
  EXPECT_EQ(store->values["MainWindowPos"], "300,400,5000,3000,0");
  // Snapshot of the write count: a repeated Save of the same bounds must not add a write.
  const int writes = store->writes;
  p.Save(&w);  // unchanged
  EXPECT_EQ(store->writes, writes);
  // A null window writes nothing.
  p.Save(nullptr);
  EXPECT_EQ(store->writes, writes);
}

TEST_F(Places, FixedDialogStoresTwoNumbers) {
  Window w(6000, 4000, WinPosWindow::FixedDialog);
  cWinPos p = Placer("");
  p.Load(w, -1, -1, -1, -1, 0);
  w.Move(10, 20, 6000, 4000);
  p.Save(&w);
  EXPECT_EQ(store->values["MainWindowPos"], "10,20");
  cWinPos none;
  none.Load(w, -1, -1, -1, -1, 0);  // no data store: centred
  EXPECT_EQ(w.place(), "4680,3760,6000,4000,0");
}

class Grid : public GridColumns {
 public:
  // Every column starts at width 1000, which shows which columns a load left untouched.
  explicit Grid(int cols) : widths(cols, 1000) {}
  long Cols() const override { return static_cast<long>(widths.size()); }
  double ColWidth(long c) const override { return widths[c]; }
  void setColWidth(long c, double w) override { widths[c] = w; }
  QString text() const {
    QStringList l;
    for (double w : widths) l << QString::number(w);
    return l.join(',');
  }
  std::vector<double> widths;
};

// Stored lists read as sort column, sort order, then widths. Load's 600 is the minimum width and
// its string the default widths, so an empty list gives the defaults with 240 raised to 600. A
// column outside 0..6, such as 9 or -2, falls back to 0, while 6 is kept; order 0 becomes 1. A
// width of x leaves that column at 1000, widths below 600 become 600, and values past the seventh
// column are ignored.
TEST_F(Places, GridLayoutFromTheStoredList) {
  struct Case {
    const char* stored;
    const char* widths;
    short col;
    short order;
  } cases[] = {
      {"", "600,1755,1275,630,1740,750,1575", 0, 1},
      {"9,2,800", "800,1000,1000,1000,1000,1000,1000", 0, 2},
      {"3,0,800,x,100", "800,1000,600,1000,1000,1000,1000", 3, 1},
      {"-2,2,1,2,3,4,5,6,7,8,9", "600,600,600,600,600,600,600", 0, 2},
      {"6,1", "1000,1000,1000,1000,1000,1000,1000", 6, 1},
  };
  for (const Case& c : cases) {
    store->values["FileListGrid"] = c.stored;
    cGridCols g;
    g.setDataStore(store);
    g.setDataPropertyName("FileListGrid");
    Grid grid(7);
    g.Load(grid, 600, "240,1755,1275,630,1740,750,1575");
    EXPECT_EQ(grid.text(), c.widths) << c.stored;
    EXPECT_EQ(g.SortColumn(), c.col) << c.stored;
    EXPECT_EQ(g.SortOrder(), c.order) << c.stored;
  }
}

TEST_F(Places, GridSaveWritesOnlyWhatChanged) {
  cGridCols g;
  g.setDataStore(store);
  g.setDataPropertyName("FileListGrid");
  Grid grid(7);
  g.Load(grid, 600, "240,1755,1275,630,1740,750,1575");
  g.Save(&grid);
  // The saved list puts column and order ahead of the widths. This first save writes because the
  // store held nothing under the name yet.
  EXPECT_EQ(store->values["FileListGrid"], "0,1,600,1755,1275,630,1740,750,1575");
  EXPECT_EQ(store->writes, 1);
  g.Save(&grid);
  EXPECT_EQ(store->writes, 1);
  // Changing only the sort order counts as a change, so the list is written again with order 2.
  g.setSortOrder(cGridCols::Descending);
  g.Save(&grid);
  EXPECT_EQ(store->values["FileListGrid"], "0,2,600,1755,1275,630,1740,750,1575");
}

// Logs each call as text so the test can compare the exact sequence of style switches and texts.
class Bar : public StatusBarControl {
 public:
  void setStyle(int s) override { log << QString("style %1").arg(s); }
  void setSimpleText(const QString& t) override { log << "simple " + t; }
  void setPanelText(int p, const QString& t) override { log << QString("panel %1 ").arg(p) + t; }
  QStringList log;
};

TEST(StatusBar, MenuHelpLeavesThePanelsAlone) {
  cStatusBarCB bar;
  bar.setMenuHelp("help");  // before Init: nothing
  bar.setStatusMessage("x");
  auto sta = std::make_shared<Bar>();
  // The calls made before Init leave no trace in the log.
  bar.Init(sta);
  bar.setMenuHelp("");
  bar.setStatusMessage("3 files");
  bar.setMenuHelp("Deletes the folder");
  bar.setStatusMessage("4 files");
  bar.setMenuHelp("");
  // Empty help clears the simple text before switching to style 0, while non-empty help switches
  // to style 1 before setting the text. The status message reaches panel 1 even while help is
  // shown.
  EXPECT_EQ(sta->log, (QStringList{"simple ", "style 0", "panel 1 3 files", "style 1", "simple Deletes the folder",
                                   "panel 1 4 files", "simple ", "style 0"}));
}

}  // namespace
