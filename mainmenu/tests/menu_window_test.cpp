// The tool menu window: its table, launching, the running-tool check and the
// launch failures, against stand-in programs in a temporary program folder.
#include "common/startup.h"
#include "common/windows/accessible_names.h"
#include "mainmenu/FPalixMain.h"
#include "mainmenu/frmRestart.h"
#include "mainmenu/MPalixMain.h"
#include "mainmenu/tests/standins.h"
#include "platform/boundary.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/strings.h"
#include "platform/testing/test_env.h"
#include "platform/testing/widgets/real_modal.h"
#include "platform/testing/widgets/screen_checks.h"
#include "platform/windowdir.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::testing::ScriptedBoxes;
namespace mb = platform::mb;

const QString kRefusal = QStringLiteral(
    "One of the Palix tools that uses the LonTalk network interface is currently running.\n\n"
    "To launch another Palix tool that uses the LonTalk network interface,\n"
    "you must first shut down the Palix tool that is currently running.");

struct Row {
  int row;
  const char* program;
  const char* argument;
};
// Each row's program file and the argument its switch becomes.
const Row kRows[] = {
    {0, "PalixPlexa4", "/Full"}, {1, "PalixPlexa5", "/Config"}, {2, "PalixPlexa5", "/Full"},
    {4, "PalixCB", "/Full"},     {5, "PalixAWB", "/Full"},      {6, "PalixFDW", "/Full"},
};

class MenuWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    MPalixMain::UseStrings();
    folder_ = platform::testing::MakeTempFolder(QStringLiteral("programs"));
    UseProgramFolder(folder_);
  }
  void TearDown() override {
    for (const Row& r : kRows) standins::KillAll(folder_, QString::fromLatin1(r.program));
    if (hadProgramDir_) {
      qputenv("PALIX_PROGRAM_DIR", programDir_);
    } else {
      qunsetenv("PALIX_PROGRAM_DIR");
    }
  }

  static void UseProgramFolder(const QString& folder) { qputenv("PALIX_PROGRAM_DIR", folder.toLocal8Bit()); }

  // A menu as the start-up prepares it, shown.
  std::unique_ptr<FPalixMain> OpenMenu() {
    auto menu = std::make_unique<FPalixMain>();
    MPalixMain::g_frmMainMenu = menu.get();
    menu->InitMainMenu();
    menu->show();
    return menu;
  }

  QString folder_;
  const bool hadProgramDir_ = qEnvironmentVariableIsSet("PALIX_PROGRAM_DIR");
  const QByteArray programDir_ = qgetenv("PALIX_PROGRAM_DIR");
};

TEST_F(MenuWindow, ShowsTheToolTableInItsOrder) {
  auto menu = OpenMenu();
  EXPECT_EQ(menu->windowTitle(), "Palix Service Tool");
  EXPECT_EQ(menu->lblIntro->text(),
            "Welcome to the Palix Service Tool Main Menu. To proceed, click the button next to the application you "
            "want to start.");
  EXPECT_EQ(menu->cmdExit->text(), "E&xit");
  EXPECT_TRUE(menu->cmdExit->isDefault());
  EXPECT_FALSE(menu->picPanel->pixmap().isNull());

  struct Text {
    int row;
    const char* name;
    const char* description;
  };
  const Text texts[] = {
      {0, "Plexa4 Service Tool", "Use this tool to monitor, configure, and test Plexa4 devices."},
      {1, "LonTalk® Configuration Only Service Tool",
       "Use this tool to monitor, configure, and test Holmak LonTalk® devices."},
      {2, "LonTalk® Service Tool",
       "Use this tool to manage Holmak LonTalk® networks and to monitor, configure, and test Holmak LonTalk® "
       "devices."},
      {4, "LonTalk® Configuration Builder",
       "Use this tool to create and edit Holmak LonTalk® device configurations while working offline."},
      {5, "LonTalk® Air and Water Balancing Tool",
       "Use this tool to simplify the air and water balancing process on systems with Holmak LonTalk® devices."},
      {6, "LonTalk® Flash Download Wizard",
       "Use this tool to upgrade the firmware in Holmak LonTalk® devices that support flash memory."},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.row);
    EXPECT_EQ(menu->lblAppName[t.row]->text(), QString::fromUtf8(t.name));
    EXPECT_TRUE(menu->lblAppName[t.row]->font().bold());
    EXPECT_EQ(menu->lblSelect[t.row]->text(), QString::fromUtf8(t.description));
    EXPECT_TRUE(menu->cmdSelect[t.row]->text().isEmpty());
    EXPECT_FALSE(menu->cmdSelect[t.row]->icon().isNull());
  }
  EXPECT_EQ(menu->lblAppName[3], nullptr);
  EXPECT_EQ(menu->cmdSelect[3], nullptr);

  // From the top: 0, 1, 2, 6, 4, 5, at the design's button tops (in pixels).
  const int rowsFromTop[] = {0, 1, 2, 6, 4, 5};
  const int tops[] = {42, 97, 152, 208, 263, 318};
  for (int place = 0; place < 6; ++place) {
    const QPushButton* button = menu->cmdSelect[rowsFromTop[place]];
    EXPECT_EQ(button->geometry(), QRect(128, tops[place], 45, 45)) << "place " << place;
  }

  // The menu window can be found by its title while it is open.
  const auto entry = platform::windows::FindByTitle("Palix Service Tool");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->pid, QCoreApplication::applicationPid());

  // Escape presses Exit.
  QTest::keyClick(menu.get(), Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(menu->SelectedTool(), -1);
  EXPECT_FALSE(platform::windows::FindByTitle("Palix Service Tool").has_value());
}

TEST_F(MenuWindow, EachToolStartsItsProgramWithItsSwitchAndCloses) {
  standins::ServiceToolLock lock;
  ScriptedBoxes boxes;  // none expected
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.program);
    const QString program = QString::fromLatin1(r.program);
    standins::Place(folder_, program);
    auto menu = OpenMenu();
    menu->cmdSelect[r.row]->click();
    EXPECT_EQ(menu->SelectedTool(), r.row);
    EXPECT_FALSE(menu->isVisible());
    const QList<qint64> started = standins::Running(folder_, program);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(standins::ArgumentsOf(started.first()), QStringList{QString::fromLatin1(r.argument)});
    standins::Kill(started.first());
  }
}

TEST_F(MenuWindow, RefusesALonTalkToolWhileAnApplicationWindowIsRegistered) {
  standins::ServiceToolLock lock;
  for (const Row& r : kRows) standins::Place(folder_, QString::fromLatin1(r.program));
  const platform::WindowRegistration running(QStringLiteral("PalixFDW"), QStringLiteral("ThunderRT6Main"), {});

  auto menu = OpenMenu();
  for (int row : {1, 2, 5, 6}) {
    SCOPED_TRACE(row);
    ScriptedBoxes boxes;
    boxes.expect("Error Launching Product", kRefusal).buttons(mb::OKOnly).icon(mb::Exclamation);
    menu->cmdSelect[row]->click();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->cursor().shape(), Qt::ArrowCursor);
  }
  for (const Row& r : kRows) EXPECT_TRUE(standins::Running(folder_, QString::fromLatin1(r.program)).isEmpty());

  // The older-protocol tool and the configuration builder are not checked.
  ScriptedBoxes none;
  menu->cmdSelect[4]->click();
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(standins::Running(folder_, "PalixCB").size(), 1);
  auto again = OpenMenu();
  again->cmdSelect[0]->click();
  EXPECT_EQ(standins::Running(folder_, "PalixPlexa4").size(), 1);
}

TEST_F(MenuWindow, OnlyAListedTitleWithAnApplicationClassBlocks) {
  struct Case {
    QList<QPair<QString, QString>> windows;  // title, class
    bool refused;
  };
  const Case cases[] = {
      {{{"Palix", "ThunderRT6Main"}}, true},
      {{{"PalixAWB", "ThunderRT6Main"}}, true},
      {{{"PalixFDW", "ThunderMain"}}, true},
      {{{"Ortwell", "ThunderRT5Main"}}, true},
      {{{"palixfdw", "ThunderRT6Main"}}, false},
      {{{"PalixFDW ", "ThunderRT6Main"}}, false},
      {{{"PalixFDW", "ThunderRT6FormDC"}}, false},
      {{{"PalixFDW", "MainThunder"}}, false},
      {{{"PalixFDW", "AThunderMain"}}, false},
      {{{"PalixFDW", ""}}, false},
      {{{"PalixMain", "ThunderRT6Main"}}, false},
      {{{"Palix Configuration Builder", "ThunderRT6Main"}}, false},
      {{{"Palix Service Tool", "ThunderRT6FormDC"}}, false},
      // A listed title with another class does not end the search.
      {{{"PalixFDW", "QWidget"}, {"Ortwell", "ThunderRT6Main"}}, true},
  };
  standins::Place(folder_, "PalixAWB");
  for (const Case& c : cases) {
    SCOPED_TRACE((c.windows.first().first + " / " + c.windows.first().second).toStdString());
    std::vector<std::unique_ptr<platform::WindowRegistration>> registered;
    for (const auto& [title, className] : c.windows) {
      registered.push_back(std::make_unique<platform::WindowRegistration>(title, className, nullptr));
    }
    ScriptedBoxes boxes;
    if (c.refused) boxes.expect("Error Launching Product", kRefusal);
    auto menu = OpenMenu();
    menu->cmdSelect[5]->click();
    EXPECT_EQ(menu->isVisible(), c.refused);
    EXPECT_EQ(standins::KillAll(folder_, "PalixAWB"), c.refused ? 0 : 1);
  }
}

TEST_F(MenuWindow, AWindowOfAnotherProcessBlocksUntilThatProcessIsGone) {
  const QString registrar = standins::Place(folder_, "Registrar");
  standins::Place(folder_, "PalixFDW");
  QProcess other;
  other.start(registrar, {"--window", "PalixAWB", "ThunderRT6Main"});
  ASSERT_TRUE(other.waitForReadyRead(20000));
  ASSERT_EQ(other.readLine().trimmed(), "ready");

  auto menu = OpenMenu();
  {
    ScriptedBoxes boxes;
    boxes.expect("Error Launching Product", kRefusal);
    menu->cmdSelect[6]->click();
    EXPECT_TRUE(menu->isVisible());
  }
  // Killed, its entry stays behind but no longer counts.
  other.kill();
  ASSERT_TRUE(other.waitForFinished(20000));
  ScriptedBoxes none;
  menu->cmdSelect[6]->click();
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(standins::Running(folder_, "PalixFDW").size(), 1);
}

TEST_F(MenuWindow, ReportsAMissingOrUnstartableProgramAndStaysOpen) {
  const QString lf = "\n";
  auto menu = OpenMenu();
  {
    ScriptedBoxes boxes;
    boxes
        .expect("Error Launching Product", "The Palix Service Tool Main Menu could not find the following file: " + lf +
                                               lf + "     " + folder_ + "/PalixFDW")
        .buttons(mb::OKOnly)
        .icon(0);
    menu->cmdSelect[6]->click();
    EXPECT_TRUE(menu->isVisible());
  }
  {
    QFile notAProgram(folder_ + "/PalixCB");
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program\n");
    notAProgram.close();
    ScriptedBoxes boxes;
    boxes
        .expect("Error Launching Product",
                "The Palix Service Tool Main Menu could not launch the selected application: " + lf + lf + "     " +
                    folder_ + "/PalixCB" + lf + lf + "Error: 70     Permission denied    " + lf)
        .buttons(mb::OKOnly)
        .icon(0);
    menu->cmdSelect[4]->click();
    EXPECT_TRUE(menu->isVisible());
  }
  // A program folder that already ends in "/" gets no second one.
  UseProgramFolder("/");
  auto atRoot = OpenMenu();
  ScriptedBoxes boxes;
  boxes.expect("Error Launching Product",
               "The Palix Service Tool Main Menu could not find the following file: " + lf + lf + "     /PalixPlexa4");
  atRoot->cmdSelect[0]->click();
}

// An error nobody catches in a tool button's click (here the string table
// has lost the tool's program file), raised inside the menu's own modal
// loop: it is reported as an unhandled error, the menu's loop is left and
// the program ends with 1.
TEST_F(MenuWindow, AnErrorInAClickIsReportedAndEndsTheProgram) {
  const QString table = platform::testing::MakeTempFolder("strings") + "/Palix.txt";
  QFile file(table);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("101\tPalix Service Tool\n");
  file.close();
  platform::testing::RealModalLoop loop;
  loop.then([&](QWidget* menu) {
    platform::UseStringTable(table);
    platform::testing::PostClick(menu, "cmdSelect_0");
  });
  ScriptedBoxes boxes;
  boxes.expect("", "Error 326: Resource with identifier '205' not found").icon(mb::Critical);
  MPalixMain::StartMainMenu();
  MPalixMain::UseStrings();
  EXPECT_TRUE(platform::boundary::ProgramEnded());
  EXPECT_EQ(platform::boundary::ExitStatus(), 1);
  EXPECT_EQ(MPalixMain::g_frmMainMenu, nullptr);
}

TEST_F(MenuWindow, EveryButtonHasTheNameOfWhatItDoes) {
  auto menu = OpenMenu();
  EXPECT_EQ(menu->cmdExit->accessibleName(), "Exit");
  const QList<QPushButton*> buttons = menu->findChildren<QPushButton*>();
  EXPECT_EQ(buttons.size(), 7);
  for (const QPushButton* button : buttons)
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
  const QPair<int, const char*> tools[] = {{0, "Plexa4 Service Tool"},
                                           {1, "LonTalk® Configuration Only Service Tool"},
                                           {2, "LonTalk® Service Tool"},
                                           {4, "LonTalk® Configuration Builder"},
                                           {5, "LonTalk® Air and Water Balancing Tool"},
                                           {6, "LonTalk® Flash Download Wizard"}};
  for (const auto& [row, name] : tools) {
    const auto* button = menu->findChild<QPushButton*>(QStringLiteral("cmdSelect_%1").arg(row));
    ASSERT_NE(button, nullptr) << row;
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(name)) << row;
  }
  // The menu is heard as the program's main window, by its title alone (as
  // a dialog a reader read every text of it each time it came back to it,
  // after each box), and each tool's description with its button.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(menu.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), menu->windowTitle());
  EXPECT_EQ(window->text(QAccessible::Description), "");
  for (const auto& [row, name] : tools) {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(menu->cmdSelect[row]);
    ASSERT_NE(button, nullptr) << row;
    EXPECT_EQ(button->text(QAccessible::Description), menu->lblSelect[row]->text()) << row;
    EXPECT_FALSE(menu->lblSelect[row]->text().isEmpty()) << row;
  }
  // ... by the rule every program's windows keep, the restart notice's too
  // (shown, not loaded: its load ends the tool).
  EXPECT_EQ(common::names::NameRuleBreaches(menu.get()), QStringList());
  EXPECT_EQ(menu->picPanel->accessibleName(), "Palix");
  frmRestart restart;
  restart.show();
  EXPECT_EQ(common::names::NameRuleBreaches(&restart), QStringList());
}

// The walk above, of every window of the main menu, at twice the size on a
// laptop's screens: each window fits, its controls in reach and in view.
TEST(MenuWindowScreen, AtAScaleFactorOfTwoEveryWindowFitsALaptopScreen) {
  QStringList checked;
  EXPECT_EQ(platform::testing::EveryWindowShownOnALaptop(QStringLiteral("MenuWindow.EveryButtonHasTheNameOfWhatItDoes"),
                                                         &checked),
            QStringList());
  EXPECT_TRUE(checked.contains(QStringLiteral("FPalixMain"))) << checked.join(' ').toStdString();
}

TEST_F(MenuWindow, TabFromExitSkipsThePanelBothWays) {
  auto menu = OpenMenu();
  menu->activateWindow();
  QApplication::setActiveWindow(menu.get());
  menu->cmdExit->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), menu->cmdExit);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), menu->cmdSelect[0]);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), menu->cmdExit);

  // The first enabled button in the window's order takes the focus.
  menu->cmdSelect[0]->setEnabled(false);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), menu->cmdSelect[1]);

  // Enter presses the tool button that has the focus, not Exit, through
  // the window's own key handler, never through Qt's auto-default.
  for (QPushButton* b : menu->findChildren<QPushButton*>())
    EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
  standins::Place(folder_, "PalixPlexa4");
  menu->cmdSelect[0]->setEnabled(true);
  menu->cmdSelect[0]->setFocus(Qt::OtherFocusReason);
  ScriptedBoxes none;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(menu->SelectedTool(), 0);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(standins::Running(folder_, "PalixPlexa4").size(), 1);
}

}  // namespace
