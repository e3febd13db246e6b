// The balancing tool's windows offscreen: the welcome dialog opening,
// creating and deleting jobs in a temporary jobs folder through the real
// application manager, and the main window's layout, tab order and events.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_strings.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/tests/fake_views.h"
#include "balancing/views/awb_views_parts.h"
#include "balancing/views/caption_fit.h"
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/tests/window_fixture.h"
#include "balancing/views/fWelcome.h"
#include "common/windows/accessible_names.h"
#include "common/windows/event_boundary.h"
#include "common/windows/network_dialogs.h"
#include "common/windows/twips.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/registry_helper.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/job_store.h"
#include "platform/file_lock.h"
#include "outside/link/link_manager.h"
#include "outside/lonsim/network.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/tree_view.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/real_modal.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

using helpers::RegistryHelper;
using platform::testing::PostClick;

class ViewsTest : public awbtest::WindowTest {
 protected:
  // Pictures of the windows, where AWB_SCREENSHOT_DIR names a folder.
  static void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(QLatin1String(name)));
  }
  static QStringList Rows(QWidget* dialog) {
    QStringList rows;
    auto* list = dialog->findChild<QTreeWidget*>("lvwWelcome");
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
    return rows;
  }
  static QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void SelectRow(QWidget* dialog, int row) {
    auto* list = dialog->findChild<QTreeWidget*>("lvwWelcome");
    list->setCurrentItem(list->topLevelItem(row));
  }

  platform::testing::ScriptedBoxes boxes_;
};

TEST_F(ViewsTest, TheWelcomeDialogDeletesThenOpensASavedJobAndTheMainWindowShowsIt) {
  writeJob("A", R"("Technician":"Ann")");
  writeJob("B", R"("Technician":"Ann")");
  boxes_
      .expect("Confirm Job Deletion",
              "You are deleting A.\nThis will permanently remove this information from your computer.\n\nAre you "
              "sure you want to delete this file?")
      .answer(platform::mr::Yes);
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) {
        // Opens with Create New Job set and no row selected.
        EXPECT_EQ(dialog->windowTitle(), "Welcome to Palix Air and Water Balancing Tool");
        EXPECT_TRUE(dialog->findChild<QRadioButton*>("optWelcome0")->isChecked());
        EXPECT_EQ(dialog->findChild<QPushButton*>("cmdOKCancelHelp0")->text(), "New Job...");
        EXPECT_FALSE(dialog->findChild<QTreeWidget*>("lvwWelcome")->isEnabled());
        EXPECT_EQ(Rows(dialog), (QStringList{"A", "B"}));
        EXPECT_EQ(common::names::NameRuleBreaches(dialog), QStringList{});
        Grab(dialog, "welcome.png");
        PostClick(dialog, "optWelcome2");
      })
      .then([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QPushButton*>("cmdOKCancelHelp0")->text(), "Delete Job");
        EXPECT_FALSE(dialog->findChild<QPushButton*>("cmdOKCancelHelp0")->isEnabled());
        // Tabbed to, the list names its first job without choosing it.
        platform::testing::AccessibleEvents events;
        dialog->findChild<QTreeWidget*>("lvwWelcome")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(events.focused().value(events.focused().size() - 1), "A");
        EXPECT_FALSE(dialog->findChild<QPushButton*>("cmdOKCancelHelp0")->isEnabled());
        SelectRow(dialog, 0);
        PostClick(dialog, "cmdOKCancelHelp0");
      })
      .then([this](QWidget* dialog) {
        EXPECT_EQ(Rows(dialog), (QStringList{"B"}));
        EXPECT_FALSE(QFile::exists(QDir(jobs()).filePath("A.awb")));
        PostClick(dialog, "optWelcome1");
      })
      .then([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QGroupBox*>("fraWelcome")->title(), "Select Job");
        SelectRow(dialog, 0);
        PostClick(dialog, "cmdOKCancelHelp0");
      });
  fAWBMain::ShowNew();
  fAWBMain* main = fAWBMain::Current();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->windowTitle(), "Palix Air and Water Balancing Tool");
}

TEST_F(ViewsTest, ADeletedJobTakesItsJournalAndAJobWithADamagedJournalOpensWithEveryGoodRecord) {
  // Two saved jobs, each with devices found since its file was written.
  ASSERT_TRUE(QDir().mkpath(jobs()));
  for (const char* name : {"A", "B"}) {
    jobs::Job job(jobs());
    job.Header()->setJobName(name);
    ASSERT_TRUE(job.Save());
    for (const char* nid : {"0B0000000001", "0B0000000002", "0B0000000003"}) {
      job.Devices()->Add(nid, "", nid, true, false);
      ASSERT_TRUE(job.Save());
    }
  }
  const QString journalB = QDir(jobs()).filePath("B.awb.journal");
  QFile f(journalB);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = f.readAll().split('\n');
  f.close();
  lines[2] = "{\"NeuronID\":\"0B00";  // the second device's record
  // Kept once before: kept under that name again.
  for (const QString& path : {journalB, journalB + ".damaged-20260101-101010"}) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(lines.join('\n'));
  }
  const auto confirm = [this](const QString& name) {
    boxes_
        .expect("Confirm Job Deletion", "You are deleting " + name +
                                            ".\nThis will permanently remove this information from your computer."
                                            "\n\nAre you sure you want to delete this file?")
        .answer(platform::mr::Yes);
  };
  confirm("A");
  boxes_
      .expect("Devices Left Out of the Job",
              "The job B was opened without some of the devices found for it:\n\nLine 3 of B.awb.journal could not "
              "be read and was left out; its other 2 device records were taken in. The journal was kept beside the "
              "job as B.awb.journal.damaged-20260101-101010.")
      .icon(platform::mb::Exclamation);
  // Delete Existing Job on the first row, as the welcome dialog's next steps.
  const auto deleteFirstRow = [](platform::testing::RealModalLoop& loop) -> platform::testing::RealModalLoop& {
    return loop.then([](QWidget* dialog) { PostClick(dialog, "optWelcome2"); }).then([](QWidget* dialog) {
      SelectRow(dialog, 0);
      PostClick(dialog, "cmdOKCancelHelp0");
    });
  };
  platform::testing::RealModalLoop loop;
  deleteFirstRow(loop)
      .then([this](QWidget* dialog) {
        EXPECT_EQ(Rows(dialog), (QStringList{"B"}));
        EXPECT_EQ(QDir(jobs()).entryList(QDir::Files).filter("A."), QStringList{});
        PostClick(dialog, "optWelcome1");
      })
      .then([](QWidget* dialog) {
        SelectRow(dialog, 0);
        PostClick(dialog, "cmdOKCancelHelp0");
      });
  fAWBMain::ShowNew();
  fAWBMain* main = fAWBMain::Current();
  ASSERT_NE(main, nullptr);
  const auto job = main->AppMgr()->CurrentJob();
  QStringList found;
  for (const auto& d : *job->Devices()) found << d->NeuronID();
  EXPECT_EQ(found, (QStringList{"0B0000000001", "0B0000000003"}));
  EXPECT_EQ(QDir(jobs()).entryList({"B.awb.journal.damaged-*"}).size(), 1);

  // Open Another Job does not delete the job still open.
  confirm("B");
  boxes_
      .expect("Job Is Open",
              "The job B is open and cannot be deleted now. Open another job first; then B can be deleted from the "
              "job list.")
      .icon(platform::mb::Exclamation);
  platform::testing::RealModalLoop again;
  deleteFirstRow(again).then([](QWidget* dialog) {
    EXPECT_EQ(Rows(dialog), QStringList{"B"});
    PostClick(dialog, "cmdOKCancelHelp1");
  });
  main->findChild<QPushButton*>("cmdMainAction1")->click();
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("B.awb")));
  EXPECT_EQ(boxes_.remaining(), 0);
}

// The deletion question answers No on Escape and on its close button: the
// job stays, however often the technician asks.
TEST_F(ViewsTest, EscapeOrTheCloseButtonOnTheDeletionQuestionKeepsTheJob) {
  writeJob("A", R"("Technician":"Ann")");
  const QString file = QDir(jobs()).filePath("A.awb");
  const QByteArray saved = FileBytes(file);
  platform::testing::RealBoxes boxes;
  boxes.then([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); })
      .then([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); })
      .then([](QMessageBox* box) { box->close(); });
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) { PostClick(dialog, "optWelcome2"); }).then([](QWidget* dialog) {
    SelectRow(dialog, 0);
    PostClick(dialog, "cmdOKCancelHelp0");
  });
  for (int ask = 2; ask <= 3; ++ask) {
    loop.then([&, ask](QWidget* dialog) {
      EXPECT_EQ(boxes.shown().size(), ask - 1);
      EXPECT_EQ(Rows(dialog), QStringList{"A"});
      PostClick(dialog, "cmdOKCancelHelp0");
    });
  }
  loop.then([&](QWidget* dialog) {
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].title, "Confirm Job Deletion");
    EXPECT_EQ(Rows(dialog), QStringList{"A"});
    EXPECT_TRUE(dialog->isVisible());
    PostClick(dialog, "cmdOKCancelHelp1");
  });
  fAWBMain::ShowNew();
  EXPECT_EQ(FileBytes(file), saved);
}

// The settings store's lock cannot be taken (here a folder stands where its
// lock file would be, which fails at once rather than after the 20 s wait that
// another program's lock takes): OK in Settings
// from the welcome dialog raises error 75 inside the dialog's own loop, before
// the program's main loop ever ran. The error is reported, no welcome dialog
// comes back, and the program ends with 1.
TEST_F(ViewsTest, AnErrorInTheWelcomeDialogsSettingsEndsTheProgramWithStatus1) {
  awbtest::EmptyLink link;  // the settings dialog lists its interfaces
  platform::boundary::SetUnhandledErrorEnd(common::boundary::ReportHideAndExit());
  const QString store = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  ASSERT_FALSE(store.isEmpty());
  boxes_
      .expect("", QStringLiteral(
                      "Error 75: Path/File access error: %1: the lock file %1.lock cannot be taken (Is a directory)")
                      .arg(store))
      .icon(platform::mb::Critical);
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* welcome) { welcome->findChild<QPushButton*>("cmdOKCancelHelp3")->click(); })  // Settings
      .then([&](QWidget* options) {
        auto* settings = qobject_cast<common::windows::NetworkSettingsDialog*>(options);
        ASSERT_NE(settings, nullptr);
        settings->optDomainLength[1]->click();
        settings->txtDomain->setText("1A");
        QFile::remove(store + ".lock");
        ASSERT_TRUE(QDir().mkpath(store + ".lock"));
        PostClick(options, "cmdOK");
      });
  fAWBMain::ShowNew();
  QDir().rmdir(store + ".lock");
  EXPECT_EQ(loop.shows(), 2) << "the welcome dialog and its settings, once each";
  EXPECT_TRUE(fAWBMain::Current() == nullptr || !fAWBMain::Current()->isVisible());
  EXPECT_TRUE(platform::boundary::ProgramEnded());
  EXPECT_EQ(platform::boundary::RunEventLoop(), 1) << "what main returns";
  EXPECT_EQ(helpers::LonTalkSettings().DomainID(), "");
}

// The tool finds its jobs through its settings store. One it cannot read is
// told, naming the file, and the tool ends with 1 without a window; a damaged
// one is told as set aside, and the welcome dialog opens on the defaults.
TEST_F(ViewsTest, ASettingsStoreTheToolCannotUseIsToldBeforeAnyWindow) {
  const QString file = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  ASSERT_FALSE(file.isEmpty());
  platform::SetCommandLine("/FULL");
  {
    QFile::setPermissions(file, QFileDevice::Permissions());
    boxes_
        .expect("Settings File", "Error 75: Path/File access error: the registry file " + file +
                                     " cannot be read (Permission denied). It is left as it is, and no setting is "
                                     "saved until it can be read. " +
                                     MMain::LoadResText(3117))
        .icon(platform::mb::Critical);
    platform::testing::PermissionsChecked rights;
    EXPECT_FALSE(MMain::Main());
  }
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(fAWBMain::Current(), nullptr);
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
}

// A jobs folder that cannot be made (a file in its place) is told, and the
// tool ends with 1: no welcome dialog, no window with an empty job.
TEST_F(ViewsTest, AJobsFolderThatCannotBeMadeIsToldAndTheToolEndsWithoutAWindow) {
  QFile(jobs()).open(QIODevice::WriteOnly);
  boxes_
      .expect("No Jobs Folder", "Palix Air and Water Balancing Tool cannot make the folder " + jobs() +
                                    " it keeps its jobs in, and without it can keep no job. It will now close.\n\n" +
                                    jobs() + ": Not a directory")
      .icon(platform::mb::Critical);
  fAWBMain::ShowNew();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(fAWBMain::Current() == nullptr || !fAWBMain::Current()->isVisible());
  EXPECT_EQ(platform::boundary::RunEventLoop(), 1) << "what main returns";
}

TEST_F(ViewsTest, ADamagedSettingsStoreIsToldAndTheWelcomeDialogOpensOnTheDefaults) {
  const QString file = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  ASSERT_FALSE(file.isEmpty());
  platform::SetCommandLine("/FULL");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"format\": broken");
  }
  boxes_.expectStartingWith("Settings File", "Error 321: The registry file " + file + " was damaged")
      .icon(platform::mb::Exclamation);
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* welcome) {
    EXPECT_EQ(welcome->windowTitle(), "Welcome to Palix Air and Water Balancing Tool");
    PostClick(welcome, "cmdOKCancelHelp1");
  });
  EXPECT_TRUE(MMain::Main());
  ASSERT_EQ(boxes_.shown().size(), 1);
  EXPECT_TRUE(boxes_.shown()[0].text.endsWith(" " + MMain::LoadResText(3115)));
  EXPECT_FALSE(platform::boundary::ProgramEnded());
  MMain::EndMain();
}

TEST_F(ViewsTest, CreatingAJobSavesItUnderTheNameGivenAndExitEndsTheProgram) {
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) {
        // No saved jobs: Open and Delete are disabled, OK creates.
        EXPECT_FALSE(dialog->findChild<QRadioButton*>("optWelcome1")->isEnabled());
        EXPECT_FALSE(dialog->findChild<QRadioButton*>("optWelcome2")->isEnabled());
        PostClick(dialog, "cmdOKCancelHelp0");
      })
      .then([](QWidget* create) {
        create->findChild<QLineEdit*>("txtJob0")->setText("South Wing");
        PostClick(create, "cmdOKCancelHelp0");
      });
  fAWBMain::ShowNew();
  ASSERT_NE(fAWBMain::Current(), nullptr);
  EXPECT_TRUE(QFile::exists(QDir(jobs()).filePath("South Wing.awb")));
  EXPECT_FALSE(QFile::exists(QDir(jobs()).filePath("AWBTempNew.awb")));

  // Open Another Job, then Exit in the welcome dialog: the window goes.
  platform::testing::RealModalLoop again;
  again.then([](QWidget* dialog) {
    EXPECT_EQ(Rows(dialog), QStringList{"South Wing"});
    PostClick(dialog, "cmdOKCancelHelp1");
  });
  QPointer<fAWBMain> main = fAWBMain::Current();
  int treeLoads = 0;
  auto sub = main->View().AWBLoadDeviceTree.subscribe([&](bool) { ++treeLoads; });
  main->findChild<QPushButton*>("cmdMainAction1")->click();
  EXPECT_EQ(treeLoads, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main.isNull());
}

TEST_F(ViewsTest, ExitInTheFirstWelcomeDialogLeavesNoMainWindow) {
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) { PostClick(dialog, "cmdOKCancelHelp1"); });
  fAWBMain::ShowNew();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(fAWBMain::Current(), nullptr);  // so the program ends at once
}

TEST_F(ViewsTest, ASecondCopysRequestBringsTheWelcomeDialogForwardBeforeTheMainWindowShows) {
  QWidget other;  // another program's window, which has the focus
  other.show();
  platform::testing::RealModalLoop loop;
  loop.then([&other](QWidget* dialog) {
    QApplication::setActiveWindow(&other);
    ASSERT_EQ(QApplication::activeWindow(), &other);
    awbviews::Views().bringMainToFront(true);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), dialog);
    EXPECT_FALSE(fAWBMain::Current()->isVisible());
    PostClick(dialog, "cmdOKCancelHelp1");
  });
  fAWBMain::ShowNew();
  EXPECT_EQ(loop.shows(), 1);
}

TEST_F(ViewsTest, TheMainWindowsLayoutTabOrderAndEvents) {
  // The first activation loads the tree: discovery runs on the demo site.
  platform::ScopedVirtualClock clock;
  lonsim::Network::SetCurrent(lonsim::Network::OpenFile(QStringLiteral(PALIX_DEMO_NETWORK)));
  helpers::LonTalkSettings().setNetworkInterface("LON1");
  writeJob("A", R"("Technician":"Ann")");
  platform::testing::RealModalLoop loop;
  loop.then([](QWidget* dialog) { PostClick(dialog, "optWelcome1"); }).then([](QWidget* dialog) {
    SelectRow(dialog, 0);
    PostClick(dialog, "cmdOKCancelHelp0");
  });
  fAWBMain::ShowNew();
  fAWBMain* w = fAWBMain::Current();
  ASSERT_NE(w, nullptr);

  // Layout by the design's twips (15 twips a pixel here).
  EXPECT_EQ(w->size(), QSize(twips::ToPixelsX(11750), twips::ToPixelsY(7800)));
  EXPECT_EQ(w->treMain->geometry(), QRect(0, 0, twips::ToPixelsX(3000), twips::ToPixelsY(7800 - 375 - 240)));
  EXPECT_EQ(w->ssTabMain->geometry().left(), twips::ToPixelsX(3120));
  // The main buttons' row keeps to the window's right edge.
  EXPECT_EQ(w->fraMainButtons->geometry().right() + 1, twips::ToPixelsX(11750 - 120));
  EXPECT_EQ(w->fraMainButtons->y(), twips::ToPixelsY(7800 - 375 - 240 + 120));
  QStringList tabs;
  for (int i = 0; i < w->ssTabMain->count(); ++i) tabs << w->ssTabMain->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"Job", "Groups", "Equipment", "Overrides", "Water"}));
  QStringList buttons;
  for (auto* b : w->cmdMainAction) buttons << b->text();
  EXPECT_EQ(buttons, (QStringList{"Create Report", "Open Another Job", "Exit", "Help"}));
  // A caption too long for the design's width widens the row: the buttons
  // keep one width and their design gaps.
  EXPECT_EQ(w->cmdMainAction[1]->width(), awbviews::CaptionWidth(*w->cmdMainAction[1], "Open Another Job"));
  EXPECT_GT(w->cmdMainAction[1]->width(), twips::ToPixelsX(1575));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(w->cmdMainAction[i]->width(), w->cmdMainAction[0]->width());
  EXPECT_EQ(w->cmdMainAction[2]->x() - w->cmdMainAction[1]->geometry().right() - 1,
            twips::ToPixelsX(3330) - twips::ToPixelsX(1680 + 1575));
  EXPECT_EQ(w->cmdMainAction[1]->accessibleName(), "Open Another Job");
  EXPECT_EQ(w->cmdGroupAction[0]->geometry(),
            QRect(twips::ToPixelsX(2910), twips::ToPixelsY(660), twips::ToPixelsX(1575), twips::ToPixelsY(375)));

  // Tab goes from the tree through the tabs and the Groups tab's controls to
  // the main buttons, and round again.
  // The first activation shows the Job tab and asks for the tree once.
  std::vector<bool> treeLoads;
  auto treeSub = w->View().AWBLoadDeviceTree.subscribe([&](bool initial) { treeLoads.push_back(initial); });
  QApplication::setActiveWindow(w);
  EXPECT_EQ(treeLoads, std::vector<bool>{true});
  EXPECT_TRUE(clock->RunUntil([&] { return w->isEnabled(); }, 600000));
  EXPECT_EQ(w->ssTabMain->currentIndex(), 0);
  w->ssTabMain->setCurrentIndex(1);
  // (The group buttons are enabled as the lists allow: here all are.)
  for (QPushButton* b :
       {w->cmdGroupAction[0], w->cmdGroupAction[1], w->cmdGroupAction[2], w->cmdGroupAction[3], w->cmdSaveGroup})
    b->setEnabled(true);
  w->treMain->setFocus();
  QStringList chain;
  for (int i = 0; i < 16 && QApplication::focusWidget(); ++i) {
    chain << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // After the last main button Tab comes back to the tree.
  EXPECT_EQ(chain, (QStringList{"treMain", "qt_tabwidget_tabbar", "cboSelectGroup", "cmdNewGroup", "fgUnassigned",
                                "cmdGroupAction0", "cmdGroupAction1", "cmdGroupAction2", "cmdGroupAction3",
                                "fgAssigned", "cmdSaveGroup", "cmdMainAction0", "cmdMainAction1", "cmdMainAction2",
                                "cmdMainAction3", "treMain"}));
  w->ssTabMain->setCurrentIndex(0);

  // A tab click raises its load; with no tree the Equipment tab is disabled.
  std::vector<long> loads;
  auto sub = w->View().AWBLoadMainTab.subscribe([&](long& t) { loads.push_back(t); });
  w->ssTabMain->setCurrentIndex(1);
  w->setShowMainTab(AWBMainTab::Groups);  // again: loads again
  EXPECT_EQ(loads, (std::vector<long>{1, 1}));
  EXPECT_FALSE(w->ssTabMain->isTabEnabled(2));
  int groupActions = 0;
  auto sub2 = w->View().GroupActionRequest.subscribe([&](long& id) { groupActions += static_cast<int>(id) + 1; });
  w->cmdGroupAction[2]->setEnabled(true);
  w->cmdGroupAction[2]->click();
  EXPECT_EQ(groupActions, 3);
  boxes_
      .expect("Confirm Group Deletion",
              "You are deleting .\nAll members will be removed and made available to other groups.\n\nAre you sure you "
              "want to delete this group?")
      .answer(platform::mr::No);
  int deletes = 0;
  auto sub3 = w->View().DeleteGroup.subscribe([&](QString&) { ++deletes; });
  w->cmdDeleteGroup->setEnabled(true);
  w->cmdDeleteGroup->click();
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(common::names::NameRuleBreaches(w), QStringList{});
  Grab(w, "main_groups.png");
  w->ssTabMain->setCurrentIndex(0);
  Grab(w, "main_job.png");
  w->close();
  linksvc::LinkServicesApp::Global().ReleaseLink();
  lonsim::Network::SetCurrent(nullptr);
}

// The Groups, Equipment and Water tabs are not made while the welcome dialog
// is up (the Job and Overrides tabs are, with the window's load); when the
// window shows they are there, localised, named and in the window's Tab
// chain in the order of the tabs.
TEST_F(ViewsTest, TheLaterTabsAreMadeWhenTheWindowShowsInTheirPlaceInTheChain) {
  platform::ScopedVirtualClock clock;
  const awbtest::EmptyLink link;
  writeJob("A");
  bool madeBehindWelcome = true;
  platform::testing::RealModalLoop loop;
  loop.then([&](QWidget* dialog) {
    const fAWBMain* main = fAWBMain::Current();
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main->ctlJobHeaderMain, nullptr);
    EXPECT_NE(main->fgOverrides, nullptr);
    madeBehindWelcome = main->cboSelectGroup || main->fgABResults || main->fgWater;
    PostClick(dialog, "optWelcome1");
  });
  awbtest::OpenSavedJob(loop);
  fAWBMain::ShowNew();
  fAWBMain* w = fAWBMain::Current();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(madeBehindWelcome);
  ASSERT_TRUE(w->isVisible());
  ASSERT_NE(w->fgWater, nullptr);
  EXPECT_EQ(w->cmdSaveGroup->text(), "Save Group");
  EXPECT_EQ(w->cmdAirBalance->text(), "Start Air Balancing");
  EXPECT_EQ(w->fgWater->TextMatrix(0, 1), MMain::LoadResText(2022));
  EXPECT_TRUE(w->cmdDownload->toolTip().isEmpty());
  EXPECT_EQ(w->txtValves->accessibleName(), "Number of Valves");

  // Every control the Tab key stops at, hidden tabs' too, from the tree on.
  QStringList chain;
  QWidget* next = w->treMain;
  do {
    if (next->focusPolicy() & Qt::TabFocus) chain << next->objectName();
    next = next->nextInFocusChain();
  } while (next != w->treMain && chain.size() < 200);
  // (A radio group is one stop; the tab widget's is Qt's, and the tab bar's
  // scroll arrows are none.)
  EXPECT_EQ(chain.join(' '),
            "treMain ssTabMain qt_tabwidget_tabbar "
            "txtJob0 txtJob1 txtJob2 txtJob3 txtJob4 txtJob5 txtJob6 txtJob7 txtJob8 txtJob9 optUnits0 "
            "cmdAirFlowUnits cmdSaveJob "
            "cboSelectGroup cmdNewGroup cmdDeleteGroup fgUnassigned cmdGroupAction0 cmdGroupAction1 cmdGroupAction2 "
            "cmdGroupAction3 fgAssigned cmdSaveGroup "
            "txtMinFlow txtMaxFlow txtMinHeatFlow txtMaxHeatFlow cmdDownload cmdUpload cmdAirBalance fgABResults "
            "cboOVGroup fgOverrides cmdOverrides0 cmdOverrides1 cboOVOverride optOverride0 txtOvrDamperPct "
            "cmdOverrides2 cmdOverrides3 cmdOverrides4 "
            "txtValves cmdWaterApply3 fgWater "
            "cmdMainAction0 cmdMainAction1 cmdMainAction2 cmdMainAction3");
}

// A view that is no live main window's binds each manager to none of the
// window's controls: the manager is made, and its Init fails as on a window
// that never loaded.
TEST(ViewsBinding, AViewThatIsNoMainWindowsGivesEachManagerNoControls) {
  awbtest::FakeMain notAWindow;
  const AWBViews views = awbviews::Views();
  const auto job = std::make_shared<jobs::Job>("unused");
  const std::shared_ptr<IAWBGroups> groups = views.createGroups(notAWindow);
  ASSERT_NE(groups, nullptr);
  EXPECT_FALSE(groups->Init(job));
  const std::shared_ptr<IAWBOverrides> overrides = views.createOverrides(notAWindow);
  ASSERT_NE(overrides, nullptr);
  EXPECT_EQ(overrides->Init(job), -1);
  const std::shared_ptr<IAWBTree> tree = views.createTree(notAWindow);
  ASSERT_NE(tree, nullptr);
  EXPECT_THROW(tree->Init("Site"), platform::Error);
}

}  // namespace

TEST_F(ViewsTest, AJobAnotherCopyHasOpenIsListedAsSuchAndOpensOnlyReadOnlyOnYesAndNeverSaves) {
  writeJob("A", R"("Technician":"Ann","JobDate":"01-17-2001")");
  writeJob("B");
  // Another copy of the tool holds A: its lock, with the note it keeps there.
  const QString file = QDir(jobs()).filePath("A.awb");
  const jobs::detail::JobFileLock other = jobs::detail::LockJobFile(file, 0);
  ASSERT_TRUE(other.lock && other.lock->setNote("bob\nbench-9\n2026-12-17T09:00:00Z\n1\n"));
  const QByteArray bytes = FileBytes(file);
  const QString holder =
      jobs::JobHolder{"bob", "bench-9", QDateTime::fromString("2026-12-17T09:00:00Z", Qt::ISODate), 1}.Text();
  const QString told =
      "The job A is open in another copy of Palix Air and Water Balancing Tool, which saves it. Do you want to open "
      "it here read-only? Nothing you change or find in it is then saved.\nChoose No to choose another job.\n\nIt "
      "is open there for:\n\n" +
      holder;
  boxes_.expect("Job Open in Another Copy", told).buttons(platform::mb::YesNo).answer(platform::mr::No);
  boxes_.expect("Job Open in Another Copy", told).buttons(platform::mb::YesNo).answer(platform::mr::Yes);
  const auto openFirstRow = [](platform::testing::RealModalLoop& loop) -> platform::testing::RealModalLoop& {
    return loop
        .then([](QWidget* dialog) {
          EXPECT_EQ(Rows(dialog), (QStringList{"A (open in another copy)", "B"}));
          PostClick(dialog, "optWelcome1");
        })
        .then([](QWidget* dialog) {
          SelectRow(dialog, 0);
          PostClick(dialog, "cmdOKCancelHelp0");
        });
  };
  {
    platform::testing::RealModalLoop loop;
    openFirstRow(openFirstRow(loop));  // No brings the welcome dialog back
    fAWBMain::ShowNew();
  }
  fAWBMain* main = fAWBMain::Current();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->ctlJobHeaderMain->txtJob[8]->text(), "Ann");
  EXPECT_EQ(boxes_.remaining(), 0);

  // Its Save says why nothing is saved, and writes nothing.
  boxes_.expect("Job Not Saved",
                "The job A could not be saved:\n\nIt was opened read-only, as another copy of the "
                "program had it open (" +
                    holder + "); nothing is saved from this copy.");
  main->ctlJobHeaderMain->txtJob[8]->setText("Bob");
  main->ctlJobHeaderMain->cmdSaveJob->click();
  EXPECT_EQ(boxes_.remaining(), 0);
  EXPECT_EQ(FileBytes(file), bytes);
}
