// What a screen reader finds in the wizard's window, and what anyone reads
// there: the status lines of the discovery and download pages as items of
// their lists, the target rows' ticks, and IDs and statuses shown whole.
#include "flashwizard/engine/tests/summary_lines.h"
#include "flashwizard/wizard/target_rows_accessible.h"
#include "flashwizard/wizard/tests/wizard_fixture.h"
#include "platform/testing/widgets/accessible_events.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <functional>
#include <utility>

using platform::testing::ScriptedBoxes;

namespace wizardtest {
namespace {

// The changes of enabled state that reach the wizard's page widgets
// themselves while it lives. Each one reaching a widget is one Qt tells a
// listening screen reader of (where a reader listens: offscreen, Qt tells
// none, not even a test's handler).
class EnabledChanges : public QObject {
 public:
  explicit EnabledChanges(const frmWizard& window) {
    for (QFrame* page : window.fraStep) {
      page->installEventFilter(this);
      for (QWidget* w : page->findChildren<QWidget*>()) w->installEventFilter(this);
    }
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange)
      seen << (watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                               : watched->objectName());
    return false;
  }
  QStringList seen;
};

class AccessibilityTest : public WizardTest {
 public:
  QStringList Column(int column) const {
    QStringList values;
    for (int r = 0; r < H()->count(); ++r) values << H()->subItem(r, column);
    return values;
  }
  // The confirmation of a download of the demo's set to the first two targets.
  void ToConfirm() {
    ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
    Tick(H(), 0);
    Tick(H(), 1);
    Click(WizardCmd::Next);
    ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  }
  // Every line of the list as a reader sees it: its text, and its place in the list.
  static void ExpectLinesReadable(wizard::StatusList* list, int from = 0) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(iface->text(QAccessible::Name), "Status");
    ASSERT_EQ(iface->childCount(), list->count());
    for (int row = from; row < list->count(); ++row) {
      QAccessibleInterface* line = iface->child(row);
      ASSERT_NE(line, nullptr) << row;
      ASSERT_EQ(line->text(QAccessible::Name), list->item(row)->text()) << row;
      // A blank line parts the others; every item has its text.
      ASSERT_EQ(line->role(),
                list->item(row)->text().trimmed().isEmpty() ? QAccessible::Separator : QAccessible::ListItem)
          << row;
      ASSERT_EQ(iface->indexOfChild(line), row) << row;
      ASSERT_EQ(line->parent(), iface) << row;
    }
    EXPECT_EQ(iface->child(list->count()), nullptr);
  }
};

TEST_F(AccessibilityTest, TheDiscoveryLinesAreItemsOfTheirListAtEverySize) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  wizard::StatusList* list = window->lstS1StatusList;
  ExpectLinesReadable(list);
  if (HasFatalFailure()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
  QAccessibleInterface* last = iface->child(list->count() - 1);
  EXPECT_EQ(last->text(QAccessible::Name), "11 devices found.");
  // The last line is in sight, where the list shows it; the reader follows the current line.
  EXPECT_TRUE(iface->rect().contains(last->rect())) << "list " << iface->rect().y() << " line " << last->rect().y();
  EXPECT_FALSE(last->state().offscreen);
  EXPECT_EQ(iface->childAt(last->rect().center().x(), last->rect().center().y()), last);
  list->setFocus();
  EXPECT_TRUE(last->state().focused);
  EXPECT_EQ(iface->focusChild(), last);

  // Sixteen thousand lines: each still an item, the first now out of sight.
  const int before = list->count();
  for (int i = before; i < 16000; ++i) wizardStateMgr->AddWizardStatusLine(QString("Adding device VAV-%1...").arg(i));
  ASSERT_EQ(list->count(), 16000);
  ExpectLinesReadable(list, before - 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(iface->child(0)->state().offscreen);
  EXPECT_EQ(iface->child(15999)->text(QAccessible::Name), "Adding device VAV-15999...");
  EXPECT_FALSE(iface->child(15999)->state().offscreen);

  // Cleared lines are gone for the reader too.
  const QAccessible::Id first = QAccessible::uniqueId(iface->child(0));
  list->clear();
  EXPECT_EQ(iface->childCount(), 0);
  EXPECT_EQ(iface->child(0), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(first), nullptr);
  list->addItem("Initializing...");
  ASSERT_EQ(iface->childCount(), 1);
  EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "Initializing...");
}

TEST_F(AccessibilityTest, TheDownloadLinesAndTheSummaryAreItemsOfTheirList) {
  ToConfirm();
  if (HasFatalFailure()) return;
  Click(WizardCmd::Download);
  clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  wizard::StatusList* list = window->lblS5StatusList;
  ASSERT_GE(list->count(), 6);
  ExpectLinesReadable(list);
  if (HasFatalFailure()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
  QStringList read;
  for (int row = list->count() - 5; row < list->count(); ++row) read << iface->child(row)->text(QAccessible::Name);
  EXPECT_EQ(read, fdwtest::kSuccessSummary);
  // The summary's blank lines are no items without a name.
  ASSERT_EQ(fdwtest::kSuccessSummary.at(0), "");
  EXPECT_EQ(iface->child(list->count() - 5)->role(), QAccessible::Separator);
  for (int row = 0; row < list->count(); ++row) {
    if (iface->child(row)->role() == QAccessible::ListItem) {
      EXPECT_FALSE(iface->child(row)->text(QAccessible::Name).isEmpty()) << row;
    }
  }
}

TEST_F(AccessibilityTest, ARowSaysWhetherItIsTickedAndAnnouncesEachChange) {
  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(H());
  ASSERT_NE(iface, nullptr);
  QAccessibleTableInterface* table = iface->tableInterface();
  ASSERT_NE(table, nullptr);
  auto cell = [&](int row) { return table->cellAt(row, 0); };
  auto child = [&](int row) { return iface->indexOfChild(cell(row)); };
  ASSERT_EQ(cell(0)->text(QAccessible::Name), "VAV-101");
  EXPECT_TRUE(cell(0)->state().checkable);
  EXPECT_FALSE(cell(0)->state().checked);

  // What a listening reader is told: the list and the changed cell.
  QList<std::pair<QObject*, int>> told;
  wizard::SetTickListener([&](QAccessibleEvent& e) {
    if (e.type() == QAccessible::StateChanged && static_cast<QAccessibleStateChangeEvent&>(e).changedStates().checked)
      told << std::pair{e.object(), e.child()};
  });
  Tick(H(), 0);  // the technician
  Tick(H(), 1);
  EXPECT_TRUE(cell(0)->state().checked);
  EXPECT_TRUE(cell(1)->state().checked);
  // A blocked row the technician ticks is unticked again at once.
  ASSERT_EQ(H()->subItem(3, 4), "Not communicating");
  Tick(H(), 3);
  EXPECT_FALSE(cell(3)->state().checked);
  H()->setSubItem(0, 4, "Available");  // another change of the row announces nothing
  Click(WizardCmd::S3HClearAll);       // the wizard
  EXPECT_FALSE(cell(0)->state().checked);
  wizard::SetTickListener(nullptr);
  EXPECT_EQ(told,
            (QList<std::pair<QObject*, int>>{
                {H(), child(0)}, {H(), child(1)}, {H(), child(3)}, {H(), child(3)}, {H(), child(0)}, {H(), child(1)}}));
}

TEST_F(AccessibilityTest, EachStatusLineIsHeardAsItIsAddedAndTheCurrentLineAsItMoves) {
  platform::testing::AccessibleEvents events;
  StartAndEnable();
  // The first page shows with the window, which a reader reads whole.
  EXPECT_EQ(events.announcements(), QStringList{});
  ASSERT_TRUE(Discover());
  wizard::StatusList* discovery = window->lstS1StatusList;
  QStringList lines;
  for (int row = 0; row < discovery->count(); ++row)
    if (!discovery->item(row)->text().trimmed().isEmpty()) lines << discovery->item(row)->text();
  QStringList linesHeard;
  for (const QString& said : events.announcements())
    if (lines.contains(said) && (linesHeard.isEmpty() || linesHeard.last() != said)) linesHeard << said;
  EXPECT_EQ(linesHeard, lines);
  EXPECT_EQ(events.announcements().last(), "11 devices found.");
  // The page's heading is heard before its first line.
  const QStringList all = events.announcements();
  EXPECT_LT(all.indexOf("Step 1. Discover link"), all.indexOf("Initializing..."));
  EXPECT_GE(all.indexOf("Step 1. Discover link"), 0);

  // The list taking the focus names its current line; the arrows name each line they reach.
  events.clear();
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  discovery->setFocus();
  QCoreApplication::processEvents();
  ASSERT_FALSE(events.focused().isEmpty());
  EXPECT_EQ(events.focused().last(), "11 devices found.");
  // The window moving the current line to a new one moves no reader (the line is announced).
  events.clear();
  discovery->setCurrentRow(0);
  EXPECT_EQ(events.focused(), QStringList{});
  QTest::keyClick(discovery, Qt::Key_Down);
  EXPECT_EQ(events.focused(), QStringList{discovery->item(1)->text()});
  QTest::keyClick(discovery, Qt::Key_End);
  EXPECT_EQ(events.focused().last(), "11 devices found.");

  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC100-210"));
  events.clear();
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Next);
  }
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  // The page's heading, then once what the wait for the devices is, then
  // the rows as they are filled, then the page as the devices' answers
  // filled it.
  const QStringList targets = events.announcements();
  ASSERT_GE(targets.size(), 3 + H()->count()) << targets.join(" | ").toStdString();
  EXPECT_EQ(targets.at(0), "Step 3. Review and refine the target device list");
  EXPECT_EQ(targets.at(1), "Updating device status...");
  EXPECT_EQ(targets.at(2), H()->text(0) + " " + H()->subItem(0, 4));
  EXPECT_EQ(targets.count("Updating device status..."), 1);
  EXPECT_TRUE(targets.last().contains(window->lvwS3HTargetDevicesList->text(0))) << targets.last().toStdString();
  Tick(H(), 0);
  Tick(H(), 1);
  events.clear();
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  // The page is heard by its heading, then by what it shows.
  const QStringList page = events.announcements();
  ASSERT_EQ(page.size(), 2) << page.join(" | ").toStdString();
  EXPECT_EQ(page.at(0), "Step 4. Confirm the setup and start the flash download");
  for (const QString& shown :
       {QString("You have set up a flash download with the following characteristics:"),
        "Device type: " + window->lblS4DeviceType->text(),
        "Image file revision: " + window->lblS4ImageFileRevision->text(),
        "Target devices: " + window->lvwS4TargetDevicesList->text(0) + " " + window->lvwS4TargetDevicesList->text(1),
        QString("Verify your selections, then click the Download button.")})
    EXPECT_TRUE(page.at(1).contains(shown)) << page.at(1).toStdString() << "\n lacks " << shown.toStdString();
  EXPECT_FALSE(window->lblS4DeviceType->text().isEmpty());
  // The confirmed targets list names its first target as it takes the focus.
  events.clear();
  window->lvwS4TargetDevicesList->setFocus();
  QCoreApplication::processEvents();
  ASSERT_FALSE(events.focused().isEmpty());
  EXPECT_EQ(events.focused().last(), window->lvwS4TargetDevicesList->text(0));

  events.clear();
  Click(WizardCmd::Download);
  clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  const QStringList heard = events.announcements();
  ASSERT_GE(heard.size(), 3) << heard.join(" | ").toStdString();
  // The download page is heard whole before its lines.
  EXPECT_EQ(heard.at(0), "Step 5. Download");
  EXPECT_TRUE(heard.at(1).startsWith("The wizard is downloading the image file to the target devices."))
      << heard.at(1).toStdString();
  EXPECT_TRUE(heard.contains("Download completed successfully.")) << heard.join(" | ").toStdString();
  EXPECT_EQ(heard.count("Download completed successfully."), 1);
  EXPECT_FALSE(heard.contains(""));
}

// The notices a listening reader is told, each with the moment it came.
class TimedNotices {
 public:
  explicit TimedNotices(platform::VirtualClock& clock) {
    controls::SetAccessibleEventListener([this, &clock](QAccessibleEvent& e) {
      QAccessibleInterface* face = e.type() == QAccessible::ObjectShow ? e.accessibleInterface() : nullptr;
      if (face && face->role() == QAccessible::Notification)
        heard << Notice{clock.elapsedMs(), face->text(QAccessible::Name)};
    });
  }
  ~TimedNotices() { controls::SetAccessibleEventListener(nullptr); }
  struct Notice {
    qint64 atMs;
    QString text;
  };
  int indexOf(const std::function<bool(const QString&)>& is, int from = 0) const {
    for (int i = from; i < heard.size(); ++i)
      if (is(heard[i].text)) return i;
    return -1;
  }
  // The longest time between two notices from first to last, and the notice it ended at.
  std::pair<qint64, QString> longestSilence(int first, int last) const {
    std::pair<qint64, QString> longest{0, {}};
    for (int i = first + 1; i <= last; ++i)
      if (heard[i].atMs - heard[i - 1].atMs > longest.first)
        longest = {heard[i].atMs - heard[i - 1].atMs, heard[i].text};
    return longest;
  }
  QStringList texts(int first, int last) const {
    QStringList out;
    for (int i = first; i <= last; ++i) out << heard[i].text;
    return out;
  }
  QList<Notice> heard;
};

// The host devices asked during the discovery and a device that does not
// answer the targets page keep the wizard waiting with nothing new in sight:
// a reader is told within a few seconds that it goes on (the discovery's
// last line again; on the targets page each row as it is filled and the
// device it waits for), so the wizard is never taken for stopped.
// Next and Back give the keys up to Help as they start, and a reader hears
// the page they lead to before Help, which it heard before the page. Qt's
// widgets tell no focus here (offscreen no reader listens): the layer is
// asked whether the focus as it stands at the heading would reach a reader
// then, and what it tells after.
TEST_F(AccessibilityTest, APagesHeadingIsHeardBeforeTheControlNextOrBackGaveTheKeysTo) {
  StartAndEnable();
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  QPushButton* help = window->button(WizardCmd::Help);
  QStringList heard;
  controls::SetAccessibleEventListener([&](QAccessibleEvent& event) {
    if (event.type() != QAccessible::ObjectShow || !event.accessibleInterface()) return;
    const QString name = event.accessibleInterface()->text(QAccessible::Name);
    if (!name.startsWith("Step ")) return;
    QAccessibleEvent focus(QApplication::focusWidget(), QAccessible::Focus);
    heard << name + (QApplication::focusWidget() == help ? " on Help" : " elsewhere") +
                 (controls::ReachesReader(focus) ? ", the focus told" : "");
  });
  controls::SetQtAccessibleEventListener([&](QAccessibleEvent& event) {
    if (event.type() == QAccessible::Focus) heard << (event.object() == help ? "Help" : "another");
  });
  const auto press = [&](WizardCmd button) {
    window->button(button)->setFocus();
    heard.clear();
    Click(button);
  };
  press(WizardCmd::Next);
  EXPECT_EQ(heard.mid(0, 2), (QStringList{"Step 1. Discover link on Help", "Help"}));
  ASSERT_TRUE(
      clock->RunUntil([this] { return stateMgr->ProgramState() == FDProgramState::DiscoveryComplete; }, 600000));
  press(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  EXPECT_EQ(heard.mid(0, 2), (QStringList{"Step 2. Select an image file on Help", "Help"}));
  press(WizardCmd::Back);
  EXPECT_EQ(heard.mid(0, 2), (QStringList{"Step 1. Discover link on Help", "Help"}));
  controls::SetAccessibleEventListener(nullptr);
  controls::SetQtAccessibleEventListener(nullptr);
}

TEST_F(AccessibilityTest, TheWaitsOfTheDiscoveryAndTheTargetsPageSayThatTheyGoOn) {
  TimedNotices notices(clock.clock());
  StartAndEnable();
  ASSERT_TRUE(Discover());
  const auto is = [](const char* text) { return [text](const QString& said) { return said == text; }; };
  const int discovering = notices.indexOf(is("Discovering on domain ZL..."));
  const int found = notices.indexOf(is("11 devices found."), discovering);
  ASSERT_GE(discovering, 0);
  ASSERT_GT(found, discovering);
  const auto [discoverySilence, endedAt] = notices.longestSilence(discovering, found);
  EXPECT_LE(discoverySilence, 6000) << "until " << endedAt.toStdString();
  EXPECT_GE(notices.texts(discovering, found).count("Discovering on domain ZL..."), 2);

  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  window->cboS2Files->setCurrentIndex(window->cboS2Files->findText("PVC100-210"));
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Next);
  }
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Targets);
  const int updating = notices.indexOf(is("Updating device status..."), found);
  const int page = notices.indexOf([](const QString& said) { return said.contains("target devices:"); }, updating);
  ASSERT_GE(updating, 0);
  ASSERT_GT(page, updating);
  const auto [targetsSilence, targetsEndedAt] = notices.longestSilence(updating, page);
  EXPECT_LE(targetsSilence, 7000) << "until " << targetsEndedAt.toStdString();
  const QStringList filling = notices.texts(updating + 1, page - 1);
  EXPECT_EQ(filling.count("Waiting for VAV-104 to answer..."), 4) << filling.join(" | ").toStdString();
  QStringList rows;
  for (const QString& said : filling)
    if (!said.startsWith("Waiting for")) rows << said;
  EXPECT_EQ(rows,
            (QStringList{"VAV-101 Available", "VAV-102 Available", "VAV-103 Available", "VAV-104 Not communicating",
                         "VAV-105 Applicationless", "VAV-106 Unconfigured", "VAV-107 Configured/Offline"}));
  // The wait is said for the device that keeps the page waiting, before its row.
  EXPECT_LT(filling.indexOf("Waiting for VAV-104 to answer..."), filling.indexOf("VAV-104 Not communicating"));
  EXPECT_GT(filling.indexOf("Waiting for VAV-104 to answer..."), filling.indexOf("VAV-103 Available"));
}

// Every watched column as wide as its widest text, as the list itself
// measures it, and every column in sight without scrolling.
void ExpectWhole(controls::ListView* list, std::initializer_list<int> columns) {
  for (int c : columns)
    EXPECT_GE(list->columnWidth(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c))
        << list->objectName().toStdString() << " column " << c;
  EXPECT_LE(list->header()->length(), list->viewport()->width()) << list->objectName().toStdString();
}

// Each page change enables the page shown and disables the page hidden,
// and a reader is told of neither: the page's controls change their state
// out of sight, where nobody hears them.
TEST_F(AccessibilityTest, APageChangeTellsTheReaderNothingOfThePagesControlsStates) {
  StartAndEnable();
  ASSERT_TRUE(Discover());
  for (int page = 0; page < frmWizard::StepCount; ++page) window->BuildPage(page);
  EnabledChanges told(*window);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Image);
  EXPECT_EQ(told.seen, QStringList());
  for (int page = 0; page < frmWizard::StepCount; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(window->fraStep[page]->isEnabled(), page == 2);
    EXPECT_EQ(window->fraStep[page]->isHidden(), page != 2);
  }
  // The page shown is enabled as before, and a control that changes on it
  // while it shows is still told.
  EXPECT_TRUE(window->cmdS2Browse->isEnabled());
  EXPECT_TRUE(window->cboS2Files->isEnabled());
  window->cmdS2Browse->setEnabled(false);
  EXPECT_EQ(told.seen, QStringList{"cmdS2Browse"});
  window->cmdS2Browse->setEnabled(true);
  told.seen.clear();
  Click(WizardCmd::Back);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Discover);
  EXPECT_EQ(told.seen, QStringList());
  EXPECT_FALSE(window->cmdS2Browse->isEnabled());
  EXPECT_TRUE(window->lstS1StatusList->isEnabled());
}

// A page built before it shows (a control of it reached first) is built
// whole: no control of it is told of a change of state while it is still
// being made, when a reader would find a bare widget with no role or name.
TEST_F(AccessibilityTest, APageBuiltOutOfSightTellsNothingOfAControlStillBeingMade) {
  struct Told {
    QPointer<QObject> widget;
    QString madeAs;
  };
  class Recorder : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::EnabledChange && watched->isWidgetType())
        told << Told{watched, QString::fromLatin1(watched->metaObject()->className())};
      return false;
    }
    QList<Told> told;
  } recorder;
  StartAndEnable();
  qApp->installEventFilter(&recorder);
  ASSERT_FALSE(window->fraStep[6]->isEnabled());
  ASSERT_NE(window->cmdS5Cancel.get(), nullptr);  // builds the download page out of sight
  qApp->removeEventFilter(&recorder);
  QStringList unmade;
  for (const Told& t : recorder.told)
    if (t.widget && t.madeAs != QString::fromLatin1(t.widget->metaObject()->className()))
      unmade << t.widget->objectName() + " as " + t.madeAs;
  EXPECT_EQ(unmade, QStringList());
  EXPECT_FALSE(window->fraStep[6]->isEnabled());
  EXPECT_FALSE(window->cmdS5Cancel->isEnabled());
  EXPECT_TRUE(window->fraStep[6]->isHidden());
}

// Download hides the button that had the focus, and Qt hands the focus to
// the empty status list: the lines the window adds after are announced, and
// none of them is told as a line the reader moved to.
TEST_F(AccessibilityTest, TheDownloadTellsNoStatusLineAsFocusedThatNobodyMovedTo) {
  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  Tick(H(), 0);
  Tick(H(), 1);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  platform::testing::AccessibleEvents events;
  window->button(WizardCmd::Download)->setFocus();
  Click(WizardCmd::Download);
  clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  QCoreApplication::processEvents();
  EXPECT_TRUE(events.announcements().contains("Initializing..."));
  EXPECT_EQ(events.focused(), QStringList());
  EXPECT_EQ(QApplication::focusWidget(), window->button(WizardCmd::Finish));
  // The technician going to the list hears the line it is on.
  window->lblS5StatusList->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(events.focused(), QStringList{window->lblS5StatusList->item(window->lblS5StatusList->count() - 1)->text()});
}

// The download's bar fills at once as the run prepares and as each step
// ends, and starts again at 0 for each step. A reader asks the bar for its
// value as it comes to the event and speaks a full bar whenever it hears
// one: it said "100 percent" before any transfer and at every step's end.
// It is told the value the bar holds, full only once the run is over. Qt
// tells the bar's changes only where a reader listens: here each is handed
// to the layer as Qt hands it.
TEST_F(AccessibilityTest, TheDownloadsBarIsHeardAsItStandsAndFullOnlyOnceTheRunIsOver) {
  ToConfirm();
  if (HasFatalFailure()) return;
  QProgressBar* bar = window->pbarS5DwnldSeqStatus;
  const QAccessible::UpdateHandler layer = QAccessible::installUpdateHandler(nullptr);
  QAccessible::installUpdateHandler(layer);
  ASSERT_NE(layer, nullptr);
  int fills = 0;
  QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
    if (value == bar->maximum()) ++fills;
    if (!bar->isVisible()) return;
    QAccessibleValueChangeEvent changed(bar, value);
    layer(&changed);
  });
  struct Told {
    qint64 atMs;
    int value;
  };
  QList<Told> told;
  controls::SetQtAccessibleEventListener([&](QAccessibleEvent& event) {
    if (event.type() != QAccessible::ValueChanged || event.object() != bar) return;
    const int value = static_cast<QAccessibleValueChangeEvent&>(event).value().toInt();
    EXPECT_EQ(value, bar->value()) << "told a value the bar does not hold";
    told << Told{clock->elapsedMs(), value};
  });
  // A reader asks the bar's value some way behind each event: here every
  // tenth of a second the run lets the clock's callbacks through.
  QAccessibleValueInterface* reader = QAccessible::queryAccessibleInterface(bar)->valueInterface();
  ASSERT_NE(reader, nullptr);
  QList<Told> read;
  bool reading = true;
  std::function<void()> ask = [&] {
    if (!reading) return;
    read << Told{clock->elapsedMs(), reader->currentValue().toInt()};
    clock->schedule(100, ask);
  };
  const qint64 start = clock->elapsedMs();
  ask();
  Click(WizardCmd::Download);
  clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  const qint64 over = clock->elapsedMs();
  clock->RunFor(5000);
  reading = false;
  clock->RunFor(100);
  controls::SetQtAccessibleEventListener(nullptr);
  ASSERT_TRUE(Enabled(WizardCmd::Finish));
  ASSERT_EQ(bar->value(), bar->maximum());
  QStringList heard;
  for (const Told& each : told) heard << QString("%1 at %2 ms").arg(each.value).arg(each.atMs - start);
  const std::string said = heard.join(", ").toStdString();
  // The bar was full on the way, once as the run prepared and at each step's end.
  EXPECT_GT(fills, 2);
  ASSERT_GE(told.size(), 3) << said;
  // From the start, what the run has reached: not full.
  EXPECT_LT(told.first().value, bar->maximum()) << said;
  EXPECT_LT(told.first().atMs - start, 1000) << said;
  // Full once, as the run is over, and last.
  for (qsizetype i = 0; i + 1 < told.size(); ++i) EXPECT_NE(told[i].value, bar->maximum()) << i << ": " << said;
  EXPECT_EQ(told.last().value, bar->maximum()) << said;
  EXPECT_GE(told.last().atMs, over) << said;
  // Read full only once the run is over too.
  ASSERT_FALSE(read.isEmpty());
  for (const Told& asked : read)
    EXPECT_TRUE(asked.atMs >= over || asked.value < bar->maximum()) << "read full at " << asked.atMs - start << " ms";
  EXPECT_EQ(read.last().value, bar->maximum());
  // Between, every few seconds while the bar moves, and no value twice in a row.
  for (qsizetype i = 1; i + 1 < told.size(); ++i) {
    EXPECT_GE(told[i].atMs - told[i - 1].atMs, 2000) << i << ": " << said;
    EXPECT_LE(told[i].atMs - told[i - 1].atMs, 10000) << i << ": " << said;
    EXPECT_NE(told[i].value, told[i - 1].value) << i << ": " << said;
  }
}

TEST_F(AccessibilityTest, NeitherTheIdsNorTheStatusesAreCut) {
  ToTargets("PVC100-210", [](ScriptedBoxes& b) { b.expect(Title, Silent); });
  ASSERT_TRUE(Column(4).contains("Not communicating"));
  ExpectWhole(H(), {1, 2, 4});
  Tick(H(), 0);
  Tick(H(), 1);
  Click(WizardCmd::Next);
  ASSERT_EQ(wizardStateMgr->WizardState(), FDWizardState::Confirm);
  ASSERT_EQ(window->lvwS4TargetDevicesList->subItem(0, 2), "99F3A7-5202-0304-10");
  ExpectWhole(window->lvwS4TargetDevicesList, {1, 2, 4});
  Click(WizardCmd::Download);
  clock->RunUntil([this] { return Enabled(WizardCmd::Finish) || ended > 0; }, 3600000);
  {
    ScriptedBoxes boxes;
    boxes.expect(Title, Silent);
    Click(WizardCmd::Back);
  }
  ASSERT_EQ(Column(4).mid(0, 2), (QStringList{"Download complete", "Download complete"}));
  ExpectWhole(H(), {1, 2, 4});
}

}  // namespace
}  // namespace wizardtest
