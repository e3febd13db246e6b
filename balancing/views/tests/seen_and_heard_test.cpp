// The balancing tool as a technician sees and hears it: every window and
// tab walked at the system font for captions and header texts its controls
// cut, and for what a screen reader announces (every control it reaches
// named, a button by its caption as it reads after every change, no two
// alike, a value with its caption, a frame by its own caption); and at a
// scale factor of 2 every window on a 1280 x 1024 screen.
#include "balancing/core/MMain.h"
#include "balancing/core/awb_strings.h"
#include "balancing/core/tests/core_fixture.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fAirBalance.h"
#include "balancing/views/fCreateJob.h"
#include "balancing/views/fDlgAirFlowUnits.h"
#include "balancing/views/fDlgCreateNewGroup.h"
#include "balancing/views/fDlgFindingEquipment.h"
#include "balancing/views/fDlgNIError.h"
#include "balancing/views/fDlgOptions.h"
#include "balancing/views/ctlJobHeader.h"
#include "balancing/views/tests/shown_and_spoken.h"
#include "balancing/views/tests/window_fixture.h"
#include "common/windows/twips.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/jobs/job_model.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/tree_view.h"
#include "platform/strings.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/real_modal.h"
#include "platform/testing/widgets/screen_checks.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using platform::testing::PostClick;

// A group name of the longest a technician can type (80 characters).
const QString kLongGroup =
    QStringLiteral("Third floor east wing: offices, conference rooms and the corridor by the lifts 3");

// lonsim's VAV box alone on the link (its interface, no domain), in a saved
// job "Site" of those airflow units that holds it in a group.
std::shared_ptr<lonsim::Network> SiteOfOneBox(const QString& jobsFolder, long units) {
  helpers::LonTalkSettings().setNetworkInterface("LON1");
  helpers::LonTalkSettings().setDomainID("");
  auto network = awbtest::UseNetwork(QJsonArray{awbtest::Devices()[0]});
  QDir().mkpath(jobsFolder);
  jobs::Job job(jobsFolder);
  job.Header()->setJobName("Site");
  job.Header()->setEnglishUnits(units == 0);
  job.Header()->setSIUnits(units != 0);
  job.Header()->setSIAirflowUnits(units == 0 ? 0 : units - 1);
  auto box = job.Devices()->Add(awbtest::kBox, awbtest::kMakerProgramId, "VAV-101", true, true);
  job.Groups()->Add(kLongGroup)->AddDevice(box);
  EXPECT_TRUE(job.Save());
  return network;
}

// In a job of cfm, and of m3/min, the longest airflow label.
class SeenAndHeard : public awbtest::WindowTest, public ::testing::WithParamInterface<long> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    network_ = SiteOfOneBox(jobs(), GetParam());
  }
  void TearDown() override {
    WindowTest::TearDown();
    linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }

  // Nothing cut, nothing misnamed, in the window as it stands (and its
  // picture, where AWB_SCREENSHOT_DIR names a folder).
  static void Check(QWidget* window, const QString& where) {
    if (const QString dir = qEnvironmentVariable("AWB_SCREENSHOT_DIR"); !dir.isEmpty())
      window->grab().save(
          QDir(dir).filePath(QString(where).replace(QRegularExpression("[^A-Za-z0-9]+"), "_") + ".png"));
    EXPECT_EQ(awbtest::TextsCut(window), QStringList()) << where.toStdString();
    EXPECT_EQ(awbtest::SpokenNameBreaches(window), QStringList()) << where.toStdString();
  }
  fAWBMain* Open() { return awbtest::OpenSavedJobWindow(clock_); }
  static void SelectBox(fAWBMain* main) { awbtest::SelectDevice(main, awbtest::kBox); }

  platform::ScopedVirtualClock clock_;
  platform::testing::ScriptedBoxes boxes_;
  std::shared_ptr<lonsim::Network> network_;
};

TEST_P(SeenAndHeard, EveryTabOfTheMainWindowShowsItsTextsWholeAndIsAnnouncedAsItReads) {
  fAWBMain* main = Open();
  ASSERT_NE(main, nullptr);
  Check(main, "Job tab");
  // A frame inside another is announced by its own caption.
  EXPECT_EQ(awbtest::Spoken(main->ctlJobHeaderMain->fraUnits), "Select Job Units");

  main->ssTabMain->setCurrentIndex(1);
  main->cboSelectGroup->setCurrentIndex(0);
  Check(main, "Groups tab, the long group chosen");
  // The list of groups is announced by its caption, with the group as its value.
  EXPECT_EQ(awbtest::Spoken(main->cboSelectGroup), "Select Group");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(main->cboSelectGroup)->text(QAccessible::Value), kLongGroup);
  EXPECT_EQ(awbtest::Spoken(main->fgAssigned), kLongGroup + " Assigned Equipment");
  EXPECT_EQ(awbtest::Spoken(main->fraBuildGroup), "Build Group");

  SelectBox(main);
  ASSERT_EQ(main->ssTabMain->currentIndex(), 2);
  Check(main, "Equipment tab, the box chosen");
  // A value is heard by what it shows; its caption labels it and is read beside it, as are its units.
  EXPECT_EQ(awbtest::Spoken(main->lblUnitValue), main->lblUnitValue->text());
  EXPECT_EQ(awbtest::Spoken(main->lblAirFlowValue), main->lblAirFlowValue->text());
  const auto captions = QAccessible::queryAccessibleInterface(main->lblAirFlowValue)->relations(QAccessible::Label);
  ASSERT_FALSE(captions.isEmpty());
  EXPECT_EQ(captions[0].first->object(), main->lblStptsDesc[0]);
  // Each page is heard by its tab, once: the tabs and the pages together say nothing before it.
  for (int i = 0; i < main->ssTabMain->count(); ++i)
    EXPECT_EQ(awbtest::Spoken(main->ssTabMain->widget(i)), common::names::PlainCaption(main->ssTabMain->tabText(i)));
  EXPECT_EQ(awbtest::Spoken(main->ssTabMain->widget(2)), "Equipment");
  EXPECT_EQ(awbtest::Spoken(main->ssTabMain->widget(2)->parentWidget()), "");
  EXPECT_EQ(awbtest::Spoken(main->ssTabMain), "");
  // With the room for them, the page's columns stand side by side at their
  // design places (they stack only where the page is narrower).
  for (const auto& [control, left, top] : {std::tuple{static_cast<QWidget*>(main->lblNIDDesc), 4620, 285},
                                           {main->txtMinHeatFlow, 6600, 630},
                                           {main->cmdUpload, 6120, 1320},
                                           {main->fraOutlets, 0, 3120},
                                           {main->lblPercentDesignFlow, 4680, 2655}})
    EXPECT_EQ(control->pos(), QPoint(twips::ToPixelsX(left), twips::ToPixelsY(top)))
        << control->objectName().toStdString();
  EXPECT_EQ(main->fgABResults->width(), twips::ToPixelsX(7905));

  main->ssTabMain->setCurrentIndex(3);
  main->cboOVGroup->setCurrentIndex(0);
  Check(main, "Overrides tab, the group chosen");
  main->txtValves->setText("3");
  main->ssTabMain->setCurrentIndex(4);
  main->txtValves->setText("3");
  main->cmdWaterApply3->click();
  ASSERT_EQ(main->fgWater->Rows(), 5);
  Check(main, "Water tab, three valves");
}

TEST_P(SeenAndHeard, TheAirBalancingButtonsAreAnnouncedAsTheyReadAtEveryStep) {
  fAWBMain* main = Open();
  ASSERT_NE(main, nullptr);
  SelectBox(main);
  // Each button as announced, by step: Step 1 and 2 drive, then clear.
  QList<QStringList> heard;
  const auto buttons = [&heard](QWidget* shown) {
    QStringList step;
    for (auto* b : static_cast<fAirBalance*>(shown)->cmdAction) step << awbtest::Spoken(b);
    heard << step;
  };
  {
    platform::testing::RealModalLoop loop;
    loop.then([&](QWidget* setup) {
          Check(setup, "set-up dialog");
          EXPECT_EQ(awbtest::Spoken(setup->findChild<QComboBox*>("cboInlet")), "Inlet Size");
          setup->findChild<QLineEdit*>("txtOutlets")->setText("2");
          PostClick(setup, "cmdOKCancelHelp0");
        })
        .then([&](QWidget* shown) {
          Check(shown, "air balancing at its start");
          buttons(shown);
          auto* window = static_cast<fAirBalance*>(shown);
          EXPECT_EQ(awbtest::Spoken(window->fraStatus), "Current Status");
          EXPECT_EQ(awbtest::Spoken(window->lblStatVal[4]), "2");
          EXPECT_EQ(awbtest::Spoken(window->lblStatVal[0]), window->lblStatVal[0]->text());
          PostClick(shown, "cmdAction0");
        })
        .then([&](QWidget* shown) {
          buttons(shown);
          PostClick(shown, "cmdAction1");
        })
        .then([&](QWidget* shown) {
          buttons(shown);
          PostClick(shown, "cmdAction4");
        })
        .then([&](QWidget* shown) { PostClick(shown, "cmdAction5"); })
        .then([&](QWidget* shown) {
          Check(shown, "air balancing, every reading column open");
          buttons(shown);
          boxes_.expect(MMain::LoadResText(3052), MMain::LoadResText(3053)).answer(platform::mr::Yes);
          PostClick(shown, "cmdResetScreen");
        })
        .then([&](QWidget* shown) {
          buttons(shown);
          PostClick(shown, "cmdOKCancelHelp1");
        });
    main->cmdAirBalance->click();
    EXPECT_FALSE(loop.closedAfterSteps());
  }
  const QString calculate = "Step 3: Calculate Calibration Values", save = "Step 3: Save Calibration Values",
                normal = "Step 6: Return to Normal";
  const QStringList drive{"Step 1: Drive to Maximum Flow", "Step 2: Drive to Minimum Flow", calculate, save,
                          "Step 4: Drive to Maximum Flow", "Step 5: Drive to Minimum Flow", normal};
  ASSERT_EQ(heard.size(), 5);
  EXPECT_EQ(heard[0], drive);
  EXPECT_EQ(heard[1][0], "Step 1: Clear Maximum Values");
  EXPECT_EQ(heard[2].mid(0, 2), (QStringList{"Step 1: Clear Maximum Values", "Step 2: Clear Minimum Values"}));
  EXPECT_EQ(heard[3], (QStringList{"Step 1: Clear Maximum Values", "Step 2: Clear Minimum Values", calculate, save,
                                   "Step 4: Clear Calibrated Maximum Values", "Step 5: Clear Calibrated Minimum Values",
                                   normal}));
  EXPECT_EQ(heard[4], drive);  // reset: every step drives again

  // The results grid opens at its first columns, the outlet's location in view.
  ASSERT_TRUE(main->fraOutlets->isVisible());
  EXPECT_EQ(main->fgABResults->horizontalScrollBar()->value(), 0);
  Check(main, "Equipment tab after air balancing");
}

TEST_P(SeenAndHeard, TheDialogsShowTheirTextsWholeAndAreAnnouncedAsTheyRead) {
  {
    platform::testing::RealModalLoop loop;
    loop.then([](QWidget* welcome) {
          Check(welcome, "welcome, Create New Job");
          PostClick(welcome, "optWelcome1");
        })
        .then([](QWidget* welcome) {
          auto* list = welcome->findChild<QTreeWidget*>("lvwWelcome");
          list->setCurrentItem(list->topLevelItem(0));
          PostClick(welcome, "optWelcome2");
        })
        .then([](QWidget* welcome) {
          Check(welcome, "welcome, Delete Existing Job");
          // The job list is named by its frame's caption as it now reads.
          EXPECT_EQ(awbtest::Spoken(welcome->findChild<QTreeWidget*>("lvwWelcome")), "Select Job to Delete");
          PostClick(welcome, "optWelcome0");
        })
        .then([](QWidget* welcome) { PostClick(welcome, "cmdOKCancelHelp0"); })
        .then([](QWidget* create) {
          Check(create, "create-job dialog");
          PostClick(create, "cmdOKCancelHelp1");
        })
        .then([](QWidget* welcome) { PostClick(welcome, "cmdOKCancelHelp1"); });
    fAWBMain::ShowNew();
    EXPECT_FALSE(loop.closedAfterSteps());
  }
  // Each other dialog as it shows.
  const auto shown = [](QWidget* dialog, const QString& where) {
    dialog->show();
    Check(dialog, where);
    dialog->hide();
  };
  fDlgAirFlowUnits units(nullptr);
  shown(&units, "airflow units");
  fDlgCreateNewGroup group;
  shown(&group, "new group");
  const auto finding = fDlgFindingEquipment::Make();
  shown(finding.get(), "finding equipment");
  // Shown for the screen's checks (EveryWindowShownOnALaptop); their texts
  // come with the program's load, and their names are walked with it
  // (network_dialogs_test.cpp).
  fDlgOptions options;
  options.show();
  options.hide();
  fDlgNIError error;
  error.InitLink(nullptr);
  error.show();
  error.hide();
}

// A window whose text lost its line in the string table shows "NNN:text":
// the walk finds it, one missing line at a time.
TEST(StringTableWalk, AWalkFailsWhenOneLineOfAWindowsTextsIsMissingFromTheTable) {
  QFile table(QStringLiteral(":/strings/PalixAWB.txt"));
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = table.readAll().split('\n');
  const std::pair<const char*, const char*> cases[] = {
      {"715\t", "the window's title: shows \"715:Enter Group Name\", a text the string table lacks"},
      {"716\t", "lblIntro: shows \"716:Enter name of group\", a text the string table lacks"},
  };
  for (const auto& [line, breach] : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile lacking(dir.filePath("PalixAWB.txt"));
    ASSERT_TRUE(lacking.open(QIODevice::WriteOnly));
    for (const QByteArray& text : lines)
      if (!text.startsWith(line)) lacking.write(text + '\n');
    lacking.close();
    platform::UseStringTable(lacking.fileName());
    fDlgCreateNewGroup group;
    EXPECT_EQ(common::names::NameRuleBreaches(&group), QStringList{breach}) << line;
  }
  awb::UseAWBStringTable();
  fDlgCreateNewGroup whole;
  EXPECT_EQ(common::names::NameRuleBreaches(&whole), QStringList());
}

// At a scale factor of 2 a 1280 x 1024 screen holds less than the designs of
// the main window, the welcome dialog and the air-balancing window: each
// fits the screen, frame and all, and its controls scroll, the one the
// keyboard reaches brought into view; every other window and dialog keeps
// to the screen with all its controls on it.
class ScreenFit : public awbtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    network_ = SiteOfOneBox(jobs(), 0);
  }
  void TearDown() override {
    WindowTest::TearDown();
    linksvc::LinkServicesApp::Global().ReleaseLink();
    lonsim::Network::SetCurrent(nullptr);
  }
  std::shared_ptr<lonsim::Network> network_;
};

// Run by the test below in a process of its own, at that scale on that screen.
TEST_F(ScreenFit, DISABLED_EveryWindowKeepsToTheScreenAndItsControlsCanBeReached) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->devicePixelRatio(), 2.0);
  const QSize device = platform::testing::DeviceScreenSize();
  ASSERT_TRUE(device == QSize(1280, 1024) || device == QSize(1366, 768) || device == QSize(1024, 768))
      << device.width();
  const QString at = QStringLiteral("_%1x%2").arg(device.width()).arg(device.height());
  using platform::testing::OffScreen;
  using platform::testing::OutOfReach;
  using platform::testing::OutOfSight;
  using platform::testing::OutOfView;
  const auto kept = [&at](QWidget* window) {
    platform::testing::SaveShot(*window, window->objectName() + "_scale_2" + at);
    EXPECT_EQ(OffScreen(*window), QString());
    EXPECT_EQ(OutOfReach(*window), QStringList()) << window->objectName().toStdString();
  };
  // Tab from one control reaches the next, brought into view.
  const auto tabbedIntoView = [](QWidget* from, QWidget* to) {
    QApplication::setActiveWindow(from->window());
    from->setFocus(Qt::TabFocusReason);
    QTest::keyClick(from, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), to) << to->objectName().toStdString();
    ASSERT_NE(to->window()->findChild<QScrollArea*>("scrBody"), nullptr);
    EXPECT_EQ(OutOfView(*to), QString());
  };
  // Tab from the first control round the window: each control the keys
  // reach is in sight, and so are the parts read beside it.
  const auto neighboursInSight = [](QWidget* first, const std::vector<QWidget*>& neighbours) {
    QApplication::setActiveWindow(first->window());
    first->setFocus(Qt::TabFocusReason);
    QWidget* at = first;
    for (int i = 0; i < 60; ++i) {
      EXPECT_EQ(OutOfSight(*at), QString()) << "with the keys there";
      for (const QWidget* neighbour : neighbours)
        EXPECT_EQ(OutOfSight(*neighbour), QString()) << "with the keys on " << at->objectName().toStdString();
      QTest::keyClick(at, Qt::Key_Tab);
      at = QApplication::focusWidget();
      if (!at || at == first) break;
    }
  };
  // A dialog shown on its own, over the main window.
  const auto shownKept = [&](QWidget* dialog) {
    dialog->show();
    platform::DoEvents();
    kept(dialog);
    dialog->hide();
  };
  platform::ScopedVirtualClock clock;
  platform::testing::ScriptedBoxes boxes;
  {
    platform::testing::RealModalLoop loop;
    loop.then([&](QWidget* welcome) {
      kept(welcome);
      // The dialog takes the room it needs from the screen: it scrolls not at all.
      auto* body = welcome->findChild<QScrollArea*>("scrBody");
      EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
      EXPECT_FALSE(body->verticalScrollBar()->isVisible());
      neighboursInSight(welcome->findChild<QWidget*>("lvwWelcome"),
                        {welcome->findChild<QWidget*>("lvwWelcome"), welcome->findChild<QWidget*>("cmdOKCancelHelp0"),
                         welcome->findChild<QWidget*>("cmdOKCancelHelp3")});
      tabbedIntoView(welcome->findChild<QPushButton*>("cmdOKCancelHelp2"),
                     welcome->findChild<QPushButton*>("cmdOKCancelHelp3"));
    });
    awbtest::OpenSavedJob(loop);
    fAWBMain::ShowNew();
  }
  fAWBMain* main = fAWBMain::Current();
  ASSERT_NE(main, nullptr);
  QApplication::setActiveWindow(main);
  ASSERT_TRUE(awbtest::TreeLoaded(clock, main));
  kept(main);
  tabbedIntoView(main->cmdMainAction[2], main->cmdMainAction[3]);

  awbtest::SelectDevice(main, awbtest::kBox);
  // On every page the tree and the tab bar stay in sight; the page scrolls
  // inside the tabs.
  for (int tab = 0; tab < main->ssTabMain->count(); ++tab) {
    if (!main->ssTabMain->isTabEnabled(tab)) continue;
    main->ssTabMain->setCurrentIndex(tab);
    platform::DoEvents();
    SCOPED_TRACE(main->ssTabMain->tabText(tab).toStdString());
    neighboursInSight(main->treMain, {main->treMain, main->ssTabMain->tabBar()});
  }
  ASSERT_TRUE(main->ssTabMain->isTabEnabled(2));
  main->ssTabMain->setCurrentIndex(2);
  platform::DoEvents();
  platform::testing::SaveShot(*main, QStringLiteral("fAWBMain_equipment_scale_2") + at);
  // Each caption of the Equipment page in sight with its value and its
  // units: as the page opens for its first rows, the right-hand column's
  // too; and each value as the keys reach it, or a reader's review brings
  // it into view (the results' design airflow once they show).
  auto* pageArea = main->findChild<QScrollArea*>("scrTab2");
  ASSERT_NE(pageArea, nullptr);
  const auto captionsBesideValues = [&](bool withResults) {
    SCOPED_TRACE(withResults ? "the Equipment page with the results" : "the Equipment page");
    std::vector<std::vector<QWidget*>> rows = {
        {main->lblUnitDesc, main->lblUnitValue},
        {main->lblNIDDesc, main->lblNIDValue},
        {main->lblStptsDesc[0], main->lblAirFlowValue, main->lblVAVUnits[0]},
        {main->lblStptsDesc[3], main->lblNomFlow, main->lblVAVUnits[3]},
        {main->lblStptsDesc[1], main->txtMinFlow, main->lblVAVUnits[1]},
        {main->lblStptsDesc[2], main->txtMaxFlow, main->lblVAVUnits[2]},
        {main->lblStptsDesc[4], main->txtMinHeatFlow, main->lblVAVUnits[4]},
        {main->lblStptsDesc[5], main->txtMaxHeatFlow, main->lblVAVUnits[5]},
    };
    if (withResults) {
      rows.push_back({main->lblDesignAirFlow, main->lblDesignAirFlowVal, main->lblVAVUnits[7]});
      rows.push_back({main->lblPercentDesignFlow, main->lblPctDesignFlowVal, main->lblVAVPct});
    }
    const auto inSight = [](const std::vector<QWidget*>& row, const std::string& when) {
      for (const QWidget* part : row) EXPECT_EQ(OutOfSight(*part), QString()) << when;
    };
    pageArea->horizontalScrollBar()->setValue(0);
    pageArea->verticalScrollBar()->setValue(0);
    for (std::size_t r = 0; r < 4; ++r) inSight(rows[r], "as the page opens");
    for (const auto& row : rows) {
      QWidget* value = row[1];
      if (value->focusPolicy() & Qt::TabFocus) {
        QApplication::setActiveWindow(main);
        value->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), value);
      } else {
        platform::widgets::BringIntoView(*value);
      }
      inSight(row, "with " + value->objectName().toStdString() + " brought into view");
    }
  };
  captionsBesideValues(false);
  platform::testing::SaveShot(*main, QStringLiteral("fAWBMain_equipment_heating_scale_2") + at);
  {
    platform::testing::RealModalLoop loop;
    loop.then([&](QWidget* setup) {
          kept(setup);
          setup->findChild<QLineEdit*>("txtOutlets")->setText("2");
          PostClick(setup, "cmdOKCancelHelp0");
        })
        .then([&](QWidget* shown) {
          auto* window = static_cast<fAirBalance*>(shown);
          kept(window);
          // The status values and their captions stay in sight beside the
          // Step buttons, and each button's Step caption beside it.
          neighboursInSight(window->cmdAction[0],
                            {window->lblStatLabel[0], window->lblStatVal[0], window->lblStatLabel[1],
                             window->lblStatVal[1], window->lblStatLabel[2], window->lblStatVal[2],
                             window->lblStatLabel[3], window->lblStatVal[3]});
          // Round the window by Tab: each Step button's caption beside it.
          const std::size_t stepOf[] = {0, 1, 2, 2, 3, 4, 5};
          QApplication::setActiveWindow(window);
          window->cmdAction[0]->setFocus(Qt::TabFocusReason);
          for (int i = 0; i < 60; ++i) {
            QWidget* focus = QApplication::focusWidget();
            for (std::size_t b = 0; b < window->cmdAction.size(); ++b) {
              if (focus == window->cmdAction[b]) {
                EXPECT_EQ(OutOfSight(*window->lblStep[stepOf[b]]), QString()) << "with the keys on its button";
              }
            }
            QTest::keyClick(focus, Qt::Key_Tab);
            if (QApplication::focusWidget() == window->cmdAction[0]) break;
          }
          ASSERT_EQ(QApplication::focusWidget(), window->cmdAction[0]);
          platform::testing::SaveShot(*window, QStringLiteral("fAirBalance_step_scale_2") + at);
          tabbedIntoView(window->cmdResetScreen, window->cmdOKCancelHelp[1]);
          platform::testing::SaveShot(*window, QStringLiteral("fAirBalance_close_scale_2") + at);
          tabbedIntoView(window->cmdOKCancelHelp[1], window->cmdOKCancelHelp[2]);
          PostClick(shown, "cmdOKCancelHelp1");
        });
    main->cmdAirBalance->click();
    EXPECT_FALSE(loop.closedAfterSteps());
  }
  {
    // Back from the air balancing with two outlets, their results show:
    // Tab from Start Air Balancing into them puts the cell the keys are in
    // in sight with its row, not only the results' header rows.
    ASSERT_TRUE(main->fraOutlets->isVisibleTo(main));
    captionsBesideValues(true);
    QApplication::setActiveWindow(main);
    main->cmdAirBalance->setFocus(Qt::TabFocusReason);
    QTest::keyClick(main->cmdAirBalance, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), main->fgABResults);
    const QModelIndex current = main->fgABResults->currentIndex();
    ASSERT_TRUE(current.isValid());  // a cell of the outlets' rows, beneath the header rows
    const QRect cell = main->fgABResults->visualRect(current);
    const QWidget* page = pageArea->viewport();
    const QRect shown(main->fgABResults->viewport()->mapTo(page, cell.topLeft()), cell.size());
    EXPECT_TRUE(page->rect().contains(shown)) << platform::testing::detail::Where(shown).toStdString() << " in "
                                              << platform::testing::detail::Where(page->rect()).toStdString();
    EXPECT_EQ(OutOfSight(*pageArea), QString());
    platform::testing::SaveShot(*main, QStringLiteral("fAWBMain_equipment_results_scale_2") + at);
  }
  {
    // Create New Job's buttons beneath the header's last control, each
    // brought into view as the keys reach it.
    fCreateJob create;
    create.show();
    platform::DoEvents();
    kept(&create);
    tabbedIntoView(create.ctlJobHeaderCreate->cmdAirFlowUnits, create.cmdOKCancelHelp[0]);
    tabbedIntoView(create.cmdOKCancelHelp[0], create.cmdOKCancelHelp[1]);
    tabbedIntoView(create.cmdOKCancelHelp[1], create.cmdOKCancelHelp[2]);
    create.hide();
  }
  fDlgAirFlowUnits units(main);
  shownKept(&units);
  fDlgCreateNewGroup group;
  shownKept(&group);
  const auto finding = fDlgFindingEquipment::Make();
  shownKept(finding.get());
  fDlgOptions options(main);
  shownKept(&options);
  fDlgNIError error(main);
  error.InitLink(nullptr);
  shownKept(&error);
  main->close();  // before the link goes
}

TEST_F(ScreenFit, AtAScaleFactorOfTwoEveryWindowFitsADesktopAndALaptopScreen) {
  for (const QSize screen : {QSize(1280, 1024), QSize(1366, 768), QSize(1024, 768)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
    const platform::testing::ChildRun child =
        platform::testing::RunOwnTestsAtScaleTwoOn(screen, QStringLiteral("ScreenFit.DISABLED_*"));
    EXPECT_TRUE(child.finished) << child.output;
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
  }
}

// The walk of every window of the balancing tool above (in a job of cfm), at
// twice the size on a laptop's screens: each window fits, its controls in
// reach and in view.
TEST(SeenAndHeardScreen, AtAScaleFactorOfTwoEveryWindowOfTheBalancingToolFitsALaptopScreen) {
  QStringList checked;
  EXPECT_EQ(platform::testing::EveryWindowShownOnALaptop(QStringLiteral("JobUnits/SeenAndHeard.*/cfm"), &checked),
            QStringList());
  EXPECT_TRUE(checked.contains(QStringLiteral("fAWBMain"))) << checked.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(JobUnits, SeenAndHeard, ::testing::Values(0L, 3L),
                         [](const ::testing::TestParamInfo<long>& info) { return info.param == 0 ? "cfm" : "m3min"; });

}  // namespace
