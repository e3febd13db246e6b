// The leak check reaches our own code that runs under a Qt frame: the
// suppressions (scripts/lsan.supp) name allocation sites in the system's
// libraries, never a whole library.
#include "platform/testing/test_env.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define PALIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PALIX_ASAN 1
#endif
#endif

namespace {
int* g_planted = nullptr;
}  // namespace

// Run only by the test below, in a child process: a timer callback leaks.
TEST(LeakCheckPlant, DISABLED_LeaksFromATimerCallback) {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&loop] {
    g_planted = new int[7]{1, 2, 3, 4, 5, 6, 7};
    g_planted = nullptr;  // the only pointer to it goes
    loop.quit();
  });
  loop.exec();
}

TEST(LeakCheck, ALeakInATimerCallbackIsReportedUnderTheSuppressions) {
#ifndef PALIX_ASAN
  GTEST_SKIP() << "not built with AddressSanitizer";
#else
  const platform::testing::ChildRun child = platform::testing::RunOwnTests("LeakCheckPlant.*");
  const std::string& out = child.output;
  ASSERT_TRUE(child.finished) << out;
  EXPECT_NE(child.exitCode, 0) << out;
  EXPECT_NE(out.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << out;
  EXPECT_NE(out.find("28 byte(s) in 1 object(s)"), std::string::npos) << out;
  EXPECT_NE(out.find("leak_check_test.cpp"), std::string::npos) << out;
#endif
}
