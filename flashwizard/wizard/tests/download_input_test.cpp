// The wizard takes the technician's input while it downloads: a Cancel
// clicked in the middle of a device's configuration save is taken within
// 250 ms of clock time and acts when that device's save ends; the whole run
// lets window messages through every 250 ms, its own waits between the steps
// too, and what is clicked in those waits acts only where the run looks.
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "outside/flash/flash_services.h"
#include "outside/lonsim/network.h"

#include <QTest>

#include <QMetaObject>
#include <algorithm>

using platform::testing::ScriptedBoxes;

namespace wizardtest {
namespace {

class DownloadInputTest : public WizardTest {
 public:
  // The maker's image, VAV-101 and VAV-102 ticked, on the confirmation page.
  // VAV-101 carries 400 configuration properties: saving or restoring it
  // takes about two seconds of channel time.
  void ToConfirm() {
    lonsim::Device* large = Device("05C1A2000101");
    for (int i = 0; i < 400; ++i)
      large->configProperties.append({QString("nciTable%1").arg(i), 0, 0, QByteArray(31, char(i % 200 + 1)), {}, true});
    ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
    Tick(H(), 0);
    Tick(H(), 1);
    Click(WizardCmd::Next);
    ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  }
  void Download() {
    Click(WizardCmd::Download);
    clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  }
  std::int64_t Now() const { return platform::CurrentClock().elapsedMs(); }
  // The messages of one kind the run sent to a device.
  static int Messages(const QString& kind, const QString& neuronId) {
    const auto& trace = lonsim::Network::Current()->trace();
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const lonsim::TraceEntry& t) {
      return t.kind == kind && t.neuronId == neuronId;
    }));
  }
};

TEST_F(DownloadInputTest, ACancelClickedDuringASaveIsTakenAtOnceAndActsWhenTheDeviceIsSaved) {
  ToConfirm();
  // The click comes 100 ms into VAV-101's save, as a window message.
  std::int64_t clickedAt = -1;
  std::int64_t takenAt = -1;
  int savedWhenTaken = -1;
  auto network = lonsim::Network::Current();
  const auto steps = network->StepBegun.subscribe([&](const QString& s) {
    if (s != "SaveConfig" || clickedAt >= 0) return;
    clickedAt = Now() + 100;
    platform::CurrentClock().schedule(100, [&] {
      QMetaObject::invokeMethod(
          window->cmdS5Cancel,
          [&] {
            takenAt = Now();
            savedWhenTaken = Messages("SaveConfig", "05C1A2000101");
            window->cmdS5Cancel->click();
          },
          Qt::QueuedConnection);
    });
  });
  Download();
  ASSERT_GE(takenAt, 0) << "the click was never taken";
  EXPECT_LE(takenAt - clickedAt, lonsim::Network::kPumpEveryMs);
  EXPECT_LT(savedWhenTaken, Messages("SaveConfig", "05C1A2000101")) << "taken in the middle of VAV-101's save";
  // The cancel acts at the end of that save: VAV-102 is neither saved nor loaded.
  EXPECT_EQ(Messages("SaveConfig", "05C1A2000102"), 0);
  EXPECT_EQ(Messages("NeuronBlock", "05C1A2000101"), 0);
  EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Terminated);
  for (const char* nid : {"05C1A2000101", "05C1A2000102"}) EXPECT_EQ(Device(nid)->firmwareRevision, "2.01") << nid;
  const QStringList lines = [this] {
    QStringList out;
    for (int i = 0; i < window->lblS5StatusList->count(); ++i) out << window->lblS5StatusList->item(i)->text();
    return out;
  }();
  EXPECT_EQ(lines.last(), "No target devices have been downloaded.");
}

TEST_F(DownloadInputTest, AWholeTwoDeviceRunLetsWindowMessagesThroughEveryQuarterSecond) {
  ToConfirm();
  // A window message that asks to be taken every 50 ms: the longest it waited.
  std::int64_t longest = 0;
  std::int64_t longestAt = -1;
  int turns = 0;
  platform::CallbackId next = 0;
  std::function<void(std::int64_t)> probe = [&](std::int64_t due) {
    if (Now() - due > longest) {
      longest = Now() - due;
      longestAt = due;
    }
    ++turns;
    next = platform::CurrentClock().schedule(50, [&, at = Now() + 50] { probe(at); });
  };
  next = platform::CurrentClock().schedule(50, [&, at = Now() + 50] { probe(at); });
  const std::int64_t before = Now();
  Download();
  platform::CurrentClock().cancel(next);
  ASSERT_TRUE(Enabled(WizardCmd::Finish));
  for (const char* nid : {"05C1A2000101", "05C1A2000102"}) EXPECT_EQ(Device(nid)->firmwareRevision, "2.10") << nid;
  EXPECT_GT(Now() - before, 10000) << "the run takes its time";
  EXPECT_GT(turns, (Now() - before) / 250);
  EXPECT_LE(longest, lonsim::Network::kPumpEveryMs) << "a message due " << longestAt - before << " ms into the run";
}

// The run waits a second after the last device's save before it removes the
// devices. What is clicked in that wait, or just after it, is taken there; a
// Cancel acts at the end of the saving step (nothing is removed or loaded), a
// second Cancel adds nothing, and Back or the window's close box leave the
// run going.
TEST_F(DownloadInputTest, WhatIsClickedWhileTheRunWaitsAfterTheSavesActsOnlyWhereTheRunLooks) {
  struct Case {
    const char* what;
    bool afterTheWait;  // posted as the wait ends, not 400 ms into it
    std::function<void(frmWizard&)> act;
    bool cancels;
  };
  const auto cancel = [](frmWizard& w) { QTest::mouseClick(w.cmdS5Cancel, Qt::LeftButton); };
  const Case cases[] = {
      {"cancel", false, cancel, true},
      {"cancel as the wait ends", true, cancel, true},
      {"cancel twice", false,
       [](frmWizard& w) {
         QTest::mouseClick(w.cmdS5Cancel, Qt::LeftButton);
         QTest::mouseClick(w.cmdS5Cancel, Qt::LeftButton);
         w.cmdS5Cancel->click();
       },
       true},
      {"back", false, [](frmWizard& w) { QTest::mouseClick(w.button(WizardCmd::Back), Qt::LeftButton); }, false},
      {"close", false, [](frmWizard& w) { w.close(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToConfirm();
    std::int64_t waitBegunAt = -1;
    std::int64_t postedAt = -1;
    std::int64_t takenAt = -1;
    std::int64_t removalAt = -1;
    const auto post = [&] {
      postedAt = Now();
      QMetaObject::invokeMethod(
          window.get(),
          [&] {
            takenAt = Now();
            c.act(*window);
          },
          Qt::QueuedConnection);
    };
    std::vector<platform::Subscription> subs;
    auto network = lonsim::Network::Current();
    subs.push_back(network->StepBegun.subscribe([&](const QString& s) {
      if (s == "RemoveDevice" && removalAt < 0) removalAt = Now();
      if (s != "SaveConfig" || subs.size() > 1) return;
      auto manager = flashsvc::FNServicesGlobal::FNServices()->DownloadManager();
      // The last device's save is logged; the saving step's end and the wait follow.
      subs.push_back(manager->DownloadStatusLog.subscribe([&](bool, const auto& record, flashsvc::DownloadStep step) {
        if (step != flashsvc::DownloadStep::SaveConfig || record->NeuronID() != "05C1A2000102") return;
        waitBegunAt = Now();
        if (!c.afterTheWait) platform::CurrentClock().schedule(400, post);
      }));
      // The run's own listener, subscribed first, has waited when this one hears the step's end.
      subs.push_back(manager->DownloadDeviceState.subscribe([&](int index, const auto&, flashsvc::DownloadState state) {
        if (index == -1 && state == flashsvc::DownloadState::Saving && c.afterTheWait) post();
      }));
    }));
    Download();
    ASSERT_GE(waitBegunAt, 0) << "the saves never ended";
    ASSERT_GE(takenAt, 0) << "the click was never taken";
    EXPECT_LE(takenAt - postedAt, lonsim::Network::kPumpEveryMs);
    EXPECT_EQ(wizardStateMgr->WizardState(), FDWizardState::Download);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ended, 0);
    QStringList lines;
    for (int i = 0; i < window->lblS5StatusList->count(); ++i) lines << window->lblS5StatusList->item(i)->text();
    if (c.cancels) {
      EXPECT_EQ(removalAt, -1) << "removed after the cancel";
      EXPECT_EQ(Messages("NeuronBlock", "05C1A2000101") + Messages("NeuronBlock", "05C1A2000102"), 0);
      EXPECT_EQ(stateMgr->ProgramState(), FDProgramState::Terminated);
      EXPECT_EQ(lines.count("Download canceled, performing orderly shutdown..."), 1) << "one cancel";
      EXPECT_EQ(lines.last(), "No target devices have been downloaded.");
      for (const char* nid : {"05C1A2000101", "05C1A2000102"}) EXPECT_EQ(Device(nid)->firmwareRevision, "2.01") << nid;
    } else {
      EXPECT_GT(removalAt, waitBegunAt + 900) << "the wait keeps its length";
      for (const char* nid : {"05C1A2000101", "05C1A2000102"}) EXPECT_EQ(Device(nid)->firmwareRevision, "2.10") << nid;
    }
    EXPECT_TRUE(Enabled(WizardCmd::Finish));
    subs.clear();
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace wizardtest
