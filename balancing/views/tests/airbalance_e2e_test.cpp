// Air balancing from end to end offscreen: the real main window on a job
// holding lonsim's VAV box, whose airflow sensor has a hidden gain and
// offset error; the technician starts air balancing on the Equipment tab,
// chooses the outlets in the set-up dialog, drives the box to maximum and
// minimum in the air-balancing window, types the hood readings into its
// grid, calculates and saves the calibration, checks the box at both points
// and resets it. In a job of every airflow unit, and with comma decimals.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_strings.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/cAWBUnits.h"
#include "balancing/core/tests/core_fixture.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fAirBalance.h"
#include "balancing/views/tests/window_fixture.h"
#include "common/MCommonCEAPI.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"
#include "outside/lonsim/vav_box.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/tree_view.h"
#include "platform/format.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/real_modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using controls::FlexGrid;
using helpers::RegistryHelper;
using platform::testing::PostClick;
namespace vav = lonsim::vav;

struct RunCase {
  long units;  // 0 cfm, 1 L/s, 2 m3/s, 3 m3/min
  int fan;     // the box's fan configuration: 0 none, 1 parallel, 2 series
  int outlets;
  bool commaDecimals;
  const char* name;
};

class AirBalanceEndToEnd : public awbtest::WindowTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    helpers::LonTalkSettings settings;
    settings.setNetworkInterface("LON1");
    settings.setDomainID("");
  }
  void TearDown() override {
    WindowTest::TearDown();
    linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
    QLocale::setDefault(locale_);
  }

  // lonsim's box alone on the link, with the fan configuration given, in a
  // job of the units given; the window open on it after its tree load.
  fAWBMain* openJob(const RunCase& c) {
    QJsonArray devices = awbtest::Devices();
    QJsonObject box = devices[0].toObject();
    QJsonObject flows = box["vav"].toObject();
    flows["fanConfig"] = c.fan;
    box["vav"] = flows;
    network_ = awbtest::UseNetwork(QJsonArray{box});
    const QString jobs = QDir(data_).filePath("Palix AWB");
    QDir().mkpath(jobs);
    QFile f(QDir(jobs).filePath("J.awb"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const QJsonObject header{{"JobName", "J"},
                             {"EnglishUnits", c.units == 0},
                             {"SIUnits", c.units != 0},
                             {"SIAirflowUnits", c.units == 0 ? 0 : static_cast<int>(c.units - 1)}};
    const QJsonObject device{{"NeuronID", awbtest::kBox},
                             {"ProgramID", awbtest::kMakerProgramId},
                             {"DeviceName", "VAV-101"},
                             {"IsVAV", true}};
    f.write(QJsonDocument(QJsonObject{{"format", "PalixAWB job"},
                                      {"version", 1},
                                      {"header", header},
                                      {"devices", QJsonArray{device}}})
                .toJson());
    f.close();
    return awbtest::OpenSavedJobWindow(clock_);
  }
  // The technician clicks the box's node in the tree (it is online).
  static void SelectBox(fAWBMain* main) {
    ASSERT_TRUE(main->treMain->Tag(QStringLiteral("kDV_") + awbtest::kBox).startsWith("VON"));
    awbtest::SelectDevice(main, awbtest::kBox);
  }

  lonsim::Device& box() { return *network_->editDevice(awbtest::kBox); }
  vav::Reading now() { return vav::Evaluate(box(), platform::CurrentClock().elapsedMs()); }
  double gain() {
    return vav::GainOf(box().configProperties[vav::FindConfigProperty(box(), 0, vav::code::FlowGain)].value);
  }
  double offset() {
    return vav::PercentOf(
        box().configProperties[vav::FindConfigProperty(box(), vav::kOffsetScope, vav::kOffsetType)].value);
  }

  // A flow in L/s as a hood shows it in the job's units, in the locale's decimals.
  QString hood(double flowLs) const {
    return platform::Format(flowLs / perDisplay_, cAWBUnits::GetFlowFormat(units_), true);
  }
  // The input grid's row whose first text column reads text (or whose row header does).
  static long RowOf(FlexGrid* g, const QString& text, long col = 1) {
    for (long r = g->FixedRows(); r < g->Rows(); ++r)
      if (g->TextMatrix(r, col) == text) return r;
    return -1;
  }
  // A technician's edit of a cell: F2, the text typed, Enter.
  static void Type(FlexGrid* g, long row, long col, const QString& text) {
    g->setFocus(Qt::OtherFocusReason);
    g->setRow(row);
    g->setCol(col);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  }
  // The hood readings of a column: the primary row of a series box, else
  // the airflow shared out over the outlets.
  void enterHood(FlexGrid* g, long col, const RunCase& c) {
    const double flow = now().actualFlow;
    if (c.fan == 2) {
      Type(g, RowOf(g, "Primary"), col, hood(flow));
      return;
    }
    for (int i = 1; i <= c.outlets; ++i) Type(g, RowOf(g, QString::number(i), 0), col, hood(flow / c.outlets));
  }
  static void Grab(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(name));
  }

  QLocale locale_;  // the process's, set again afterwards
  platform::ScopedVirtualClock clock_;
  platform::testing::ScriptedBoxes boxes_;
  std::shared_ptr<lonsim::Network> network_;
  double perDisplay_ = 1;
  jobs::AirflowUnits units_ = jobs::AirflowUnits::Cfm;
};

TEST_P(AirBalanceEndToEnd, TheBoxReadsWhatTheHoodReadsAtBothPointsAfterTheRun) {
  const RunCase c = GetParam();
  if (c.commaDecimals) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  fAWBMain* main = openJob(c);
  ASSERT_NE(main, nullptr);
  SelectBox(main);
  ASSERT_EQ(main->ssTabMain->currentIndex(), 2);
  ASSERT_TRUE(main->cmdAirBalance->isVisible() && main->cmdAirBalance->isEnabled());
  units_ = static_cast<jobs::AirflowUnits>(c.units);
  perDisplay_ = jobs::UnitOf(jobs::ValueCategory::Airflow, units_).savedPerUnit;
  ASSERT_EQ(gain(), 1.0);  // uncalibrated: the factory gain

  struct Seen {
    QString setupTitle, windowTitle, gain, sensorAtMax, sensorVerified, hoodVerified, refusedCell = "?";
    bool calcEnabled = false, saveEnabled = false, refusedEditing = false;
    double reportedAtMax = 0, actualAtMax = 0, reportedAtMin = 0, actualAtMin = 0;
    vav::AirCommand overrideAfterNormal = vav::air::Maximum;
  } seen;
  fAirBalance* window = nullptr;
  const auto sensor = [&](long col) {
    FlexGrid* g = window->fgABInput;
    return g->TextMatrix(RowOf(g, "Sensor"), col);
  };
  // The hood's row: the primary row of a series box, else the Total row or the only outlet.
  const auto hoodShown = [&](long col) {
    FlexGrid* g = window->fgABInput;
    const long row = c.fan == 2 ? RowOf(g, "Primary") : c.outlets > 1 ? RowOf(g, "Total") : RowOf(g, "1", 0);
    return g->TextMatrix(row, col);
  };
  {
    platform::testing::RealModalLoop loop;
    // The set-up dialog: the box's fan configuration preset, the outlets chosen.
    loop.then([&](QWidget* setup) {
          seen.setupTitle = setup->windowTitle();
          setup->findChild<QLineEdit*>("txtOutlets")->setText(QString::number(c.outlets));
          PostClick(setup, "cmdOKCancelHelp0");
        })
        // The air-balancing window: the design airflow of each outlet, then
        // drive to maximum and the hood readings.
        .then([&](QWidget* shown) {
          window = dynamic_cast<fAirBalance*>(shown);
          ASSERT_NE(window, nullptr);
          QApplication::setActiveWindow(shown);
          seen.windowTitle = shown->windowTitle();
          // Over 10,000 L/s in the job's units is refused, and stays in the editor.
          FlexGrid* g = window->fgABInput;
          boxes_.expect(MMain::LoadResText(3046), MMain::LoadResText(3047)).buttons(platform::mb::OKOnly).icon(0);
          Type(g, RowOf(g, "1", 0), 9, hood(10050));
          seen.refusedEditing = g->isEditing();
          seen.refusedCell = g->TextMatrix(RowOf(g, "1", 0), 9);
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
          for (int i = 1; i <= c.outlets; ++i)
            Type(window->fgABInput, RowOf(window->fgABInput, QString::number(i), 0), 9, hood(400.0 / c.outlets));
          PostClick(shown, "cmdAction0");
        })
        .then([&](QWidget*) {
          EXPECT_EQ(now().airOverride, vav::air::Maximum);
          EXPECT_FALSE(window->fgABInput->ColHidden(10));
          enterHood(window->fgABInput, 10, c);
          seen.sensorAtMax = sensor(10);
          PostClick(window, "cmdAction1");
        })
        .then([&](QWidget*) {
          EXPECT_EQ(now().airOverride, vav::air::Minimum);
          enterHood(window->fgABInput, 14, c);
          seen.calcEnabled = window->cmdAction[2]->isEnabled();
          Grab(window, QStringLiteral("air_balance_run_%1.png").arg(c.name));
          PostClick(window, "cmdAction2");
        })
        .then([&](QWidget*) {
          seen.gain = window->lblFlowGain->text();
          seen.saveEnabled = window->cmdAction[3]->isEnabled();
          PostClick(window, "cmdAction3");
        })
        // The verification steps: at maximum the hood readings again, beside
        // the box's own; then minimum.
        .then([&](QWidget*) { PostClick(window, "cmdAction4"); })
        .then([&](QWidget*) {
          const vav::Reading r = now();
          seen.reportedAtMax = r.reportedFlow, seen.actualAtMax = r.actualFlow;
          enterHood(window->fgABInput, 11, c);
          seen.sensorVerified = sensor(11);
          seen.hoodVerified = hoodShown(11);
          PostClick(window, "cmdAction5");
        })
        .then([&](QWidget*) {
          const vav::Reading r = now();
          seen.reportedAtMin = r.reportedFlow, seen.actualAtMin = r.actualFlow;
          Grab(window, QStringLiteral("air_balance_calibrated_%1.png").arg(c.name));
          PostClick(window, "cmdAction6");
        })
        .then([&](QWidget*) {
          seen.overrideAfterNormal = now().airOverride;
          PostClick(window, "cmdOKCancelHelp1");
        });
    main->cmdAirBalance->click();
    EXPECT_FALSE(loop.closedAfterSteps());
  }
  EXPECT_EQ(boxes_.remaining(), 0);

  // The box is named as the link names it: by its location.
  EXPECT_EQ(seen.setupTitle, "Air Balancing Setup - Room 101");
  EXPECT_TRUE(seen.windowTitle.endsWith(" - Room 101"));
  EXPECT_TRUE(seen.refusedEditing);
  EXPECT_EQ(seen.refusedCell, "");
  EXPECT_FALSE(seen.sensorAtMax.isEmpty());
  EXPECT_TRUE(seen.calcEnabled);
  EXPECT_TRUE(seen.saveEnabled);
  // lonsim's box hides a gain of 1.1 and an offset of 5 %: the fit finds
  // them and the box now holds them.
  double shownGain = 0;
  ASSERT_TRUE(MCommonCEAPI::ReadDisplayNumber(seen.gain, shownGain)) << seen.gain.toStdString();
  EXPECT_NEAR(shownGain, 1.1, 0.01);
  EXPECT_NEAR(gain(), 1.1, 0.01);
  EXPECT_NEAR(offset(), 5, 0.5);
  // It reports what the hood reads, at both points, in the window's grid as well.
  EXPECT_NEAR(seen.reportedAtMax, seen.actualAtMax, 0.02 * seen.actualAtMax);
  EXPECT_NEAR(seen.reportedAtMin, seen.actualAtMin, 0.02 * seen.actualAtMin);
  double sensorVerified = 0, hoodVerified = 0;
  ASSERT_TRUE(MCommonCEAPI::ReadDisplayNumber(seen.sensorVerified, sensorVerified))
      << seen.sensorVerified.toStdString();
  ASSERT_TRUE(MCommonCEAPI::ReadDisplayNumber(seen.hoodVerified, hoodVerified)) << seen.hoodVerified.toStdString();
  EXPECT_NEAR(sensorVerified, hoodVerified, 0.02 * hoodVerified);
  EXPECT_EQ(seen.overrideAfterNormal, vav::air::Normal);
  // The Equipment tab: the results grid, the design airflow and the box's
  // calibrated airflow as its percent.
  EXPECT_TRUE(main->fraOutlets->isVisible());
  double design = 0, percent = 0;
  ASSERT_TRUE(MCommonCEAPI::ReadDisplayNumber(main->lblDesignAirFlowVal->text(), design));
  EXPECT_NEAR(design * perDisplay_, 400, 0.01 * 400);
  ASSERT_TRUE(MCommonCEAPI::ReadDisplayNumber(main->lblPctDesignFlowVal->text(), percent))
      << main->lblPctDesignFlowVal->text().toStdString();
  EXPECT_NEAR(percent, 100, 2);
  const auto job = main->AppMgr()->CurrentJob();
  const auto data = job->Devices()->Item(awbtest::kBox)->AirBalanceData();
  double savedGain = 0;
  EXPECT_TRUE(jobs::UnitsHelper::ReadSavedNumber(data->FlowGain(), savedGain)) << data->FlowGain().toStdString();
  EXPECT_NEAR(savedGain, 1.1, 0.01);
  EXPECT_EQ(data->Outlets()->Count(), c.outlets);
  EXPECT_EQ(data->FanConfig(), c.fan);

  // Started again: the stored readings are back in the window, its drive
  // buttons offer to clear them; reset, confirmed, returns the box to its
  // factory calibration and empties the readings.
  struct Again {
    QString sensorLoaded, clearCaption, minimumVerifyCaption, readingsAfterReset = "?";
    bool columnsHidden = false, calcAfterReset = true;
  } again;
  {
    platform::testing::RealModalLoop loop;
    loop.then([&](QWidget* setup) { PostClick(setup, "cmdOKCancelHelp0"); })
        .then([&](QWidget* shown) {
          QApplication::setActiveWindow(shown);
          again.sensorLoaded = sensor(10);
          again.clearCaption = window->cmdAction[0]->text();
          again.minimumVerifyCaption = window->cmdAction[5]->text();
          Grab(shown, QStringLiteral("air_balance_reopened_%1.png").arg(c.name));
          boxes_.expect(MMain::LoadResText(3052), MMain::LoadResText(3053))
              .buttons(platform::mb::YesNo)
              .defaultButton(2)
              .answer(platform::mr::Yes);
          PostClick(shown, "cmdResetScreen");
        })
        .then([&](QWidget*) {
          again.readingsAfterReset = sensor(10) + sensor(11) + sensor(14) + hoodShown(10) + hoodShown(14);
          again.columnsHidden = window->fgABInput->ColHidden(10) && window->fgABInput->ColHidden(14);
          again.calcAfterReset = window->cmdAction[2]->isEnabled();
          PostClick(window, "cmdOKCancelHelp1");
        });
    main->cmdAirBalance->click();
    EXPECT_FALSE(loop.closedAfterSteps());
  }
  EXPECT_EQ(boxes_.remaining(), 0);
  // (The grid keeps the stored reading unrounded; its column format rounds what it shows.)
  double loaded = 0, atMax = 0;
  ASSERT_TRUE(MCommonCEAPI::ReadDisplayNumber(again.sensorLoaded, loaded)) << again.sensorLoaded.toStdString();
  ASSERT_TRUE(MCommonCEAPI::ReadDisplayNumber(seen.sensorAtMax, atMax));
  EXPECT_NEAR(loaded, atMax, 0.005 * atMax);
  EXPECT_EQ(again.clearCaption, MMain::LoadResText(526));  // "Clear Maximum Values"
  // The minimum was driven to for verification but nothing was typed: it is a drive again.
  EXPECT_EQ(again.minimumVerifyCaption, MMain::LoadResText(510));
  EXPECT_EQ(gain(), 1.0);
  EXPECT_EQ(offset(), 0.0);
  EXPECT_EQ(now().airOverride, vav::air::Normal);
  EXPECT_EQ(again.readingsAfterReset, "");
  // (A series box's reading columns stay open: its Sensor row, which lies
  // among the rows whose texts keep a column shown, empties last.)
  if (c.fan != 2) {
    EXPECT_TRUE(again.columnsHidden);
  }
  EXPECT_FALSE(again.calcAfterReset);
  // The job keeps the box's set-up and its design, with the calibration reset, saved.
  EXPECT_EQ(data->FlowGain() + "|" + data->FlowOffset(), "1|0");
  EXPECT_EQ(data->MaxSensorInitial() + data->MinSensorInitial() + data->MaxSensorCalibrated(), "");
  EXPECT_EQ(data->Outlets()->Count(), c.outlets);
  EXPECT_FALSE(data->Outlets()->Item(1)->MaxDesign().isEmpty());
  QFile saved(QDir(data_).filePath("Palix AWB/J.awb"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString(saved.readAll()).remove(' ').contains(R"("FlowGain":"1")"));
}

INSTANTIATE_TEST_SUITE_P(EveryAirflowUnit, AirBalanceEndToEnd,
                         testing::Values(RunCase{0, 2, 1, false, "cfm"}, RunCase{1, 0, 2, false, "Ls"},
                                         RunCase{2, 1, 1, false, "m3s"}, RunCase{3, 2, 3, false, "m3min"},
                                         RunCase{2, 0, 2, true, "m3s_comma"}),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
