// The download log: per device and step the success and error entries, the
// done flags, whether a device was downloaded, the cancel record and the
// combined logs; the text-log writer stays switched off.
#include "flashwizard/engine/CFDLogFile.h"
#include "flashwizard/engine/FlashDownload.h"
#include "flashwizard/engine/string_table.h"
#include "outside/flash/download_records.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <type_traits>

using flashsvc::DownloadDeviceInfo;
using flashsvc::DownloadStep;

namespace {

// A target of a Neuron-image download (steps 1, 2, 3, 4 and 7), or of a
// host-only one whose host code is not known (steps 2, 4 and 5).
std::shared_ptr<DownloadDeviceInfo> Target(const QString& neuronId, int imageKind = 1) {
  auto r = std::make_shared<DownloadDeviceInfo>();
  r->setNeuronID(neuronId);
  r->setName("VAV-" + neuronId.right(3));
  // Kind 1 gets an empty host code; any other kind gets "-1", the unknown host code, which gives
  // the host-only target its steps 2, 4 and 5.
  r->setDownloadDevice(std::make_shared<flashsvc::DownloadDevice>("PVC100.nxe", imageKind, "99F3A75202030410", false,
                                                                  false, imageKind == 1 ? "" : "-1"));
  return r;
}

// Writes one success entry per step, with the text "step N done", in the order given; the
// combined-log test compares those texts.
void Succeed(CFDDeviceLog& log, std::initializer_list<int> steps) {
  for (int s : steps) log.WriteSuccess(DownloadStep{s}, QString("step %1 done").arg(s));
}

class DownloadLog : public ::testing::Test {
 protected:
  // The string table is installed before any log call, and Init gives the manager its reset state:
  // StartsEmptyAfterInit shows the cancel step is 0 before Init and -1 after.
  void SetUp() override {
    fdw::UseFDWStringTable();
    logs.Init();
  }
  CFDLogMgr logs;
};

TEST_F(DownloadLog, StartsEmptyAfterInit) {
  CFDLogMgr fresh;
  EXPECT_EQ(fresh.CancelDwnldSeqState(), 0);
  EXPECT_EQ(logs.CancelDwnldSeqState(), -1);
  EXPECT_FALSE(logs.DownloadCancelled());
  EXPECT_EQ(logs.CancelDwnldDevice(), nullptr);
  EXPECT_FALSE(logs.DownloadSuccess()) << "a log without devices downloaded nothing";
  EXPECT_FALSE(logs.DownloadSuccess("05C1A2000101")) << "a device without a log was not downloaded";
}

TEST_F(DownloadLog, DeviceCountsAsDownloadedOnlyWithEveryNeededStepAndNoError) {
  struct Case {
    const char* what;
    int imageKind;
    std::function<void(CFDDeviceLog&)> write;
    bool downloaded;
  };
  // For a Neuron image, steps 1, 2, 3, 4 and 7 are needed, so dropping step 3 fails. Any error
  // entry rules the device out, whether it is written before or after the successes. A host-only
  // target needs only 2, 4 and 5.
  const Case cases[] = {
      {"every needed step succeeded", 1,
       [](CFDDeviceLog& l) {
         Succeed(l, {1, 2, 3, 4, 7});
       },
       true},
      {"a needed step missing", 1,
       [](CFDDeviceLog& l) {
         Succeed(l, {1, 2, 4, 7});
       },
       false},
      {"an error later made good", 1,
       [](CFDDeviceLog& l) {
         l.WriteError(DownloadStep::RemoveDevice, "could not remove");
         Succeed(l, {1, 2, 3, 4, 7});
       },
       false},
      {"a success undone by a later error", 1,
       [](CFDDeviceLog& l) {
         Succeed(l, {1, 2, 3, 4, 7});
         l.WriteError(DownloadStep::RestoreConfig, "could not restore");
       },
       false},
      {"a host-only target's three steps", 2,
       [](CFDDeviceLog& l) {
         Succeed(l, {2, 4, 5});
       },
       true},
  };
  for (const Case& c : cases) {
    // Re-initialised for each case, so that entries of the previous case do not reach
    // DownloadSuccess().
    logs.Init();
    auto device = Target("05C1A2000101", c.imageKind);
    auto log = logs.DeviceLog(device);
    c.write(*log);
    EXPECT_EQ(logs.DownloadSuccess(device->NeuronID()), c.downloaded) << c.what;
    // With one device in the manager, the overall result must match the per-device one.
    EXPECT_EQ(logs.DownloadSuccess(), c.downloaded) << c.what;
  }
}

TEST_F(DownloadLog, FlagsStartDoneForStepsNotNeededAndFollowTheLastEntry) {
  auto log = logs.DeviceLog(Target("05C1A2000101"));
  // A Neuron target does not need steps 5 and 6, so their flags start true; steps 1 to 4 and 7
  // start false.
  for (int s = 1; s <= 7; ++s)
    EXPECT_EQ(log->DownloadSeqStateStatus(DownloadStep{s}), s == 5 || s == 6) << "step " << s;
  log->WriteSuccess(DownloadStep::RemoveDevice, "removed");
  EXPECT_TRUE(logs.ValidateDwnldSeqState(log, DownloadStep::RemoveDevice));
  log->WriteError(DownloadStep::RemoveDevice, "not removed");
  // The flag follows the last entry written: success followed by error leaves RemoveDevice false,
  // while both entries stay counted.
  EXPECT_FALSE(logs.ValidateDwnldSeqState(log, DownloadStep::RemoveDevice, true));
  EXPECT_EQ(log->SuccessLogCount(), 1) << "entries are never removed";
  EXPECT_EQ(log->ErrorLogCount(), 1);
}

TEST_F(DownloadLog, StepOutsideOneToSevenRaisesNineAfterTheEntry) {
  auto log = logs.DeviceLog(Target("05C1A2000101"));
  // Steps 0 and 8 lie just outside 1 to 7. WriteSuccess stores its text before raising error 9, so
  // the two attempts leave "odd|odd".
  for (int bad : {0, 8}) {
    EXPECT_THROW(log->DownloadSeqStateStatus(DownloadStep{bad}), platform::Error);
    try {
      log->WriteSuccess(DownloadStep{bad}, "odd");
      ADD_FAILURE() << "no error for step " << bad;
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.number(), platform::err::SubscriptOutOfRange);
    }
  }
  EXPECT_EQ(log->SuccessLog(), "odd|odd");
}

// The same record gets the same log object until Init, which makes a new one.
TEST_F(DownloadLog, DeviceLogIsMadeOnceAndKeptUntilTheNextInit) {
  auto device = Target("05C1A2000101");
  auto log = logs.DeviceLog(device);
  EXPECT_EQ(logs.DeviceLog(device), log);
  EXPECT_EQ(log->NeuronID(), "05C1A2000101");
  EXPECT_EQ(log->DeviceName(), "VAV-101");
  EXPECT_EQ(log->DownLoadDevice(), device);
  logs.Init();
  EXPECT_NE(logs.DeviceLog(device), log);
}

TEST_F(DownloadLog, CancelIsRecordedButResultsStillComeFromTheEntries) {
  auto transferred = Target("05C1A2000101");
  auto neverRan = Target("05C1A2000102");
  Succeed(*logs.DeviceLog(transferred), {1, 2, 3, 4, 7});
  Succeed(*logs.DeviceLog(neverRan), {1, 2});
  // Cancelling neverRan at step 3 sets the cancel fields, but DownloadSuccess still judges each
  // device by its entries. neverRan lacks steps 3, 4 and 7, so the overall result is false, and an
  // unknown Neuron ID also gives false.
  logs.CancelInfo(neverRan, 3);
  EXPECT_TRUE(logs.DownloadCancelled());
  EXPECT_EQ(logs.CancelDwnldSeqState(), 3);
  EXPECT_EQ(logs.CancelDwnldDevice(), neverRan);
  EXPECT_TRUE(logs.DownloadSuccess(transferred->NeuronID()));
  EXPECT_FALSE(logs.DownloadSuccess(neverRan->NeuronID())) << "its transfer never ran";
  EXPECT_FALSE(logs.DownloadSuccess());
  EXPECT_FALSE(logs.DownloadSuccess("05C1A2000199"));
}

// The combined logs run device by device and are joined by "|". Entries are numbered from 1, and
// an index past the end gives "". first holds 2 successes and second holds 3, so there are 5 in
// all, and entry 3 is second's first entry.
TEST_F(DownloadLog, CombinedLogsRunOverDevicesInTheOrderTheirLogsWereMade) {
  auto first = logs.DeviceLog(Target("05C1A2000102"));
  auto second = logs.DeviceLog(Target("05C1A2000101"));
  Succeed(*first, {1, 2});
  Succeed(*second, {1, 2, 3});
  second->WriteError(DownloadStep::AddDevice, "could not add");
  EXPECT_EQ(second->SuccessLog(), "step 1 done|step 2 done|step 3 done");
  EXPECT_EQ(second->SuccessLogEntry(2), "step 2 done");
  EXPECT_EQ(second->SuccessLogEntry(4), "");
  EXPECT_EQ(second->ErrLogEntry(1), "could not add");
  EXPECT_EQ(logs.SuccessLogCount(), 5);
  EXPECT_EQ(logs.SuccessLog(), "step 1 done|step 2 done|step 1 done|step 2 done|step 3 done");
  EXPECT_EQ(logs.SuccessLogEntry(3), "step 1 done");
  EXPECT_EQ(logs.SuccessLogEntry(6), "");
  EXPECT_EQ(logs.ErrorLog(), "could not add");
  EXPECT_EQ(logs.ErrorLogCount(), 1);
  EXPECT_EQ(logs.ErrorLogEntry(1), "could not add");
}

// Before Init there is no log file object; Init creates one whose FDLogFileInUse stays false.
TEST(DownloadLogFile, TheTextLogStaysSwitchedOff) {
  CFDLogMgr logs;
  EXPECT_EQ(logs.logFile(), nullptr);
  logs.Init();
  ASSERT_NE(logs.logFile(), nullptr);
  EXPECT_FALSE(logs.logFile()->FDLogFileInUse());
}

TEST(DownloadInterface, TheCreatableClassSucceedsAtEveryMemberAndReturnsNothing) {
  static_assert(!std::is_default_constructible_v<CFDDeviceLog>, "only the log manager makes device logs");
  static_assert(std::is_default_constructible_v<CFDLogMgr> && std::is_default_constructible_v<DfltPublicCreatable> &&
                std::is_default_constructible_v<CFDDeviceImageInfo>);
  // Each member is called without raising, for steps inside and outside 1 to 7. The getters return
  // null even after a device list was set.
  CreatableIFDFlashDownload object;
  IFDFlashDownload& download = object;
  download.Init(nullptr, nullptr, nullptr);
  download.DevicesToDownload(std::make_shared<flashsvc::DeviceCollection>());
  EXPECT_EQ(download.DevicesToDownload(), nullptr);
  for (int step : {0, 1, 5, 7, 8}) download.ExecState(DownloadStep{step});
  download.TerminateDownload(FDProgramState::NeuronDownloading);
  EXPECT_EQ(download.DevicesDownloaded(), nullptr);
  EXPECT_EQ(download.DevicesAdded(), nullptr);
}

}  // namespace
