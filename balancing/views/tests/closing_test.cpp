// The main window leaving a job with header changes its file does not hold:
// every way out asks once whether to save them, and each answer's outcome is
// in the job file.
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "outside/jobs/job_store.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/msgbox.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/widgets/real_modal.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {

constexpr int kZipCode = 5;
constexpr int kDate = 9;
const char* const kTitle = "Unsaved Work";
const char* const kText = "You have made changes that were not saved.\n\nWould you like to save them now?";

// The ways out of the window.
void CloseBox(fAWBMain* main) {
  // As the window manager's close comes (Alt+F4 too): to the window, not from the program.
  QCloseEvent close;
  QCoreApplication::sendEvent(main->windowHandle(), &close);
}
void Exit(fAWBMain* main) { main->cmdMainAction[2]->click(); }
// A close the program did not make itself, as the session's end closes every window.
void SessionEnd(fAWBMain* main) { main->close(); }
void OpenAnotherJob(fAWBMain* main) { main->cmdMainAction[1]->click(); }

class ClosingTest : public awbtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    writeJob("Site", R"("ZipCode":"62701","JobDate":"03-09-2026","EnglishUnits":true,"SIUnits":false)");
  }
  // The saved job in the main window, its Zip Code typed over and not saved.
  QPointer<fAWBMain> openAndType(const QString& zip = "99999") {
    QPointer<fAWBMain> main = awbtest::OpenSavedJobWindow(clock_);
    if (main) main->ctlJobHeaderMain->txtJob[kZipCode]->setText(zip);
    return main;
  }
  QString savedZip() const {
    QFile f(QDir(jobs()).filePath("Site.awb"));
    if (!f.open(QIODevice::ReadOnly)) return "(no file)";
    return QJsonDocument::fromJson(f.readAll()).object()["header"].toObject()["ZipCode"].toString();
  }
  platform::testing::ScriptedBoxes::Expectation& expectAsked(int answer) {
    return boxes_.expect(kTitle, kText).buttons(platform::mb::YesNoCancel).defaultButton(1).icon(0).answer(answer);
  }
  static bool Gone(QPointer<fAWBMain>& main) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return main.isNull();
  }
  // A window the technician stayed in is asked once more as it goes; No.
  void leaveWithNo(QPointer<fAWBMain>& main) {
    expectAsked(platform::mr::No);
    CloseBox(main);
    EXPECT_TRUE(Gone(main));
    EXPECT_EQ(boxes_.remaining(), 0);
  }

  platform::ScopedVirtualClock clock_{QDateTime(QDate(2026, 3, 9), QTime(8, 0))};
  awbtest::EmptyLink link_;
  platform::testing::ScriptedBoxes boxes_;
};

TEST_F(ClosingTest, EveryWayOutAsksOnceAndEachAnswerDoesWhatItSays) {
  const struct {
    const char* name;
    void (*leave)(fAWBMain*);
    int answer;
    bool leaves;
    const char* saved;  // the Zip Code in the job file afterwards
  } cases[] = {
      {"the close box, Yes", CloseBox, platform::mr::Yes, true, "99999"},
      {"Exit, No", Exit, platform::mr::No, true, "62701"},
      {"the session's end, Yes", SessionEnd, platform::mr::Yes, true, "99999"},
      {"the close box, Cancel", CloseBox, platform::mr::Cancel, false, "62701"},
      {"Exit, Cancel", Exit, platform::mr::Cancel, false, "62701"},
      {"Open Another Job, Cancel", OpenAnotherJob, platform::mr::Cancel, false, "62701"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeJob("Site", R"("ZipCode":"62701","JobDate":"03-09-2026","EnglishUnits":true,"SIUnits":false)");
    QPointer<fAWBMain> main = openAndType();
    ASSERT_TRUE(main);
    expectAsked(c.answer);
    {
      platform::testing::ScriptedModals none;  // no welcome dialog: the job stays or the program ends
      c.leave(main);
    }
    EXPECT_EQ(boxes_.remaining(), 0);
    EXPECT_EQ(Gone(main), c.leaves);
    EXPECT_EQ(savedZip(), c.saved);
    if (c.leaves || !main) continue;
    // The technician is back in the job with the change as typed.
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->ctlJobHeaderMain->txtJob[kZipCode]->text(), "99999");
    leaveWithNo(main);
    EXPECT_EQ(savedZip(), "62701");
  }
}

// Escape on the real box is Cancel: nothing saved, nothing dropped.
TEST_F(ClosingTest, EscapeOnTheQuestionKeepsTheWindowAndTheChange) {
  QPointer<fAWBMain> main = openAndType();
  ASSERT_TRUE(main);
  {
    platform::testing::RealBoxes real;
    real.then([](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), kTitle);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    CloseBox(main);
  }
  ASSERT_FALSE(Gone(main));
  EXPECT_EQ(main->ctlJobHeaderMain->txtJob[kZipCode]->text(), "99999");
  EXPECT_EQ(savedZip(), "62701");
  leaveWithNo(main);
}

// Yes with a save that cannot be done says why and keeps the window and the
// change; the change stays unsaved until a save writes it.
TEST_F(ClosingTest, AYesWhoseSaveFailsIsToldAndTheWindowStays) {
  QPointer<fAWBMain> main = openAndType();
  ASSERT_TRUE(main);
  main->ssTabMain->setCurrentIndex(1);
  {
    // A disk too full for the job's file.
    platform::testing::ScopedFileSizeLimit full(16);
    if (!full.ok()) GTEST_SKIP() << full.why().toStdString();
    expectAsked(platform::mr::Yes);
    boxes_.expectStartingWith("Job Not Saved", "The job Site could not be saved:");
    Exit(main);
    EXPECT_EQ(boxes_.remaining(), 0);
  }
  ASSERT_FALSE(Gone(main));
  EXPECT_EQ(main->ssTabMain->currentIndex(), 0);  // the Job tab, where the change is
  EXPECT_EQ(main->ctlJobHeaderMain->txtJob[kZipCode]->text(), "99999");
  EXPECT_EQ(savedZip(), "62701");
  // Asked again (the file still lacks it); the disk has room now.
  expectAsked(platform::mr::Yes);
  CloseBox(main);
  EXPECT_TRUE(Gone(main));
  EXPECT_EQ(savedZip(), "99999");
}

TEST_F(ClosingTest, AYesWithADateThatIsNoDateIsToldAndTheDateIsShown) {
  QPointer<fAWBMain> main = openAndType();
  ASSERT_TRUE(main);
  main->ctlJobHeaderMain->txtJob[kDate]->setText("31-31-31");
  expectAsked(platform::mr::Yes);
  boxes_.expect("Date Entry Error",
                "You must enter a valid date in any common date format (i.e. 6-5-99 or Jan 17, 2001).");
  CloseBox(main);
  EXPECT_EQ(boxes_.remaining(), 0);
  ASSERT_FALSE(Gone(main));
  EXPECT_EQ(QApplication::focusWidget(), main->ctlJobHeaderMain->txtJob[kDate]);
  EXPECT_EQ(savedZip(), "62701");
  leaveWithNo(main);
}

TEST_F(ClosingTest, NothingIsAskedWhereNothingCanBeLost) {
  const struct {
    const char* name;
    QStringList typed;  // over the Zip Code, one after the other
    bool heldElsewhere;
  } cases[] = {
      {"nothing typed", {}, false},
      {"typed back as it was", {"99999", "62701"}, false},
      // Opened read-only, as the technician chose: nothing of it is saved.
      {"a job another copy holds", {"99999"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jobs::detail::JobFileLock other;
    if (c.heldElsewhere) {
      other = jobs::detail::LockJobFile(QDir(jobs()).filePath("Site.awb"), 0);
      ASSERT_TRUE(other.lock && other.lock->setNote("bob\nbench-9\n2026-12-17T09:00:00Z\n1\n"));
      boxes_.expectStartingWith("Job Open in Another Copy", "The job Site is open in another copy")
          .answer(platform::mr::Yes);
    }
    QPointer<fAWBMain> main = awbtest::OpenSavedJobWindow(clock_);
    ASSERT_TRUE(main);
    for (const QString& zip : c.typed) main->ctlJobHeaderMain->txtJob[kZipCode]->setText(zip);
    CloseBox(main);
    EXPECT_EQ(boxes_.remaining(), 0);
    EXPECT_TRUE(Gone(main));
    EXPECT_EQ(savedZip(), "62701");
  }
}

}  // namespace
