// The balancing core's number conversions in a process whose locale writes
// numbers with a decimal comma. The tests' main runs every test in C.UTF-8,
// and the system locale is read once per process, so these run here: the
// parent test (locale_test.cpp) starts this program with LC_ALL set to a
// comma-decimal locale and expects it to end with 0.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/tests/airbalance_fakes.h"
#include "balancing/core/tests/core_fixture.h"
#include "common/MCommonCEAPI.h"
#include "outside/jobs/job_store.h"
#include "outside/jobs/units_helper.h"
#include "outside/lonsim/vav_box.h"
#include "platform/format.h"
#include "platform/msgbox.h"
#include "platform/testing/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <clocale>

using namespace jobs;
using enum jobs::ValueCategory;
using namespace awbtest;
namespace vav = lonsim::vav;

namespace {

// The grouping character of the locale ("." in German, a narrow no-break space in French).
QString G() { return QLocale().groupSeparator(); }

}  // namespace

TEST(CommaLocale, RunsUnderACommaDecimalLocale) {
  EXPECT_EQ(QLocale().decimalPoint(), ",") << QLocale().name().toStdString();
  // The C library knows the locale too (scripts/setup.sh generates it).
  const char* c = std::setlocale(LC_NUMERIC, nullptr);
  EXPECT_STRNE(c, "C") << "the C library lacks " << qgetenv("LC_ALL").constData() << ": run scripts/setup.sh";
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

TEST(CommaLocale, DisplayTextsReadBackAsTheyWereShown) {
  awb::UseAWBStringTable();
  struct Case {
    long unitsCode;  // 0 cfm, 1 L/s, 2 m3/s, 3 m3/min
    ValueCategory category;
    QString display;
    const char* saved;
  } cases[] = {
      {0, Airflow, "1" + G() + "235", "582.855092105"},  // not 0.58 L/s
      {0, Airflow, "1,235", "0.582855092105"},
      {2, Airflow, "0,500", "500"},    // not 500000 L/s
      {0, AirDP, "0,250", "62.2705"},  // not 62270.5 Pa
      {1, Airflow, "1" + G() + "234,6", "1234.6"},
      {3, Airflow, "12,3", "205"},
      {0, Size, " 10,5 ", "26.67"},
      {0, Airflow, "---", ""},
      {0, Airflow, "", ""},
      {0, Airflow, "12 cfm", ""},
      {0, Airflow, "1,2,3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unitsCode << " " << c.category << " " << c.display.toStdString());
    auto units = UnitsFor(c.unitsCode == 0 ? JobIn(true) : JobIn(false, c.unitsCode - 1));
    EXPECT_EQ(units->FormatValueForSavedJob(c.category, c.display), c.saved);
  }
  // Saved values come out as display texts of the locale, which read back.
  auto m3s = UnitsFor(JobIn(false, 1));
  EXPECT_EQ(m3s->FormatValueForDisplay(Airflow, "1234.56"), "1,23456");
  EXPECT_EQ(m3s->FormatValueForSavedJob(Airflow, m3s->FormatValueForDisplay(Airflow, "1234.56")), "1234.56");
  EXPECT_EQ(m3s->FormatValueForDisplay(Airflow, "1234,56"), "");  // a saved text has one convention
  auto ip = UnitsFor(JobIn(true));
  EXPECT_EQ(ip->FormatValueForDisplay(AirDP, "62.2705"), "0,25");
  // What a grid or label shows, formatted with the locale's characters, reads back.
  auto ls = UnitsFor(JobIn(false));
  const QString shown = ls->DisplayFlowValue(true, true, 1234.6, AirflowUnits::LitresPerSecond);
  EXPECT_EQ(shown, "1" + G() + "235");
  EXPECT_EQ(ls->FormatValueForSavedJob(Airflow, shown), "1235");
  EXPECT_EQ(ls->DisplayFlowGain(true, 1.05), "1,050");
  EXPECT_EQ(cAWBUnits::FormatNumberForSavedJob(ls->DisplayFlowGain(true, 1.05)), "1.05");
  EXPECT_EQ(cAWBUnits::FormatNumberForSavedJob(ls->DisplayFlowOffset(true, -2.5)), "-2.5");
  EXPECT_EQ(cAWBUnits::FormatNumberForSavedJob("---"), "");
}

TEST(CommaLocale, SavedJobsKeepTheFixedConvention) {
  UnitsHelper helper;
  auto job = JobIn(false, 1);
  EXPECT_EQ(helper.ConvertValue(job, Airflow, "1234.56", false), "1.23456");
  EXPECT_EQ(helper.ConvertValue(job, Airflow, "0.5", true), "500");
  EXPECT_EQ(helper.ConvertValue(job, Airflow, "0,5", true), "");
  double v = 0;
  EXPECT_FALSE(UnitsHelper::ReadSavedNumber("1.235,5", v));

  const QString folder = platform::testing::MakeTempFolder("jobs");
  Job saved(folder);
  saved.Header()->setJobName("Nord");
  auto box = saved.Devices()->Add("0B0000000001", kMakerProgramId, "VAV", true, true);
  box->AirBalanceData()->setFlowGain(cAWBUnits::FormatNumberForSavedJob("1,050"));
  box->AirBalanceData()->setMaxDesignTotal(UnitsFor(JobIn(true))->FormatValueForSavedJob(Airflow, "1" + G() + "000"));
  ASSERT_TRUE(saved.Save());
  QFile file(saved.FilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.contains("\"FlowGain\":\"1.05\"")) << bytes.constData();
  EXPECT_TRUE(bytes.contains("\"MaxDesignTotal\":\"471.947443\"")) << bytes.constData();
  auto reopened = JobStore::Global().OpenJob("Nord", folder);
  EXPECT_EQ(reopened->Devices()->Item("0B0000000001")->AirBalanceData()->FlowGain(), "1.05");
}

TEST(CommaLocale, CodecTextsAreTheLocalesAndReadBack) {
  using namespace MCommonCEAPI;
  EXPECT_EQ(HexToPercent("0001", false), "0,005");
  EXPECT_EQ(HexToPercent("FEDD", false), "-1,455");
  EXPECT_EQ(MMain::HexToScaledValue("0834", false), "1,05");
  EXPECT_DOUBLE_EQ(TextValue("1" + G() + "234,5"), 1234.5);
  EXPECT_EQ(TextValue("1.5x"), 0);
  // The codecs that write to the device take "." whatever the locale.
  EXPECT_EQ(PercentToHex("50.5"), "2774");
  EXPECT_EQ(MMain::ScaledValueToHex("1.05"), "0834");
}

class CommaLocaleDevice : public CoreTest {};

TEST_F(CommaLocaleDevice, FlowsAndCalibrationLabels) {
  cAWBDevice d;
  d.setUnitConverter(UnitsFor(JobIn(false, 1)));  // m3/s
  d.setOnlineDevice(live(kBox));
  bool valid = false;
  EXPECT_DOUBLE_EQ(d.VAVMaxFlow(valid), 0.4);
  d.setVAVMaxFlow(valid, 0.35);
  EXPECT_TRUE(valid);
  EXPECT_DOUBLE_EQ(d.VAVMaxFlow(valid), 0.35);
  ASSERT_TRUE(d.DownloadSetpoints());
  auto& box = sim(kBox);
  EXPECT_EQ(box.configProperties[vav::FindConfigProperty(box, 0, 51)].value, vav::Flow(350));
  // The air-balancing window hands over its labels as shown.
  ASSERT_TRUE(d.DownloadCalibration("1,050", "-2,500"));
  EXPECT_EQ(box.configProperties[vav::FindConfigProperty(box, 0, 67)].value, QByteArray::fromHex("0834"));
  EXPECT_EQ(box.configProperties[vav::FindConfigProperty(box, 4, 30)].value, QByteArray::fromHex("FE0C"));
}

// The technician types the hood readings and the window shows the gain and
// offset with decimal commas; the box is calibrated all the same.
class CommaLocaleAirBalance : public AirBalanceFixture {
 protected:
  void calibrate(long units, int fan, int outlets) {
    open(units, fan);
    balance(outlets, fan == 2);
    EXPECT_TRUE(ab_->lblFlowGain.contains(',')) << ab_->lblFlowGain.toStdString();
    EXPECT_NEAR(vav::GainOf(box().configProperties[gainAt()].value), 1.1, 0.01);
    EXPECT_NEAR(vav::PercentOf(box().configProperties[offsetAt()].value), 5, 0.5);
    expectCalibrated();
    // The job keeps them in its own convention.
    double gain = 0;
    EXPECT_TRUE(UnitsHelper::ReadSavedNumber(data().FlowGain(), gain)) << data().FlowGain().toStdString();
    EXPECT_NEAR(gain, 1.1, 0.01);
  }
};

TEST_F(CommaLocaleAirBalance, ASeriesBoxInCubicMetresPerSecond) { calibrate(2, 2, 1); }
TEST_F(CommaLocaleAirBalance, TwoOutletsInCubicMetresPerMinute) { calibrate(3, 1, 2); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  platform::testing::IsolateEnvironment();
  QCoreApplication app(argc, argv);  // takes the environment's locale for the C library too
  platform::SetRealBoxes(platform::testing::AnswerUnexpectedBox, nullptr);
  const int result = RUN_ALL_TESTS();
  platform::SetRealBoxes(nullptr, nullptr);
  return result;
}
