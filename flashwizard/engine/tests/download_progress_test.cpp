// The download page's progress bar: the sizes of each range, the values the
// reports give, the Neuron transfer's loader messages, and sizes too large
// for the bar.
#include "flashwizard/engine/download_progress.h"
#include "flashwizard/engine/string_table.h"
#include "platform/testing/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using fdw::DownloadProgress;

// The expectations fit a Max of 10000 × (n + 1) / n with each device report worth 10000 / n: a
// range of 4 gives 12500, and report 3 gives 3 × 2500 = 7500. A value of -1 fills the bar, and a
// new range resets the value to 0.
TEST(DownloadProgress, AGeneralRangeKeepsOneDeviceShareForTheEnd) {
  DownloadProgress p;
  p.SetProgressRange(1);
  EXPECT_FLOAT_EQ(p.Max(), 20000.0f);
  p.SetProgressValue(1);
  EXPECT_FLOAT_EQ(p.Value(), 10000.0f) << "one device report: half full";
  p.SetProgressValue(-1);
  EXPECT_FLOAT_EQ(p.Value(), p.Max());
  p.SetProgressRange(4);
  EXPECT_FLOAT_EQ(p.Max(), 12500.0f);
  EXPECT_FLOAT_EQ(p.Value(), 0.0f);
  p.SetProgressValue(3);
  EXPECT_FLOAT_EQ(p.Value(), 7500.0f);
  p.SetProgressValue(0);
  EXPECT_FLOAT_EQ(p.Value(), 7500.0f) << "index 0 moves nothing";
  p.SetProgressValue(6);
  EXPECT_FLOAT_EQ(p.Value(), 7500.0f) << "a value beyond the size leaves the bar";
}

// With 138 devices a tick is worth 10000 / 138, so tick 139 = n + 1 lands exactly on Max; ticks
// 140 to 146 are beyond the size and leave the bar where it is.
TEST(DownloadProgress, TheHostQueryTicksReachTheEndNearTheLastSizedTick) {
  DownloadProgress p;
  p.SetProgressRange(138);
  int lastMoved = 0;
  for (int tick = 1; tick <= 146; ++tick) {
    const float before = p.Value();
    p.SetProgressValue(tick);
    if (p.Value() != before) lastMoved = tick;
  }
  EXPECT_EQ(lastMoved, 139);
  EXPECT_FLOAT_EQ(p.Value(), p.Max());
}

TEST(DownloadProgress, TheNeuronTransferMovesByLoaderMilestonesAndWriteMessages) {
  fdw::UseFDWStringTable();
  DownloadProgress p;
  // Four devices give 100 units each; loader milestones add 4 units, and each memory-write message
  // adds the write ratio, here 2.
  p.InitNxeProgress(4, 2);
  EXPECT_FLOAT_EQ(p.Max(), 400.0f);
  p.NxeStatusProgress(1, "Transferring NXE file to VAV-101...");
  EXPECT_FLOAT_EQ(p.Value(), 4.0f) << "the first device starts at 4";
  p.NxeStatusProgress(3, "Transferring NXE file to VAV-103...");
  EXPECT_FLOAT_EQ(p.Value(), 200.0f) << "device 3 of 4 starts at 200";
  p.NxeStatusProgress(3, "information:setting device in application less state");
  EXPECT_FLOAT_EQ(p.Value(), 204.0f) << "case is ignored";
  p.NxeStatusProgress(3, "Information:Download of [PVC100.nxe] to 05C1A2000103 started");
  EXPECT_FLOAT_EQ(p.Value(), 208.0f);
  // Two hundred writes at 2 units each would reach 608 from 208, but the value is held at 296,
  // which is 300 (device 3's end) minus 4.
  for (int i = 0; i < 200; ++i) p.NxeStatusProgress(3, "Information:Writing device's memory at 0x4000");
  EXPECT_FLOAT_EQ(p.Value(), 296.0f) << "writes stop 4 units below the device's end";
  p.NxeStatusProgress(3, "Information:Download of [PVC100.nxe] to 05C1A2000103 started");
  EXPECT_FLOAT_EQ(p.Value(), 300.0f) << "the start milestone still moves while 2 units below";
  p.NxeStatusProgress(3, "Information:Download of [PVC100.nxe] to 05C1A2000103 started");
  EXPECT_FLOAT_EQ(p.Value(), 300.0f);
  // A device index of -1 fills the bar whatever the message.
  p.NxeStatusProgress(-1, QString());
  EXPECT_FLOAT_EQ(p.Value(), 400.0f);
}

TEST(DownloadProgress, AWriteRatioOfZeroMovesOnlyByMilestones) {
  fdw::UseFDWStringTable();
  DownloadProgress p;
  p.InitNxeProgress(1, 0);
  // The first message for device 1 moves the bar to 4 even though its text is no milestone; after
  // that, writes worth 0 leave it there.
  p.NxeStatusProgress(1, "x");
  for (int i = 0; i < 50; ++i) p.NxeStatusProgress(1, "Information:Writing device's memory at 0x4000");
  EXPECT_FLOAT_EQ(p.Value(), 4.0f);
}

TEST(DownloadProgress, TheWriteRatioComesFromTheFileSize) {
  const QString folder = platform::testing::MakeTempFolder("nxe");
  struct Case {
    int bytes;
    int ratio;
  };
  // The expectations fit bytes / 2500 rounded half to even: 3750 gives 1.5, which rounds to 2;
  // 6250 gives 2.5, which rounds to 2; 1249 gives 0.
  for (const Case& c : {Case{50000, 20}, Case{100000, 40}, Case{1249, 0}, Case{3750, 2}, Case{6250, 2}}) {
    QFile f(folder + QString("/%1.nxe").arg(c.bytes));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(c.bytes, '\0'));
    f.close();
    EXPECT_EQ(DownloadProgress::NxeWriteRatio(f.fileName()), c.ratio) << c.bytes << " bytes (halves to even)";
  }
  // An empty path and a missing file both fall back to a ratio of 20.
  EXPECT_EQ(DownloadProgress::NxeWriteRatio(QString()), 20);
  EXPECT_EQ(DownloadProgress::NxeWriteRatio(folder + "/missing.nxe"), 20);
}

TEST(DownloadProgress, HostRangesAndARetriedTransfer) {
  DownloadProgress p;
  // Three devices of kind 3 take 100 + 25 each, so 3 × 125 = 375.
  p.InitHostProgress(3, 100.0, 3);
  EXPECT_FLOAT_EQ(p.Max(), 375.0f) << "kind 3: (share + 25) a device";
  p.AddProgress(1, 20.0f);
  // A device count of -1 grows Max from 375 to 495 and keeps the 20 already added.
  p.InitHostProgress(-1, 100.0, 3);
  EXPECT_FLOAT_EQ(p.Max(), 495.0f);
  EXPECT_FLOAT_EQ(p.Value(), 20.0f) << "a retry only extends the bar";
  p.InitHostProgress(2, 100.0, 2);
  EXPECT_FLOAT_EQ(p.Max(), 175.0f) << "kind 2: one device's range";
  EXPECT_FLOAT_EQ(p.Value(), 0.0f);
}

TEST(DownloadProgress, SizesBeyondTheBarAreClampedNotFailed) {
  struct Case {
    const char* what;
    std::function<void(DownloadProgress&)> init;
    float max;
  };
  // Max is capped at 32767: 327 NXE devices at 100 each give 32700, which fits, while 400 do not.
  // A range of 0 gives the same 20000 as a range of 1.
  const Case cases[] = {
      {"config, within", [](DownloadProgress& p) { p.InitConfigProgress(3, 20); }, 75.0f},
      {"config, beyond", [](DownloadProgress& p) { p.InitConfigProgress(5, 7000); }, 32767.0f},
      {"config, item count beyond 16 bits", [](DownloadProgress& p) { p.InitConfigProgress(1, 40000); }, 32767.0f},
      {"NXE, within", [](DownloadProgress& p) { p.InitNxeProgress(327, 20); }, 32700.0f},
      {"NXE, beyond", [](DownloadProgress& p) { p.InitNxeProgress(400, 20); }, 32767.0f},
      {"host, beyond", [](DownloadProgress& p) { p.InitHostProgress(300, 200.0, 3); }, 32767.0f},
      {"no devices", [](DownloadProgress& p) { p.SetProgressRange(0); }, 20000.0f},
  };
  for (const Case& c : cases) {
    DownloadProgress p;
    c.init(p);
    EXPECT_FLOAT_EQ(p.Max(), c.max) << c.what;
    // A value of -1 still fills the bar to the capped Max.
    p.SetProgressValue(-1);
    EXPECT_FLOAT_EQ(p.Value(), c.max) << c.what;
  }
  DownloadProgress p;
  p.InitNxeProgress(400, 20);
  // When the bar is capped, device 400's start value must still not pass Max.
  p.NxeStatusProgress(400, "x");
  EXPECT_LE(p.Value(), p.Max());
}

}  // namespace
