// The wizard takes the technician's input while it downloads: a Cancel
// clicked in the middle of a device's configuration save is taken within
// 250 ms of clock time and acts when that device's save ends.
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "outside/lonsim/network.h"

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

}  // namespace
}  // namespace wizardtest
