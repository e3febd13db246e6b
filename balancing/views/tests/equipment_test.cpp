// The main window's Equipment tab offscreen on the demo site: a live VAV box
// shown in the job's units and refreshed every 10 seconds, the setpoint
// checks and rules, setpoints sent and read back from the box, and a box
// that stops answering.
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/tests/fake_views.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/accessible_names.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/link/link_device.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/controls/flex_grid.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using awbtest::FakeTree;
using helpers::RegistryHelper;
using platform::testing::PostClick;

constexpr const char* kBox = "05C1A2000101";  // VAV-101 of the demo site
const QString kLostTitle = QStringLiteral("Device Stopped Communicating Error");

class EquipmentTest : public awbtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    helpers::LonTalkSettings settings;
    settings.setNetworkInterface("LON1");
    settings.setDomainID("");
    // The window's tree load makes the test's tree.
    AWBViews views = CurrentAWBViews();
    views.createTree = [this](IAWBMain&) { return tree_; };
    SetAWBViews(std::move(views));
  }
  void TearDown() override {
    WindowTest::TearDown();
    lonsim::Network::SetCurrent(nullptr);
  }

  // The demo site, VAV-101 with the faults given.
  void useDemoSite(const QJsonObject& boxFaults = {}) {
    QFile file(QStringLiteral(PALIX_DEMO_NETWORK));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray devices = doc["devices"].toArray();
    for (int i = 0; i < devices.size(); ++i) {
      QJsonObject d = devices[i].toObject();
      if (d["neuronId"].toString() == kBox && !boxFaults.isEmpty()) d["faults"] = boxFaults;
      devices[i] = d;
    }
    doc["devices"] = devices;
    network_ = lonsim::Network::FromBytes(QJsonDocument(doc).toJson(), "demo site");
    lonsim::Network::SetCurrent(network_);
  }

  // Opens a cfm job in the window; its tree load opens the link and records
  // the demo site's devices in the job.
  fAWBMain* openSite() {
    QDir().mkpath(QDir(data_).filePath("Palix AWB"));
    QFile f(QDir(data_).filePath("Palix AWB/Site.awb"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"format":"PalixAWB job","version":1,"header":{"JobName":"Site","EnglishUnits":true}})");
    f.close();
    return awbtest::OpenSavedJobWindow(clock_);
  }
  // A click on VAV-101's node in the tree.
  void selectBox(bool online = true) {
    tree_->type = AWBNodeType::VAVDevice;
    tree_->selectedOnline = online;
    tree_->NodeClicked.raise(AWBNodeType::VAVDevice, online ? network_->findDevice(kBox)->deviceId : QString(kBox),
                             online);
  }
  // The box's setpoints in L/s: minimum, maximum, heating minimum, heating maximum.
  QList<long> boxSetpoints() {
    cAWBDevice d;
    auto job = std::make_shared<jobs::Job>("unused");
    job->Header()->setEnglishUnits(false);
    job->Header()->setSIUnits(true);
    auto units = std::make_shared<cAWBUnits>();
    units->Init(job);
    d.setUnitConverter(units);
    d.setOnlineDevice(std::make_shared<linksvc::LinkDevice>(network_, kBox));
    bool v = false;
    return {std::lround(d.VAVMinFlow(v)), std::lround(d.VAVMaxFlow(v)), std::lround(d.VAVMinHeatFlow(v)),
            std::lround(d.VAVMaxHeatFlow(v))};
  }
  static QStringList Setpoints(fAWBMain* m) {
    return {m->txtMinFlow->text(), m->txtMaxFlow->text(), m->lblNomFlow->text(), m->txtMinHeatFlow->text(),
            m->txtMaxHeatFlow->text()};
  }
  static void Leave(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
  }
  static void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
  }

  platform::ScopedVirtualClock clock_;
  platform::testing::ScriptedBoxes boxes_;
  std::shared_ptr<lonsim::Network> network_;
  std::shared_ptr<FakeTree> tree_ = std::make_shared<FakeTree>(AWBNodeType::Root);
};

TEST_F(EquipmentTest, ALiveBoxShowsItsFlowsInTheJobsUnitsRefreshedEveryTenSeconds) {
  useDemoSite();
  fAWBMain* main = openSite();
  ASSERT_NE(main, nullptr);
  selectBox();
  EXPECT_EQ(main->ssTabMain->currentIndex(), 2);
  EXPECT_EQ(main->lblUnitValue->text(), "VAV-101");
  EXPECT_EQ(main->lblNIDValue->text(), "05-C1-A2-00-01-01");
  for (int i : {0, 1, 2, 3, 4, 5, 7}) EXPECT_EQ(main->lblVAVUnits[i]->text(), "cfm") << i;
  // 100, 400, 425, 150 and 300 L/s.
  EXPECT_EQ(Setpoints(main), (QStringList{"212", "848", "901", "318", "636"}));
  EXPECT_TRUE(main->fraFlowSetpoints->isVisible());
  EXPECT_TRUE(main->fraFlowSetpoints->isEnabled());
  EXPECT_TRUE(main->cmdAirBalance->isVisible() && main->cmdAirBalance->isEnabled());
  EXPECT_FALSE(main->fraOutlets->isVisible());
  EXPECT_TRUE(main->tmrAirflow.Enabled());
  EXPECT_EQ(main->Beeps(), 0);
  EXPECT_EQ(common::names::NameRuleBreaches(main), QStringList{});
  Grab(main, "equipment_tab.png");
  main->setShowResultsGrid(true);  // as the manager does for a box with stored outlets
  EXPECT_TRUE(main->fraOutlets->isVisible());
  Grab(main, "equipment_results.png");
  main->setShowResultsGrid(false);

  // New setpoints sent: the box holds them, and its airflow follows them,
  // which the tab shows at the next 10-second tick and not before.
  main->txtMinFlow->setText("300");
  main->txtMaxFlow->setText("800");
  const QString before = main->lblAirFlowValue->text();
  main->cmdDownload->click();
  EXPECT_EQ(boxSetpoints(), (QList<long>{142, 378, 150, 300}));
  EXPECT_TRUE(main->tmrAirflow.Enabled());
  clock_->RunFor(9900);
  EXPECT_EQ(main->lblAirFlowValue->text(), before);
  clock_->RunFor(100);
  const QString after = main->lblAirFlowValue->text();
  EXPECT_NE(after, before);
  double dAfter = 0;
  EXPECT_TRUE(MCommonCEAPI::ReadDisplayNumber(after, dAfter));

  // A refused text disables Save; filling the tab again leaves that as it
  // is and stays silent, Revert to Saved reads the box again and runs the
  // checks.
  main->txtMaxHeatFlow->setText("30,000");
  EXPECT_EQ(main->Beeps(), 1);
  EXPECT_FALSE(main->cmdDownload->isEnabled());
  selectBox();
  EXPECT_EQ(main->Beeps(), 1);
  EXPECT_FALSE(main->cmdDownload->isEnabled());
  main->txtMaxHeatFlow->setText("30,000");
  EXPECT_EQ(main->Beeps(), 2);
  {
    // The boxes change beside the button: what they hold now is said, once.
    platform::testing::AccessibleEvents events;
    main->cmdUpload->click();
    EXPECT_EQ(events.announcements(), QStringList{"Revert to Saved: Minimum Airflow 301 cfm, Maximum Airflow 801 cfm, "
                                                  "Minimum Heating Flow 318 cfm, Maximum Heating Flow 636 cfm"});
  }
  EXPECT_EQ(Setpoints(main), (QStringList{"301", "801", "901", "318", "636"}));
  EXPECT_EQ(main->Beeps(), 2);
  EXPECT_TRUE(main->cmdDownload->isEnabled());

  // Offline, the same box shows "---" for every flow and no refresh runs.
  selectBox(false);
  EXPECT_EQ(Setpoints(main), QStringList(5, "---"));
  EXPECT_EQ(main->lblAirFlowValue->text(), "---");
  EXPECT_FALSE(main->fraFlowSetpoints->isEnabled());
  EXPECT_TRUE(main->fraFlowSetpoints->isVisible());
  EXPECT_FALSE(main->tmrAirflow.Enabled());

  // Another device: its name, no flows, no setpoint frame.
  tree_->type = AWBNodeType::OtherDevice;
  tree_->NodeClicked.raise(AWBNodeType::OtherDevice, "0B2200A10001", false);
  EXPECT_EQ(main->lblUnitValue->text(), "Corridor sensor");  // its location, as the link shows it
  EXPECT_EQ(Setpoints(main), QStringList(5, ""));
  EXPECT_FALSE(main->fraFlowSetpoints->isVisible());
  EXPECT_FALSE(main->cmdAirBalance->isVisible());
  // The results frame shows for a VAV box only, whatever the flag.
  main->setShowResultsGrid(true);
  main->setVAVTabData(false, true, jobs::AirflowUnits::Cfm, "cfm", nullptr);
  EXPECT_FALSE(main->fraOutlets->isVisible());
}

TEST_F(EquipmentTest, ASetpointOutsideTheBoxRangeIsRefusedWhileTypedAndWhenLeft) {
  useDemoSite();
  fAWBMain* main = openSite();
  ASSERT_NE(main, nullptr);
  selectBox();
  struct Case {
    const char* text;
    bool valid;
  };
  // 10000 L/s is 21,189 cfm.
  for (const Case c : {Case{"0", true}, Case{"21,186", true}, Case{"1200", true}, Case{"21,200", false},
                       Case{"-1", false}, Case{"", false}, Case{"abc", false}}) {
    SCOPED_TRACE(c.text);
    const long beeps = main->Beeps();
    main->txtMinHeatFlow->setText(c.text);
    EXPECT_EQ(main->cmdDownload->isEnabled(), c.valid);
    EXPECT_EQ(main->Beeps(), beeps + (c.valid ? 0 : 1));
    if (!c.valid)
      boxes_.expect("Setpoint Out of Range", MMain::LoadResText(3027)).buttons(platform::mb::OKOnly).icon(0);
    Leave(main->txtMinHeatFlow);
    EXPECT_EQ(boxes_.remaining(), 0);
    if (!c.valid) {
      EXPECT_EQ(main->focusWidget(), main->txtMinHeatFlow);
      EXPECT_EQ(main->txtMinHeatFlow->selectedText(), c.text);
    }
  }
}

TEST_F(EquipmentTest, BrokenRulesAreListedInOneMessageAndNothingIsSent) {
  useDemoSite();
  fAWBMain* main = openSite();
  ASSERT_NE(main, nullptr);
  selectBox();
  const QList<long> onBox = boxSetpoints();
  const QString rules = MMain::LoadResText(3031);
  struct Case {
    QStringList texts;  // minimum, maximum, heating minimum, heating maximum
    QString nominal;    // as the tab shows it
    QStringList broken;
    QLineEdit* focus;
  };
  const Case cases[] = {
      {{"900", "848", "700", "636"}, "901", {MMain::LoadResText(3032), MMain::LoadResText(3034)}, main->txtMaxHeatFlow},
      {{"212", "950", "318", "636"}, "901", {MMain::LoadResText(3033)}, main->txtMaxFlow},
      // A nominal flow the box does not hold within range shows as "---":
      // the rule it takes part in is broken, not the program.
      {{"212", "848", "318", "636"}, "---", {MMain::LoadResText(3033)}, main->txtMaxFlow},
  };
  for (const Case& c : cases) {
    main->txtMinFlow->setText(c.texts[0]);
    main->txtMaxFlow->setText(c.texts[1]);
    main->txtMinHeatFlow->setText(c.texts[2]);
    main->txtMaxHeatFlow->setText(c.texts[3]);
    main->lblNomFlow->setText(c.nominal);
    boxes_.expect("Setpoints Rules Error", rules + c.broken.join('\n')).buttons(platform::mb::OKOnly).icon(0);
    main->cmdDownload->click();
    EXPECT_EQ(boxes_.remaining(), 0);
    EXPECT_EQ(main->focusWidget(), c.focus);
    EXPECT_EQ(c.focus->selectedText(), c.focus->text());
    EXPECT_TRUE(main->tmrAirflow.Enabled());
  }
  EXPECT_EQ(boxSetpoints(), onBox);
}

TEST_F(EquipmentTest, ABoxThatStopsAnsweringShowsOneMessageWhileItIsOpen) {
  // VAV-101 stops answering two minutes into the run.
  useDemoSite(QJsonObject{{"stopsAnswering", QJsonObject{{"when", "after"}, {"afterSeconds", 120}}}});
  fAWBMain* main = openSite();
  ASSERT_NE(main, nullptr);
  selectBox();
  ASSERT_TRUE(main->tmrAirflow.Enabled());
  const QString shown = main->lblAirFlowValue->text();

  // The technician leaves each message open for 35 seconds.
  const QString lost = MMain::LoadResText(3079).replace('|', "05-C1-A2-00-01-01");
  QList<std::int64_t> opened;
  int open = 0;
  int stacked = 0;
  auto previous = platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& box) {
    EXPECT_EQ(box.title, kLostTitle);
    EXPECT_EQ(box.text, lost);
    if (open > 0) ++stacked;
    opened << platform::CurrentClock().elapsedMs();
    if (opened.size() > 2) {  // more than the test waits for: stop the refresh
      main->tmrAirflow.setEnabled(false);
      return platform::mr::OK;
    }
    ++open;
    clock_->RunFor(35 * 1000);
    --open;
    return platform::mr::OK;
  });
  clock_->RunUntil([&] { return opened.size() == 2; }, 300 * 1000);
  platform::SetMessageBoxResponder(previous);
  ASSERT_GE(opened.size(), 2);
  EXPECT_EQ(stacked, 0);
  // The next message comes a whole refresh after the first was closed.
  // (35 s open, 10 s to the next tick, and the probes' own time on the channel).
  EXPECT_GE(opened[1] - opened[0], 45 * 1000);
  EXPECT_LT(opened[1] - opened[0], 47 * 1000);
  EXPECT_EQ(main->lblAirFlowValue->text(), shown);  // a failed refresh leaves the value

  // Sending to the silent box: the manager's message and the tab's own.
  boxes_.expect(kLostTitle, lost);
  boxes_.expect(kLostTitle, lost);
  main->cmdDownload->click();
  EXPECT_EQ(boxes_.remaining(), 0);
  main->close();
}

}  // namespace
