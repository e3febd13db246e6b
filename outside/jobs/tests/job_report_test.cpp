// The job report's page: every line within 80 characters, whatever the job holds.
#include "outside/jobs/job_file.h"
#include "outside/jobs/job_model.h"
#include "platform/testing/test_env.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace jobs;

namespace {

// A job with one box, one outlet and one valve whose values are all text.
std::shared_ptr<Job> JobHolding(const QString& value, const QString& text) {
  auto job = std::make_shared<Job>(platform::testing::MakeTempFolder("report"));
  JobHeader& h = *job->Header();
  h.setJobName(text);
  h.setAddress1(text);
  h.setDescription(text);
  h.setEnglishUnits(true);
  auto box = job->Devices()->Add("05C1A2000101", "99F3A75202030410", text, true, true);
  job->Devices()->Add("05C1A2000102", "8000010A12030401", text, false, false);
  job->Groups()->Add(text)->AddDevice(box);
  AirBalanceData& ab = *box->AirBalanceData();
  ab.setFanConfig(2);
  ab.setFlowGain(value);
  ab.setMaxDesignTotal(value);
  ab.setMinHoodCalibrated(value);
  ab.PrimaryAir()->setMaxDesign(value);
  ab.PrimaryAir()->setMaxDP(value);
  ab.Outlets()->setCount(1);
  Outlet& outlet = *ab.Outlets()->Item(1);
  outlet.setLocation(text);
  outlet.setLength(value);
  outlet.setKFactor(value);
  outlet.setMaxCalibrated(value);
  outlet.setMaxVelocity(value);
  job->WaterData()->setValveCount(1);
  WaterValve& valve = *job->WaterData()->Item(1);
  valve.setLocation(text);
  valve.setSize(value);
  valve.setDesignFlow(value);
  valve.setPressure(value);
  return job;
}

}  // namespace

TEST(JobReport, EveryLineKeepsItsEightyCharactersAndItsColumnsApart) {
  const QString words = QStringList(30, QStringLiteral("Mezzanine")).join(' ');
  struct Case {
    QString value;
    QString text;
    const char* cell;  // what a 12-wide column shows of the value
  } cases[] = {
      {"1e300", "North Wing", "  2.119e+300"},  // 1e300 L/s in cfm
      {"-1e300", "North Wing", " -2.119e+300"},
      {"NaN", QString(200, 'W'), "         NaN"},
      {"123456789012345678901234567890abc", words, " 1234567890~"},
      {"4.7", QString(120, QChar(0x00E9)), "          10"},  // a value that fits is as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    const QString report = JobReportText(*JobHolding(c.value, c.text));
    for (const QString& line : report.split('\n')) EXPECT_LE(line.size(), 80) << line.toStdString();
    // The box's airflow row: the first cell and five columns of 12.
    const QStringList lines = report.split('\n');
    const auto maximum =
        std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("  Maximum"); });
    ASSERT_NE(maximum, lines.end());
    EXPECT_EQ(maximum->size(), 2 + 18 + 5 * 12) << maximum->toStdString();
    EXPECT_EQ(maximum->mid(20, 12).toStdString(), c.cell);
    // Long texts go on in lines of their own, nothing of them lost.
    const QString flat = QString(report).remove('\n').remove(' ');
    EXPECT_TRUE(flat.contains(QString(c.text).remove(' '))) << report.toStdString();
  }
}
