// The job header control in both modes, the airflow-unit dialog, the
// create-job dialog through its real modal loop, and the main window's Job
// tab saving the header into the job file in a temporary jobs folder.
#include "balancing/core/awb_strings.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "balancing/views/fCreateJob.h"
#include "balancing/views/fDlgAirFlowUnits.h"
#include "common/windows/accessible_names.h"
#include "common/windows/twips.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/controls/tree_view.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using helpers::RegistryHelper;
using platform::testing::PostClick;

// Checks the job header control's name and date rules, its create and edit modes, the airflow unit
// dialog, the create-job dialog under a real modal loop, and the main window's Job tab writing the
// header into the job file. The fixture pins a virtual clock at kToday, so create mode's default
// date and dates typed without a year come out the same on every run. It also queues the message
// boxes a test expects, with their answers, and tests check that none are left over. Dialogs are
// driven by RealModalLoop callbacks, each run once the next modal window is up; results are read
// after ShowModal returns.
const QDateTime kToday(QDate(2026, 3, 9), QTime(8, 0));

// Gives each test the virtual clock, the scripted message boxes, and helpers for focus, clicks,
// screenshots and choosing a job on the welcome list.
class JobHeaderTest : public awbtest::WindowTest {
 protected:
  // Reopens the named job through the global JobStore in the fixture's jobs folder, so a test
  // reads the header stored in the file rather than the object the window edited.
  std::shared_ptr<jobs::JobHeader> savedHeader(const QString& name) const {
    return jobs::JobStore::Global().OpenJob(name, jobs())->Header();
  }
  // Pictures of the windows, where AWB_SCREENSHOT_DIR names a folder.
  static void Grab(QWidget* w, const char* name) {
    // An unset or empty variable means no picture is taken, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
  }
  // Focus leaves a field for another control of the window, as Tab or a click does.
  static void MoveFocus(QWidget* to) { to->setFocus(Qt::TabFocusReason); }
  // A click as the technician makes it: the button takes the focus first
  // (a posted click is no spontaneous one and moves no focus).
  static void ClickWithFocus(QWidget* window, const char* button) {
    // The header control validates a field when focus leaves it, so without this focus move the
    // posted click would leave the field focused and its check would never run.
    window->findChild<QPushButton*>(button)->setFocus(Qt::MouseFocusReason);
    PostClick(window, button);
  }
  // Picks a job on the welcome list by making its row current; row 0 is the first top-level item.
  static void SelectWelcomeJob(QWidget* welcome, int row) {
    auto* list = welcome->findChild<QTreeWidget*>("lvwWelcome");
    list->setCurrentItem(list->topLevelItem(row));
  }

  // Create mode's default date, dates typed without a year and the RunUntil waits all read this
  // virtual time.
  platform::ScopedVirtualClock clock_{kToday};
  // Boxes queued with expect are matched as they are shown; remaining() counts the ones never
  // shown.
  platform::testing::ScriptedBoxes boxes_;
};

// Every text field is set, with SI units and airflow code 2, so edit mode has something that is
// not a default to show in each box; the create-mode case expects all of it to be ignored.
std::shared_ptr<jobs::JobHeader> FullHeader() {
  auto h = std::make_shared<jobs::JobHeader>();
  h->setJobName("North Wing");
  h->setAddress1("1 Main St");
  h->setAddress2("Suite 4");
  h->setCity("Springfield");
  h->setState("IL");
  h->setZipCode("62701");
  h->setProjectNumber("P-17");
  h->setDescription("Third floor");
  h->setTechnician("Ann");
  h->setJobDate("02-03-2026");
  h->setEnglishUnits(false);
  h->setSIUnits(true);
  h->setSIAirflowUnits(2);
  return h;
}

// Collects the txtJob texts in index order: index 0 is the job name and index 9 the date, as the
// cases compare them.
QStringList Texts(const ctlJobHeader& c) {
  QStringList texts;
  for (auto* t : c.txtJob) texts << t->text();
  return texts;
}

// At most 80 characters; an empty name passes here, because the create dialog refuses it with its
// own message. An apostrophe, a dot and each of the listed path characters make a name invalid.
TEST(JobHeaderRules, TheJobNameRule) {
  struct Case {
    QString name;
    bool valid;
  };
  const Case cases[] = {
      {QString(80, 'a'), true},
      {QString(81, 'a'), false},
      {"", true},
      {"South Wing 2", true},
      {"Bob's", false},
      {"v1.2", false},
      {"a\\b", false},
      {"a/b", false},
      {"a:b", false},
      {"a*b", false},
      {"a?b", false},
      {"a<b", false},
      {"a>b", false},
      {"a\"b", false},
      {"a|b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ctlJobHeader::JobNameValid(c.name), c.valid) << c.name.toStdString();
}

// The clock matters because a date without a year takes the current year. Two-digit years split at
// the century: 99 gives 1999, 29 gives 2029. Numbers are read month first, a day that does not
// exist in that year is refused, and so are mixed separators.
TEST(JobHeaderRules, TheCommonDateWritings) {
  platform::ScopedVirtualClock clock(kToday);
  struct Case {
    const char* text;
    QDate date;  // invalid: refused
  };
  const Case cases[] = {
      {"6-5-99", QDate(1999, 6, 5)},
      {"6-5-29", QDate(2029, 6, 5)},
      {"Jan 17, 2001", QDate(2001, 1, 17)},
      {"january 17 2001", QDate(2001, 1, 17)},
      {"17 Sept 2001", QDate(2001, 9, 17)},
      {"17-Jan-01", QDate(2001, 1, 17)},
      {"01/17/2001", QDate(2001, 1, 17)},
      {"2001-01-17", QDate(2001, 1, 17)},
      {" 3.9.2026 ", QDate(2026, 3, 9)},
      {"6-5", QDate(2026, 6, 5)},
      {"2-29-2024", QDate(2024, 2, 29)},
      {"2-29-2025", QDate()},
      {"13-1-2001", QDate()},
      {"Jan 32, 2001", QDate()},
      {"Ja 17, 2001", QDate()},
      {"6-5/99", QDate()},
      {"", QDate()},
      {"today", QDate()},
      {"1,5", QDate()},
  };
  for (const auto& c : cases) {
    const auto parsed = ctlJobHeader::ParseDate(QString::fromLatin1(c.text));
    // value_or maps a refused text (an empty optional) to an invalid QDate, so one comparison
    // covers accepted and refused writings.
    EXPECT_EQ(parsed.value_or(QDate()), c.date) << c.text;
  }
}

TEST_F(JobHeaderTest, BothModesShowTheHeaderTheirWay) {
  struct Case {
    bool create;
    QStringList texts;
    QString nameLabel;
    bool nameBold, nameEnabled, saveShown, requiredShown;
    bool inchPound, si;
    QString airflowLabel;
    double setupHeight;
  };
  const Case cases[] = {
      // Create mode shows today and Inch-Pound only, whatever the header held,
      // and keeps litres per second.
      {true,
       {"", "", "", "", "", "", "", "", "", "03-09-2026"},
       "*Job Name",
       true,
       true,
       false,
       true,
       true,
       false,
       "Airflow Units = liters per second (L/s)",
       5535},
      {false,
       {"North Wing", "1 Main St", "Suite 4", "Springfield", "IL", "62701", "P-17", "Third floor", "Ann", "02-03-2026"},
       "Job Name",
       false,
       false,
       true,
       false,
       false,
       true,
       "Airflow Units = cubic meters per minute (m3/min)",
       6045},
  };
  // Each case gets a new host; it is shown only after loading, because isVisible is true only for
  // widgets in a shown window.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.create ? "create" : "edit");
    QWidget host;
    auto* ctl = new ctlJobHeader(&host);
    ctl->setCreateMode(c.create);
    EXPECT_TRUE(ctl->LoadHeaderData(FullHeader()));
    host.show();
    EXPECT_EQ(Texts(*ctl), c.texts);
    EXPECT_EQ(ctl->lblJob[0]->text(), c.nameLabel);
    EXPECT_EQ(ctl->lblJob[0]->font().bold(), c.nameBold);
    EXPECT_EQ(ctl->txtJob[0]->isEnabled(), c.nameEnabled);
    EXPECT_EQ(ctl->cmdSaveJob->isVisible(), c.saveShown);
    EXPECT_EQ(ctl->lblRequired->isVisible(), c.requiredShown);
    EXPECT_EQ(ctl->optUnits[0]->isChecked(), c.inchPound);
    EXPECT_EQ(ctl->optUnits[1]->isChecked(), c.si);
    EXPECT_EQ(ctl->lblAirFlowUnits->isVisible(), c.si);
    EXPECT_EQ(ctl->cmdAirFlowUnits->isVisible(), c.si);
    // setupHeight is in twips and is converted with twips::ToPixelsY; the two modes give the setup
    // frame different heights.
    EXPECT_EQ(ctl->fraSetup->height(), twips::ToPixelsY(c.setupHeight));
    // Loading is no change of the technician's; International System shows
    // the airflow unit.
    EXPECT_FALSE(ctl->DisplayedDataChanged());
    // In edit mode SI is already checked, yet the click still counts as a change: the flag follows
    // the click, not a new value.
    ctl->optUnits[1]->click();
    EXPECT_TRUE(ctl->lblAirFlowUnits->isVisible());
    // Create mode kept airflow code 0 and so shows litres per second; edit mode shows code 2 from
    // FullHeader.
    EXPECT_EQ(ctl->lblAirFlowUnits->text(), c.airflowLabel);
    EXPECT_TRUE(ctl->DisplayedDataChanged());
    // Every control in the host must meet the accessible naming rules, so the list of breaches is
    // empty.
    EXPECT_EQ(common::names::NameRuleBreaches(&host), QStringList{});
  }
}

// Only the first load leaves the change flag clear; a second load of the same header sets it, and
// so does typing in any box, here the state box in create mode.
TEST_F(JobHeaderTest, ASecondLoadCountsAsAChangeAndAnyTypingDoes) {
  ctlJobHeader ctl;
  ctl.setCreateMode(false);
  ctl.LoadHeaderData(FullHeader());
  EXPECT_FALSE(ctl.DisplayedDataChanged());
  ctl.LoadHeaderData(FullHeader());
  EXPECT_TRUE(ctl.DisplayedDataChanged());

  ctlJobHeader typed;
  typed.setCreateMode(true);
  typed.LoadHeaderData(FullHeader());
  typed.txtJob[4]->setText("WI");
  EXPECT_TRUE(typed.DisplayedDataChanged());
}

// A field is checked when focus leaves it; JobFieldsValid reports the result and message number of
// the most recent check, not of all fields.
TEST_F(JobHeaderTest, FieldsAreValidatedWhenLeftAndOnlyTheLastResultCounts) {
  QWidget host;
  auto* ctl = new ctlJobHeader(&host);
  ctl->setCreateMode(true);
  ctl->LoadHeaderData(std::make_shared<jobs::JobHeader>());
  host.show();
  QApplication::setActiveWindow(&host);
  long message = 0;
  // No field has been left yet, so there is no failure to report.
  EXPECT_TRUE(ctl->JobFieldsValid(message));  // nothing validated yet

  // A bad name fails when left; the failed text is selected, the focus stays
  // where it went.
  ctl->txtJob[0]->setFocus(Qt::TabFocusReason);
  ctl->txtJob[0]->setText("Bob's");
  // Leaving the name box checks the name: it fails with message 3022 and its text is selected, but
  // the focus is not pulled back to it.
  MoveFocus(ctl->txtJob[1]);
  EXPECT_FALSE(ctl->JobFieldsValid(message));
  EXPECT_EQ(message, 3022);
  EXPECT_EQ(ctl->txtJob[0]->selectedText(), "Bob's");
  EXPECT_EQ(QApplication::focusWidget(), ctl->txtJob[1]);
  // Leaving Address1 for Address2 clears it.
  MoveFocus(ctl->txtJob[2]);
  EXPECT_TRUE(ctl->JobFieldsValid(message));

  // The date: an empty one fails, a common writing is rewritten.
  ctl->txtJob[9]->setFocus(Qt::TabFocusReason);
  ctl->txtJob[9]->clear();
  // An empty date fails with message 3020 when the focus moves to a units button.
  MoveFocus(ctl->optUnits[0]);
  EXPECT_FALSE(ctl->JobFieldsValid(message));
  EXPECT_EQ(message, 3020);
  ctl->txtJob[9]->setFocus(Qt::TabFocusReason);
  ctl->txtJob[9]->setText("Jan 17, 2001");
  // Created just before the leave, so only the announcement of the rewrite is recorded.
  platform::testing::AccessibleEvents events;
  MoveFocus(ctl->txtJob[8]);
  // The accepted writing is rewritten as two-digit month, two-digit day and four-digit year,
  // separated by hyphens.
  EXPECT_EQ(ctl->txtJob[9]->text(), "01-17-2001");
  EXPECT_TRUE(ctl->JobFieldsValid(message));
  // Rewritten out of the technician's sight: the box says what it now holds,
  // once; a date already in the format is left unsaid.
  EXPECT_EQ(events.announcements(), QStringList{ctl->txtJob[9]->accessibleName() + " 01-17-2001"});
  ctl->txtJob[9]->setFocus(Qt::TabFocusReason);
  // Leaving again with the date already in that form rewrites nothing, so the count of
  // announcements stays at one.
  MoveFocus(ctl->txtJob[8]);
  EXPECT_EQ(events.announcements().size(), 1);
}

// SaveJobHeader copies boxes 1 to 9 and the unit choice as shown, without checking them; the date
// check belongs to the Save button, as the next test shows. In edit mode the name is not written,
// and the airflow code stays at 2 although Inch-Pound is chosen.
TEST_F(JobHeaderTest, SaveJobHeaderWritesEveryFieldAsShown) {
  ctlJobHeader ctl;
  ctl.setCreateMode(false);
  auto header = FullHeader();
  ctl.LoadHeaderData(header);
  int saved = 0;
  // The subscription lives in sub and lasts until the end of the test, counting each
  // SaveHeaderData.
  auto sub = ctl.SaveHeaderData.subscribe([&] { ++saved; });
  for (int i = 1; i < 10; ++i) ctl.txtJob[i]->setText(QStringLiteral("f%1").arg(i));
  ctl.txtJob[9]->setText("not a date");
  ctl.optUnits[0]->click();
  ctl.SaveJobHeader();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(header->JobName(), "North Wing");
  EXPECT_EQ((QStringList{header->Address1(), header->Address2(), header->City(), header->State(), header->ZipCode(),
                         header->ProjectNumber(), header->Description(), header->Technician(), header->JobDate()}),
            (QStringList{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "not a date"}));
  EXPECT_TRUE(header->EnglishUnits());
  EXPECT_FALSE(header->SIUnits());
  EXPECT_EQ(header->SIAirflowUnits(), 2);
  // The header is let go with the save: the host loads it again.
  try {
    ctl.SaveJobHeader();
    ADD_FAILURE() << "a second save without a load wrote into a header";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.number(), platform::err::ObjectRequired);
  }
}

TEST_F(JobHeaderTest, ADateThatIsNoRealDateIsNeverWrittenIntoTheJob) {
  const QString dateError = "You must enter a valid date in any common date format (i.e. 6-5-99 or Jan 17, 2001).";
  // The Job tab's Save refuses it, the field left or not.
  QWidget host;
  auto* ctl = new ctlJobHeader(&host);
  ctl->setCreateMode(false);
  auto header = FullHeader();
  ctl->LoadHeaderData(header);
  host.show();
  QApplication::setActiveWindow(&host);
  int saved = 0;
  auto sub = ctl->SaveHeaderData.subscribe([&] { ++saved; });
  // A malformed text, a day that does not exist and an empty box are each refused by the Save
  // button.
  for (const char* bad : {"32-13-20x6", "2-30-2026", ""}) {
    SCOPED_TRACE(bad);
    ctl->txtJob[9]->setFocus(Qt::TabFocusReason);
    ctl->txtJob[9]->setText(bad);
    // Putting the focus on the button first makes the date field's leave check run before the
    // click, as a real mouse click would.
    ctl->cmdSaveJob->setFocus(Qt::MouseFocusReason);  // a click: the field is left first
    boxes_.expect("Date Entry Error", dateError).buttons(platform::mb::OKOnly).answer(platform::mr::OK);
    ctl->cmdSaveJob->click();
    EXPECT_EQ(boxes_.remaining(), 0);
    EXPECT_EQ(saved, 0);
    // Nothing is written, and the focus goes back to the date box with the bad text selected,
    // ready for retyping.
    EXPECT_EQ(header->JobDate(), "02-03-2026");
    EXPECT_EQ(QApplication::focusWidget(), ctl->txtJob[9]);
    EXPECT_EQ(ctl->txtJob[9]->selectedText(), bad);
  }
  // A common writing passes: one save, and the header holds the rewritten form.
  ctl->txtJob[9]->setText("Jan 17, 2001");
  ctl->cmdSaveJob->click();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(header->JobDate(), "01-17-2001");

  // The create dialog refuses it on OK, even after a later field passed.
  auto created = std::make_shared<jobs::JobHeader>();
  fCreateJob dlg;
  dlg.setNewJobObject(created);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ctlJobHeader* fields = dlg.ctlJobHeaderCreate;
  fields->txtJob[0]->setText("Plant Room");
  fields->txtJob[9]->setFocus(Qt::TabFocusReason);
  fields->txtJob[9]->setText("32-13-20x6");
  MoveFocus(fields->txtJob[1]);
  // The last leave result is therefore a pass, so the refusal on OK comes from checking the date
  // itself.
  MoveFocus(fields->txtJob[2]);  // Address1 passed last
  boxes_.expect("Date Entry Error", dateError).answer(platform::mr::OK);
  dlg.cmdOKCancelHelp[0]->click();
  EXPECT_EQ(boxes_.remaining(), 0);
  // The dialog stays open, OK is not recorded and the new header's date stays empty.
  EXPECT_FALSE(dlg.OKClicked());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(created->JobDate(), "");
}

// An initial code outside 0 to 2 preselects option 0. Cancel and the close box give false with
// result -1; OK gives the checked option, which is the preselected one when nothing is clicked, as
// in the -1 case that returns 0.
TEST_F(JobHeaderTest, TheAirflowUnitDialog) {
  struct Case {
    long initial;
    int preselected;
    const char* press;  // nullptr: the close box
    int choose;
    bool ok;
    long result;
  };
  const Case cases[] = {
      {5, 0, "CancelButton", 1, false, -1},
      {2, 2, "OKButton", 1, true, 1},
      {-1, 0, "OKButton", -1, true, 0},
      {1, 1, nullptr, 2, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial);
    fDlgAirFlowUnits dlg;
    EXPECT_EQ(dlg.windowTitle(), "Select Airflow Units");
    EXPECT_EQ(dlg.optAirFlowUnits[2]->text(), "cubic meters per minute (m3/min)");
    dlg.Init(c.initial);
    platform::testing::RealModalLoop loop;
    // Runs once the dialog's modal loop is up; the dialog only closes through the posted click or
    // close().
    loop.then([&](QWidget* w) {
      EXPECT_TRUE(dlg.optAirFlowUnits[static_cast<size_t>(c.preselected)]->isChecked());
      if (c.choose >= 0) dlg.optAirFlowUnits[static_cast<size_t>(c.choose)]->click();
      if (c.press) PostClick(w, c.press);
      else w->close();
    });
    (void)platform::ShowModal(&dlg);
    // Starting at 99 shows that OKClicked always writes the result, -1 when the dialog was not
    // confirmed.
    long result = 99;
    EXPECT_EQ(dlg.OKClicked(result), c.ok);
    EXPECT_EQ(result, c.result);
  }
}

// Escape cancels the dialog: the change flag stays clear and the label still shows the header's
// code. OK with option 1 sets the flag and the label. Loading the header again shows code 2 once
// more, because choosing in the dialog does not write into the header.
TEST_F(JobHeaderTest, ChangeAirflowUnitsShowsTheChosenUnit) {
  QWidget host;
  auto* ctl = new ctlJobHeader(&host);
  ctl->setCreateMode(false);
  ctl->LoadHeaderData(FullHeader());
  host.show();
  // Cancelled: nothing changes.
  platform::testing::RealModalLoop cancelled;
  cancelled.then([](QWidget* w) {
    // Option 2 is preselected because the loaded header holds code 2.
    EXPECT_TRUE(w->findChild<QRadioButton*>("optAirFlowUnits2")->isChecked());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  ctl->cmdAirFlowUnits->click();
  EXPECT_FALSE(ctl->DisplayedDataChanged());
  EXPECT_EQ(ctl->lblAirFlowUnits->text(), "Airflow Units = cubic meters per minute (m3/min)");

  platform::testing::RealModalLoop chosen;
  chosen.then([](QWidget* w) {
    Grab(w, "airflow_units.png");
    w->findChild<QRadioButton*>("optAirFlowUnits1")->click();
    PostClick(w, "OKButton");
  });
  ctl->cmdAirFlowUnits->click();
  EXPECT_TRUE(ctl->DisplayedDataChanged());
  EXPECT_EQ(ctl->lblAirFlowUnits->text(), "Airflow Units = cubic meters per second (m3/s)");
  auto header = FullHeader();
  ctl->LoadHeaderData(header);
  EXPECT_EQ(ctl->lblAirFlowUnits->text(), "Airflow Units = cubic meters per minute (m3/min)");
}

// Codes 0, 1 and 2 have their own names; any other code, -1 and 7 included, falls back to litres
// per second.
TEST_F(JobHeaderTest, EveryStoredAirflowCodeNamesItsUnit) {
  const struct {
    long code;
    const char* text;
  } cases[] = {{0, "liters per second (L/s)"},
               {1, "cubic meters per second (m3/s)"},
               {2, "cubic meters per minute (m3/min)"},
               {-1, "liters per second (L/s)"},
               {7, "liters per second (L/s)"}};
  for (const auto& c : cases) EXPECT_EQ(ctlJobHeader::GetAirflowUnitsText(c.code), c.text) << c.code;
}

// OK is refused three times in turn, for an empty name, a bad name and a bad date, each box queued
// in the order it must appear. The fourth OK stores the name, the rewritten date and SI units with
// airflow code 0, the new header's default, since the airflow dialog is never opened.
TEST_F(JobHeaderTest, TheCreateDialogRefusesABadHeaderUntilItIsMended) {
  auto header = std::make_shared<jobs::JobHeader>();
  header->setJobName("AWBTempNew");
  fCreateJob dlg;
  dlg.setNewJobObject(header);
  EXPECT_EQ(dlg.windowTitle(), "Create New Job");
  boxes_.expect("Job Name Error", "Enter a Job Name").buttons(platform::mb::OKOnly);
  boxes_
      .expect("Job Name Error",
              "The Job Name must be 80 characters or less with no special characters such as  \\ / : * ?  . < > \" ' "
              "| ")
      .buttons(platform::mb::OKOnly);
  boxes_
      .expect("Date Entry Error",
              "You must enter a valid date in any common date format (i.e. 6-5-99 or Jan 17, 2001).")
      .buttons(platform::mb::OKOnly);
  auto* ctl = dlg.ctlJobHeaderCreate;
  platform::testing::RealModalLoop loop;
  loop.then([&](QWidget* w) {
        QApplication::setActiveWindow(w);
        Grab(w, "create_job.png");
        EXPECT_EQ(QApplication::focusWidget(), ctl->txtJob[0]);
        EXPECT_EQ(ctl->txtJob[9]->text(), "03-09-2026");
        EXPECT_EQ(common::names::NameRuleBreaches(w), QStringList{});
        QTest::keyClick(w, Qt::Key_Escape);     // no cancel button: nothing happens
        ClickWithFocus(w, "cmdOKCancelHelp0");  // empty name: 3000
      })
      .then([&](QWidget* w) {
        EXPECT_TRUE(w->isVisible());
        ctl->txtJob[0]->setText("v1.2");
        ClickWithFocus(w, "cmdOKCancelHelp0");  // 3022
      })
      .then([&](QWidget* w) {
        QApplication::setActiveWindow(w);
        // No focus leaves the name box between the two texts, so only the second one is ever
        // checked.
        ctl->txtJob[0]->setText("Bad.Name");
        ctl->txtJob[0]->setText("Plant Room");
        ctl->txtJob[9]->setFocus(Qt::TabFocusReason);
        ctl->txtJob[9]->setText("31-31-2026");
        // Moving to the SI button leaves the date box and records its failure without a box; the
        // box appears on OK.
        ctl->optUnits[1]->setFocus(Qt::TabFocusReason);
        ctl->optUnits[1]->click();
        ClickWithFocus(w, "cmdOKCancelHelp0");  // 3020
      })
      .then([&](QWidget* w) {
        QApplication::setActiveWindow(w);
        // The refused date is selected for retyping.
        EXPECT_EQ(ctl->txtJob[9]->selectedText(), "31-31-2026");
        ctl->txtJob[9]->setFocus(Qt::TabFocusReason);
        // Slashes and a two-digit year are accepted and stored in the hyphenated four-digit form.
        ctl->txtJob[9]->setText("3/10/26");
        ClickWithFocus(w, "cmdOKCancelHelp0");
      });
  (void)platform::ShowModal(&dlg);
  EXPECT_EQ(boxes_.remaining(), 0);
  EXPECT_TRUE(dlg.OKClicked());
  EXPECT_EQ(header->JobName(), "Plant Room");
  EXPECT_EQ(header->JobDate(), "03-10-2026");
  EXPECT_FALSE(header->EnglishUnits());
  EXPECT_TRUE(header->SIUnits());
  EXPECT_EQ(header->SIAirflowUnits(), 0);
}

// Cancel with no edits and the close box after an edit close without asking. Cancel after an edit
// asks about unsaved work: No discards the typed name, while Yes saves it and counts as OK.
TEST_F(JobHeaderTest, CancellingTheCreateDialog) {
  enum class Close { Cancel, CloseBox };
  struct Case {
    const char* name;
    QString typed;  // empty: nothing typed
    Close close;
    int answer;  // to "Unsaved Work"; 0: not asked
    bool ok;
  };
  const Case cases[] = {
      {"cancel without edits", "", Close::Cancel, 0, false},
      {"close box after an edit", "Boiler", Close::CloseBox, 0, false},
      {"cancel after an edit, No", "Boiler", Close::Cancel, platform::mr::No, false},
      {"cancel after an edit, Yes", "Boiler", Close::Cancel, platform::mr::Yes, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own scripted boxes, so each case's remaining() covers only that case.
    platform::testing::ScriptedBoxes boxes;
    if (c.answer != 0)
      boxes.expect("Unsaved Work", "You have made changes that were not saved.\n\nWould you like to save them now?")
          .buttons(platform::mb::YesNo)
          .defaultButton(2)
          .answer(c.answer);
    auto header = std::make_shared<jobs::JobHeader>();
    fCreateJob dlg;
    dlg.setNewJobObject(header);
    platform::testing::RealModalLoop loop;
    loop.then([&](QWidget* w) {
      if (!c.typed.isEmpty()) dlg.ctlJobHeaderCreate->txtJob[0]->setText(c.typed);
      if (c.close == Close::Cancel) PostClick(w, "cmdOKCancelHelp1");
      else w->close();
    });
    (void)platform::ShowModal(&dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(boxes.remaining(), 0);
    EXPECT_EQ(dlg.OKClicked(), c.ok);
    EXPECT_EQ(header->JobName(), c.ok ? c.typed : QString());
  }
}

TEST_F(JobHeaderTest, ACreatedJobKeepsItsHeaderAndTheJobTabSavesItsChanges) {
  // The first activation loads the tree: discovery runs on the demo site.
  lonsim::Network::SetCurrent(lonsim::Network::OpenFile(QStringLiteral(PALIX_DEMO_NETWORK)));
  helpers::LonTalkSettings().setNetworkInterface("LON1");
  // A second job with Inch-Pound units, opened later through Open Another Job.
  writeJob("Other", R"("Technician":"Bo","EnglishUnits":true,"SIUnits":false)");
  // A new job: its header from the create dialog goes into its file.
  platform::testing::RealModalLoop loop;
  // The first modal window is the welcome dialog, whose OK leads to the create dialog, filled and
  // confirmed by the second callback.
  loop.then([](QWidget* welcome) { PostClick(welcome, "cmdOKCancelHelp0"); }).then([](QWidget* create) {
    auto* ctl = create->findChild<ctlJobHeader*>("ctlJobHeaderCreate");
    ctl->txtJob[0]->setText("South Wing");
    ctl->txtJob[8]->setText("Ann");
    ctl->optUnits[1]->click();
    PostClick(create, "cmdOKCancelHelp0");
  });
  fAWBMain::ShowNew();
  fAWBMain* w = fAWBMain::Current();
  ASSERT_NE(w, nullptr);
  // The file holds the create dialog's header, including the default date from the virtual clock.
  auto stored = savedHeader("South Wing");
  EXPECT_EQ(stored->Technician(), "Ann");
  EXPECT_EQ(stored->JobDate(), "03-09-2026");
  EXPECT_TRUE(stored->SIUnits());
  EXPECT_FALSE(stored->EnglishUnits());

  // The Job tab shows it in edit mode.
  QApplication::setActiveWindow(w);
  // The window is disabled while discovery runs; RunUntil advances the virtual clock until it is
  // enabled again, within the given limit.
  EXPECT_TRUE(clock_->RunUntil([&] { return w->isEnabled(); }, 600000));
  ctlJobHeader* ctl = w->ctlJobHeaderMain;
  // The header control sits in the first tab frame and fills its height.
  EXPECT_EQ(ctl->parentWidget(), w->fraTab[0]);
  EXPECT_EQ(ctl->height(), w->fraTab[0]->height());
  EXPECT_EQ(ctl->txtJob[0]->text(), "South Wing");
  EXPECT_FALSE(ctl->txtJob[0]->isEnabled());
  EXPECT_EQ(ctl->txtJob[8]->text(), "Ann");
  EXPECT_TRUE(ctl->cmdSaveJob->isVisible());
  EXPECT_EQ(ctl->lblAirFlowUnits->text(), "Airflow Units = liters per second (L/s)");
  EXPECT_EQ(common::names::NameRuleBreaches(w), QStringList{});

  // Tab reaches the fields from the tabs (the name is shown only), and the
  // units at the checked one (the job is in SI units).
  w->ssTabMain->tabBar()->setFocus();
  QStringList chain;
  // Stops after 14 presses or if no widget has the focus. txtJob0 is missing from the chain
  // because it is disabled in edit mode, and only the checked units button, optUnits1, is reached.
  for (int i = 0; i < 14 && QApplication::focusWidget(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    chain << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(chain,
            (QStringList{"txtJob1", "txtJob2", "txtJob3", "txtJob4", "txtJob5", "txtJob6", "txtJob7", "txtJob8",
                         "txtJob9", "optUnits1", "cmdAirFlowUnits", "cmdSaveJob", "cmdMainAction0", "cmdMainAction1"}));
  // Edited and saved: the job file holds the new texts and units, and the tab
  // shows the header again.
  ctl->txtJob[6]->setText("P-9");
  platform::testing::RealModalLoop units;
  units.then([](QWidget* dialog) {
    dialog->findChild<QRadioButton*>("optAirFlowUnits2")->click();
    PostClick(dialog, "OKButton");
  });
  ctl->cmdAirFlowUnits->click();
  int saves = 0;
  // Counts SaveCurrentJob emissions from the main view.
  auto sub = w->View().SaveCurrentJob.subscribe([&] { ++saves; });
  Grab(w, "main_job_tab.png");
  platform::testing::AccessibleEvents events;
  // The boxes filled again after the save keep their texts and dropped
  // selections from a reader, which follows the Save button.
  ctl->cmdSaveJob->setFocus();
  QStringList told;
  std::vector<QMetaObject::Connection> refills;
  // For each box, a refill after the save asks whether a dropped-selection event would reach a
  // screen reader; the test expects none to.
  for (QLineEdit* box : ctl->txtJob)
    refills.push_back(QObject::connect(box, &QLineEdit::textChanged, [&told, box] {
      QAccessibleTextSelectionEvent dropped(box, 0, 0);
      if (controls::ReachesReader(dropped)) told << box->objectName();
    }));
  ctl->cmdSaveJob->click();
  // Disconnected before the checks, so later edits add nothing to told.
  for (const auto& refill : refills) QObject::disconnect(refill);
  EXPECT_EQ(told, QStringList{});
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(events.announcements(), QStringList{"Job saved."});
  // Reopened from the file: the project number and airflow code 2 were written, and the tab shows
  // the header again.
  stored = savedHeader("South Wing");
  EXPECT_EQ(stored->ProjectNumber(), "P-9");
  EXPECT_EQ(stored->SIAirflowUnits(), 2);
  EXPECT_TRUE(stored->SIUnits());
  EXPECT_EQ(ctl->txtJob[6]->text(), "P-9");
  EXPECT_EQ(ctl->lblAirFlowUnits->text(), "Airflow Units = cubic meters per minute (m3/min)");

  // A save that cannot write the file tells its own message, and no "saved".
  {
    // The jobs folder is made read-only so the save cannot write; the failure shows a box starting
    // with the job name and announces nothing.
    QFile::setPermissions(jobs(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    platform::testing::PermissionsChecked rights;
    boxes_.expectStartingWith("Job Not Saved", "The job South Wing could not be saved:");
    events.clear();
    ctl->txtJob[6]->setText("P-10");
    ctl->cmdSaveJob->click();
    EXPECT_EQ(events.announcements(), QStringList{});
  }
  // Write permission comes back so the later steps can write in the folder.
  QFile::setPermissions(jobs(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // Open Another Job: the change the file lacks is offered for saving
  // first; then the tab shows the other job's header.
  boxes_.expect("Unsaved Work", "You have made changes that were not saved.\n\nWould you like to save them now?")
      .answer(platform::mr::No);
  platform::testing::RealModalLoop again;
  // The welcome dialog switches to its second option, then row 0, the other job, is chosen and
  // confirmed.
  again.then([](QWidget* welcome) { PostClick(welcome, "optWelcome1"); }).then([](QWidget* welcome) {
    SelectWelcomeJob(welcome, 0);
    PostClick(welcome, "cmdOKCancelHelp0");
  });
  w->cmdMainAction[1]->click();
  EXPECT_EQ(ctl->txtJob[0]->text(), "Other");
  EXPECT_EQ(ctl->txtJob[8]->text(), "Bo");
  EXPECT_TRUE(ctl->optUnits[0]->isChecked());
  EXPECT_FALSE(ctl->lblAirFlowUnits->isVisible());
  // Opening a job runs discovery again, so the test waits for the window to be enabled before
  // closing it.
  EXPECT_TRUE(clock_->RunUntil([&] { return w->isEnabled(); }, 600000));
  w->close();
  // The link and the current network are released so that later tests start without them.
  linksvc::LinkServicesApp::Global().ReleaseLink();
  lonsim::Network::SetCurrent(nullptr);
}

}  // namespace
