// The job report beside the screen: an outlet's air-balance values and a
// water valve, in a job of each airflow unit and under a point-decimal and a
// comma-decimal locale, read in the report as the Equipment tab's results
// grid and the Water tab's grid show them.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_views_airbalance.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "outside/jobs/job_model.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/tree_view.h"
#include "platform/testing/scripted_boxes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using controls::FlexGrid;
using enum AirBalColumn;

constexpr const char* kBox = "0B0000000101";

struct ReportCase {
  long units;  // 0 cfm, 1 L/s, 2 m3/s, 3 m3/min
  bool commaDecimals;
  const char* name;
};

class JobReportTest : public awbtest::WindowTest, public ::testing::WithParamInterface<ReportCase> {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    QLocale::setDefault(locale_);
  }

  // The job "Site" in the case's units: one offline box with one outlet, and
  // one valve, every value off the display units' round numbers.
  void writeSite(long units) const {
    QDir().mkpath(jobs());
    jobs::Job job(jobs());
    jobs::JobHeader& h = *job.Header();
    h.setJobName("Site");
    h.setEnglishUnits(units == 0);
    h.setSIUnits(units != 0);
    h.setSIAirflowUnits(units == 0 ? 0 : units - 1);
    auto box = job.Devices()->Add(kBox, "99F3A75202030410", "VAV-101", true, false);
    jobs::AirBalanceData& ab = *box->AirBalanceData();
    ab.setFanConfig(0);
    ab.Outlets()->setCount(1);
    jobs::Outlet& o = *ab.Outlets()->Item(1);
    o.setLocation("Office");
    o.setOutletType(6);
    o.setLength("30.67");
    o.setWidth("15.11");
    o.setArea("0.0739");
    o.setMaxVelocity("2.6171");
    o.setMaxDP("62.37");
    o.setMaxDesign("1234.5678");
    o.setMaxInitial("1006.25");
    o.setMaxCalibrated("987.65");
    o.setMinDP("12.44");
    o.setMinDesign("400.25");
    o.setMinInitial("205.5");
    o.setMinCalibrated("210.75");
    job.WaterData()->setValveCount(1);
    jobs::WaterValve& v = *job.WaterData()->Item(1);
    v.setLocation("Coil");
    v.setSize("2.667");
    v.setDesignFlow("0.5123");
    v.setActualFlow("0.6377");
    v.setPressure("29.8898");
    ASSERT_TRUE(job.Save());
  }

  QString report(fAWBMain* w) {
    QFile file(QDir(jobs()).filePath("Site Report.txt"));
    boxes_.expect("Job Report Written", "The report of the job Site was written to:\n\n" + file.fileName())
        .answer(platform::mr::OK);
    w->cmdMainAction[0]->click();
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
  }

  // The texts the pattern's first match captures, from the line that starts
  // with the text given on.
  static QStringList Captured(const QString& text, const QString& line, const char* pattern) {
    const qsizetype from = text.indexOf(QLatin1Char('\n') + line);
    const auto match = QRegularExpression(QLatin1String(pattern)).match(text, from < 0 ? text.size() : from);
    QStringList texts;
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) texts << match.captured(i);
    return texts;
  }
  // A picture of the window, where AWB_SCREENSHOT_DIR names a folder.
  static void Grab(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(name + ".png"));
  }
  static QStringList Shown(const FlexGrid* grid, long row, std::initializer_list<long> cols) {
    QStringList texts;
    for (long col : cols) texts << grid->DisplayText(row, col);
    return texts;
  }
  static QStringList Shown(const FlexGrid* grid, long row, std::initializer_list<AirBalColumn> cols) {
    QStringList texts;
    for (AirBalColumn col : cols) texts << grid->DisplayText(row, MMain::Number(col));
    return texts;
  }

  platform::ScopedVirtualClock clock_;
  awbtest::EmptyLink link_;  // the box is offline
  platform::testing::ScriptedBoxes boxes_;
  QLocale locale_;
};

TEST_P(JobReportTest, ShowsEachValueAsTheScreenShowsIt) {
  const ReportCase& c = GetParam();
  if (c.commaDecimals) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  writeSite(c.units);
  fAWBMain* w = awbtest::OpenSavedJobWindow(clock_);
  ASSERT_NE(w, nullptr);

  // The Equipment tab of the offline box: its outlet in the results grid
  // (the grid's calibration gate finds the box does not answer).
  boxes_.expect("Device Stopped Communicating Error", MMain::LoadResText(3079).replace('|', "0B-00-00-00-01-01"));
  const QString key = QStringLiteral("kDV_") + kBox;
  ASSERT_TRUE(w->treMain->Exists(key));
  w->treMain->setSelectedItem(key);
  w->treMain->NodeClick.raise(key);
  const FlexGrid* air = w->fgABResults;
  long row = 3;
  while (row < air->Rows() && air->TextMatrix(row, 1) != "Office") ++row;
  ASSERT_LT(row, air->Rows());
  const QStringList size = Shown(air, row, {Length, Width, Area});
  const QStringList maximum = Shown(air, row, {MaxDesign, MaxInitial, MaxCalibrated, MaxVelocity, MaxDP});
  const QStringList minimum = Shown(air, row, {MinDesign, MinInitial, MinCalibrated, MinDP});
  Grab(w, QStringLiteral("report_equipment_%1").arg(c.name));
  // The Water tab: the valve's size, design and actual flow, pressure drop.
  w->setShowMainTab(AWBMainTab::Water);
  const QStringList valve = Shown(w->fgWater, 2, {2, 4, 6, 5});
  Grab(w, QStringLiteral("report_water_%1").arg(c.name));
  for (const QString& text : size + maximum + minimum + valve) ASSERT_FALSE(text.isEmpty());

  const QString text = report(w);
  if (const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR"); !dir.isEmpty())
    QFile::copy(QDir(jobs()).filePath("Site Report.txt"),
                QDir(dir).filePath(QStringLiteral("report_%1.txt").arg(c.name)));
  EXPECT_EQ(Captured(text, "  1 Office", R"(, (\S+) x (\S+) [^,]+, area (\S+) )"), size) << text.toStdString();
  EXPECT_EQ(Captured(text, "  1 Office", R"(\n    Maximum +(\S+) +(\S+) +(\S+) +(\S+) +(\S+)\n)"), maximum);
  EXPECT_EQ(Captured(text, "  1 Office", R"(\n    Minimum +(\S+) +(\S+) +(\S+) +- +(\S+)\n)"), minimum);
  EXPECT_EQ(Captured(text, "Valve 1", R"(size (\S+) .*\n  flow design (\S+), actual (\S+) .*; pressure drop (\S+) )"),
            valve);
}

INSTANTIATE_TEST_SUITE_P(EveryAirflowUnit, JobReportTest,
                         ::testing::Values(ReportCase{0, false, "Cfm"}, ReportCase{1, false, "LitresPerSecond"},
                                           ReportCase{2, false, "CubicMetresPerSecond"},
                                           ReportCase{3, false, "CubicMetresPerMinute"},
                                           ReportCase{0, true, "CfmCommaDecimals"},
                                           ReportCase{3, true, "CubicMetresPerMinuteCommaDecimals"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
