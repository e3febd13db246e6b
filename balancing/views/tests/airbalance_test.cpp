// Air balancing offscreen: the air-balance grids laid out by box type and
// outlet count, the technician's entries checked, outlet areas and totals
// worked out and every change raised with its values; the air-balancing
// window's drive buttons, messages, status refresh, ECM digits, calibration
// values, keyboard reach and what a screen reader is told of its cells.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_strings.h"
#include "balancing/core/cAWBUnits.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/cAWBAirBalGrid.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fAirBalance.h"
#include "common/windows/accessible_names.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"
#include "platform/clock.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/ole_color.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"

#include <QAccessible>
#include <QAccessibleTableCellInterface>
#include <QApplication>
#include <QScreen>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using controls::FlexGrid;
using enum AirBalColumn;
using MMain::Number;
using platform::testing::ScriptedBoxes;
namespace mb = platform::mb;
namespace mr = platform::mr;

// Builds a fresh job whose header picks inch-pound or SI units, with SI airflow units set to 0,
// and initialises a cAWBUnits from it. Each call makes its own job, so the units a case gets never
// depend on an earlier case.
std::shared_ptr<cAWBUnits> UnitsFor(bool inchPound) {
  auto job = std::make_shared<jobs::Job>("unused");
  job->Header()->setEnglishUnits(inchPound);
  job->Header()->setSIUnits(!inchPound);
  job->Header()->setSIAirflowUnits(0);
  auto units = std::make_shared<cAWBUnits>();
  units->Init(job);
  return units;
}

// Sends the key to whichever widget has focus at that moment. After F2 that is the cell editor
// rather than the grid, so typed text and Return reach the editor.
void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// Each test gets a new fAirBalance from SetUp. The grid manager exists only after MakeGrid, so the
// window tests that never call it drive the window alone.
class AirBalanceTest : public ::testing::Test {
 protected:
  // The string table is installed before the window is built; the expected captions and the
  // message texts the tests compare against are read through it.
  void SetUp() override {
    awb::UseAWBStringTable();
    window_ = std::make_unique<fAirBalance>();
  }
  // The manager was given the window's input grid, so it is destroyed first; the window, which
  // owns that grid, goes after it.
  void TearDown() override {
    grid_.reset();
    window_.reset();
  }
  // Makes the window the active one as well as showing it, so that setFocus and the key clicks
  // sent to the focus widget land inside it.
  void Show() {
    window_->show();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
  }
  // A manager of the window's input grid and a results grid, every event logged.
  void MakeGrid() {
    // The results grid gets the same 16 columns as the input grid, with column 0 fixed and hidden,
    // before the manager takes it; the manager then lays out its rows and copies accepted edits
    // into it.
    results_.setCols(16);
    results_.setFixedCols(1);
    results_.setColHidden(0, true);
    // Calling MakeGrid again replaces the manager, and the replacement starts from no earlier
    // layout. The later subscriptions are made on the new manager's events.
    grid_ = std::make_unique<cAWBAirBalGrid>(window_->fgABInput, &results_);
    auto& g = *grid_;
    // Each event the manager raises is logged as one string with the column turned into its number
    // by Number. The tests then compare the exact order in which events came.
    subs_.push_back(g.UpdateVAVPrimary.subscribe(
        [this](AirBalColumn c, const QString& s) { log_ << QStringLiteral("Primary %1 %2").arg(Number(c)).arg(s); }));
    subs_.push_back(g.UpdateVAVOutlet.subscribe([this](short i, AirBalColumn c, const QString& s) {
      log_ << QStringLiteral("Outlet %1 %2 %3").arg(i).arg(Number(c)).arg(s);
    }));
    subs_.push_back(g.UpdateVAVTotalCell.subscribe(
        [this](AirBalColumn c, const QString& s) { log_ << QStringLiteral("Total %1 %2").arg(Number(c)).arg(s); }));
    subs_.push_back(g.UpdateVAVSensorCell.subscribe(
        [this](AirBalColumn c, bool clear) { log_ << QStringLiteral("Sensor %1 %2").arg(Number(c)).arg(clear); }));
    // Logged only as a name, since these events carry no values.
    subs_.push_back(g.ResetAllDataColumns.subscribe([this] { log_ << QStringLiteral("ResetAll"); }));
    subs_.push_back(g.UpdateCalibrationActions.subscribe([this] { log_ << QStringLiteral("CalActions"); }));
    // Logs the four whole numbers the manager hands to calibration, in the order hood low, hood
    // high, box low, box high.
    subs_.push_back(g.CalibrateWithValues.subscribe([this](long hoodLow, long hoodHigh, long ucmLow, long ucmHigh) {
      log_ << QStringLiteral("Calibrate %1 %2 %3 %4").arg(hoodLow).arg(hoodHigh).arg(ucmLow).arg(ucmHigh);
    }));
  }
  // Lays out both grids and returns the manager's result: 0 for any outlet count of zero or more,
  // 1 for a negative one, as the layout test shows. inchPound picks cfm, in., Sq. Ft., fpm and
  // inw; otherwise L/s, cm, m2, m/s and Pa. units_ is replaced on every call.
  long Init(bool series, long outlets, bool inchPound = false) {
    units_ = UnitsFor(inchPound);
    return grid_->InitAirBalanceGrids(units_, series, outlets,
                                      inchPound ? jobs::AirflowUnits::Cfm : jobs::AirflowUnits::LitresPerSecond,
                                      inchPound ? "cfm" : "L/s", inchPound ? "in." : "cm", inchPound ? "Sq. Ft." : "m2",
                                      inchPound ? "fpm" : "m/s", inchPound ? "inw" : "Pa");
  }
  FlexGrid& In() { return *window_->fgABInput; }
  // The reading columns open, as the drive buttons open them.
  void ShowReadings() {
    // Actions 0, 1, 4 and 5 are the four drive buttons. Opening them shows reading columns 10, 14,
    // 11 and 15, the columns those buttons clear in the window test.
    for (long action : {0, 1, 4, 5}) grid_->UpdateGridVisible(action, true);
  }
  // The technician edits a cell: F2, the text typed over the old one (or
  // deleted), Enter.
  void Edit(long row, long col, const QString& text) {
    // The grid takes focus first, so that F2 and the keys sent to the focus widget reach it and
    // then its editor.
    In().setFocus(Qt::OtherFocusReason);
    In().setRow(row);
    In().setCol(col);
    Key(Qt::Key_F2);
    // Delete empties the editor's text, so an empty string really empties the cell instead of
    // leaving the old text.
    if (text.isEmpty()) Key(Qt::Key_Delete);
    else QTest::keyClicks(QApplication::focusWidget(), text);
    Key(Qt::Key_Return);
    // Runs the queued events, so the handling after the edit has raised its events before the test
    // checks them.
    QApplication::processEvents();
  }
  // An outlet type chosen from the type column's list.
  void ChooseType(long row, const QString& type) {
    // Writes the type text straight into the cell and raises AfterEdit by hand, which is the path
    // a choice from the list ends on. The 2L selects the overload that takes a long column.
    In().setTextMatrix(row, 2, type);
    In().AfterEdit.raise(row, 2L);
  }
  // Returns the lines logged so far and empties the log, so each check sees only the events since
  // the previous call.
  QStringList Log() { return std::exchange(log_, {}); }
  // The next box: message id's title and text.
  ScriptedBoxes::Expectation& Expect(long id, const QString& text = QString()) {
    // The title comes from message id and the text from id + 1, unless a text is given. The
    // expectation is returned so that a test can add its buttons, icon, default and answer.
    return boxes_.expect(MMain::LoadResText(static_cast<int>(id)),
                         text.isEmpty() ? MMain::LoadResText(static_cast<int>(id + 1)) : text);
  }

  // A virtual clock: the window's pauses and its refresh timer move time on only through it.
  // elapsedMs therefore measures those waits exactly and no real time passes.
  platform::ScopedVirtualClock clock_;
  // Scripted message boxes: each box must match the next expectation and is answered as scripted.
  // remaining() counts the expectations no box has used.
  ScriptedBoxes boxes_;
  std::unique_ptr<fAirBalance> window_;
  // A bare grid handed to the manager as its results grid, so a test can check what the manager
  // copies across.
  FlexGrid results_;
  std::unique_ptr<cAWBAirBalGrid> grid_;
  std::shared_ptr<cAWBUnits> units_;
  // Holds the subscriptions for the whole test; a subscription that was dropped would stop
  // logging.
  std::vector<platform::Subscription> subs_;
  QStringList log_;
};

// --- The grids ------------------------------------------------------------

TEST_F(AirBalanceTest, BothGridsAreLaidOutByBoxTypeAndOutletCount) {
  MakeGrid();
  struct Case {
    bool series;
    long outlets;
    // Row indices of each part of the layout, with -1 where the layout has none. For example, a
    // non-series box with 3 outlets has header rows 0–2, outlets on rows 3–5, Total on 6 and
    // Sensor on 7: 8 rows. A series box with 3 outlets has Primary on 3, Sensor on 4, outlets on
    // 5–7 and Total on 8: 9 rows.
    long rows, primary, sensor, first, last, total;
  } cases[] = {
      {true, 1, 6, 3, 4, 5, 5, -1},  {true, 3, 9, 3, 4, 5, 7, 8},   {false, 1, 5, -1, 4, 3, 3, -1},
      {false, 3, 8, -1, 7, 3, 5, 6}, {false, 2, 7, -1, 6, 3, 4, 5}, {true, 20, 26, 3, 4, 5, 24, 25},
  };
  // The same manager is laid out again for each case, so each case also checks that a new layout
  // replaces the previous one.
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("series %1, %2 outlets").arg(c.series).arg(c.outlets).toStdString());
    EXPECT_EQ(Init(c.series, c.outlets), 0);
    EXPECT_EQ(grid_->PrimaryRow(), c.primary);
    EXPECT_EQ(grid_->SensorRow(), c.sensor);
    EXPECT_EQ(grid_->FirstOutletRow(), c.first);
    EXPECT_EQ(grid_->LastOutletRow(), c.last);
    EXPECT_EQ(grid_->TotalRow(), c.total);
    // Both grids are checked, because the manager lays out the input grid and the results grid
    // alike.
    for (FlexGrid* g : {&In(), &results_}) {
      ASSERT_EQ(g->Rows(), c.rows);
      EXPECT_EQ(g->FixedRows(), 3);
      EXPECT_EQ(g->TextMatrix(c.sensor, 1), "Sensor");
      // The Sensor row is coloured from the type column through the last column, while its
      // Location cell keeps the grid's background.
      EXPECT_EQ(g->CellBackColor(c.sensor, 2), 0x80FF80);
      EXPECT_EQ(g->CellBackColor(c.sensor, 15), 0x80FF80);
      EXPECT_EQ(g->CellBackColor(c.sensor, 1), controls::color::WindowBackground);  // the grid's own
      for (long r = c.first; r <= c.last; ++r) {
        EXPECT_EQ(g->TextMatrix(r, 0), QString::number(r - c.first + 1));
        EXPECT_EQ(g->CellBackColor(r, 5), controls::color::WindowBackground);
      }
      // Only series layouts have a Primary row, always on row 3.
      if (c.primary > 0) {
        EXPECT_EQ(g->TextMatrix(3, 1), "Primary");
        EXPECT_EQ(g->CellBackColor(3, 6), controls::color::GrayText);
        EXPECT_EQ(g->CellBackColor(3, 7), controls::color::WindowBackground);
      }
      // On the Total row columns 8 and 12 are greyed, while the design column 9 and the last
      // column 15 keep the window colour.
      if (c.total > 0) {
        EXPECT_EQ(g->TextMatrix(c.total, 1), "Total");
        EXPECT_EQ(g->CellBackColor(c.total, 8), controls::color::GrayText);
        EXPECT_EQ(g->CellBackColor(c.total, 12), controls::color::GrayText);
        EXPECT_EQ(g->CellBackColor(c.total, 9), controls::color::WindowBackground);
        EXPECT_EQ(g->CellBackColor(c.total, 15), controls::color::WindowBackground);
      }
    }
  }
  // No outlet: only the header rows; a negative count lets the grids go.
  EXPECT_EQ(Init(false, 0), 0);
  // With no outlets, a non-series box gives 3 rows to both the grid and the manager's own count.
  EXPECT_EQ(In().Rows(), 3);
  EXPECT_EQ(grid_->RowCount(), 3);
  // A series box with no outlets counts 5 rows in the manager (headers, Primary, Sensor), yet the
  // grid itself stays at its 3 header rows.
  EXPECT_EQ(Init(true, 0), 0);
  EXPECT_EQ(grid_->RowCount(), 5);
  EXPECT_EQ(In().Rows(), 3);
  // The row count is set by hand so it can be seen that a refused layout leaves the grid as it
  // was.
  In().setRows(4);
  EXPECT_EQ(Init(false, -1), 1);
  EXPECT_EQ(In().Rows(), 4);
  // A valid layout after the refusal sizes the grid again: 3 headers + 2 outlets + Total + Sensor
  // = 7 rows.
  Init(false, 2);
  EXPECT_EQ(In().Rows(), 7);
}

// The header rows are built the same way in both grids: group titles on row 0, sub-titles on row
// 1, unit labels on row 2, all in the job's units.
TEST_F(AirBalanceTest, HeaderRowsCarryTheUnitLabelsAndTheColumnsTheirFormats) {
  MakeGrid();
  Init(false, 2, true);
  for (FlexGrid* g : {&In(), &results_}) {
    EXPECT_EQ(g->TextMatrix(0, 4), "Size");
    EXPECT_EQ(g->TextMatrix(1, 4), "Width");
    EXPECT_EQ(g->TextMatrix(2, 4), "in.");
    EXPECT_EQ(g->TextMatrix(2, 5), "Sq. Ft.");
    EXPECT_EQ(g->TextMatrix(2, 7), "fpm");
    EXPECT_EQ(g->TextMatrix(2, 12), "inw");
    EXPECT_EQ(g->TextMatrix(0, 10), "Maximum Airflow");
    EXPECT_EQ(g->TextMatrix(1, 14), "Initial");
    EXPECT_EQ(g->TextMatrix(2, 15), "cfm");
    EXPECT_EQ(g->TextMatrix(2, 6), "K-Factor");
    // The Location header is one merged cell covering rows 0 to 2 of column 1.
    EXPECT_EQ(g->MergedRange(2, 1), (FlexGrid::CellRange{0, 1, 2, 1}));
    // Area is shown with two decimals and airflows as whole numbers with thousands separators.
    EXPECT_EQ(g->ColFormat(5), "#0.00");
    EXPECT_EQ(g->ColFormat(9), "#,##0");
  }
  // Only the results grid merges its row-0 title across columns 7 to 11.
  EXPECT_EQ(results_.MergedRange(0, 9), (FlexGrid::CellRange{0, 7, 0, 11}));
  // The type column's list runs from display type 1 to display type 9, and each entry is followed
  // by a bar.
  EXPECT_TRUE(In().ColComboList(2).startsWith(units_->FormatOutletTypeForDisplay(1) + "|"));
  EXPECT_TRUE(In().ColComboList(2).endsWith(units_->FormatOutletTypeForDisplay(9) + "|"));
  // The Location edit mask is 32 characters long, which is the limit the location test types past.
  EXPECT_EQ(In().ColEditMask(1).size(), 32);
}

// The first layout only records whether the box is series. Later, UpdateBoxConfig raises ResetAll
// only when the series flag differs from the one recorded; a change in outlet count alone resets
// nothing.
TEST_F(AirBalanceTest, AFirstLayoutSetsTheSeriesBaselineAndOnlyALaterChangeOfBoxTypeResetsTheData) {
  MakeGrid();
  Init(true, 3);  // a series box shown on the Equipment tab: its saved data stays
  EXPECT_EQ(Log(), QStringList());
  grid_->UpdateBoxConfig(true, 4);
  EXPECT_EQ(Log(), QStringList());
  grid_->UpdateBoxConfig(false, 4);
  EXPECT_EQ(Log(), QStringList({"ResetAll"}));
  grid_->UpdateBoxConfig(false, 2);
  EXPECT_EQ(Log(), QStringList());

  // The manager made for another box starts afresh.
  MakeGrid();
  // The replacement manager has no recorded layout, so its first layout is again only a baseline.
  Init(true, 1);
  EXPECT_EQ(Log(), QStringList());
}

// Each case types one entry into outlet row 3 of a 2-outlet layout. The bounds follow the units:
// 254 cm is 100 in., 5.08 m/s is 1000 fpm, and 10,000 L/s is about 21,188.8 cfm. That is why 21186
// cfm passes and 21190 cfm is refused.
TEST_F(AirBalanceTest, EntriesOutsideTheirColumnsBoundsAreRefusedWithTheirMessage) {
  MakeGrid();
  Show();
  struct Case {
    bool inchPound;
    long col;
    QString text;
    long message;  // 0: accepted
  } cases[] = {
      {false, 1, QString(32, 'a'), 0},
      {false, 3, "254", 0},
      {false, 4, "254.1", 3038},
      {false, 3, "abc", 3038},
      {true, 3, "100", 0},
      {true, 4, "100.1", 3038},
      {false, 5, "10", 0},
      {false, 5, "10.01", 3040},
      {true, 5, "107.5", 0},
      {false, 6, "2", 0},
      {false, 6, "2.01", 3042},
      {false, 7, "5.08", 0},
      {false, 7, "5.1", 3044},
      {true, 7, "1000", 0},
      {true, 8, "2", 0},
      {true, 12, "2.01", 3082},
      {false, 12, "500", 0},
      {false, 9, "10000", 0},
      {false, 13, "10000.5", 3046},
      {false, 10, "-1", 3046},
      {true, 10, "21186", 0},
      {true, 11, "21190", 3046},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("column %1 \"%2\"").arg(c.col).arg(c.text).toStdString());
    // Laid out afresh for each case, so every entry lands in an empty cell.
    Init(false, 2, c.inchPound);
    ShowReadings();
    // Drops the events raised by the layout and by opening the reading columns.
    Log();
    std::vector<bool> toggles;
    // The subscription is local, so it ends with each case. A refusal toggles refresh on and then
    // off; an accepted entry toggles it on and on again.
    auto sub = grid_->ToggleRefresh.subscribe([&](bool on) { toggles.push_back(on); });
    // The expectation is set before the edit because the box is shown while the edit is being
    // committed.
    if (c.message) Expect(c.message).buttons(mb::OKOnly).icon(0);
    Edit(3, c.col, c.text);
    if (c.message) {
      EXPECT_TRUE(In().isEditing());
      EXPECT_EQ(In().TextMatrix(3, c.col), "");
      EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
      // Escape leaves the editor that the refusal kept open, so the next case starts with no edit
      // in progress.
      Key(Qt::Key_Escape);
    } else {
      EXPECT_FALSE(In().isEditing());
      EXPECT_EQ(In().TextMatrix(3, c.col), c.text);
      EXPECT_EQ(results_.TextMatrix(3, c.col), c.text);
      EXPECT_EQ(toggles, (std::vector<bool>{true, true}));
    }
  }
}

// The refusal names its range in the job's velocity unit, taken here from the job header: m/s for
// SI and fpm for inch-pound.
TEST_F(AirBalanceTest, TheVelocityRefusalGivesItsRangeInTheUnitTheJobShowsVelocitiesIn) {
  MakeGrid();
  Show();
  for (bool inchPound : {false, true}) {
    SCOPED_TRACE(inchPound);
    jobs::JobHeader header;
    header.setEnglishUnits(inchPound);
    header.setSIUnits(!inchPound);
    // The unit label is worked out from a separate header with the same settings as the one Init
    // gives the grids.
    const QString unit = jobs::UnitOf(jobs::ValueCategory::Velocity, jobs::AirflowUnitsOf(header)).label;
    Init(false, 2, inchPound);
    Expect(3044).answer(mr::OK);
    Edit(3, 7, "99999");
    Key(Qt::Key_Escape);
    ASSERT_FALSE(boxes_.shown().isEmpty());
    bool named = false;
    // Some line of the message must end with a space and the unit label; the number in front of it
    // is not checked.
    for (const QString& line : boxes_.shown().last().text.split('\n')) named = named || line.endsWith(" " + unit);
    EXPECT_TRUE(named) << boxes_.shown().last().text.toStdString();
  }
}

TEST_F(AirBalanceTest, ALocationTakesAtMost32Characters) {
  MakeGrid();
  Show();
  Init(false, 1);
  // 33 characters are typed and 32 are kept, because the edit mask stops any input after the 32nd.
  Edit(3, 1, QString(33, 'a'));
  EXPECT_EQ(In().TextMatrix(3, 1), QString(32, 'a'));
}

TEST_F(AirBalanceTest, TheSensorReadingTakenIsHeardOnceAsItsRowShowsIt) {
  MakeGrid();
  Show();
  Init(false, 2);  // outlets 3 and 4, Total 5, Sensor 6
  ShowReadings();
  // Answered as the application answers it: the box's reading, or nothing.
  subs_.push_back(grid_->UpdateVAVSensorCell.subscribe(
      [this](AirBalColumn c, bool clear) { grid_->UpdateSensorRow(c, clear ? QString() : QStringLiteral("466")); }));
  // Records what is announced to a screen reader, from here on until cleared.
  platform::testing::AccessibleEvents events;
  Edit(3, 10, "100");
  // The first reading typed in column 10 asks for the sensor value, and the filled Sensor cell is
  // announced with its row name.
  EXPECT_EQ(events.announcements(), QStringList{"Sensor 466"});
  events.clear();
  Edit(4, 10, "50.5");  // no reading taken: nothing said
  EXPECT_EQ(events.announcements(), QStringList{});
  Edit(4, 10, "");  // an emptied reading takes the sensor value again
  EXPECT_EQ(events.announcements(), QStringList{"Sensor 466"});
  events.clear();
  Edit(3, 10, "");  // the column's last reading goes: the cell is emptied, silently
  EXPECT_EQ(In().TextMatrix(6, 10), "");
  EXPECT_EQ(events.announcements(), QStringList{});
}

// In a 2-outlet series layout: the Sensor row (4), the Total row (7), and the Primary row's
// location and type cells do not open an editor on F2.
TEST_F(AirBalanceTest, SensorAndTotalCellsCannotBeEdited) {
  MakeGrid();
  Show();
  Init(true, 2);
  for (auto [row, col] : {std::pair{4L, 10L}, {7L, 3L}, {3L, 1L}, {3L, 2L}}) {
    In().setFocus(Qt::OtherFocusReason);
    In().setRow(row);
    In().setCol(col);
    Key(Qt::Key_F2);
    EXPECT_FALSE(In().isEditing()) << row << "," << col;
  }
  Edit(3, 10, "400");  // the primary reading is typed in
  EXPECT_EQ(In().TextMatrix(3, 10), "400");
}

// The area is worked out when the type is chosen or the size edited, and only for the types that
// have a rule.
TEST_F(AirBalanceTest, OutletAreasFollowTheTypeAndSize) {
  MakeGrid();
  Show();
  // Display types 6, 5, 7 and 1 are used for round, oval, square and slot.
  const QString round = UnitsFor(true)->FormatOutletTypeForDisplay(6);
  const QString oval = UnitsFor(true)->FormatOutletTypeForDisplay(5);
  const QString square = UnitsFor(true)->FormatOutletTypeForDisplay(7);
  const QString slot = UnitsFor(true)->FormatOutletTypeForDisplay(1);

  Init(false, 1, true);
  ChooseType(3, round);
  Log();
  // A 12 in. round outlet is 1 ft across: π × 1² / 4 = 0.785398 sq ft. The area column's #0.00
  // format shows it as 0.79, while the cell keeps the full figure.
  Edit(3, 3, "12");  // a round outlet 12 in. across
  EXPECT_EQ(In().TextMatrix(3, 5), "0.785398");
  EXPECT_EQ(In().DisplayText(3, 5), "0.79");
  EXPECT_EQ(results_.TextMatrix(3, 5), "0.785398");
  // The new area is raised before the size edit that caused it.
  EXPECT_EQ(Log(), QStringList({"Outlet 1 5 0.785398", "Outlet 1 3 12"}));

  struct Case {
    QString type;
    const char* length;
    const char* width;
    const char* area;  // the area cell afterwards (typed "9" before)
  } cases[] = {
      {square, "10", "20", "2"},       // 200 cm2 / 100
      {oval, "10", "20", "1.570796"},  // 20 x pi x 10 / 4 / 100
      {oval, "10", "0", "9"},          // no width: the area stays as it was
      {slot, "10", "20", "9"},         // a type without a rule
      {square, "", "20", "9"},         // no length
      {square, "abc", "20", "9"},      // no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.toStdString() + " " + c.length + " x " + c.width);
    // Laid out in SI for each case, so that sizes are in cm and areas in m2.
    Init(false, 1, false);
    // The area cell is first set to 9, so the cases that compute nothing can be seen to leave it
    // unchanged.
    In().setTextMatrix(3, 5, "9");
    In().setTextMatrix(3, 3, c.length);
    In().setTextMatrix(3, 4, c.width);
    // Only the choice of type triggers the calculation here, because length and width were written
    // straight into the cells.
    ChooseType(3, c.type);
    EXPECT_EQ(In().TextMatrix(3, 5), c.area);
  }
}

// A reading column's total is the sum of the outlet readings. The first reading typed into a
// column raises the sensor event with clear = 0, and removing the column's last reading raises it
// with clear = 1.
TEST_F(AirBalanceTest, ReadingsAreTotalledAndTheFirstReadingOfAColumnTakesTheSensorValue) {
  MakeGrid();
  Show();
  Init(false, 2);  // outlets 3 and 4, Total 5, Sensor 6
  ShowReadings();
  Log();
  Edit(3, 10, "100");
  // The order is: sensor request, calibration actions, outlet value, new total.
  EXPECT_EQ(Log(), QStringList({"Sensor 10 0", "CalActions", "Outlet 1 10 100", "Total 10 100"}));
  Edit(4, 10, "50.5");
  // Worked total: 100 + 50.5 = 150.5, written into the Total row of both grids.
  EXPECT_EQ(Log(), QStringList({"CalActions", "Outlet 2 10 50.5", "Total 10 150.5"}));
  EXPECT_EQ(In().TextMatrix(5, 10), "150.5");
  EXPECT_EQ(results_.TextMatrix(5, 10), "150.5");
  Edit(3, 10, "");  // an emptied reading takes the sensor value again
  EXPECT_EQ(Log(), QStringList({"Sensor 10 0", "CalActions", "Outlet 1 10 ", "Total 10 50.5"}));
  Edit(4, 10, "");  // the column's last reading goes: the sensor cell is cleared
  EXPECT_EQ(Log(), QStringList({"Sensor 10 1", "CalActions", "Outlet 2 10 ", "Total 10 "}));
  // The design column is not a reading, so it is totalled without a sensor request or a
  // calibration-action update.
  Edit(3, 9, "300");  // a design value: totalled, no sensor value
  EXPECT_EQ(Log(), QStringList({"Outlet 1 9 300", "Total 9 300"}));
  // A value typed into the Total row is taken as it is and raises only the Total event.
  Edit(5, 13, "80");  // a Total cell typed in
  EXPECT_EQ(Log(), QStringList({"Total 13 80"}));
  EXPECT_EQ(results_.TextMatrix(5, 13), "80");

  // A series box: only the Primary reading takes the sensor value, and
  // nothing clears it.
  Init(true, 2);  // Primary 3, Sensor 4, outlets 5 and 6, Total 7
  ShowReadings();
  Log();
  // An outlet reading on a series box raises no sensor request, and the Total row sums only the
  // outlets.
  Edit(5, 14, "40");
  EXPECT_EQ(Log(), QStringList({"CalActions", "Outlet 1 14 40", "Total 14 40"}));
  Edit(3, 14, "90");
  // A Primary reading raises a sensor request, but the total stays 40, because the Primary row is
  // not part of the outlet sum.
  EXPECT_EQ(Log(), QStringList({"Sensor 14 0", "CalActions", "Primary 14 90", "Total 14 40"}));
  Edit(3, 14, "");
  // Emptying the Primary reading raises the sensor event with clear = 0 again, never clear = 1.
  EXPECT_EQ(Log(), QStringList({"Sensor 14 0", "CalActions", "Primary 14 ", "Total 14 40"}));

  // One outlet: its own values are the totals.
  Init(false, 1);
  ShowReadings();
  Log();
  // With a single outlet there is no Total row, yet a Total event is still raised, carrying the
  // outlet's own value.
  Edit(3, 11, "75");
  EXPECT_EQ(Log(), QStringList({"Sensor 11 0", "CalActions", "Outlet 1 11 75", "Total 11 75"}));
}

TEST_F(AirBalanceTest, FewerOutletsRecalculateTheTotalsInsteadOfLoadingThem) {
  MakeGrid();
  Init(false, 5);
  // With 5 outlets, Total is on row 8 and Sensor on row 9. The ten values go first to the Total
  // row (column 9 gets "1", column 13 gets "2", column 15 gets "6") and then to the Sensor row
  // (column 10 gets "7", column 15 gets "10").
  grid_->InitVAVTotalData("1", "2", "3", "4", "5", "6", "7", "8", "9", "10");
  EXPECT_EQ(In().TextMatrix(8, 9), "1");
  EXPECT_EQ(In().TextMatrix(8, 13), "2");
  EXPECT_EQ(In().TextMatrix(8, 15), "6");
  EXPECT_EQ(In().TextMatrix(9, 10), "7");
  EXPECT_EQ(results_.TextMatrix(9, 15), "10");
  Log();
  // Moving to 3 outlets puts Total on row 6 and Sensor on row 7.
  grid_->UpdateBoxConfig(false, 3);
  for (short i = 1; i <= 3; ++i)
    grid_->InitOutletData(i, "Office", "", "", "", "", "", "", "", "100", QString::number(10 * i), "", "", "", "", "");
  // With fewer outlets the totals are summed again from the outlets instead of being loaded:
  // design 3 × 100 = 300 and maximum 10 + 20 + 30 = 60. The columns with no readings are raised as
  // 0 but stay empty in the grid.
  grid_->InitVAVTotalData("1", "2", "3", "4", "5", "6", "7", "8", "9", "10");
  EXPECT_EQ(Log(), QStringList({"Total 9 300", "Total 10 60", "Total 11 0", "Total 13 0", "Total 14 0", "Total 15 0",
                                "CalActions"}));
  EXPECT_EQ(In().TextMatrix(6, 9), "300");
  EXPECT_EQ(In().TextMatrix(6, 11), "");
  EXPECT_EQ(In().TextMatrix(7, 10), "");  // the Sensor row stays empty
  // An outlet index above the current count of 3 is refused with platform::Error.
  EXPECT_THROW(grid_->InitOutletData(4, "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""), platform::Error);
}

TEST_F(AirBalanceTest, ReadingColumnsShowWhereTheyHoldDataAndClearedOnesHide) {
  MakeGrid();
  // Series box with 2 outlets: Primary on row 3, Sensor on 4, outlets on 5 and 6, Total on 7.
  Init(true, 2);
  for (AirBalColumn c : {MaxInitial, MaxCalibrated, MinInitial, MinCalibrated})
    EXPECT_FALSE(grid_->GridColHasData(c)) << c;
  // The fourth Primary value fills MaxInitial, column 10, so that column now counts as holding
  // data.
  grid_->InitPrimaryData("", "", "", "400", "", "", "", "", "");
  EXPECT_TRUE(grid_->GridColHasData(MaxInitial));
  EXPECT_FALSE(grid_->GridColHasData(MinInitial));
  // The last of the 15 outlet values fills column 15, MinCalibrated, and the column is shown in
  // the results grid.
  grid_->InitOutletData(2, "Office", "", "", "", "", "", "", "", "", "", "", "", "", "", "35");
  EXPECT_TRUE(grid_->GridColHasData(MinCalibrated));
  EXPECT_FALSE(results_.ColHidden(15));
  grid_->UpdateGridVisible(1, true);  // the minimum drive button
  // Once the minimum drive button opens its column, the column counts as holding data even though
  // it is empty.
  EXPECT_TRUE(grid_->GridColHasData(MinInitial));
  grid_->UpdateGridVisible(0, false);
  // Hiding the maximum column makes it report no data, even though the Primary row still holds
  // 400.
  EXPECT_FALSE(grid_->GridColHasData(MaxInitial));
  grid_->UpdateGridVisible(2, false);  // not a drive button: nothing changes
  EXPECT_TRUE(grid_->GridColHasData(MinInitial));
  Log();
  // Clearing a column empties it in both grids and raises only the calibration-action update.
  grid_->ClearGridCol(MinCalibrated, true);
  EXPECT_EQ(Log(), QStringList({"CalActions"}));
  EXPECT_FALSE(grid_->GridColHasData(MinCalibrated));
  EXPECT_EQ(In().TextMatrix(6, 15), "");
  EXPECT_EQ(results_.TextMatrix(6, 15), "");
}

TEST_F(AirBalanceTest, CalibrationReadinessInputsAndThePercentOfDesign) {
  MakeGrid();
  Init(false, 2);  // outlets 3 and 4, Total 5, Sensor 6
  bool twoPoint = true;
  // With no readings nothing is ready, and twoPoint is set to false rather than left as it was.
  EXPECT_FALSE(grid_->CalibrationReady(twoPoint));
  EXPECT_FALSE(twoPoint);
  grid_->InitOutletData(1, "", "", "", "", "", "", "", "", "300", "100.5", "", "", "", "30", "");
  grid_->InitOutletData(2, "", "", "", "", "", "", "", "", "200", "101.5", "", "", "", "", "");
  EXPECT_FALSE(grid_->CalibrationReady(twoPoint));  // the Total at maximum is still empty
  // Total row: design 500, maximum 202, minimum 30. Sensor row: 190 at maximum and 28.5 at
  // minimum.
  grid_->InitVAVTotalData("500", "", "202", "", "30", "", "190", "", "28.5", "");
  EXPECT_TRUE(grid_->CalibrationReady(twoPoint));
  // A two-point calibration needs a minimum reading on every outlet.
  EXPECT_FALSE(twoPoint);  // outlet 2 has no minimum reading
  // "0" counts as a reading, so outlet 2 now has its minimum and two-point is possible.
  grid_->InitOutletData(2, "", "", "", "", "", "", "", "", "200", "101.5", "", "", "", "0", "");
  EXPECT_TRUE(grid_->CalibrationReady(twoPoint));
  EXPECT_TRUE(twoPoint);
  Log();
  grid_->InitCalibration();  // whole numbers, halves to the even one
  // Hood low 30 and hood high 202 come from the Total row, box low 28 (from 28.5) and box high 190
  // from the Sensor row.
  EXPECT_EQ(Log(), QStringList({"Calibrate 30 202 28 190"}));

  QString design, percent;
  // The design is the design total. The percent needs a calibrated sensor value at maximum, and
  // without one it shows "---".
  grid_->CalculateDesignAirFlow(design, percent);
  EXPECT_EQ(design, "500");
  EXPECT_EQ(percent, "---");
  grid_->UpdateSensorRow(MaxCalibrated, "475");
  grid_->CalculateDesignAirFlow(design, percent);
  // 475 / 500 = 95.0 %, shown to one decimal.
  EXPECT_EQ(percent, "95.0");
  grid_->InitVAVTotalData("0", "", "202", "", "30", "", "190", "475", "28.5", "");
  // A design of 0 gives "---" and no division.
  grid_->CalculateDesignAirFlow(design, percent);
  EXPECT_EQ(design, "0");
  EXPECT_EQ(percent, "---");

  // A series box calibrates on its Primary row; one other outlet on its own row.
  Init(true, 1);
  grid_->InitPrimaryData("", "", "", "400", "", "", "", "", "");
  EXPECT_TRUE(grid_->CalibrationReady(twoPoint));
  EXPECT_FALSE(twoPoint);
  Log();
  grid_->InitCalibration();
  // A series box with only a maximum Primary reading calibrates on that one value, with -1 for
  // each point it lacks.
  EXPECT_EQ(Log(), QStringList({"Calibrate -1 400 -1 -1"}));
  Init(false, 1);
  grid_->InitOutletData(1, "", "", "", "", "", "", "", "", "250", "240", "", "", "", "", "");
  EXPECT_TRUE(grid_->CalibrationReady(twoPoint));
  grid_->CalculateDesignAirFlow(design, percent);
  // A single outlet's own design value is the design airflow, since there is no Total row.
  EXPECT_EQ(design, "250");
  Init(false, 0);
  grid_->CalculateDesignAirFlow(design, percent);
  // With no outlets there is no design, and it is shown as "---".
  EXPECT_EQ(design, "---");
}

TEST_F(AirBalanceTest, TheViewsMakeTheWindowAndAManagerOfItsGridAndTheMainWindowsResults) {
  fAWBMain main;
  // The views factory creates the window and a manager joining its input grid to the main window's
  // results grid.
  const AWBViews views = awbviews::Views();
  std::shared_ptr<IAirBalance> window = views.createAirBalance();
  std::shared_ptr<IAWBAirBalGrid> grid = views.createAirBalGrid(main.View(), *window);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->InitAirBalanceGrids(UnitsFor(false), false, 2, jobs::AirflowUnits::LitresPerSecond, "L/s", "cm", "m2",
                                      "m/s", "Pa"),
            0);
  auto* airBalance = dynamic_cast<fAirBalance*>(window.get());
  ASSERT_NE(airBalance, nullptr);
  EXPECT_EQ(airBalance->fgABInput->Rows(), 7);
  // The main window's results grid may be absent, so its row count is checked only when it exists.
  if (main.fgABResults) {
    EXPECT_EQ(main.fgABResults->Rows(), 7);
  }

  // Shown modal over the main window, and on its screen however near the
  // edge the main window is; Close ends the show.
  main.move(13, 13);
  main.show();
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), "fAirBalance");
    const QRect area = dialog->screen()->availableGeometry();
    EXPECT_GE(dialog->x(), area.left());
    EXPECT_GE(dialog->y(), area.top());
    platform::testing::PostClick(dialog, "cmdOKCancelHelp1");
  });
  // The modal loop's step clicks Close; ShowModal returns GoOn and the window ends hidden.
  EXPECT_EQ(window->ShowModal(main.View()), Flow::GoOn);
  EXPECT_FALSE(airBalance->isVisible());
  EXPECT_FALSE(loop.closedAfterSteps());
  // The manager is ended and the window unloaded before main goes out of scope.
  grid->Term();
  window->Unload();
}

// --- The window -----------------------------------------------------------

class AirBalanceWindowTest : public AirBalanceTest {
 protected:
  // Each request the window raises is answered through its reference arguments. Calculate passes
  // the scripted gain and offset back through UpdateFlowGainOffset, Download reports saves_,
  // RefreshStatus fills fixed readings with override_text_, CheckDataColumn answers from
  // withData_, and CheckDeviceComm answers from comm_.
  void SetUp() override {
    AirBalanceTest::SetUp();
    auto& w = *window_;
    subs_.push_back(w.OverrideDevice.subscribe(
        [this](long& e, QString& pct) { log_ << QStringLiteral("Override %1 \"%2\"").arg(e).arg(pct); }));
    subs_.push_back(w.CalculateCalibration.subscribe([this] {
      log_ << QStringLiteral("Calculate");
      QString gain = calculatedGain_, offset = calculatedOffset_;
      window_->UpdateFlowGainOffset(gain, offset);
    }));
    subs_.push_back(w.DownloadCalibration.subscribe([this](QString& gain, QString& offset, bool& saved) {
      log_ << QStringLiteral("Download %1 %2").arg(gain, offset);
      saved = saves_;
    }));
    subs_.push_back(w.RefreshStatus.subscribe([this](QString& sensor, QString& setpoint, QString& units, QString& valve,
                                                     QString& override_, QString& gain, QString& offset) {
      ++refreshes_;
      sensor = "410";
      setpoint = "425";
      units = "L/s";
      valve = "62";
      override_ = override_text_;
      gain = "1.000";
      offset = "0.000";
    }));
    subs_.push_back(w.EnableABColumns.subscribe(
        [this](long& e, bool& on) { log_ << QStringLiteral("Columns %1 %2").arg(e).arg(on); }));
    subs_.push_back(
        w.CheckDataColumn.subscribe([this](AirBalColumn& col, bool& has) { has = withData_.contains(Number(col)); }));
    subs_.push_back(w.ClearDataColumn.subscribe(
        [this](AirBalColumn& col) { log_ << QStringLiteral("Clear %1").arg(Number(col)); }));
    subs_.push_back(w.ResetAll.subscribe([this] { log_ << QStringLiteral("ResetAll"); }));
    subs_.push_back(w.CheckDeviceComm.subscribe([this](bool& comm) { comm = comm_; }));
    // The tag is twelve hex digits, which the no-communication message shows in pairs with dashes.
    w.setTag("0123456789AB");
  }
  void InitWindow(bool series = false) {
    // The arguments reappear in the tests: "VAV-3" in the title, "Generic", "6" and "2" in the
    // status labels, and "4" and "1" as the ECM units and tens digits.
    window_->InitAirBalancing("VAV-3", "Generic", "6", series, "2", "4", "1", true);
  }
  QString Caption(int i) const { return window_->cmdAction[i]->text(); }
  // The mode is kept in the button's "Tag" property as either "Drive" or "Clear".
  QString Mode(int i) const { return window_->cmdAction[i]->property("Tag").toString(); }
  void Click(int i) { window_->cmdAction[i]->click(); }
  // The button clicked (with the keys on it), and what is announced meanwhile,
  // each with whether the button still had the keys.
  QStringList HeardAsClicked(int i) {
    window_->cmdAction[i]->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(window_->cmdAction[i]->hasFocus());
    QStringList heard;
    // Only ObjectShow events with an interface are recorded. The listener is removed right after
    // the click, so later events are not recorded.
    controls::SetAccessibleEventListener([&](QAccessibleEvent& event) {
      if (event.type() != QAccessible::ObjectShow || !event.accessibleInterface()) return;
      heard << event.accessibleInterface()->text(QAccessible::Name) +
                   (window_->cmdAction[i]->hasFocus() ? " (on the button)" : " (elsewhere)");
    });
    Click(i);
    controls::SetAccessibleEventListener(nullptr);
    return heard;
  }

  // Read by RefreshStatus, so a test sets it before the action whose refresh should report it.
  QString override_text_ = "Auto";
  // The column numbers CheckDataColumn reports as already holding saved readings.
  QList<long> withData_;
  bool comm_ = true;
  bool saves_ = true;
  int refreshes_ = 0;
  QString calculatedGain_ = "1.05";
  QString calculatedOffset_ = "-2.5";
};

// Driving requests override 4 with an empty percent and opens the column. The button then turns
// into a Clear button and calculation is allowed.
TEST_F(AirBalanceWindowTest, ADriveButtonDrivesThenClearsItsColumnOnceConfirmed) {
  InitWindow();
  Show();
  Log();
  const auto slept = clock_->elapsedMs();
  Click(0);
  EXPECT_EQ(Log(), QStringList({"Override 4 \"\"", "Columns 0 1"}));
  // The click advanced the virtual clock by exactly one second.
  EXPECT_EQ(clock_->elapsedMs() - slept, 1000);  // the pause before Return to Normal is judged
  EXPECT_EQ(Caption(0), "Clear Maximum Values");
  EXPECT_EQ(Mode(0), "Clear");
  EXPECT_TRUE(window_->lblEnterOutlet[0]->isVisible());
  EXPECT_TRUE(window_->cmdAction[2]->isEnabled());

  Expect(3050, "You are deleting saved flow readings from the job.\n\nAre you sure you want to clear these readings?")
      .buttons(mb::YesNo)
      .icon(mb::Exclamation)
      .defaultButton(2)
      .answer(mr::No);
  // A No answer changes nothing: no event is raised, and the caption and calculation state stay.
  Click(0);
  EXPECT_EQ(Log(), QStringList());
  EXPECT_EQ(Caption(0), "Clear Maximum Values");
  EXPECT_TRUE(window_->cmdAction[2]->isEnabled());

  Expect(3050).answer(mr::Yes);
  // A Yes answer clears column 10, closes it, puts the button back in drive mode, and disables
  // Calculate and Save.
  Click(0);
  EXPECT_EQ(Log(), QStringList({"Clear 10", "Columns 0 0"}));
  EXPECT_EQ(Caption(0), "Drive to Maximum Flow");
  EXPECT_EQ(Mode(0), "Drive");
  EXPECT_FALSE(window_->lblEnterOutlet[0]->isVisible());
  EXPECT_FALSE(window_->cmdAction[2]->isEnabled());
  EXPECT_FALSE(window_->cmdAction[3]->isEnabled());

  // The other drive buttons: their overrides, columns and clear captions.
  struct Case {
    int button;
    const char* drive;
    const char* clear;
    const char* driven;
    const char* cleared;
  } cases[] = {
      {1, "Override 3 \"\"", "Clear Minimum Values", "Columns 1 1", "Clear 14"},
      {4, "Override 4 \"\"", "Clear Calibrated Maximum Values", "Columns 4 1", "Clear 11"},
      {5, "Override 3 \"\"", "Clear Calibrated Minimum Values", "Columns 5 1", "Clear 15"},
  };
  for (const Case& c : cases) {
    Click(c.button);
    EXPECT_EQ(Log(), QStringList({c.drive, c.driven}));
    EXPECT_EQ(Caption(c.button), c.clear);
    Expect(3050).answer(mr::Yes);
    Click(c.button);
    EXPECT_EQ(Log(), QStringList({c.cleared, QStringLiteral("Columns %1 0").arg(c.button)}));
  }
  EXPECT_TRUE(window_->cmdAction[2]->isEnabled() == false);
}

// Every step button first asks CheckDeviceComm. With no communication each of them shows the
// message and raises nothing.
TEST_F(AirBalanceWindowTest, ABoxThatStoppedCommunicatingBlocksEveryStepButton) {
  InitWindow();
  window_->setAllowCalibrationCalc(true, true);
  Log();
  comm_ = false;
  for (int i : {0, 1, 2, 3, 4, 5}) {
    // The message text has its bar replaced by the tag in dashed pairs.
    Expect(3078, MMain::LoadResText(3079).replace('|', "01-23-45-67-89-AB")).buttons(mb::OKOnly).icon(mb::Exclamation);
    Click(i);
  }
  EXPECT_EQ(Log(), QStringList());
  EXPECT_EQ(Mode(0), "Drive");
}

TEST_F(AirBalanceWindowTest, OpeningForReadingsAlreadySavedPutsTheirButtonsInClearModeWithoutDriving) {
  // Columns 10 and 15 already hold saved readings, so buttons 0 and 5 open in clear mode and
  // nothing is driven.
  withData_ = {10, 15};
  InitWindow(true);
  EXPECT_EQ(Log(), QStringList());
  EXPECT_EQ(Caption(0), "Clear Maximum Values");
  EXPECT_EQ(Caption(5), "Clear Calibrated Minimum Values");
  EXPECT_EQ(Caption(1), "Drive to Minimum Flow");
  // On a series box, step 1 asks for the primary value and step 4 for outlet values.
  EXPECT_EQ(window_->lblEnterOutlet[0]->text(), "Enter primary value");
  EXPECT_EQ(window_->lblEnterOutlet[4]->text(), "Enter outlet values");
  EXPECT_TRUE(window_->lblEnterOutlet[0]->isVisibleTo(window_.get()));
  // The set-up reads the status once: sensor "410", override "Auto".
  EXPECT_EQ(window_->windowTitle(), "Start Air Balancing - VAV-3");
  EXPECT_EQ(window_->lblStatVal[0]->text(), "410");
  EXPECT_EQ(window_->lblStatVal[4]->text(), "2");
  EXPECT_EQ(window_->lblStatVal[5]->text(), "Generic");
  EXPECT_EQ(window_->lblStatVal[6]->text(), "6");
  EXPECT_EQ(window_->lblABUnits[1]->text(), "L/s");
  EXPECT_EQ(window_->lblFlowGain->text(), "1.000");
  // Return to Normal is enabled only while the override read is not Auto.
  EXPECT_FALSE(window_->cmdAction[6]->isEnabled());  // the box runs on Auto
  QString units, tens;
  window_->GetECMSettings(units, tens);
  EXPECT_EQ(units, "4");
  EXPECT_EQ(tens, "1");

  // Close hides the window and puts every button back in drive mode.
  Show();
  // Closing resets every button to drive mode, so that a window shown again starts with the drive
  // captions.
  window_->cmdOKCancelHelp[1]->click();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(Caption(0), "Drive to Maximum Flow");
  EXPECT_EQ(Caption(5), "Drive to Minimum Flow");
}

// The window is made on every move onto a box in the device tree and set up
// before it shows; neither may hold the program up for the pause that lets a
// shown window's box settle (a reader takes a program that long silent for
// dead, and a technician arrowing through a campus waits a second a box).
TEST_F(AirBalanceWindowTest, AWindowNotShownIsNotHeldUpByThePauseBeforeReturnToNormal) {
  const auto start = clock_->elapsedMs();
  auto made = std::make_unique<fAirBalance>();
  withData_ = {10, 11, 14, 15};
  // The set-up of a hidden window leaves the clock where it was; its one status read is the only
  // refresh.
  InitWindow();
  EXPECT_EQ(clock_->elapsedMs(), start);
  EXPECT_EQ(refreshes_, 1);  // the set-up's own reading of the box
  EXPECT_EQ(Caption(4), "Clear Calibrated Maximum Values");
  override_text_ = "Drive Maximum";
  // The set-up's status read alone enables Return to Normal.
  InitWindow();
  EXPECT_TRUE(window_->cmdAction[6]->isEnabled());  // judged on the set-up's reading
  Show();
  Click(6);
  // Once shown, Return to Normal waits the one-second pause and reads the status again: 1 + 1 + 1
  // = 3 refreshes.
  EXPECT_EQ(clock_->elapsedMs(), start + 1000);
  EXPECT_EQ(refreshes_, 3);
}

TEST_F(AirBalanceWindowTest, ReturnToNormalIsOfferedWhileTheBoxIsOverridden) {
  InitWindow();
  Show();
  // The next status read after driving reports the box overridden, which enables Return to Normal.
  override_text_ = "Drive Maximum";
  Click(0);
  EXPECT_TRUE(window_->cmdAction[6]->isEnabled());
  EXPECT_EQ(window_->lblStatVal[3]->text(), "Drive Maximum");
  Log();
  override_text_ = "Auto";
  Click(6);
  // Return to Normal requests override 9, and the read that follows shows Auto and disables the
  // button.
  EXPECT_EQ(Log(), QStringList({"Override 9 \"\""}));
  EXPECT_FALSE(window_->cmdAction[6]->isEnabled());
}

// Return to Normal's result is said while its button still has the keys: a
// reader heard it seconds after the focus had gone on to the next control,
// which the button's disabling moves it to.
TEST_F(AirBalanceWindowTest, ReturnToNormalIsHeardBeforeItsButtonGivesUpTheKeys) {
  InitWindow();
  Show();
  override_text_ = "Drive Maximum";
  Click(0);
  override_text_ = "Auto";
  // The announcement is recorded while button 6 still has focus; disabling it moves the focus on
  // afterwards.
  EXPECT_EQ(HeardAsClicked(6), QStringList{"Airflow Override Auto (on the button)"});
  EXPECT_FALSE(window_->cmdAction[6]->isEnabled());
  EXPECT_FALSE(window_->cmdAction[6]->hasFocus());
}

// What Save Calibration Values saved is said while its button still has the
// keys, as Return to Normal's result is: its disabling moves the focus on to
// the next step's button, which a reader heard first.
TEST_F(AirBalanceWindowTest, SavedCalibrationValuesAreHeardBeforeTheirButtonGivesUpTheKeys) {
  InitWindow();
  Show();
  window_->setAllowCalibrationCalc(true, true);
  Click(2);
  // The saved gain and offset are announced with three decimals and a percent sign, before the
  // button gives up focus.
  EXPECT_EQ(HeardAsClicked(3),
            QStringList{"Step 3: Save Calibration Values Flow Gain 1.050 Flow Offset -2.500 % (on the button)"});
  EXPECT_FALSE(window_->cmdAction[3]->isEnabled());
  EXPECT_FALSE(window_->cmdAction[3]->hasFocus());
}

TEST_F(AirBalanceWindowTest, ClosingWhileTheBoxIsDrivenToALimitAsksFirstAndNeverLeavesItSo) {
  enum class Way { CloseButton, CloseBox, Escape };
  // The three ways of closing: the Close button, the window's close box, and Escape.
  const auto close = [this](Way way) {
    switch (way) {
      case Way::CloseButton: window_->cmdOKCancelHelp[1]->click(); break;
      case Way::CloseBox: window_->close(); break;
      case Way::Escape: QTest::keyClick(window_.get(), Qt::Key_Escape); break;
    }
  };
  InitWindow();
  for (Way way : {Way::CloseButton, Way::CloseBox, Way::Escape}) {
    for (const char* driven : {"Drive Maximum", "Drive Minimum"}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(way) << " " << driven);
      Show();
      override_text_ = driven;
      // Driving puts button 0 in clear mode, and the status read reports the drive named.
      Click(0);
      Log();
      // No (as Escape and the close box answer the question): the window
      // stays, the box as it is.
      const QString question = MMain::LoadResText(3111).replace('|', driven);
      Expect(3110, question).buttons(mb::YesNo).icon(mb::Exclamation).defaultButton(2).answer(mr::No);
      close(way);
      EXPECT_TRUE(window_->isVisible());
      EXPECT_EQ(Log(), QStringList());
      EXPECT_EQ(Mode(0), "Clear");
      // Yes: back to normal first, then the window goes.
      Expect(3110, question).answer(mr::Yes);
      override_text_ = "Auto";
      close(way);
      EXPECT_EQ(Log(), QStringList({"Override 9 \"\""}));
      EXPECT_FALSE(window_->isVisible());
      EXPECT_EQ(Mode(0), "Drive");
    }
  }
  // Not driven: the window closes without a question.
  Show();
  // Ten seconds let the status refresh report the new override before the window is closed.
  override_text_ = "Drive Open";  // an override of the Overrides tab, not this window's
  clock_->RunFor(10000);
  window_->cmdOKCancelHelp[1]->click();
  EXPECT_FALSE(window_->isVisible());
  // No expectation was left unused, so no question was asked.
  EXPECT_EQ(boxes_.remaining(), 0);
}

TEST_F(AirBalanceWindowTest, TheResetAsksFirstAndPutsTheButtonsBack) {
  InitWindow();
  Show();
  Click(1);
  Log();
  Expect(3052).buttons(mb::YesNo).icon(mb::Exclamation).defaultButton(2).answer(mr::No);
  // With No, the reset raises nothing and the driven minimum button stays in clear mode.
  window_->cmdResetScreen->click();
  EXPECT_EQ(Log(), QStringList());
  EXPECT_EQ(Mode(1), "Clear");
  EXPECT_TRUE(boxes_.shown().last().text.startsWith("You are deleting saved flow readings from the job and resetting"));
  Expect(3052).answer(mr::Yes);
  // With Yes, ResetAll is raised and the button goes back to drive mode.
  window_->cmdResetScreen->click();
  EXPECT_EQ(Log(), QStringList({"ResetAll"}));
  EXPECT_EQ(Mode(1), "Drive");
}

// A reader hears a step button's name as it is when the window shows and as
// its caption changes; a window prepared out of sight, as every box chosen in
// the tree prepares one, and a caption that stays rename nothing.
TEST_F(AirBalanceWindowTest, AStepButtonIsRenamedOnlyWhileTheWindowShowsAndOnlyWhenItsCaptionChanges) {
  const auto names = [this] {
    QStringList all;
    for (QPushButton* b : window_->cmdAction) all << b->accessibleName();
    return all;
  };
  InitWindow();
  // Refreshes the buttons while the window is hidden, so no accessible name is set, although
  // captions are.
  window_->PerformButtonAction(true, -1, false);
  EXPECT_EQ(names(), QStringList(7, QString()));  // not shown: not named yet
  EXPECT_EQ(Caption(0), "Drive to Maximum Flow");

  Show();
  // Showing the window names each button with its step number and caption; both calculate and save
  // are step 3.
  EXPECT_EQ(names(), QStringList({"Step 1: Drive to Maximum Flow", "Step 2: Drive to Minimum Flow",
                                  "Step 3: Calculate Calibration Values", "Step 3: Save Calibration Values",
                                  "Step 4: Drive to Maximum Flow", "Step 5: Drive to Minimum Flow",
                                  "Step 6: Return to Normal"}));
  // A name a reader was given stays while the caption stays.
  for (QPushButton* b : window_->cmdAction) b->setAccessibleName(b->objectName());
  window_->PerformButtonAction(true, -1, false);
  InitWindow();
  EXPECT_EQ(names(), QStringList({"cmdAction0", "cmdAction1", "cmdAction2", "cmdAction3", "cmdAction4", "cmdAction5",
                                  "cmdAction6"}));
  // Only button 0's caption changes, so only button 0 is renamed.
  Click(0);
  EXPECT_EQ(names()[0], "Step 1: Clear Maximum Values");
  EXPECT_EQ(names()[1], "cmdAction1");
}

TEST_F(AirBalanceWindowTest, TheStatusRefreshesEveryTenSecondsOnlyWhileTheWindowShows) {
  InitWindow();
  const int atStart = refreshes_;
  // Hidden, 30 s of virtual time bring no refresh.
  clock_->RunFor(30000);
  EXPECT_EQ(refreshes_, atStart);  // hidden
  Show();
  clock_->RunFor(30000);
  // Shown, 30 s bring 30 / 10 = 3 refreshes.
  EXPECT_EQ(refreshes_, atStart + 3);
  window_->hide();
  clock_->RunFor(30000);
  EXPECT_EQ(refreshes_, atStart + 3);
}

TEST_F(AirBalanceWindowTest, CalculatedValuesStayThroughRefreshesUntilSaveSendsThem) {
  InitWindow();
  Show();
  window_->setAllowCalibrationCalc(true, true);
  Log();
  // The scripted 1.05 and -2.5 are shown with three decimals and stay through the next refresh.
  Click(2);
  EXPECT_EQ(window_->lblFlowGain->text(), "1.050");
  EXPECT_EQ(window_->lblFlowOffset->text(), "-2.500");
  clock_->RunFor(10000);
  EXPECT_EQ(window_->lblFlowGain->text(), "1.050");
  EXPECT_TRUE(window_->cmdAction[3]->isEnabled());
  Click(3);
  // Save sends the values as shown, with three decimals, and then disables both calculation and
  // save.
  EXPECT_EQ(Log(), QStringList({"Calculate", "Download 1.050 -2.500"}));
  EXPECT_FALSE(window_->cmdAction[2]->isEnabled());
  EXPECT_FALSE(window_->cmdAction[3]->isEnabled());
  clock_->RunFor(10000);
  // After the save, the refresh shows the box's own gain again.
  EXPECT_EQ(window_->lblFlowGain->text(), "1.000");  // the box's own values again

  // A gain of 0 shows nothing and keeps Save off; the caller's texts follow.
  QString gain = "0.000", offset = "0";
  // The texts are passed by reference, and the window empties the caller's texts as well as its
  // labels.
  window_->UpdateFlowGainOffset(gain, offset);
  EXPECT_EQ(gain, "");
  EXPECT_EQ(offset, "");
  EXPECT_EQ(window_->lblFlowGain->text(), "");
  EXPECT_FALSE(window_->cmdAction[3]->isEnabled());
}

TEST_F(AirBalanceWindowTest, EachStepsResultIsHeardOnceAsTheWindowShowsIt) {
  InitWindow();
  Show();
  window_->setAllowCalibrationCalc(true, true);
  override_text_ = "Drive Maximum";
  platform::testing::AccessibleEvents events;
  // Returns only what is announced during the step given.
  const auto heard = [&events](const std::function<void()>& step) {
    events.clear();
    step();
    return events.announcements();
  };
  // Driving is announced as one sentence made of the new caption, the entry hint and the override
  // read.
  EXPECT_EQ(heard([this] { Click(0); }),
            QStringList{"Step 1: Clear Maximum Values. Enter outlet values. Airflow Override Drive Maximum"});
  EXPECT_EQ(heard([this] { Click(2); }), QStringList{"Flow Gain 1.050 Flow Offset -2.500 %"});
  EXPECT_EQ(heard([this] { Click(3); }),
            QStringList{"Step 3: Save Calibration Values Flow Gain 1.050 Flow Offset -2.500 %"});
  EXPECT_EQ(heard([this] { clock_->RunFor(10000); }), QStringList{});  // a status refresh says nothing
  override_text_ = "Auto";
  EXPECT_EQ(heard([this] { Click(6); }), QStringList{"Airflow Override Auto"});
  Expect(3050).answer(mr::Yes);
  EXPECT_EQ(heard([this] { Click(0); }), QStringList{"Step 1: Drive to Maximum Flow. Airflow Override Auto"});
  Click(1);
  Expect(3050).answer(mr::No);  // a clear not confirmed did nothing
  // A clear answered No announces nothing.
  EXPECT_EQ(heard([this] { Click(1); }), QStringList{});

  // A save that did not get through has told its own message.
  saves_ = false;
  window_->setAllowCalibrationCalc(true, true);
  Click(2);
  // When the save reports failure, nothing is announced.
  EXPECT_EQ(heard([this] { Click(3); }), QStringList{});
}

TEST_F(AirBalanceWindowTest, GainAndOffsetAreShownAndSentInTheTechniciansDecimalConvention) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // German decimals: 1,0524 is shown and sent rounded to three decimals as 1,052, and -12,5 as
  // -12,500.
  calculatedGain_ = "1,0524";
  calculatedOffset_ = "-12,5";
  InitWindow();
  Show();
  window_->setAllowCalibrationCalc(true, true);
  Log();
  Click(2);
  Click(3);
  // The default locale is put back right after the clicks, before any check.
  QLocale::setDefault(saved);
  EXPECT_EQ(Log(), QStringList({"Calculate", "Download 1,052 -12,500"}));
}

TEST_F(AirBalanceWindowTest, ECMDigitsOutsideZeroToNineAreRefusedOnLeavingTheBox) {
  InitWindow();
  Show();
  window_->txtECMTens->setFocus(Qt::OtherFocusReason);
  // A tens digit outside 0–9 is checked when the box loses focus.
  window_->txtECMTens->setText("-");
  Expect(3084, "You must enter an ECM Motor Setting between 0 and 9").buttons(mb::OKOnly).icon(0);
  window_->txtECMUnits->setFocus(Qt::TabFocusReason);
  // The refusal keeps focus on the tens box and selects the text it refused.
  EXPECT_EQ(QApplication::focusWidget(), window_->txtECMTens);
  EXPECT_EQ(window_->txtECMTens->selectedText(), "-");
  // An empty box and the digits 0 and 9 let the focus move on.
  for (const char* ok : {"", "0", "9"}) {
    window_->txtECMTens->setText(ok);
    window_->txtECMUnits->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), window_->txtECMUnits) << ok;
    window_->txtECMTens->setFocus(Qt::OtherFocusReason);
  }
}

TEST_F(AirBalanceWindowTest, EveryControlAndGridCellIsReachedByKeyAndNamedForAScreenReader) {
  MakeGrid();
  Init(false, 2);
  // The first outlet gets a location, a 12 cm size, an area, a design of 300 and a maximum reading
  // of 150.
  grid_->InitOutletData(1, "Office", "", "12", "", "0.785398", "", "", "", "300", "150", "", "", "", "", "");
  InitWindow();
  Show();
  EXPECT_EQ(common::names::NameRuleBreaches(window_.get()), QStringList());
  EXPECT_EQ(window_->cmdAction[0]->accessibleName(), "Step 1: Drive to Maximum Flow");
  EXPECT_EQ(window_->cmdAction[4]->accessibleName(), "Step 4: Drive to Maximum Flow");
  EXPECT_EQ(window_->txtECMUnits->accessibleName(), "Units");

  // Tab from the last drive button reaches the ECM digits, then the grid.
  window_->cmdAction[5]->setFocus(Qt::TabFocusReason);
  // At most three Tabs are pressed. The focus passes the two ECM boxes and reaches the grid.
  for (int i = 0; i < 3 && QApplication::focusWidget() != &In(); ++i) Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), &In());

  // The arrows reach every shown cell of every data row.
  In().setRow(3);
  In().setCol(1);
  QSet<QPair<long, long>> reached;
  // On each data row, 20 Right presses go past the last of the 15 columns, and 20 Left presses go
  // back before moving down.
  for (long r = 3; r < In().Rows(); ++r) {
    for (long k = 0; k < 20; ++k) {
      reached.insert({In().Row(), In().Col()});
      Key(Qt::Key_Right);
    }
    for (long k = 0; k < 20; ++k) Key(Qt::Key_Left);
    Key(Qt::Key_Down);
  }
  // Every shown column of columns 1 to 15 is reached, and no hidden one is.
  for (long r = 3; r < In().Rows(); ++r)
    for (long c = 1; c < 16; ++c) EXPECT_EQ(reached.contains({r, c}), !In().ColHidden(c)) << r << "," << c;

  // A cell is read with its shown text and its column's headers.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&In());
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->tableInterface(), nullptr);
  // Accessible rows count from the first data row: row 0 is grid row 3 (outlet 1) and row 3 is
  // grid row 6, the Sensor row. The header is made from the three header rows.
  struct Case {
    int row, col;
    QString text, header;
  } cases[] = {
      {0, 5, "0.79", "Size Area m2"},
      {0, 10, "150", "Maximum Airflow Initial L/s"},
      {3, 1, "Sensor", "Location"},
  };
  for (const Case& k : cases) {
    QAccessibleInterface* cell = table->tableInterface()->cellAt(k.row, k.col);
    ASSERT_NE(cell, nullptr);
    // The cell's name is its shown text: area 0.785398 is read as 0.79.
    EXPECT_EQ(cell->text(QAccessible::Name), k.text);
    const auto headers = cell->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    QAccessible::uniqueId(headers.first());
    EXPECT_EQ(headers.first()->text(QAccessible::Name), k.header);
  }
}

TEST_F(AirBalanceWindowTest, TheWindowDuringARunWithDataInItsGrid) {
  MakeGrid();
  // Inch-pound, 3 outlets: outlets on rows 3–5, Total on 6, Sensor on 7.
  Init(false, 3, true);
  const QString round = units_->FormatOutletTypeForDisplay(6);
  grid_->InitOutletData(1, "Office 101", round, "10", "", "0.545415", "1", "", "", "250", "236", "", "", "90", "88",
                        "");
  grid_->InitOutletData(2, "Office 102", round, "8", "", "0.349065", "1", "", "", "150", "149", "", "", "60", "", "");
  grid_->InitOutletData(3, "Corridor", round, "6", "", "0.19635", "1", "", "", "100", "96", "", "", "40", "", "");
  // Total row: design 500 and maximum 481. The Sensor row gets the readings at maximum and
  // minimum.
  grid_->InitVAVTotalData("500", "190", "481", "", "88", "", "455", "", "92", "");
  InitWindow();
  withData_ = {10};
  Show();
  Click(1);
  Log();
  const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
  if (!dir.isEmpty()) window_->grab().save(QDir(dir).filePath("fAirBalance.png"));
  // No label may need more width than it was given, so no text is cut off.
  for (QLabel* label : window_->findChildren<QLabel*>())
    EXPECT_LE(label->sizeHint().width(), label->width())
        << label->objectName().toStdString() << " " << label->text().toStdString();
  // 0.19635 shows as 0.20 under the area format, and the total 481 shows as a whole number.
  EXPECT_EQ(In().DisplayText(5, 5), "0.20");
  EXPECT_EQ(In().DisplayText(6, 10), "481");
}

}  // namespace
