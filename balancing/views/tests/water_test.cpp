// The Water tab offscreen through the real application manager: valve
// counts applied with their rules, valve cells edited in the grid and stored
// in a job of a temporary jobs folder, shown again after the job is opened
// again, under a point-decimal and a comma-decimal locale.
#include "balancing/core/awb_strings.h"
#include "balancing/core/cAWBUnits.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/cAWBWaterGrid.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "common/windows/accessible_names.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_model.h"
#include "platform/controls/flex_grid.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using helpers::RegistryHelper;
using platform::testing::PostClick;

constexpr const char* kOutOfRange = "Number of Valves Out of Range";
constexpr const char* kOutOfRangeText = "You must enter a number between 1 and 300.";
constexpr const char* kFewer = "Number of Rows Error";
constexpr const char* kFewerText =
    "Number of rows have changed. Previously stored information will be deleted. \n\nDo you want to use the new "
    "value?";

class WaterTabTest : public awbtest::WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    QLocale::setDefault(locale_);
  }
  // The job as its file holds it now.
  std::shared_ptr<jobs::Job> saved(const QString& name) const {
    QFile f(QDir(jobs()).filePath(name + ".awb"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    auto job = std::make_shared<jobs::Job>(jobs());
    jobs::ReadJobFile(f.readAll(), f.fileName(), *job);
    return job;
  }
  // Opens the only saved job in the welcome dialog and shows the Water tab.
  fAWBMain* openOnWaterTab() {
    platform::testing::RealModalLoop loop;
    loop.then([](QWidget* dialog) { PostClick(dialog, "optWelcome1"); }).then([](QWidget* dialog) {
      auto* list = dialog->findChild<QTreeWidget*>("lvwWelcome");
      list->setCurrentItem(list->topLevelItem(0));
      PostClick(dialog, "cmdOKCancelHelp0");
    });
    if (!fAWBMain::Current()) {
      fAWBMain::ShowNew();
    } else {
      fAWBMain::Current()->cmdMainAction[1]->click();  // Open Another Job
    }
    fAWBMain* w = fAWBMain::Current();
    if (!w) return nullptr;
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(awbtest::TreeLoaded(clock_, w));
    w->setShowMainTab(AWBMainTab::Water);  // loaded also when it is in front already
    return w;
  }
  static void apply(fAWBMain* w, const QString& count) {
    w->txtValves->setText(count);
    w->cmdWaterApply3->click();
  }
  // The technician's edit of a cell: F2, the text typed over the cell's, Enter.
  // False when the grid refused it (the editor is then left with Escape).
  static bool edit(controls::FlexGrid* grid, long row, long col, const QString& text) {
    grid->setFocus();
    grid->setRow(row);
    grid->setCol(col);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    if (!grid->isEditing() || !editor) return false;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
    else QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    if (!grid->isEditing()) return true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    return false;
  }
  static QStringList column(controls::FlexGrid* grid, long col) {
    QStringList texts;
    for (long r = 0; r < grid->Rows(); ++r) texts << grid->TextMatrix(r, col);
    return texts;
  }
  // Pictures of the tab, where AWB_SCREENSHOT_DIR names a folder.
  static void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
  }

  platform::ScopedVirtualClock clock_;
  awbtest::EmptyLink link_;  // the window's tree load finds no devices
  platform::testing::ScriptedBoxes boxes_;
  QLocale locale_;  // the process's, set again after a test that changed it
};

TEST_F(WaterTabTest, ValveCountsFollowTheRulesAndEveryAppliedCountIsStored) {
  writeJob("A");
  fAWBMain* w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtValves->text(), "1");  // a job without valves starts at the fewest that Apply takes
  EXPECT_EQ(w->fgWater->Rows(), 2);
  EXPECT_EQ(column(w->fgWater, 5), (QStringList{"Actual Pressure Drop", "ft. H2O"}));
  EXPECT_EQ(common::names::NameRuleBreaches(w), QStringList{});
  // Tab goes from the tabs through the valve count and the grid to the main buttons.
  w->ssTabMain->tabBar()->setFocus();
  QStringList chain;
  for (int i = 0; i < 5 && QApplication::focusWidget(); ++i) {
    chain << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(chain, (QStringList{"qt_tabwidget_tabbar", "txtValves", "cmdWaterApply3", "fgWater", "cmdMainAction0"}));
  std::vector<long> raised;
  auto sub = w->View().StartWaterBalance.subscribe([&](long& n) { raised.push_back(n); });

  // Refused: the text stays, nothing is raised or stored.
  for (const char* text : {"0", "301", "abc", "", "0.4", "300.6"}) {
    SCOPED_TRACE(text);
    boxes_.expect(kOutOfRange, kOutOfRangeText).answer(platform::mr::OK);
    apply(w, text);
    EXPECT_EQ(w->txtValves->text(), text);
  }
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(saved("A")->WaterData()->ValveCount(), 0);

  // Accepted, halves to the even neighbour; the same count again asks nothing.
  struct Case {
    const char* text;
    long valves;
  };
  for (const Case c : {Case{"1", 1}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"4", 4}, Case{"300", 300}}) {
    SCOPED_TRACE(c.text);
    apply(w, c.text);
    EXPECT_EQ(raised.back(), c.valves);
    EXPECT_EQ(w->fgWater->Rows(), c.valves + 2);
    EXPECT_EQ(saved("A")->WaterData()->ValveCount(), c.valves);
  }
  EXPECT_EQ(raised.size(), 5u);

  // Fewer valves must be agreed to: No restores the count, Yes cuts the rows.
  boxes_.expect(kFewer, kFewerText).answer(platform::mr::No);
  apply(w, "1");
  EXPECT_EQ(w->txtValves->text(), "300");
  EXPECT_EQ(w->txtValves->selectedText(), "300");
  EXPECT_EQ(saved("A")->WaterData()->ValveCount(), 300);
  boxes_.expect(kFewer, kFewerText).answer(platform::mr::Yes);
  apply(w, "1");
  EXPECT_EQ(column(w->fgWater, 0), (QStringList{"No.", "", "1"}));
  EXPECT_EQ(saved("A")->WaterData()->ValveCount(), 1);
}

TEST_F(WaterTabTest, AnAppliedCountIsHeardOnceAndARefusedOneByItsMessageAlone) {
  writeJob("A");
  fAWBMain* w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  platform::testing::AccessibleEvents events;
  apply(w, "3");
  EXPECT_EQ(events.announcements(), QStringList{"Number of Valves 3"});
  events.clear();
  boxes_.expect(kOutOfRange, kOutOfRangeText).answer(platform::mr::OK);
  apply(w, "301");
  boxes_.expect(kFewer, kFewerText).answer(platform::mr::No);
  apply(w, "2");
  EXPECT_EQ(boxes_.remaining(), 0);
  EXPECT_EQ(events.announcements(), QStringList{});
}

TEST_F(WaterTabTest, TheUnitRowShowsTheJobsUnitsBeforeAnyValveIsApplied) {
  const auto unitRow = [](controls::FlexGrid* g) {
    return QStringList{g->TextMatrix(1, 2), g->TextMatrix(1, 4), g->TextMatrix(1, 5), g->TextMatrix(1, 6)};
  };
  writeJob("A", R"("EnglishUnits":false,"SIUnits":true,"SIAirflowUnits":2)");
  fAWBMain* w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->fgWater->Rows(), 2);
  EXPECT_EQ(unitRow(w->fgWater), (QStringList{"cm", "L/s", "kPa", "L/s"}));
  // An inch-pound job opened next, also without valves, shows its own.
  QFile::remove(QDir(jobs()).filePath("A.awb"));
  writeJob("B");
  w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(unitRow(w->fgWater), (QStringList{"in.", "gpm", "ft. H2O", "gpm"}));
}

TEST_F(WaterTabTest, TheGridKeepsItsRowsWhenTheCountChangesAndReportsEveryCompletedEdit) {
  QWidget window;
  auto* grid = new controls::FlexGrid(&window);
  grid->setCols(7);
  grid->setRows(2);
  grid->setFixedRows(2);
  grid->setFixedCols(1);
  auto units = std::make_shared<cAWBUnits>();
  units->Init(nullptr);
  cAWBWaterGrid manager(grid);
  QStringList reported;
  auto sub = manager.UpdateDeviceValve.subscribe([&](short valve, long col, const QString& text) {
    reported << QStringLiteral("%1,%2 \"%3\"").arg(valve).arg(col).arg(text);
  });
  EXPECT_EQ(manager.InitWaterGrid(0, units, "cm", "L/s", "kPa"), 2);
  EXPECT_EQ(grid->Rows(), 2);
  EXPECT_EQ(column(grid, 5), (QStringList{"", "kPa"}));  // the units shown, no valve rows
  ASSERT_EQ(manager.InitWaterGrid(3, units, "in.", "gpm", "psi"), 0);
  EXPECT_EQ(column(grid, 0), (QStringList{"", "", "1", "2", "3"}));
  EXPECT_EQ(column(grid, 5), (QStringList{"", "psi", "", "", ""}));
  EXPECT_EQ(grid->ColFormat(4), "#,##0.0");
  manager.InitValveData(3, "Roof", "2", "1", "30", "4.5", "28");
  EXPECT_EQ(std::pair(grid->Row(), grid->Col()), std::pair(0L, 0L));  // the current cell is back on the header

  manager.UpdateValveQty(5);
  EXPECT_EQ(column(grid, 0), (QStringList{"", "", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(grid->TextMatrix(4, 1), "Roof");
  EXPECT_EQ(manager.ValveQuantity(), 5);
  manager.UpdateValveQty(2);
  EXPECT_EQ(column(grid, 0), (QStringList{"", "", "1", "2"}));
  EXPECT_EQ(manager.ValveQuantity(), 2);

  window.show();
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(edit(grid, 3, 5, "4.5"));
  EXPECT_FALSE(edit(grid, 3, 6, "abc"));
  EXPECT_TRUE(edit(grid, 3, 5, ""));
  EXPECT_TRUE(edit(grid, 2, 1, "Plant room"));
  EXPECT_EQ(reported, (QStringList{"2,5 \"4.5\"", "2,5 \"\"", "1,1 \"Plant room\""}));

  manager.Term();
  EXPECT_EQ(grid->Rows(), 2);
  EXPECT_FALSE(edit(grid, 1, 1, "x"));  // no valve rows left
}

TEST_F(WaterTabTest, EditedValvesAreStoredAndShownAgainWhenTheJobIsOpenedAgain) {
  writeJob("A");
  fAWBMain* w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  controls::FlexGrid* g = w->fgWater;
  apply(w, "3");
  EXPECT_EQ(column(g, 0), (QStringList{"No.", "", "1", "2", "3"}));
  EXPECT_EQ(QStringList({g->TextMatrix(1, 2), g->TextMatrix(1, 4), g->TextMatrix(1, 5), g->TextMatrix(1, 6)}),
            (QStringList{"in.", "gpm", "ft. H2O", "gpm"}));

  EXPECT_TRUE(edit(g, 3, 1, "Boiler room"));
  EXPECT_TRUE(edit(g, 3, 2, "1.5"));
  EXPECT_TRUE(edit(g, 3, 3, "2.25"));
  EXPECT_TRUE(edit(g, 3, 4, "12"));
  EXPECT_TRUE(edit(g, 3, 5, "10.5"));
  EXPECT_TRUE(edit(g, 3, 6, "11.75"));
  EXPECT_TRUE(edit(g, 2, 6, "4"));
  // Refused with a beep, the cell unchanged: a flow that is no number, a
  // location longer than 32 characters (the editor takes no more).
  EXPECT_FALSE(edit(g, 3, 4, "abc"));
  EXPECT_TRUE(edit(g, 2, 1, QString(33, 'x')));
  EXPECT_EQ(g->TextMatrix(2, 1), QString(32, 'x'));
  // An emptied cell is stored empty.
  EXPECT_TRUE(edit(g, 2, 6, ""));
  {
    const auto job = saved("A");
    const auto& v = *job->WaterData()->Item(2);
    EXPECT_EQ(QStringList({v.Location(), v.Size(), v.Setting(), v.DesignFlow(), v.Pressure(), v.ActualFlow()}),
              (QStringList{"Boiler room", "3.81", "2.25", "0.7570823568", "31.38429", "0.7413098077"}));
    EXPECT_EQ(job->WaterData()->Item(1)->Location(), QString(32, 'x'));
    EXPECT_EQ(job->WaterData()->Item(1)->ActualFlow(), "");
  }
  EXPECT_EQ(g->DisplayText(3, 5), "10.50");

  // More valves keep the rows there; the job opened again shows them.
  apply(w, "5");
  EXPECT_EQ(column(g, 0), (QStringList{"No.", "", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(g->TextMatrix(3, 1), "Boiler room");
  w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtValves->text(), "5");
  QStringList row;
  for (long c = 0; c <= 6; ++c) row << g->TextMatrix(3, c);
  EXPECT_EQ(row, (QStringList{"2", "Boiler room", "1.5", "2.25", "12", "10.5", "11.75"}));
  EXPECT_EQ(g->Rows(), 7);
  Grab(w, "main_water.png");
}

// With the keys alone: the count typed and applied, Tab into the grid, the
// first valve's location typed there and stored.
TEST_F(WaterTabTest, AValveIsTypedInWithTheKeysAloneAfterApply) {
  writeJob("A");
  fAWBMain* w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  controls::FlexGrid* g = w->fgWater;
  const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
  w->txtValves->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w->txtValves, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w->txtValves, "1");
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), w->cmdWaterApply3);
  key(Qt::Key_Return);
  ASSERT_EQ(g->Rows(), 3);
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), g);
  EXPECT_EQ(std::pair(g->Row(), g->Col()), std::pair(2L, 1L));  // the first valve's location
  for (const char* c : {"R", "9"}) QTest::keyClicks(QApplication::focusWidget(), c);
  key(Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(g->TextMatrix(2, 1), "R9");
  EXPECT_EQ(saved("A")->WaterData()->Item(1)->Location(), "R9");
  key(Qt::Key_Right);
  EXPECT_EQ(g->Col(), 2);
}

TEST_F(WaterTabTest, ACommaDecimalLocaleReadsAndShowsNumbersInItsOwnConvention) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  writeJob("A");
  fAWBMain* w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  controls::FlexGrid* g = w->fgWater;
  apply(w, "2,5");
  EXPECT_EQ(g->Rows(), 4);
  EXPECT_TRUE(edit(g, 2, 5, "10,5"));
  EXPECT_TRUE(edit(g, 2, 4, "1.200"));  // grouping allowed
  EXPECT_FALSE(edit(g, 2, 6, "1,2,3"));
  EXPECT_EQ(saved("A")->WaterData()->Item(1)->Pressure(), "31.38429");
  EXPECT_EQ(saved("A")->WaterData()->Item(1)->DesignFlow(), "75.70823568");

  // Opened again: the values read as entered, and editing another cell of
  // the valve leaves the stored ones as they were.
  w = openOnWaterTab();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g->TextMatrix(2, 5), "10,5");
  EXPECT_EQ(g->TextMatrix(2, 4), "1200");
  EXPECT_TRUE(edit(g, 2, 1, "Plant"));
  const auto job = saved("A");
  EXPECT_EQ(job->WaterData()->Item(1)->Pressure(), "31.38429");
  EXPECT_EQ(job->WaterData()->Item(1)->DesignFlow(), "75.70823568");
  EXPECT_EQ(job->WaterData()->Item(1)->Location(), "Plant");
}

}  // namespace
