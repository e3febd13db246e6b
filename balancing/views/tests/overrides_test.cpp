// The Overrides tab offscreen on the simulated network: the window, its
// overrides manager and the application manager with a live link, the
// overrides and releases read back from the boxes themselves.
#include "balancing/core/tests/core_fixture.h"
#include "balancing/core/tests/fake_views.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/cAWBOverrides.h"
#include "balancing/views/caption_fit.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "common/windows/accessible_names.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/vav_box.h"
#include "platform/clock.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/tree_view.h"
#include "platform/testing/widgets/accessible_events.h"

#include <QAccessible>
#include <QAccessibleTableCellInterface>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QTest>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using namespace awbtest;
namespace vav = lonsim::vav;

// Four boxes on the link; the job also knows the fifth, which is not there.
const char* const kA = "0B0000000011";  // North
const char* const kB = "0B0000000012";  // North
const char* const kC = "0B0000000013";  // South
const char* const kD = "0B0000000014";  // North, but not found on the link when it was added
const char* const kGone = "0B0000000015";
const char* const kPlainDevice = "0B0000000016";  // on the link, without override variables, not in the job

constexpr int kAir = 16, kWater = 15, kFan = 10;

QJsonArray Boxes() {
  const QJsonObject box{{"nominalFlow", 425}, {"minFlow", 100}, {"maxFlow", 400}, {"fanConfig", 2}, {"responseMs", 0}};
  QJsonArray devices;
  // Named as the job names them (a box's name is its location on the link).
  const std::pair<const char*, const char*> named[] = {{kA, "VAV-A"}, {kB, "VAV-B"}, {kC, "VAV-C"}, {kD, "VAV-D"}};
  for (const auto& [id, name] : named)
    devices.append(QJsonObject{{"neuronId", id}, {"programId", kMakerProgramId}, {"name", name}, {"vav", box}});
  devices.append(QJsonObject{{"neuronId", kPlainDevice},
                             {"programId", "8000010A12030401"},
                             {"name", "Plain"},
                             {"networkVariables", QJsonArray{Nv("@0|1;B", "00")}}});
  return devices;
}

class OverridesViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awb::UseAWBStringTable();
    RegistryHelper::WriteString(RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix", "DataFolder", data_);
    writeJob();
    AWBViews views = awbviews::Views();
    views.createWelcome = [this] { return std::make_shared<FakeWelcome>(script_); };
    SetAWBViews(std::move(views));

    // The window laid out as its load does it, without a manager of its own:
    // the test's manager holds it and, after the window's tree load, the
    // live link. While the link is searched D is silent from the moment the
    // link finds it (the job keeps it as not found) and the plain device
    // throughout (it stays out of the job).
    w_ = new fAWBMain();
    w_->RestartAWBMainApp();
    mgr_ = cAWBAppMgr::Create();
    ASSERT_TRUE(mgr_->InitAWBApp(std::shared_ptr<IAWBMain>(std::shared_ptr<IAWBMain>(), &w_->View())));
    script_.passes = {Open("Site")};
    ASSERT_TRUE(mgr_->RunAWBApp());
    network_->setAnswering(kPlainDevice, false);
    auto silence = linksvc::LinkServicesApp::Global().LinkManager()->DeviceAddedToLink.subscribe(
        [this](const QString& nid, const QString&, const QString&, const QString&) {
          if (nid == kD) network_->setAnswering(kD, false);
        });
    w_->View().AWBLoadDeviceTree.raise(true);
    ASSERT_TRUE(TreeLoaded(clock_, w_));
    for (const char* id : {kD, kPlainDevice}) network_->setAnswering(id, true);
    w_->show();
    w_->ssTabMain->setCurrentIndex(static_cast<int>(AWBMainTab::Overrides));
  }
  void TearDown() override {
    if (mgr_) mgr_->TermAWBApp();
    mgr_.reset();
    delete w_;
    lonsim::Network::SetCurrent(nullptr);
  }
  void writeJob() {
    jobs::Job job(QDir(data_).filePath("Palix AWB"));
    QDir().mkpath(job.JobsFolder());
    job.Header()->setJobName("Site");
    const auto north = job.Groups()->Add("North");
    const auto south = job.Groups()->Add("South");
    const struct {
      const char* id;
      const char* name;
      std::shared_ptr<jobs::JobGroup> group;
      bool online;
    } devices[] = {{kA, "VAV-A", north, true},
                   {kB, "VAV-B", north, true},
                   {kC, "VAV-C", south, true},
                   {kD, "VAV-D", north, false},
                   {kGone, "VAV-Gone", nullptr, false}};
    for (const auto& d : devices) {
      const auto device = job.Devices()->Add(d.id, kMakerProgramId, d.name, true, d.online);
      if (d.group) d.group->AddDevice(device);
    }
    ASSERT_TRUE(job.Save());
  }
  // The override variable of that member, as the box holds it.
  QString box(const char* id, int member) {
    auto& d = *network_->editDevice(id);
    return network_->readNetworkVariable(id, vav::FindNetworkVariable(d, member)).toHex().toUpper();
  }
  void setBox(const char* id, int member, const char* hex) {
    auto& d = *network_->editDevice(id);
    d.networkVariables[vav::FindNetworkVariable(d, member)].value = QByteArray::fromHex(hex);
  }
  // The technician picks an entry of a combo.
  static void pick(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // The device rows, one line each, the cells joined by "|".
  std::string rows() const {
    QStringList out;
    for (long r = 1; r < w_->fgOverrides->Rows(); ++r) {
      QStringList cells;
      for (long c = 0; c < 6; ++c) cells << w_->fgOverrides->TextMatrix(r, c);
      out << cells.join('|');
    }
    return out.join('\n').toStdString();
  }
  static std::string Lines(const QStringList& lines) { return lines.join('\n').toStdString(); }
  static QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
  }
  QStringList visibleChoices() const {
    QStringList out;
    for (auto* o : w_->optOverride)
      if (o->isVisible()) out << o->text() + (o->isChecked() ? "*" : "");
    return out;
  }
  void apply(int choice, const QString& percent = QString()) {
    w_->optOverride[choice]->click();
    if (choice == 0) w_->txtOvrDamperPct->setText(percent);
    w_->cmdOverrides[2]->click();
  }
  // "Boxes Still Driven", counting count boxes, answered so.
  void expectStillDriven(int count, int answer) {
    boxes_
        .expect("Boxes Still Driven",
                QString("Boxes this run overrode are still overridden: %1.\n\nDo you want to return them to normal "
                        "before you leave the job?\nChoose No to leave them as they are.")
                    .arg(count))
        .buttons(platform::mb::YesNo)
        .icon(platform::mb::Exclamation)
        .defaultButton(2)
        .answer(answer);
  }
  static void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
  }

  platform::ScopedVirtualClock clock_;
  platform::testing::ScriptedBoxes boxes_;
  QString data_ = platform::testing::MakeTempFolder("data");
  std::shared_ptr<lonsim::Network> network_ = UseNetwork(Boxes());
  Script script_;
  fAWBMain* w_ = nullptr;
  std::shared_ptr<cAWBAppMgr> mgr_;
};

TEST_F(OverridesViewTest, TickedDevicesOfAGroupAreOverriddenAndReleasedForAirWaterAndFan) {
  // The tab's first load: the groups, no group chosen, the air choices.
  EXPECT_EQ(items(w_->cboOVGroup), (QStringList{"All VAV Boxes", "Other Equipment", "North", "South"}));
  EXPECT_EQ(w_->cboOVGroup->currentIndex(), -1);
  EXPECT_EQ(items(w_->cboOVOverride), (QStringList{"Air Valve / Damper", "Water Valve", "Fan Control"}));
  EXPECT_EQ(visibleChoices(), (QStringList{"Drive Percent of Maximum Airflow Setpoint:", "Drive Open*", "Drive Close",
                                           "Drive Minimum", "Drive Maximum"}));
  // The percent choice shows its caption whole, the percent box beside it.
  EXPECT_GE(w_->optOverride[0]->width(), awbviews::CaptionWidth(*w_->optOverride[0], w_->optOverride[0]->text()));
  EXPECT_GT(w_->txtOvrDamperPct->x(), w_->optOverride[0]->geometry().right());
  EXPECT_TRUE(w_->txtOvrDamperPct->isVisible());
  EXPECT_FALSE(w_->txtOvrDamperPct->isEnabled());
  EXPECT_FALSE(w_->fraOverrides[1]->isEnabled());
  EXPECT_FALSE(w_->cmdOverrides[0]->isEnabled());

  // North lists its live devices, each ticked; D (not found when added) is not listed.
  pick(w_->cboOVGroup, "North");
  EXPECT_EQ(rows(),
            Lines(QStringList{QString(kA) + "|True|VAV-A|Auto|Auto|Auto", QString(kB) + "|True|VAV-B|Auto|Auto|Auto"}));
  // A tick is heard by its device and its checked state, not as the text
  // "True" or "False".
  w_->fgOverrides->setTextMatrix(2, 1, "False");
  QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(w_->fgOverrides)->tableInterface();
  ASSERT_NE(table, nullptr);
  for (const auto& [row, ticked] : {std::pair{0, true}, std::pair{1, false}}) {
    QAccessibleInterface* tick = table->cellAt(row, 1);
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->text(QAccessible::Name), row == 0 ? "VAV-A" : "VAV-B") << row;
    EXPECT_TRUE(tick->state().checkable) << row;
    EXPECT_EQ(bool(tick->state().checked), ticked) << row;
  }
  w_->fgOverrides->setTextMatrix(2, 1, "True");
  EXPECT_TRUE(w_->fraOverrides[1]->isEnabled());
  EXPECT_EQ(w_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(common::names::NameRuleBreaches(w_), QStringList{});
  Grab(w_, "main_overrides.png");
  // Tab runs through the tab's controls between the tabs and the main
  // buttons (the arrows move between the choices; the percent box is off).
  QApplication::setActiveWindow(w_);
  w_->treMain->setFocus();
  QStringList chain;
  for (int i = 0; i < 12 && QApplication::focusWidget(); ++i) {
    chain << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(chain.join(',').toStdString(),
            "treMain,qt_tabwidget_tabbar,cboOVGroup,fgOverrides,cmdOverrides0,cmdOverrides1,cboOVOverride,"
            "optOverride0,cmdOverrides2,cmdOverrides3,cmdOverrides4,cmdMainAction0");

  // Only the tick can be edited: F2 on a name opens no editor; Space on a tick turns it.
  w_->fgOverrides->setFocus();
  w_->fgOverrides->setRow(2);
  w_->fgOverrides->setCol(2);
  QTest::keyClick(w_->fgOverrides, Qt::Key_F2);
  EXPECT_FALSE(w_->fgOverrides->isEditing());
  w_->fgOverrides->setCol(1);
  platform::testing::AccessibleEvents events;
  QTest::keyClick(w_->fgOverrides, Qt::Key_Space);
  EXPECT_EQ(w_->fgOverrides->TextMatrix(2, 1), "False");
  EXPECT_TRUE(w_->fraOverrides[1]->isEnabled());
  // The tick turned is heard once, by its device, unchecked.
  const auto ticks = events.of(QAccessible::StateChanged);
  ASSERT_EQ(ticks.size(), 1);
  EXPECT_EQ(ticks[0].name, "VAV-B");
  EXPECT_TRUE(ticks[0].changed.checked);
  EXPECT_FALSE(ticks[0].state.checked);

  // Clear All leaves nothing to override; a tick brings the frame back.
  w_->cmdOverrides[1]->click();
  EXPECT_FALSE(w_->fraOverrides[1]->isEnabled());
  EXPECT_TRUE(w_->cmdOverrides[0]->isEnabled());
  // Enter presses the focused button, as in every window: Select All, then
  // Clear All again.
  for (QPushButton* button : {w_->cmdOverrides[0], w_->cmdOverrides[1]}) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(w_->fraOverrides[1]->isEnabled(), button == w_->cmdOverrides[0]) << button->objectName().toStdString();
  }
  w_->fgOverrides->setTextMatrix(1, 1, "True");
  EXPECT_TRUE(w_->fraOverrides[1]->isEnabled());

  // Only A is ticked: only A is driven; afterwards both are listed, ticked.
  apply(4);
  EXPECT_EQ(box(kA, kAir), "0700000000");
  EXPECT_EQ(box(kB, kAir), "0000000000");
  EXPECT_EQ(rows(), Lines(QStringList{QString(kA) + "|True|VAV-A|Drive Maximum|Auto|Auto",
                                      QString(kB) + "|True|VAV-B|Auto|Auto|Auto"}));
  EXPECT_TRUE(w_->txtOvrDamperPct->isEnabled() == false);
  apply(0, "50");
  EXPECT_TRUE(w_->txtOvrDamperPct->isEnabled());
  for (const char* id : {kA, kB}) EXPECT_EQ(box(id, kAir), "0327100000") << id;

  // Water: the two water choices at the top, Drive Open preselected, no percent.
  pick(w_->cboOVOverride, "Water Valve");
  EXPECT_EQ(visibleChoices(), (QStringList{"Drive Open*", "Drive Close"}));
  EXPECT_EQ(w_->optOverride[5]->geometry(), w_->optOverride[0]->geometry());
  EXPECT_FALSE(w_->txtOvrDamperPct->isVisible());
  EXPECT_FALSE(w_->lblOvrDamperPct->isVisible());
  w_->cmdOverrides[2]->click();
  for (const char* id : {kA, kB}) EXPECT_EQ(box(id, kWater), "0400000000") << id;

  pick(w_->cboOVOverride, "Fan Control");
  EXPECT_EQ(visibleChoices(), (QStringList{"Off*", "On"}));
  apply(8);
  for (const char* id : {kA, kB}) EXPECT_EQ(box(id, kFan), "6401") << id;
  EXPECT_EQ(rows(), Lines(QStringList{QString(kA) + "|True|VAV-A|Drive to 50 %|Drive Open|On",
                                      QString(kB) + "|True|VAV-B|Drive to 50 %|Drive Open|On"}));

  // Release Override releases the kind chosen only.
  w_->cmdOverrides[3]->click();
  for (const char* id : {kA, kB}) {
    EXPECT_EQ(box(id, kFan), "00FF") << id;
    EXPECT_EQ(box(id, kWater), "0400000000") << id;
  }
  pick(w_->cboOVOverride, "Water Valve");
  w_->cmdOverrides[3]->click();
  pick(w_->cboOVOverride, "Air Valve / Damper");
  w_->cmdOverrides[3]->click();
  for (const char* id : {kA, kB}) {
    EXPECT_EQ(box(id, kWater), "0000000000") << id;
    EXPECT_EQ(box(id, kAir), "0000000000") << id;
  }
  EXPECT_EQ(rows(),
            Lines(QStringList{QString(kA) + "|True|VAV-A|Auto|Auto|Auto", QString(kB) + "|True|VAV-B|Auto|Auto|Auto"}));
}

TEST_F(OverridesViewTest, ReleaseAllReleasesEveryLiveDeviceOfTheJob) {
  // C is in another group, D is not listed at all; the job's fifth device is
  // not on the link.
  for (const char* id : {kA, kC, kD}) {
    setBox(id, kAir, "0700000000");
    setBox(id, kWater, "0500000000");
    setBox(id, kFan, "6401");
  }
  pick(w_->cboOVGroup, "North");
  boxes_.expect("", "Only released the devices that are online!").buttons(platform::mb::OKOnly);
  w_->cmdOverrides[4]->click();
  for (const char* id : {kA, kB, kC, kD}) {
    EXPECT_EQ(box(id, kAir), "0000000000") << id;
    EXPECT_EQ(box(id, kWater), "0000000000") << id;
    EXPECT_EQ(box(id, kFan), "00FF") << id;
  }
  EXPECT_EQ(w_->fgOverrides->Rows(), 3);  // the header and A and B
}

// Leaving the job (Exit, the close box, Open Another Job) while boxes this
// run overrode are still overridden asks first, counting them.
TEST_F(OverridesViewTest, LeavingWithBoxesThisRunOverrodeAsksAndYesReturnsThemToNormal) {
  const auto expectQuestion = [&](int count, int answer) { expectStillDriven(count, answer); };
  // Nothing overridden yet: nothing is asked.
  mgr_->ReleaseOverridesBeforeLeaving();
  // A box the technician drove and released again counts no more.
  pick(w_->cboOVGroup, "South");
  apply(1);
  w_->cmdOverrides[3]->click();  // Release
  EXPECT_EQ(box(kC, kAir), "0000000000");
  mgr_->ReleaseOverridesBeforeLeaving();

  pick(w_->cboOVGroup, "All VAV Boxes");
  w_->cmdOverrides[0]->click();
  apply(1);
  pick(w_->cboOVOverride, "Fan Control");
  apply(7);
  for (const char* id : {kA, kB, kC}) EXPECT_EQ(box(id, kAir), "0400000000") << id;
  // No (Escape's answer too) leaves them and goes on; asked again, they are still counted.
  expectQuestion(3, platform::mr::No);
  mgr_->ReleaseOverridesBeforeLeaving();
  EXPECT_EQ(boxes_.remaining(), 0);
  for (const char* id : {kA, kB, kC}) EXPECT_EQ(box(id, kAir), "0400000000") << id;

  // A box that no longer answers is told and left out; Yes returns the others to normal.
  network_->editDevice(kB)->answers = false;
  boxes_.expect("Device Stopped Communicating Error", MMain::LoadResText(3079).replace('|', "0B-00-00-00-00-12"))
      .icon(platform::mb::Exclamation);
  expectQuestion(2, platform::mr::Yes);
  mgr_->ReleaseOverridesBeforeLeaving();
  EXPECT_EQ(boxes_.remaining(), 0);
  for (const char* id : {kA, kC}) {
    EXPECT_EQ(box(id, kAir), "0000000000") << id;
    EXPECT_EQ(box(id, kFan), "00FF") << id;
  }
  // Only the silent box is left to ask about.
  network_->editDevice(kB)->answers = true;
  expectQuestion(1, platform::mr::Yes);
  mgr_->ReleaseOverridesBeforeLeaving();
  EXPECT_EQ(box(kB, kAir), "0000000000");
  mgr_->ReleaseOverridesBeforeLeaving();  // nothing left: nothing asked
}

// Every drive a box can be left in counts as still overridden, not Drive
// Open alone; and once released it counts no more.
TEST_F(OverridesViewTest, EveryAirDriveLeftOnABoxAsksBeforeLeaving) {
  pick(w_->cboOVGroup, "South");
  const struct {
    const char* name;
    int choice;
    const char* percent;
    const char* held;  // the air override variable, as the box holds it
  } drives[] = {
      {"a percentage", 0, "40", "031F400000"},
      {"closed", 2, "", "0500000000"},
      {"minimum", 3, "", "0600000000"},
      {"maximum", 4, "", "0700000000"},
  };
  for (const auto& drive : drives) {
    SCOPED_TRACE(drive.name);
    apply(drive.choice, drive.percent);
    ASSERT_EQ(box(kC, kAir), drive.held);
    expectStillDriven(1, platform::mr::No);
    mgr_->ReleaseOverridesBeforeLeaving();
    EXPECT_EQ(boxes_.remaining(), 0);
    w_->cmdOverrides[3]->click();  // Release
    mgr_->ReleaseOverridesBeforeLeaving();
    EXPECT_EQ(boxes_.remaining(), 0);
  }
}

// The window as the program opens it, with its own manager: the window
// manager's close (the close box) asks as Exit does, and each asks once.
TEST_F(OverridesViewTest, TheCloseBoxWithABoxDrivenAsksOnceAsExitDoes) {
  mgr_->TermAWBApp();
  mgr_.reset();
  delete w_;
  w_ = nullptr;
  const struct {
    const char* name;
    void (*leave)(fAWBMain*);
    int answer;
    const char* after;  // the air override variable afterwards
  } ways[] = {
      // As the window manager's close comes: to the window, not from the program.
      {"the close box",
       [](fAWBMain* main) {
         QCloseEvent close;
         QCoreApplication::sendEvent(main->windowHandle(), &close);
       },
       platform::mr::Yes, "0000000000"},
      // No leaves the box driven, and the close that follows asks no more.
      {"Exit", [](fAWBMain* main) { main->cmdMainAction[2]->click(); }, platform::mr::No, "0400000000"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    script_.passes = {Open("Site")};
    fAWBMain::ShowNew();
    QPointer<fAWBMain> main = fAWBMain::Current();
    ASSERT_TRUE(main);
    w_ = main;
    QApplication::setActiveWindow(w_);
    ASSERT_TRUE(TreeLoaded(clock_, w_));
    w_->ssTabMain->setCurrentIndex(static_cast<int>(AWBMainTab::Overrides));
    pick(w_->cboOVGroup, "South");
    apply(1);
    ASSERT_EQ(box(kC, kAir), "0400000000");

    expectStillDriven(1, way.answer);
    way.leave(w_);
    EXPECT_EQ(boxes_.remaining(), 0);
    EXPECT_EQ(box(kC, kAir), way.after);
    // The window has gone.
    w_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main);
  }
}

TEST_F(OverridesViewTest, AnOverrideAppliedOrReleasedIsHeardOnceAsTheDevicesSentShowIt) {
  pick(w_->cboOVGroup, "North");
  w_->fgOverrides->setTextMatrix(2, 1, "False");  // only A is sent
  platform::testing::AccessibleEvents events;
  apply(4);
  EXPECT_EQ(events.announcements(), QStringList{"VAV-A Drive Maximum"});
  events.clear();
  w_->cmdOverrides[0]->click();
  w_->cmdOverrides[3]->click();
  EXPECT_EQ(events.announcements(), QStringList{"VAV-A Auto, VAV-B Auto"});
  events.clear();
  pick(w_->cboOVOverride, "Fan Control");
  apply(8);
  EXPECT_EQ(events.announcements(), QStringList{"VAV-A On, VAV-B On"});
  // A percent refused has told its own message.
  events.clear();
  pick(w_->cboOVOverride, "Air Valve / Damper");
  boxes_.expect("Override Value Error",
                "\"half\" is not a drive percentage from 0 to 100.\nThe override was not sent.");
  apply(0, "half");
  EXPECT_EQ(events.announcements(), QStringList{});
  // Release All: every device of the job that answered, listed or not, once
  // its message about the silent one is closed.
  events.clear();
  boxes_.expect("", "Only released the devices that are online!");
  w_->cmdOverrides[4]->click();
  EXPECT_EQ(events.announcements(), QStringList{"Release All VAV-A, VAV-B, VAV-C, VAV-D"});
}

TEST_F(OverridesViewTest, APercentTheBoxesCannotTakeIsRefusedOnceAndNothingIsSent) {
  pick(w_->cboOVGroup, "North");
  for (const char* refused : {"", "  ", "half", "50 %", "-1", "100.5", "200", "400", "1e9"}) {
    SCOPED_TRACE(refused);
    network_->clearTrace();
    boxes_
        .expect("Override Value Error",
                QString("\"%1\" is not a drive percentage from 0 to 100.\nThe override was not sent.").arg(refused))
        .buttons(platform::mb::OKOnly)
        .icon(platform::mb::Exclamation);
    apply(0, refused);
    EXPECT_EQ(boxes_.remaining(), 0);
    EXPECT_TRUE(network_->traceOf("WriteNV").isEmpty());
    for (const char* id : {kA, kB}) EXPECT_EQ(box(id, kAir), "0000000000") << id;
  }
  for (auto [percent, bytes] : {std::pair{"0", "0300000000"}, std::pair{"100", "034E200000"}}) {
    apply(0, percent);
    for (const char* id : {kA, kB}) EXPECT_EQ(box(id, kAir), bytes) << percent;
  }
}

TEST_F(OverridesViewTest, ASecondGroupChosenWhileTheListFillsReplacesTheList) {
  // The technician picks South while North's devices are being listed.
  int picked = 0;
  clock_->schedule(0, [&] {
    ++picked;
    pick(w_->cboOVGroup, "South");
  });
  pick(w_->cboOVGroup, "North");
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(w_->cboOVGroup->currentText(), "South");
  EXPECT_EQ(rows(), Lines({QString(kC) + "|True|VAV-C|Auto|Auto|Auto"}));
  EXPECT_EQ(w_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(OverridesViewTest, ADeviceThatStopsAnsweringIsSkippedAndReported) {
  pick(w_->cboOVGroup, "North");
  ASSERT_EQ(w_->fgOverrides->Rows(), 3);
  network_->editDevice(kB)->answers = false;
  boxes_.expect("Overrides Lost Device Communication", MMain::LoadResText(3075)).icon(platform::mb::Exclamation);
  boxes_.expect("Overrides Lost Device Communication", MMain::LoadResText(3077)).icon(platform::mb::Exclamation);
  apply(1);
  EXPECT_EQ(boxes_.remaining(), 0);
  EXPECT_EQ(box(kA, kAir), "0400000000");
  auto& b = *network_->editDevice(kB);  // it answers nothing: its stored value
  EXPECT_EQ(b.networkVariables[vav::FindNetworkVariable(b, kAir)].value.toHex().toUpper(), "0000000000");
  EXPECT_EQ(rows(), Lines({QString(kA) + "|True|VAV-A|Drive Open|Auto|Auto"}));

  // Release All: the devices that answer, then its own message, then the list again.
  boxes_.expect("", "Only released the devices that are online!");
  boxes_.expect("Overrides Lost Device Communication", MMain::LoadResText(3077));
  w_->cmdOverrides[4]->click();
  EXPECT_EQ(boxes_.remaining(), 0);
  EXPECT_EQ(box(kA, kAir), "0000000000");
}

TEST_F(OverridesViewTest, TheAirOverrideTextOfALiveDevice) {
  cAWBOverrides overrides(nullptr, nullptr, nullptr);
  struct Case {
    const char* id;
    const char* air;  // the box's air override, or none to keep it
    const char* text;
  } cases[] = {{kA, "0327100000", "Drive to 50 %"},
               {kA, "0600000000", "Drive Minimum"},
               {kA, "0000000000", "Auto"},
               {kPlainDevice, nullptr, "NA"}};
  for (const Case& c : cases) {
    if (c.air) setBox(c.id, kAir, c.air);
    EXPECT_EQ(overrides.GetAirOverrideString(std::make_shared<linksvc::LinkDevice>(network_, c.id)), c.text)
        << (c.air ? c.air : "none");
  }
}

}  // namespace
